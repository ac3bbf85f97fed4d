#include "platform/process/sandbox_places.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/dosfs/dos_dir.h"
#include "platform/fd/handle_identity.h"
#include "platform/fd/unique_fd.h"
#include "platform/process/game_sandbox.h"

namespace {

bool lies_below(const std::string& path, const std::string& dir) {
  return path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 && path[dir.size()] == '/';
}

// The directory part of an absolute path ("/a/b" gives "/a").
std::string parent_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// Opens `relative` below the directory `dir` without following any link and
// without leaving it: what the sandbox shows there, where the start directory
// is the disk's own.
UniqueFd open_beneath(int dir, const std::string& relative) {
  open_how how{};
  how.flags = O_PATH | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  return UniqueFd(static_cast<int>(syscall(SYS_openat2, dir, relative.c_str(), &how, sizeof how)));
}

}  // namespace

std::string normal_path(std::string_view path) {
  std::vector<std::string_view> names;
  std::size_t at = 0;
  while (at <= path.size()) {
    const std::size_t slash = std::min(path.find('/', at), path.size());
    const std::string_view name = path.substr(at, slash - at);
    if (name == "..") {
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.push_back(name);
    }
    at = slash + 1;
  }
  std::string normal;
  for (std::string_view name : names) {
    normal += '/';
    normal += name;
  }
  return normal.empty() ? "/" : normal;
}

std::optional<std::string> sandbox_place(DosView& view, const GameFile& start, const std::string& start_place,
                                         const std::vector<std::string_view>& below, int held, std::string& why) {
  std::string place = start_place;
  UniqueFd dir(fcntl(start.fd, F_DUPFD_CLOEXEC, 3));
  for (std::size_t i = 0; i < below.size() && dir.fd >= 0; ++i) {
    const std::optional<std::string> name = dos_entry_name(view, dir.fd, below[i]);
    struct stat status{};
    if (!name || fstatat(dir.fd, name->c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      why = "it is not there any more";
      return std::nullopt;
    }
    if (S_ISLNK(status.st_mode)) {
      char target[PATH_MAX];
      const ssize_t length = readlinkat(dir.fd, name->c_str(), target, sizeof target - 1);
      if (length <= 0) {
        why = "a link on its way cannot be read";
        return std::nullopt;
      }
      const std::string_view to(target, static_cast<std::size_t>(length));
      place = normal_path(to[0] == '/' ? std::string(to) : place + "/" + std::string(to));
    } else {
      // In the start directory the entry is there by its own name; past a
      // link out of it the sandbox makes the way, by the names DOSBox gives.
      const bool in_start = place == start_place || lies_below(place, start_place);
      place += '/';
      place += in_start ? *name : std::string(below[i]);
    }
    if (i + 1 < below.size()) dir = UniqueFd(openat(dir.fd, name->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  }
  if (dir.fd < 0) {
    why = "a directory on its way is not there any more";
    return std::nullopt;
  }
  if (lies_below(place, start_place)) {
    // The place lies in the start directory, which the sandbox shows as it
    // is: the held file must be there itself, reached by no link.
    const UniqueFd there = open_beneath(start.fd, place.substr(start_place.size() + 1));
    if (there.fd < 0 || !same_file_fd(there.fd, held)) {
      why = "its name leads to another file now (it was replaced or moved)";
      return std::nullopt;
    }
    return place;
  }
  // Past a link out of the start directory the sandbox makes the way, on the
  // drive or in its own tree, but never in the system's places.
  const bool on_drive = parent_of(place) == SANDBOX_DRIVE || lies_below(parent_of(place), SANDBOX_DRIVE);
  if ((!on_drive && (sandbox_path_is_system(place) || sandbox_path_is_system(parent_of(place)))) ||
      lies_below(start_place, place) || place == start_place) {
    why = "a link on its way leads where the game's sandbox holds nothing of the game's";
    return std::nullopt;
  }
  return place;
}
