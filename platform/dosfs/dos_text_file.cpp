// Reading text files as DOS reads them.
#include "platform/dosfs/dos_text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <optional>


namespace {
constexpr int CARRIAGE_RETURN = 13;
constexpr int CTRL_Z = 26;
}  // namespace

bool dos_open_text(DosTextFile& file, UniqueFd fd) {
  // The reset comes first, so a failed open leaves no stream or end flag from an earlier file.
  file = DosTextFile{};
  if (fd.fd < 0) return false;
  // The stream takes the descriptor over: fclose closes it.
  file.stream = fdopen(fd.fd, "rb");
  // The UniqueFd gives up the descriptor only once fdopen succeeds. On failure it still owns it
  // and closes it when `fd` goes.
  if (file.stream != nullptr) release_fd(fd);
  return file.stream != nullptr;
}

int dos_text_read_byte(DosTextFile& file) {
  if (file.at_end || !file.stream) return -1;
  for (;;) {
    const int c = std::fgetc(file.stream);
    if (c == EOF) {
      // A read error leaves at_end clear, so dos_text_at_end tells an error from a true end.
      if (!std::ferror(file.stream)) file.at_end = true;
      return -1;
    }
    if (c == CARRIAGE_RETURN) continue;
    // Once at_end is set, later reads give -1 without touching the stream, even when bytes follow
    // the Ctrl-Z.
    if (c == CTRL_Z) {
      file.at_end = true;
      return -1;
    }
    return c;
  }
}

bool dos_text_at_end(const DosTextFile& file) { return file.at_end; }

void dos_text_close(DosTextFile& file) {
  if (file.stream) std::fclose(file.stream);
  file.stream = nullptr;
}
