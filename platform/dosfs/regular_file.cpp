#include "platform/dosfs/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/dosfs/dos_dir.h"

namespace {
constexpr int OPEN_FLAGS = O_NOCTTY | O_CLOEXEC;

// Without /proc: the name opened again, O_NONBLOCK keeping a FIFO from waiting.
int reopen_by_name(int path_fd, int access, int dir, const char* name, bool follow) {
  struct stat checked{};
  struct stat opened{};
  const int fd = openat(dir, name, access | O_NONBLOCK | OPEN_FLAGS | (follow ? 0 : O_NOFOLLOW));
  if (fd < 0) return -1;
  const int flags = fcntl(fd, F_GETFL);
  if (fstat(path_fd, &checked) != 0 || fstat(fd, &opened) != 0 || opened.st_dev != checked.st_dev ||
      opened.st_ino != checked.st_ino || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}
}  // namespace

int reopen_file(int path_fd, int access, int dir, const char* name, bool follow) {
  access &= O_ACCMODE;
  const std::string link = "/proc/self/fd/" + std::to_string(path_fd);
  const int fd = open(link.c_str(), access | OPEN_FLAGS);
  if (fd >= 0 || errno != ENOENT || ::access("/proc/self/fd", F_OK) == 0) return fd;
  return reopen_by_name(path_fd, access, dir, name, follow);
}

int open_regular_file_at(int dir_fd, const char* name, int access) {
  // A handle that opens nothing (O_PATH) tells the kind first; the file is then
  // opened through that very handle, not looked up again by name.
  const int path_fd = openat(dir_fd, name, O_PATH | O_CLOEXEC);
  if (path_fd < 0) {
    // Nothing there: made new, and O_EXCL makes sure it is a new plain file.
    if (errno != ENOENT || !(access & O_CREAT)) return -1;
    return openat(dir_fd, name, (access & O_ACCMODE) | O_CREAT | O_EXCL | OPEN_FLAGS, 0666);
  }
  struct stat status{};
  int fd = -1;
  if (fstat(path_fd, &status) == 0 && S_ISREG(status.st_mode)) fd = reopen_file(path_fd, access, dir_fd, name, true);
  close(path_fd);
  return fd;
}

int open_regular_dos_file(std::string_view dos_path) {
  std::optional<DosLocation> location = dos_locate(dos_path);
  if (!location) return -1;
  const int fd = location->exists ? open_regular_file_at(location->dir_fd, location->name.c_str(), O_RDONLY) : -1;
  dos_release(*location);
  return fd;
}
