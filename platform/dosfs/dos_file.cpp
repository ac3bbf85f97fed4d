#include "platform/dosfs/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>
#include <optional>
#include <string>

#include "platform/dosfs/dos_dir.h"
#include "platform/dosfs/regular_file.h"

namespace {
// Positions are kept far from the limits of int64 so that no skip can overflow;
// anything beyond a real file's size reads as the end all the same.
constexpr std::int64_t POSITION_LIMIT = std::numeric_limits<std::int64_t>::max() / 4;

std::int64_t clamp_position(std::int64_t position) {
  if (position > POSITION_LIMIT) return POSITION_LIMIT;
  if (position < -POSITION_LIMIT) return -POSITION_LIMIT;
  return position;
}

bool inside(const DosFile& file) { return file.position >= 0 && file.position < file.size; }

// The stream is moved only when it is not already where the next read takes
// place, so reading straight on keeps stdio's buffer.
bool place_stream(DosFile& file) {
  if (file.stream_position == file.position) return true;
  if (fseeko(file.stream, static_cast<off_t>(file.position), SEEK_SET) != 0) return false;
  file.stream_position = file.position;
  return true;
}
}  // namespace

bool dos_open_binary(DosFile& file, std::string_view dos_path) {
  file = DosFile{};
  const std::optional<std::string> path = dos_resolve(dos_path);
  if (!path) return false;
  const int fd = open_regular_file(path->c_str(), O_RDONLY);
  if (fd < 0) return false;
  struct stat info {};
  std::FILE* stream = fstat(fd, &info) == 0 ? fdopen(fd, "rb") : nullptr;
  if (stream == nullptr) {
    close(fd);
    return false;
  }
  file.stream = stream;
  file.size = static_cast<std::int64_t>(info.st_size);
  return true;
}

int dos_read_byte(DosFile& file) {
  if (file.stream == nullptr || !inside(file)) return -1;
  if (!place_stream(file)) return -1;
  const int byte = std::fgetc(file.stream);
  if (byte == EOF) return -1;  // the file shrank under us: it ends here
  ++file.position;
  ++file.stream_position;
  return byte;
}

int dos_read_block(DosFile& file, unsigned char* buffer, int n) {
  if (file.stream == nullptr || n <= 0 || !inside(file)) return 0;
  const std::int64_t left = file.size - file.position;
  const std::size_t wanted = static_cast<std::size_t>(left < n ? left : n);
  if (!place_stream(file)) return 0;
  const std::size_t got = std::fread(buffer, 1, wanted, file.stream);
  file.position += static_cast<std::int64_t>(got);
  file.stream_position += static_cast<std::int64_t>(got);
  return static_cast<int>(got);
}

void dos_skip(DosFile& file, std::int64_t n) {
  // At a negative position nothing can be read, so reading on leaves it there
  // until the next seek.
  if (n <= 0 || file.position < 0) return;
  if (n > POSITION_LIMIT) n = POSITION_LIMIT;
  file.position = clamp_position(file.position + n);
}

void dos_seek(DosFile& file, std::int64_t position) { file.position = clamp_position(position); }

void dos_close(DosFile& file) {
  if (file.stream != nullptr) std::fclose(file.stream);
  file = DosFile{};
}
