#include "stdin_keys.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

void keys_on_stdin(const std::string& keys) {
  // A file in memory: any number of keys, and no file left anywhere.
  const int fd = memfd_create("keys", MFD_CLOEXEC);
  if (fd < 0 || write(fd, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()) ||
      lseek(fd, 0, SEEK_SET) != 0 || dup2(fd, STDIN_FILENO) < 0) {
    std::perror("keys_on_stdin");
    std::abort();
  }
  close(fd);
}
