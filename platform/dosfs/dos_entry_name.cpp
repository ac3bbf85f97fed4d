#include "platform/dosfs/dos_entry_name.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dosfs/dos_dir.h"

// The exact name when the directory holds it; otherwise the first name equal
// but for the case of a to z, in byte order. A directory that cannot be read
// can still tell whether it holds the exact name.
std::optional<std::string> dos_entry_name(int dir_fd, std::string_view dos_name) {
  if (dos_name.empty() || dos_name.find('/') != std::string_view::npos || dos_name.find('\0') != std::string_view::npos)
    return std::nullopt;
  const std::string exact(dos_name);
  struct stat status{};
  if (fstatat(dir_fd, exact.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) return exact;

  const int fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  DIR* const dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return std::nullopt;
  }
  std::optional<std::string> first;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    // std::string compares its bytes as unsigned: byte order.
    if (dos_names_equal(name, dos_name) && (!first || name < *first)) first = std::string(name);
  }
  closedir(dir);
  return first;
}
