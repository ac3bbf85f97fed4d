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

// Where /proc is missing, the name is opened again: the kind was checked, but
// a device swapped in meanwhile could be opened for an instant before it is
// refused as not the file checked. O_NONBLOCK keeps a FIFO from waiting.
int reopen_by_name(const char* path, int path_fd, int access) {
  struct stat checked{};
  struct stat opened{};
  const int fd = open(path, access | O_NONBLOCK | OPEN_FLAGS);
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

int reopen_file(int path_fd, int access) {
  const std::string link = "/proc/self/fd/" + std::to_string(path_fd);
  return open(link.c_str(), (access & O_ACCMODE) | OPEN_FLAGS);
}

int open_regular_file(const char* path, int access) {
  const int path_fd = open(path, O_PATH | O_CLOEXEC);
  if (path_fd < 0) {
    // Nothing there: made new, and O_EXCL makes sure it is a new plain file.
    if (errno != ENOENT || !(access & O_CREAT)) return -1;
    return open(path, (access & O_ACCMODE) | O_CREAT | O_EXCL | OPEN_FLAGS, 0666);
  }
  struct stat status{};
  int fd = -1;
  if (fstat(path_fd, &status) == 0 && S_ISREG(status.st_mode)) {
    fd = reopen_file(path_fd, access);
    if (fd < 0 && errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0)
      fd = reopen_by_name(path, path_fd, access & O_ACCMODE);
  }
  close(path_fd);
  return fd;
}

int open_regular_dos_file(std::string_view dos_path) {
  const std::optional<std::string> path = dos_resolve(dos_path);
  return path ? open_regular_file(path->c_str(), O_RDONLY) : -1;
}
