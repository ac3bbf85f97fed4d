// The private drive C: of a game run without a sandbox: made, watched and removed.
#include "platform/dosfs/dos_private_drive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/dosfs/dos_names.h"
#include "platform/dosfs/regular_file.h"
#include "platform/fd/handle_identity.h"

namespace {

constexpr mode_t PRIVATE_DIRECTORY = 0700;
constexpr mode_t READ_ONLY_DIRECTORY = 0500;  // the game may look, not write
constexpr mode_t READ_ONLY_FILE = 0400;
constexpr std::size_t COPY_BUFFER_BYTES = 65536;

// A handle of the file open as `fd` that DOSBox inherits (not closed when it
// is started), numbered above the standard three and held by the drive; its
// magic link names exactly what it holds. -1 when none could be made.
int inheritable(int fd, DosPrivateDrive& drive) {
  UniqueFd kept(fcntl(fd, F_DUPFD, 3));
  if (kept.fd < 0) return -1;
  drive.kept.push_back(std::move(kept));
  return drive.kept.back().fd;
}

// The path below the drive's directory that DOS names lead to.
std::string path_below(const std::vector<std::string_view>& names) {
  std::string path;
  for (std::string_view name : names) {
    if (!path.empty()) path += '/';
    path += name;
  }
  return path;
}

// Makes the directories of `names` but the last below `root` (those there
// already kept), and the last as a link to `target` (none when it is empty).
// False when a name on the way is not a directory made here, or the last is
// there already.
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
  if (target.empty()) return access(path.c_str(), F_OK) != 0 && errno == ENOENT;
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

// A read-only copy of the file open as `fd` at `path`; false when it cannot be made whole.
bool copy_read_only(int fd, const std::string& path) {
  const UniqueFd from(reopen_file(fd, O_RDONLY, AT_FDCWD, "", false));
  if (from.fd < 0) return false;
  UniqueFd to(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, READ_ONLY_FILE));
  const bool made = to.fd >= 0;
  bool whole = made;
  char buffer[COPY_BUFFER_BYTES];
  while (whole) {
    const ssize_t got = read(from.fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      whole = got == 0;
      break;
    }
    for (ssize_t done = 0; whole && done < got;) {
      const ssize_t put = write(to.fd, buffer + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      whole = put > 0;
      if (whole) done += put;
    }
  }
  // The copy is closed here and its closing checked: a file system may refuse
  // the last of what was written only then, and the copy is then not whole.
  if (made && close(release_fd(to)) != 0) whole = false;
  if (!whole && made) unlink(path.c_str());
  return whole;
}

}  // namespace

std::optional<DosPrivateDrive> dos_make_private_drive(const GameDrive& contents, const std::string& temporary) {
  DosPrivateDrive drive;
  const int start_kept = inheritable(contents.start.fd, drive);
  if (start_kept < 0) return std::nullopt;
  const std::vector<std::string_view> start = drive_path_names(contents.start.dos_path);
  if (start.empty()) {
    // The game's directory is C:\ itself: it is the whole drive.
    drive.mount = fd_path(start_kept);
    return drive;
  }

  std::string made = temporary + "/eggsel-XXXXXX";  // mode 0700: the player's alone
  if (mkdtemp(made.data()) == nullptr) return std::nullopt;  // the handle kept goes with `drive`
  drive.made = made;
  if (!make_way(drive.made, start, fd_path(start_kept))) {
    dos_remove_private_drive(drive);
    return std::nullopt;
  }
  for (const GameFile* file : drive_files_kept(contents)) {
    const std::vector<std::string_view> names = drive_path_names(file->dos_path);
    // A file that cannot be copied is left out: the game finds nothing by its path.
    if (make_way(drive.made, names, "")) copy_read_only(file->fd, drive.made + "/" + path_below(names));
  }
  set_directory_modes(drive.made, READ_ONLY_DIRECTORY);
  drive.mount = drive.made;
  return drive;
}

void dos_remove_private_drive(DosPrivateDrive& drive) {
  if (!drive.made.empty()) {
    set_directory_modes(drive.made, PRIVATE_DIRECTORY);
    std::error_code error;
    std::filesystem::remove_all(drive.made, error);  // links are removed, never followed
  }
  drive = DosPrivateDrive{};  // its handles closed with it
}
