// Opening plain files, and nothing else, by name or through a handle.
#include "platform/dosfs/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/fd/handle_identity.h"

namespace {
constexpr int OPEN_FLAGS = O_NOCTTY | O_CLOEXEC;

// Without /proc: the name opened again, O_NONBLOCK keeping a FIFO from waiting.
UniqueFd reopen_by_name(int path_fd, int access, int dir, const char* name, bool follow) {
  struct stat checked{};
  struct stat opened{};
  UniqueFd fd(openat(dir, name, access | O_NONBLOCK | OPEN_FLAGS | (follow ? 0 : O_NOFOLLOW)));
  if (fd.fd < 0) return fd;
  const int flags = fcntl(fd.fd, F_GETFL);
  if (fstat(path_fd, &checked) != 0 || fstat(fd.fd, &opened) != 0 || !same_file(opened, checked) || flags < 0 ||
      fcntl(fd.fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    return {};
  return fd;
}
}  // namespace

UniqueFd reopen_file(int path_fd, int access, int dir, const char* name, bool follow) {
  access &= O_ACCMODE;
  UniqueFd fd(open(fd_path(path_fd).c_str(), access | OPEN_FLAGS));
  if (fd.fd >= 0 || errno != ENOENT || ::access("/proc/self/fd", F_OK) == 0) return fd;
  return reopen_by_name(path_fd, access, dir, name, follow);
}

UniqueFd open_regular_file_at(int dir_fd, const char* name, int access) {
  // A handle that opens nothing (O_PATH) tells the kind first; the file is then
  // opened through that very handle, not looked up again by name.
  const UniqueFd path_fd(openat(dir_fd, name, O_PATH | O_CLOEXEC));
  if (path_fd.fd < 0) {
    // Nothing there: made new, and O_EXCL makes sure it is a new plain file.
    if (errno != ENOENT || !(access & O_CREAT)) return {};
    return UniqueFd(openat(dir_fd, name, (access & O_ACCMODE) | O_CREAT | O_EXCL | OPEN_FLAGS, 0666));
  }
  struct stat status{};
  if (fstat(path_fd.fd, &status) != 0 || !S_ISREG(status.st_mode)) return {};
  return reopen_file(path_fd.fd, access, dir_fd, name, true);
}
