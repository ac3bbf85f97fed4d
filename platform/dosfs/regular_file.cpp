#include "platform/dosfs/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "platform/dosfs/dos_dir.h"

int open_regular_file(const char* path, int access) {
  const int fd = open(path, access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  struct stat status{};
  const int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || flags < 0 ||
      fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int open_regular_dos_file(std::string_view dos_path) {
  const std::optional<std::string> path = dos_resolve(dos_path);
  return path ? open_regular_file(path->c_str(), O_RDONLY) : -1;
}
