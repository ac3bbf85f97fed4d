#include "platform/dosfs/dos_text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

#include "platform/dosfs/dos_dir.h"

namespace {
constexpr int CARRIAGE_RETURN = 13;
constexpr int CTRL_Z = 26;

bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}
}  // namespace

bool dos_open_text(DosTextFile& file, std::string_view dos_path) {
  file = DosTextFile{};
  const std::optional<std::string> path = dos_resolve(dos_path);
  if (!path) return false;
  struct stat info;
  if (stat(path->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  file.stream = std::fopen(path->c_str(), "rb");
  return file.stream != nullptr;
}

int dos_text_read_byte(DosTextFile& file) {
  if (file.at_end || !file.stream) return -1;
  for (;;) {
    const int c = std::fgetc(file.stream);
    if (c == EOF) {
      if (!std::ferror(file.stream)) file.at_end = true;
      return -1;
    }
    if (c == CARRIAGE_RETURN) continue;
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

ReplaceResult dos_replace_file(std::string_view name, const std::string& text) {
  // The file that is there already keeps its real name and its permissions.
  std::string target(name);
  mode_t mode = 0;
  bool existing = false;
  if (const std::optional<std::string> found = dos_resolve(name)) {
    char resolved[PATH_MAX];
    if (realpath(found->c_str(), resolved)) {
      target = resolved;
      struct stat info;
      if (stat(resolved, &info) == 0) {
        // Only a plain file can be opened for writing under that name (a directory cannot, as on DOS).
        if (!S_ISREG(info.st_mode)) return ReplaceResult::CANT_CREATE;
        mode = info.st_mode & 07777;
        existing = true;
      }
    }
  }
  if (!existing) {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }

  // A leading dot keeps the temporary file out of every listing.
  std::string temp = directory_of(target) + "/.eggsel-save-XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return ReplaceResult::CANT_CREATE;
  const bool written = fchmod(fd, mode) == 0 && write_all(fd, text) && fsync(fd) == 0;
  const bool closed = close(fd) == 0;
  if (!written || !closed || rename(temp.c_str(), target.c_str()) != 0) {
    unlink(temp.c_str());
    return ReplaceResult::WRITE_FAILED;
  }
  // The rename itself must reach the disk too.
  const int dir = open(directory_of(target).c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return ReplaceResult::DONE;
}
