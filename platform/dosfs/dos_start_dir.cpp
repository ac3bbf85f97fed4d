#include "platform/dosfs/dos_start_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "platform/dosfs/dos_dir.h"
#include "platform/dosfs/dos_listing.h"
#include "platform/dosfs/dos_locations.h"

namespace {
struct StartDir {
  int fd = -1;  // O_PATH: kept without needing read permission
  std::string dos_form;
  std::string linux_path;  // as it was at start, for systems without /proc
  dev_t device = 0;
  ino_t inode = 0;
};

StartDir& start_dir() {
  static StartDir kept;
  return kept;
}

bool is_start_dir(const std::string& path) {
  const StartDir& kept = start_dir();
  struct stat status{};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_dev == kept.device &&
         status.st_ino == kept.inode;
}
}  // namespace

std::optional<std::string> dos_remember_start_dir() {
  StartDir& kept = start_dir();
  if (kept.fd >= 0) close(kept.fd);
  kept = StartDir{};
  const std::optional<std::string> linux_path = linux_current_dir();
  if (!linux_path || !dos_dir_form_fits(*linux_path)) return std::nullopt;
  const int fd = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  struct stat status{};
  if (fd < 0) return std::nullopt;
  if (fstat(fd, &status) != 0) {
    close(fd);
    return std::nullopt;
  }
  kept.fd = fd;
  kept.dos_form = dos_form_of_linux_path(*linux_path);
  kept.linux_path = *linux_path;
  kept.device = status.st_dev;
  kept.inode = status.st_ino;
  return kept.dos_form;
}

bool dos_return_to_start_dir() {
  const StartDir& kept = start_dir();
  if (kept.fd < 0 || fchdir(kept.fd) != 0) return false;
  dos_listing_changed_dir();
  // A removed directory can still be entered by its handle, but holds nothing
  // and cannot take a new file: it is no longer the game's directory.
  struct stat status{};
  return fstat(kept.fd, &status) == 0 && status.st_nlink > 0 && linux_current_dir().has_value();
}

int dos_start_dir_handle() { return start_dir().fd; }

std::optional<DosPlace> start_dir_place() {
  const StartDir& kept = start_dir();
  if (kept.fd < 0) return std::nullopt;
  const DosPlace gone{kept.dos_form, ""};
  struct stat status{};
  if (fstat(kept.fd, &status) != 0 || status.st_nlink == 0) return gone;
  // Where the handle's directory stands now, checked to be that very directory.
  char where[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(kept.fd);
  const ssize_t n = readlink(link.c_str(), where, sizeof where - 1);
  if (n > 0 && where[0] == '/') {
    const std::string path(where, static_cast<std::size_t>(n));
    if (is_start_dir(path)) return DosPlace{kept.dos_form, path};
  }
  if (is_start_dir(kept.linux_path)) return DosPlace{kept.dos_form, kept.linux_path};
  return gone;
}
