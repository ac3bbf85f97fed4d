// Reading data files byte by byte as DOS does, one buffer at a time.
#include "platform/dosfs/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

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

// Makes the buffer hold the byte at the position: one pread when it does not
// already. False when the file no longer holds it (it shrank under us).
bool fill_buffer(DosFile& file) {
  if (file.position >= file.buffer_start && file.position < file.buffer_start + file.buffer_length) return true;
  const std::int64_t left = file.size - file.position;
  const auto wanted = static_cast<std::size_t>(left < DOS_FILE_BUFFER_BYTES ? left : DOS_FILE_BUFFER_BYTES);
  ssize_t got;
  do {
    got = pread(file.fd.fd, file.buffer, wanted, static_cast<off_t>(file.position));
  } while (got < 0 && errno == EINTR);
  file.buffer_start = file.position;
  file.buffer_length = got > 0 ? static_cast<int>(got) : 0;
  return got > 0;
}

bool open_with(DosFile& file, UniqueFd fd) {
  file = DosFile{};
  struct stat info {};
  if (fd.fd < 0 || fstat(fd.fd, &info) != 0) return false;
  file.fd = std::move(fd);
  file.size = static_cast<std::int64_t>(info.st_size);
  return true;
}
}  // namespace

// Through /proc only: without it the file is not looked up by any name.
bool dos_open_held(DosFile& file, int path_fd) {
  return open_with(file, path_fd < 0 ? UniqueFd() : reopen_file(path_fd, O_RDONLY, AT_FDCWD, "", false));
}

int dos_read_byte(DosFile& file) {
  if (file.fd.fd < 0 || !inside(file) || !fill_buffer(file)) return -1;
  const int byte = file.buffer[file.position - file.buffer_start];
  ++file.position;
  return byte;
}

int dos_read_block(DosFile& file, unsigned char* buffer, int n) {
  int got = 0;
  while (got < n && file.fd.fd >= 0 && inside(file) && fill_buffer(file)) {
    const auto offset = static_cast<int>(file.position - file.buffer_start);
    int chunk = file.buffer_length - offset;
    if (chunk > n - got) chunk = n - got;
    std::memcpy(buffer + got, file.buffer + offset, static_cast<std::size_t>(chunk));
    got += chunk;
    file.position += chunk;
  }
  return got;
}

void dos_skip(DosFile& file, std::int64_t n) {
  // At a negative position nothing can be read, so reading on leaves it there
  // until the next seek.
  if (n <= 0 || file.position < 0) return;
  if (n > POSITION_LIMIT) n = POSITION_LIMIT;
  file.position = clamp_position(file.position + n);
}

void dos_seek(DosFile& file, std::int64_t position) { file.position = clamp_position(position); }

void dos_close(DosFile& file) { file = DosFile{}; }
