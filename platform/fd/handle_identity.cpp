// The identity of open files: their /proc path, and their device and inode.
#include "platform/fd/handle_identity.h"

// Only the name is built and nothing is opened, so a missing /proc shows only when the caller
// opens it.
std::string fd_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

namespace {
bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }
}  // namespace

// Equal device and inode alone would miss a rewrite in place. Comparing size, modification time
// and change time, to the nanosecond, shows a change made between the two stat calls.
bool same_file_unchanged(const struct stat& then, const struct stat& now) {
  return same_file(then, now) && then.st_size == now.st_size && same_time(then.st_mtim, now.st_mtim) &&
         same_time(then.st_ctim, now.st_ctim);
}

bool same_file_fd(int a, int b) {
  struct stat first{};
  struct stat second{};
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && same_file(first, second);
}
