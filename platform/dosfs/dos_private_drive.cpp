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

// The full DOS path (without "C:\\") of a game's file outside the start
// directory; nothing for one inside it (the game finds those there) or a path
// that is not a full one.
std::optional<std::string> path_outside(const GameFile& file, const std::string& start) {
  if (file.fd < 0 || file.dos_path.compare(0, 3, "C:\\") != 0) return std::nullopt;
  const std::string full = file.dos_path.substr(3);
  if (full.empty() || dos_make_name("", full) != full || dos_is_device(full)) return std::nullopt;
  if (start.empty() || full.compare(0, start.size() + 1, start + "\\") == 0) return std::nullopt;
  return full;
}

}  // namespace

std::optional<DosPrivateDrive> dos_make_private_drive(const std::vector<GameFile>& files) {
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
  for (const GameFile& file : files) {
    const std::optional<std::string> full = path_outside(file, start);
    if (!full) continue;
    const int kept = inheritable(fcntl(file.fd, F_DUPFD_CLOEXEC, 3), drive);
    // A second file by the same path, or one through a file given already, finds it there.
    if (kept >= 0) make_way(drive.made, dos_path_names(*full), magic_link(kept));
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
