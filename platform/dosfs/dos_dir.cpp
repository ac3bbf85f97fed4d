// Walking DOS paths through a DOS view: its current and start directory, the
// listings it keeps, and the rule of shared directories.
#include "platform/dosfs/dos_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "platform/dosfs/dos_listing_cache.h"
#include "platform/dosfs/dos_names.h"
#include "platform/fd/handle_identity.h"

namespace {

UniqueFd reopen_dir(int dir_fd) { return UniqueFd(openat(dir_fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC)); }

void replace_kept(DosKeptDir& kept, std::string dos_path, UniqueFd fd) {
  kept.dos_path = std::move(dos_path);
  kept.fd = std::move(fd);
}

// How many leading names of `full` spell out `place`, or nothing.
std::optional<std::size_t> leading_names(const std::vector<std::string_view>& full, std::string_view place) {
  const std::vector<std::string_view> prefix = dos_path_names(place);
  if (!dos_path_on_or_below(full, prefix)) return std::nullopt;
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
Found find_in(DosListings& listings, int dir_fd, std::string_view dos_name) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DosListing& listing = dos_listing_of_dir(listings, dir_fd, attempt == 1);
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
    if (!dos_listing_may_be_older_than_disk(listings, dir_fd)) break;
  }
  return {false, std::string(dos_name), DosEntryKind::MISSING};
}

UniqueFd open_root() { return UniqueFd(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)); }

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
UniqueFd open_guarded(int dir_fd, const std::string& name, int flags, bool& refused) {
  UniqueFd entry(openat(dir_fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat dir{};
  struct stat found{};
  if (entry.fd < 0 || fstat(dir_fd, &dir) != 0 || fstat(entry.fd, &found) != 0) return {};
  if (!may_take(dir, found)) {
    refused = true;
    return {};
  }
  if (!S_ISLNK(found.st_mode)) {
    if ((flags & O_DIRECTORY) != 0 && !S_ISDIR(found.st_mode)) return {};
    return entry;
  }
  // The link is followed by its name, and must still be the link checked then.
  UniqueFd target(openat(dir_fd, name.c_str(), O_PATH | O_CLOEXEC | flags));
  struct stat again{};
  const bool same = target.fd >= 0 && fstatat(dir_fd, name.c_str(), &again, AT_SYMLINK_NOFOLLOW) == 0 &&
                    same_file(again, found);
  return same ? std::move(target) : UniqueFd();
}

// The directory a full DOS path's first `count` names lead to, as a new O_PATH
// handle; -1 when one of them is not a directory there. With `refused`, each
// name past the start or the current directory is held to the rule of shared
// directories, and `refused` set when one is not taken.
UniqueFd walk(DosView& view, const std::vector<std::string_view>& names, std::size_t count, bool* refused = nullptr) {
  UniqueFd fd;
  std::size_t first = 0;
  // From the deepest of the start and the current directory that the path goes through.
  for (const DosKeptDir* kept : {&view.start, &view.current}) {
    if (kept->fd.fd < 0) continue;
    const std::optional<std::size_t> length = leading_names(names, kept->dos_path);
    if (length && *length <= count && (fd.fd < 0 || *length > first)) {
      fd = reopen_dir(kept->fd.fd);
      first = *length;
    }
  }
  if (fd.fd < 0) fd = open_root();
  for (std::size_t i = first; fd.fd >= 0 && i < count; ++i) {
    const Found found = find_in(view.listings, fd.fd, names[i]);
    UniqueFd next;
    if (found.exists && found.kind == DosEntryKind::DIRECTORY)
      next = refused ? open_guarded(fd.fd, found.name, O_DIRECTORY, *refused)
                     : UniqueFd(openat(fd.fd, found.name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    fd = std::move(next);
  }
  return fd;
}

bool fits(std::string_view dos_path) { return DOS_DRIVE_ROOT.size() + dos_path.size() <= DOS_DIR_MAX; }

std::optional<std::string> linux_working_dir() {
  std::string buffer(PATH_MAX, '\0');
  if (getcwd(buffer.data(), buffer.size()) == nullptr) return std::nullopt;
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  // Linux reports a directory outside our root this way; it has no DOS path.
  if (buffer.empty() || buffer[0] != '/') return std::nullopt;
  return buffer;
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
std::optional<std::string> dos_name_of(DosListings& listings, int dir_fd, std::string_view real_name,
                                       std::string_view linux_path, std::string& why) {
  const DosListing& listing = dos_listing_of_dir(listings, dir_fd, false);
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
std::optional<std::string> dos_path_of(DosListings& listings, std::string_view linux_path, UniqueFd& reached,
                                       std::string& why) {
  std::string dos_path;
  UniqueFd fd = open_root();
  std::size_t done = 1;
  for (std::string_view rest = linux_path.substr(1); fd.fd >= 0 && !rest.empty();) {
    const std::size_t slash = rest.find('/');
    const std::string real(rest.substr(0, slash));
    done += slash == std::string_view::npos ? rest.size() : slash + 1;
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (real.empty()) continue;
    const std::optional<std::string> name = dos_name_of(listings, fd.fd, real, linux_path.substr(0, done), why);
    UniqueFd next(name ? openat(fd.fd, real.c_str(), O_PATH | O_CLOEXEC) : -1);
    if (name && next.fd < 0) why = printable(linux_path.substr(0, done)) + " cannot be reached";
    fd = std::move(next);
    if (name) dos_path += (dos_path.empty() ? "" : "\\") + *name;
  }
  if (fd.fd >= 0 && !dos_path.empty() && dos_make_name("", dos_path) != dos_path) {
    why = "DOS cannot write the DOS path of " + printable(linux_path) + ", C:\\" + printable(dos_path);
    reset_fd(fd);
  }
  if (fd.fd < 0) return std::nullopt;
  reached = std::move(fd);
  return dos_path;
}

// Where a handle leads now, as the kernel says; empty when it cannot say.
std::string where_handle_leads(int fd) {
  char where[PATH_MAX];
  const ssize_t n = readlink(fd_path(fd).c_str(), where, sizeof where);
  return n > 0 ? std::string(where, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

std::optional<std::string> dos_get_current_dir(const DosView& view) {
  if (view.current.fd.fd < 0) return std::nullopt;
  return std::string(DOS_DRIVE_ROOT) + view.current.dos_path;
}

bool dos_change_dir(DosView& view, std::string_view dos_path) {
  const std::optional<std::string> full = dos_make_name(view.current.dos_path, dos_path);
  if (!full || !fits(*full)) return false;
  const std::vector<std::string_view> names = dos_path_names(*full);
  UniqueFd fd = walk(view, names, names.size());
  if (fd.fd < 0 || fchdir(fd.fd) != 0) return false;
  replace_kept(view.current, *full, std::move(fd));
  view.current_listing_due = true;
  return true;
}

std::optional<std::string> dos_remember_start_dir(DosView& view, std::string* why) {
  replace_kept(view.start, "", UniqueFd());
  replace_kept(view.current, "", UniqueFd());
  std::string cause = "the start directory has been removed, or lies outside this process's root";
  const std::optional<std::string> linux_path = linux_working_dir();
  UniqueFd here(open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  UniqueFd reached;
  const std::optional<std::string> dos_path =
      linux_path ? dos_path_of(view.listings, *linux_path, reached, cause) : std::nullopt;
  // The path walked must still lead here: the directory may have moved meanwhile.
  bool found = dos_path && here.fd >= 0 && same_file_fd(reached.fd, here.fd);
  if (dos_path && !found) cause = "the start directory moved while its DOS path was worked out";
  if (found && !fits(*dos_path)) {
    found = false;
    cause = "the DOS path of the start directory, C:\\" + printable(*dos_path) + ", is longer than DOS's " +
            std::to_string(DOS_DIR_MAX) + " characters";
  }
  if (!found) {
    if (why != nullptr) *why = cause;
    return std::nullopt;
  }
  replace_kept(view.current, *dos_path, reopen_dir(here.fd));
  replace_kept(view.start, *dos_path, std::move(here));
  view.current_listing_due = true;
  return std::string(DOS_DRIVE_ROOT) + *dos_path;
}

bool dos_return_to_start_dir(DosView& view) {
  const DosKeptDir& start = view.start;
  if (start.fd.fd < 0 || fchdir(start.fd.fd) != 0) return false;
  replace_kept(view.current, start.dos_path, reopen_dir(start.fd.fd));
  view.current_listing_due = true;
  // A removed directory can still be entered by its handle, but holds nothing
  // and cannot take a new file: it is no longer the game's directory.
  struct stat status{};
  return fstat(start.fd.fd, &status) == 0 && status.st_nlink > 0;
}

GameFile dos_start_dir_for_game(const DosView& view) {
  return GameFile{std::string(DOS_DRIVE_ROOT) + view.start.dos_path, view.start.fd.fd};
}

std::string dos_start_dir_shown(const DosView& view) {
  return view.start.fd.fd < 0 ? std::string() : printable(where_handle_leads(view.start.fd.fd));
}

int dos_current_dir_handle(DosView& view, bool& listing_due) {
  listing_due = view.current_listing_due;
  view.current_listing_due = false;
  return view.current.fd.fd;
}

std::optional<DosLocation> dos_locate(DosView& view, std::string_view dos_path) {
  const std::optional<std::string> full = dos_make_name(view.current.dos_path, dos_path);
  if (!full || full->empty() || dos_is_device(*full)) return std::nullopt;
  const std::vector<std::string_view> names = dos_path_names(*full);
  DosLocation location;
  location.full_path = *full;
  location.dir = walk(view, names, names.size() - 1);
  if (location.dir.fd < 0) return std::nullopt;
  const Found found = find_in(view.listings, location.dir.fd, names.back());
  location.name = found.name;
  location.exists = found.exists;
  location.kind = found.kind;
  return location;
}

DosReached dos_reach_guarded(DosView& view, std::string_view dos_path) {
  DosReached reached;
  const std::optional<std::string> full = dos_make_name(view.current.dos_path, dos_path);
  if (!full || full->empty() || dos_is_device(*full)) return reached;
  reached.full_path = std::string(DOS_DRIVE_ROOT) + *full;
  const std::vector<std::string_view> names = dos_path_names(*full);
  const UniqueFd dir = walk(view, names, names.size() - 1, &reached.refused);
  if (dir.fd < 0) return reached;
  const Found found = find_in(view.listings, dir.fd, names.back());
  if (found.exists) reached.fd = open_guarded(dir.fd, found.name, 0, reached.refused);
  if (reached.fd.fd >= 0 && found.name != names.back()) reached.other_real_name = found.name;
  return reached;
}

std::optional<std::string> dos_entry_name(DosView& view, int dir_fd, std::string_view dos_name) {
  const Found found = find_in(view.listings, dir_fd, dos_name);
  if (!found.exists) return std::nullopt;
  return found.name;
}

std::optional<std::string> dos_linux_path(DosView& view, std::string_view dos_path) {
  const std::optional<DosLocation> location = dos_locate(view, dos_path);
  if (!location || !location->exists) return std::nullopt;
  std::string path = where_handle_leads(location->dir.fd);
  if (path.empty()) return std::nullopt;
  if (path.back() != '/') path += '/';
  return path + location->name;
}

std::optional<std::string> dos_path_of_linux_file(DosView& view, std::string_view linux_path) {
  if (linux_path.empty() || linux_path[0] != '/') return std::nullopt;
  UniqueFd reached;
  std::string why;
  const std::optional<std::string> dos_path = dos_path_of(view.listings, linux_path, reached, why);
  if (!dos_path || dos_path->empty() || dos_is_device(*dos_path)) return std::nullopt;
  // Never a sibling: the DOS path must lead back to this very file (`reached`
  // followed a link at the end, as an open does; so does the check).
  const std::optional<DosLocation> location = dos_locate(view, std::string(DOS_DRIVE_ROOT) + *dos_path);
  struct stat there{};
  struct stat here{};
  const bool same = location && location->exists &&
                    fstatat(location->dir.fd, location->name.c_str(), &there, 0) == 0 &&
                    fstat(reached.fd, &here) == 0 && same_file(there, here);
  if (!same) return std::nullopt;
  return std::string(DOS_DRIVE_ROOT) + *dos_path;
}
