#include "platform/dosfs/dos_private_drive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/dosfs/dos_dir.h"
#include "platform/dosfs/dos_names.h"

namespace {

constexpr mode_t PRIVATE_DIRECTORY = 0700;
constexpr mode_t READ_ONLY_DIRECTORY = 0500;  // the game may look, not write

// A handle DOSBox inherits (not closed when it is started), numbered above the
// standard three; its magic link names exactly what it holds.
int inheritable(int fd, DosPrivateDrive& drive) {
  if (fd < 0) return -1;
  const int kept = fcntl(fd, F_DUPFD, 3);
  close(fd);
  if (kept >= 0) drive.kept.push_back(kept);
  return kept;
}

std::string magic_link(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Makes the directories of `names` but the last below `root` (those there
// already kept), and the last as a link to `target`. False when a name on the
// way is not a directory made here, or the last is there already.
bool make_way(const std::string& root, const std::vector<std::string_view>& names, const std::string& target) {
  std::string path = root;
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    path += '/';
    path += names[i];
    if (mkdir(path.c_str(), PRIVATE_DIRECTORY) != 0 && errno != EEXIST) return false;
    struct stat status{};
    if (lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
  }
  path += '/';
  path += names.back();
  return symlink(target.c_str(), path.c_str()) == 0;
}

// Gives every directory of the drive, its own included, the mode: read-only
// once made, so that nothing can be made outside the start directory, and the
// player's alone again to be removed. Links stay as they are, never followed.
void set_directory_modes(const std::string& root, mode_t mode) {
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_directory(error) && !it->is_symlink(error)) chmod(it->path().c_str(), mode);
  }
  chmod(root.c_str(), mode);
}

// The files opened by full DOS paths, each by a handle that opens nothing
// (O_PATH); a few are enough: those of the list, and of the details last shown.
constexpr std::size_t PINS_KEPT = 32;

struct Pin {
  std::string full_path;
  int fd;
};

std::vector<Pin>& pins() {
  static std::vector<Pin> kept;
  return kept;
}

// The plain file a list line leads to, as a handle that opens nothing (O_PATH),
// and the full DOS path of the line; nothing for a line inside the start
// directory (the game finds those there), a device, or no plain file.
int listed_file(const std::string& line, const std::string& start, std::string& full_path) {
  const std::optional<std::string> full = dos_make_name(start, line);
  if (!full || full->empty() || dos_is_device(*full)) return -1;
  if (start.empty() || full->compare(0, start.size() + 1, start + "\\") == 0) return -1;
  full_path = *full;
  for (const Pin& pin : pins()) {
    if (pin.full_path == *full) return fcntl(pin.fd, F_DUPFD_CLOEXEC, 3);
  }
  std::optional<DosLocation> location = dos_locate("C:\\" + *full);
  if (!location) return -1;
  int fd = location->exists ? openat(location->dir_fd, location->name.c_str(), O_PATH | O_CLOEXEC) : -1;
  dos_release(*location);
  struct stat status{};
  if (fd >= 0 && (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))) {
    close(fd);
    fd = -1;
  }
  return fd;
}

}  // namespace

void dos_pin_file(const std::string& full_path, int fd) {
  const int pinned = open(magic_link(fd).c_str(), O_PATH | O_CLOEXEC);
  if (pinned < 0) return;
  auto& kept = pins();
  for (auto it = kept.begin(); it != kept.end(); ++it) {
    if (it->full_path == full_path) {
      close(it->fd);
      kept.erase(it);
      break;
    }
  }
  if (kept.size() == PINS_KEPT) {
    close(kept.front().fd);
    kept.erase(kept.begin());
  }
  kept.push_back(Pin{full_path, pinned});
}

std::optional<DosPrivateDrive> dos_make_private_drive(const std::vector<std::string>& listed_paths) {
  const std::optional<std::string> current = dos_get_current_dir();
  const int start_fd = dos_start_dir_handle();
  if (!current || start_fd < 0) return std::nullopt;
  const std::string start = current->substr(3);  // the start directory is current at the hand-over
  DosPrivateDrive drive;
  const int start_kept = inheritable(fcntl(start_fd, F_DUPFD_CLOEXEC, 3), drive);
  if (start_kept < 0) return std::nullopt;
  if (start.empty()) {
    // The game's directory is C:\ itself: it is the whole drive.
    drive.mount = magic_link(start_kept);
    return drive;
  }

  char made[] = "/tmp/eggsel-XXXXXX";  // mode 0700: the player's alone
  if (mkdtemp(made) == nullptr) {
    dos_remove_private_drive(drive);
    return std::nullopt;
  }
  drive.made = made;
  const int root = inheritable(open(made, O_PATH | O_DIRECTORY | O_CLOEXEC), drive);
  if (root < 0 || !make_way(drive.made, dos_path_names(start), magic_link(start_kept))) {
    dos_remove_private_drive(drive);
    return std::nullopt;
  }
  for (const std::string& line : listed_paths) {
    std::string full;
    const int file = inheritable(listed_file(line, start, full), drive);
    // A second line to the same file, or one through a file listed already, finds it there.
    if (file >= 0) make_way(drive.made, dos_path_names(full), magic_link(file));
  }
  set_directory_modes(drive.made, READ_ONLY_DIRECTORY);
  drive.mount = magic_link(root);
  return drive;
}

void dos_remove_private_drive(DosPrivateDrive& drive) {
  if (!drive.made.empty()) {
    set_directory_modes(drive.made, PRIVATE_DIRECTORY);
    std::error_code error;
    std::filesystem::remove_all(drive.made, error);  // links are removed, never followed
  }
  for (int fd : drive.kept) close(fd);
  drive = DosPrivateDrive{};
}
