#include "platform/dosfs/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "platform/dosfs/dos_dir.h"
#include "platform/dosfs/dos_private_drive.h"

int open_regular_file_at(int dir_fd, const char* name, int access) {
  // A handle that opens nothing (O_PATH) tells the kind first; the file is then
  // opened through that very handle, not looked up again by name.
  const int handle = openat(dir_fd, name, O_PATH | O_CLOEXEC);
  if (handle < 0) return -1;
  struct stat status{};
  int fd = -1;
  if (fstat(handle, &status) == 0 && S_ISREG(status.st_mode)) {
    const std::string self = "/proc/self/fd/" + std::to_string(handle);
    fd = open(self.c_str(), (access & (O_RDONLY | O_WRONLY | O_RDWR)) | O_NOCTTY | O_CLOEXEC);
    struct stat opened{};
    if (fd >= 0 && (fstat(fd, &opened) != 0 || opened.st_dev != status.st_dev || opened.st_ino != status.st_ino)) {
      close(fd);
      fd = -1;
    }
  }
  close(handle);
  return fd;
}

int open_regular_dos_file(std::string_view dos_path) {
  std::optional<DosLocation> location = dos_locate(dos_path);
  if (!location) return -1;
  const int fd = location->exists ? open_regular_file_at(location->dir_fd, location->name.c_str(), O_RDONLY) : -1;
  // The game is given this very file by this path (dos_private_drive.h).
  if (fd >= 0) dos_pin_file(location->full_path, fd);
  dos_release(*location);
  return fd;
}
