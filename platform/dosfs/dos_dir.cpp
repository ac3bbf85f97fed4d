#include "platform/dosfs/dos_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "platform/dosfs/dos_listing_cache.h"
#include "platform/dosfs/dos_names.h"

namespace {

constexpr std::string_view DRIVE_ROOT = "C:\\";

// A directory as DOS knows it (its full path without "C:\", as dos_make_name
// makes it) and the handle of what that path reached.
struct KeptDir {
  std::string dos_path;
  int fd = -1;
};

KeptDir& current_dir() {
  static KeptDir kept;
  return kept;
}

KeptDir& start_dir() {
  static KeptDir kept;
  return kept;
}

// How many times a start directory has been kept, this one included.
unsigned& start_dir_generation() {
  static unsigned generation = 0;
  return generation;
}

// Whether the current directory's listing is still to be read for this change of directory.
bool& current_listing_due() {
  static bool due = true;
  return due;
}

void replace_kept(KeptDir& kept, std::string dos_path, int fd) {
  if (kept.fd >= 0) close(kept.fd);
  kept.dos_path = std::move(dos_path);
  kept.fd = fd;
}

// How many leading names of `full` spell out `place`, or nothing.
std::optional<std::size_t> leading_names(const std::vector<std::string_view>& full, std::string_view place) {
  const std::vector<std::string_view> prefix = dos_path_names(place);
  if (prefix.size() > full.size()) return std::nullopt;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (prefix[i] != full[i]) return std::nullopt;
  }
  return prefix.size();
}

struct Found {
  bool exists = false;
  std::string name;  // real name, or the DOS name itself when nothing is found
  DosEntryKind kind = DosEntryKind::MISSING;
};

// One DOS name in the directory open as `dir_fd`, found as DOSBox finds it
// in its listing. When the listing read earlier does not have it, the disk is
// asked once more: it may have come since. In a directory that cannot be
// listed DOSBox tries the name as it stands.
Found find_in(int dir_fd, std::string_view dos_name) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DosListing& listing = dos_listing_of_dir(dir_fd, attempt == 1);
    if (const std::optional<std::size_t> index = dos_listing_find(listing, dos_name)) {
      return {true, dos_listing_real_name(listing, *index), dos_listing_kind(listing, *index)};
    }
    if (!listing.whole) {
      Found found{false, std::string(dos_name), DosEntryKind::MISSING};
      struct stat status{};
      if (fstatat(dir_fd, found.name.c_str(), &status, 0) == 0) {
        found.exists = true;
        found.kind = S_ISDIR(status.st_mode) ? DosEntryKind::DIRECTORY : DosEntryKind::PLAIN;
      }
      return found;
    }
    if (!dos_listing_may_be_older_than_disk(dir_fd)) break;
  }
  return {false, std::string(dos_name), DosEntryKind::MISSING};
}

int open_root() { return open("/", O_PATH | O_DIRECTORY | O_CLOEXEC); }

// Another user's file never stands in for the player's: while a DOS path is
// walked to a data file (for its details, or to hold it for the game), an
// entry found in a directory that users other than its owner may write (group
// or others may write it; an ACL granting write shows in the group bits) is
// taken only when it belongs to the player (the effective user) or to that
// directory's owner. Anyone else may have made it there, beside the player's
// own file under a name DOS takes for it, or in its place. This is the
// kernel's fs.protected_regular extended to every entry of the way, and to
// reading. Browsing (listing, entering directories) is not held to it.
bool may_take(const struct stat& dir, const struct stat& entry) {
  if ((dir.st_mode & (S_IWGRP | S_IWOTH)) == 0) return true;
  return entry.st_uid == geteuid() || entry.st_uid == dir.st_uid;
}

// The entry `name` of the directory open as `dir_fd` as a new O_PATH handle,
// a link followed as an open follows it (with `flags` O_DIRECTORY: only a
// directory), held to the rule above: `refused` is set when it is not taken so.
int open_guarded(int dir_fd, const std::string& name, int flags, bool& refused) {
  const int entry = openat(dir_fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (entry < 0) return -1;
  struct stat dir{};
  struct stat found{};
  if (fstat(dir_fd, &dir) != 0 || fstat(entry, &found) != 0) {
    close(entry);
    return -1;
  }
  if (!may_take(dir, found)) {
    refused = true;
    close(entry);
    return -1;
  }
  if (!S_ISLNK(found.st_mode)) {
    if ((flags & O_DIRECTORY) != 0 && !S_ISDIR(found.st_mode)) {
      close(entry);
      return -1;
    }
    return entry;
  }
  // The link is followed by its name, and must still be the link checked then.
  const int target = openat(dir_fd, name.c_str(), O_PATH | O_CLOEXEC | flags);
  struct stat again{};
  const bool same = target >= 0 && fstatat(dir_fd, name.c_str(), &again, AT_SYMLINK_NOFOLLOW) == 0 &&
                    again.st_dev == found.st_dev && again.st_ino == found.st_ino;
  close(entry);
  if (!same && target >= 0) close(target);
  return same ? target : -1;
}

// The directory a full DOS path's first `count` names lead to, as a new O_PATH
// handle; -1 when one of them is not a directory there. With `refused`, each
// name past the start or the current directory is held to the rule of shared
// directories, and `refused` set when one is not taken.
int walk(const std::vector<std::string_view>& names, std::size_t count, bool* refused = nullptr) {
  int fd = -1;
  std::size_t first = 0;
  // From the deepest of the start and the current directory that the path goes through.
  for (const KeptDir* kept : {&start_dir(), &current_dir()}) {
    if (kept->fd < 0) continue;
    const std::optional<std::size_t> length = leading_names(names, kept->dos_path);
    if (length && *length <= count && (fd < 0 || *length > first)) {
      if (fd >= 0) close(fd);
      fd = openat(kept->fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
      first = *length;
    }
  }
  if (fd < 0) fd = open_root();
  for (std::size_t i = first; fd >= 0 && i < count; ++i) {
    const Found found = find_in(fd, names[i]);
    int next = -1;
    if (found.exists && found.kind == DosEntryKind::DIRECTORY)
      next = refused ? open_guarded(fd, found.name, O_DIRECTORY, *refused)
                     : openat(fd, found.name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    fd = next;
  }
  return fd;
}

bool fits(std::string_view dos_path) { return DRIVE_ROOT.size() + dos_path.size() <= DOS_DIR_MAX; }

std::optional<std::string> linux_working_dir() {
  std::string buffer(PATH_MAX, '\0');
  if (getcwd(buffer.data(), buffer.size()) == nullptr) return std::nullopt;
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  // Linux reports a directory outside our root this way; it has no DOS path.
  if (buffer.empty() || buffer[0] != '/') return std::nullopt;
  return buffer;
}

bool same_directory(int a, int b) {
  struct stat first{};
  struct stat second{};
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// A name or path for a line on standard error: a byte that is not printable
// ASCII as \xNN.
std::string printable(std::string_view text) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string shown;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) {
      shown += c;
    } else {
      shown += "\\x";
      shown += HEX[byte >> 4];
      shown += HEX[byte & 15];
    }
  }
  return shown;
}

// The DOS name of one real name in the directory open as `dir_fd`: its short
// name, when DOS reaches it by that name. Otherwise nothing, and `why` says
// why (`linux_path` names the entry in it).
std::optional<std::string> dos_name_of(int dir_fd, std::string_view real_name, std::string_view linux_path,
                                       std::string& why) {
  const DosListing& listing = dos_listing_of_dir(dir_fd, false);
  const std::optional<std::size_t> index = dos_listing_find_real(listing, real_name);
  if (!index) {
    why = "the directory holding " + printable(linux_path) + " cannot be read";
    return std::nullopt;
  }
  const std::string short_name = dos_listing_short_name(listing, *index);
  const std::optional<std::size_t> reached = dos_listing_find(listing, short_name);
  if (!reached) {  // a name ending in two dots: DOSBox lists nothing by it
    why = "DOSBox does not list " + printable(linux_path) + " (nor any name of it)";
    return std::nullopt;
  }
  if (reached != index) {  // an alias's twin, or a real name shaped like an alias, is found instead
    why = "DOSBox gives " + printable(linux_path) + "'s DOS name, " + printable(short_name) +
          ", to another entry beside it too";
    return std::nullopt;
  }
  for (char c : short_name) {
    if (!dos_path_byte(c)) {
      why = printable(linux_path) + " holds a byte DOS cannot hold in a path (" + printable(std::string(1, c)) + ")";
      return std::nullopt;
    }
  }
  if (dos_make_name("", short_name) != short_name) {
    why = "DOS cannot write " + printable(linux_path) + "'s DOS name, " + printable(short_name);
    return std::nullopt;
  }
  return short_name;
}

// The DOS path (without "C:\\") by which DOS reaches the entry at an absolute
// Linux path: the name DOSBox gives each entry on the way from C:\\ ("" for
// C:\\ itself). Nothing when DOS would not reach it so, and `why` says why;
// `reached` gets an O_PATH handle of the entry.
std::optional<std::string> dos_path_of(std::string_view linux_path, int* reached, std::string& why) {
  std::string dos_path;
  int fd = open_root();
  std::size_t done = 1;
  for (std::string_view rest = linux_path.substr(1); fd >= 0 && !rest.empty();) {
    const std::size_t slash = rest.find('/');
    const std::string real(rest.substr(0, slash));
    done += slash == std::string_view::npos ? rest.size() : slash + 1;
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (real.empty()) continue;
    const std::optional<std::string> name = dos_name_of(fd, real, linux_path.substr(0, done), why);
    const int next = name ? openat(fd, real.c_str(), O_PATH | O_CLOEXEC) : -1;
    if (name && next < 0) why = printable(linux_path.substr(0, done)) + " cannot be reached";
    close(fd);
    fd = next;
    if (name) dos_path += (dos_path.empty() ? "" : "\\") + *name;
  }
  if (fd >= 0 && !dos_path.empty() && dos_make_name("", dos_path) != dos_path) {
    why = "DOS cannot write the DOS path of " + printable(linux_path) + ", C:\\" + printable(dos_path);
    close(fd);
    fd = -1;
  }
  if (fd < 0) return std::nullopt;
  *reached = fd;
  return dos_path;
}

}  // namespace

std::optional<std::string> dos_get_current_dir() {
  if (current_dir().fd < 0) return std::nullopt;
  return std::string(DRIVE_ROOT) + current_dir().dos_path;
}

bool dos_change_dir(std::string_view dos_path) {
  const std::optional<std::string> full = dos_make_name(current_dir().dos_path, dos_path);
  if (!full || !fits(*full)) return false;
  const std::vector<std::string_view> names = dos_path_names(*full);
  const int fd = walk(names, names.size());
  if (fd < 0) return false;
  if (fchdir(fd) != 0) {
    close(fd);
    return false;
  }
  replace_kept(current_dir(), *full, fd);
  current_listing_due() = true;
  return true;
}

std::optional<std::string> dos_remember_start_dir(std::string* why) {
  ++start_dir_generation();
  replace_kept(start_dir(), "", -1);
  replace_kept(current_dir(), "", -1);
  std::string cause = "the start directory has been removed, or lies outside this process's root";
  const std::optional<std::string> linux_path = linux_working_dir();
  const int here = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  int reached = -1;
  const std::optional<std::string> dos_path = linux_path ? dos_path_of(*linux_path, &reached, cause) : std::nullopt;
  // The path walked must still lead here: the directory may have moved meanwhile.
  bool found = dos_path && here >= 0 && same_directory(reached, here);
  if (dos_path && !found) cause = "the start directory moved while its DOS path was worked out";
  if (found && !fits(*dos_path)) {
    found = false;
    cause = "the DOS path of the start directory, C:\\" + printable(*dos_path) + ", is longer than DOS's " +
            std::to_string(DOS_DIR_MAX) + " characters";
  }
  if (reached >= 0) close(reached);
  if (!found) {
    if (here >= 0) close(here);
    if (why != nullptr) *why = cause;
    return std::nullopt;
  }
  replace_kept(start_dir(), *dos_path, here);
  replace_kept(current_dir(), *dos_path, openat(here, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  current_listing_due() = true;
  return std::string(DRIVE_ROOT) + *dos_path;
}

bool dos_return_to_start_dir() {
  const KeptDir& start = start_dir();
  if (start.fd < 0 || fchdir(start.fd) != 0) return false;
  replace_kept(current_dir(), start.dos_path, openat(start.fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  current_listing_due() = true;
  // A removed directory can still be entered by its handle, but holds nothing
  // and cannot take a new file: it is no longer the game's directory.
  struct stat status{};
  return fstat(start.fd, &status) == 0 && status.st_nlink > 0;
}

int dos_start_dir_handle() { return start_dir().fd; }

std::string dos_start_dir_shown() {
  if (start_dir().fd < 0) return {};
  char where[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(start_dir().fd);
  const ssize_t n = readlink(link.c_str(), where, sizeof where);
  return n > 0 ? printable(std::string_view(where, static_cast<std::size_t>(n))) : std::string();
}

unsigned dos_start_dir_generation() { return start_dir_generation(); }

int dos_current_dir_handle(bool& listing_due) {
  listing_due = current_listing_due();
  current_listing_due() = false;
  return current_dir().fd;
}

std::optional<DosLocation> dos_locate(std::string_view dos_path) {
  const std::optional<std::string> full = dos_make_name(current_dir().dos_path, dos_path);
  if (!full || full->empty() || dos_is_device(*full)) return std::nullopt;
  const std::vector<std::string_view> names = dos_path_names(*full);
  DosLocation location;
  location.full_path = *full;
  location.dir_fd = walk(names, names.size() - 1);
  if (location.dir_fd < 0) return std::nullopt;
  const Found found = find_in(location.dir_fd, names.back());
  location.name = found.name;
  location.exists = found.exists;
  location.kind = found.kind;
  return location;
}

DosReached dos_reach_guarded(std::string_view dos_path) {
  DosReached reached;
  const std::optional<std::string> full = dos_make_name(current_dir().dos_path, dos_path);
  if (!full || full->empty() || dos_is_device(*full)) return reached;
  reached.full_path = std::string(DRIVE_ROOT) + *full;
  const std::vector<std::string_view> names = dos_path_names(*full);
  const int dir_fd = walk(names, names.size() - 1, &reached.refused);
  if (dir_fd < 0) return reached;
  const Found found = find_in(dir_fd, names.back());
  if (found.exists) reached.fd = open_guarded(dir_fd, found.name, 0, reached.refused);
  if (reached.fd >= 0 && found.name != names.back()) reached.other_real_name = found.name;
  close(dir_fd);
  return reached;
}

void dos_release(DosLocation& location) {
  if (location.dir_fd >= 0) close(location.dir_fd);
  location.dir_fd = -1;
}

std::optional<std::string> dos_entry_name(int dir_fd, std::string_view dos_name) {
  const Found found = find_in(dir_fd, dos_name);
  if (!found.exists) return std::nullopt;
  return found.name;
}

std::optional<std::string> dos_linux_path(std::string_view dos_path) {
  std::optional<DosLocation> location = dos_locate(dos_path);
  if (!location) return std::nullopt;
  std::optional<std::string> path;
  char where[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(location->dir_fd);
  const ssize_t n = readlink(link.c_str(), where, sizeof where - 1);
  if (location->exists && n > 0) {
    path = std::string(where, static_cast<std::size_t>(n));
    if (path->back() != '/') *path += '/';
    *path += location->name;
  }
  dos_release(*location);
  return path;
}

std::optional<std::string> dos_path_of_linux_file(std::string_view linux_path) {
  if (linux_path.empty() || linux_path[0] != '/') return std::nullopt;
  int reached = -1;
  std::string why;
  std::optional<std::string> dos_path = dos_path_of(linux_path, &reached, why);
  if (!dos_path || dos_path->empty() || dos_is_device(*dos_path)) {
    if (reached >= 0) close(reached);
    return std::nullopt;
  }
  // Never a sibling: the DOS path must lead back to this very file (`reached`
  // followed a link at the end, as an open does; so does the check).
  std::optional<DosLocation> location = dos_locate(std::string(DRIVE_ROOT) + *dos_path);
  struct stat there{};
  struct stat here{};
  const bool same = location && location->exists &&
                    fstatat(location->dir_fd, location->name.c_str(), &there, 0) == 0 && fstat(reached, &here) == 0 &&
                    there.st_dev == here.st_dev && there.st_ino == here.st_ino;
  if (location) dos_release(*location);
  close(reached);
  if (!same) return std::nullopt;
  return std::string(DRIVE_ROOT) + *dos_path;
}
