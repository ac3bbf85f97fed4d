// Saving the list file of the start directory without losing the old one and
// without being steered onto another file.
#include "platform/dosfs/dos_replace_file.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <optional>
#include <vector>

#include "platform/dosfs/dos_dir.h"
#include "platform/dosfs/dos_file_note.h"
#include "platform/dosfs/regular_file.h"
#include "platform/fd/handle_identity.h"

namespace {
constexpr int TEMPORARY_NAME_TRIES = 16;
constexpr std::size_t PASSWD_BUFFER_START = 1024;
constexpr std::size_t PASSWD_BUFFER_MAX = 1 << 20;
constexpr int GROUP_LIST_START = 64;
constexpr mode_t WRITE_BY_ALL = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr const char* ACCESS_ACL = "system.posix_acl_access";

// The flags (chattr) that belong to a file's contents, not to where it lies or
// how the file system stores it: a new file takes these over from the old one.
constexpr int KEPT_FLAGS = FS_SECRM_FL | FS_UNRM_FL | FS_COMPR_FL | FS_SYNC_FL | FS_IMMUTABLE_FL | FS_APPEND_FL |
                           FS_NODUMP_FL | FS_NOATIME_FL | FS_JOURNAL_DATA_FL | FS_NOTAIL_FL | FS_NOCOW_FL |
                           FS_NOCOMP_FL | FS_DAX_FL | FS_PROJINHERIT_FL;
// A file with these can be neither renamed over nor written: never put on a new one.
constexpr int UNREPLACEABLE_FLAGS = FS_IMMUTABLE_FL | FS_APPEND_FL;

// What the list file `name` of the directory is now (found as DOS finds it,
// its links followed).
DosFileNote note_of(DosView& view, int dir, std::string_view name) {
  const std::optional<std::string> entry = dos_entry_name(view, dir, name);
  return dos_note_entry(dir, entry ? entry->c_str() : nullptr);
}

// The note of the list file, when `name` is the file noted.
const DosFileNote* note_for(const DosView& view, std::string_view name) {
  return view.list_file.noted && view.list_file_name == name ? &view.list_file : nullptr;
}

// Whether the list file is still the one this program read at start-up (or
// last saved): the same file, not written since (its size and times), or
// still no file at all.
bool unchanged_since_noted(DosView& view, int dir, std::string_view name) {
  const DosFileNote* noted = note_for(view, name);
  return noted == nullptr || dos_notes_match(*noted, note_of(view, dir, name));
}

// Two programs saving the list file of one directory take turns: each holds
// an advisory lock on the directory (flock on a handle of it opened for
// reading) from its check of the file to its rename or write. Returns that
// handle, closed to let go; none where the directory cannot be opened for reading
// (a directory its user may enter and write but not read): the save then goes
// on unlocked, the check of the file still refusing one that changed since it
// was read, and only two saves at the very same moment left unordered.
UniqueFd lock_directory(int dir) {
  UniqueFd fd(openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  while (fd.fd >= 0 && flock(fd.fd, LOCK_EX) != 0) {
    if (errno != EINTR) reset_fd(fd);
  }
  return fd;
}

bool write_all_at(int fd, const std::string& text, off_t offset) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = pwrite(fd, text.data() + done, text.size() - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Fills `bytes` from the file's start; false when the file holds fewer.
bool read_all_at_start(int fd, std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The rename itself must reach the disk too.
void sync_directory(int dir) {
  const UniqueFd fd(openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.fd >= 0) fsync(fd.fd);
}

// The list file opened for writing, and for reading too when that is allowed.
struct OpenFile {
  UniqueFd fd;
  bool readable = false;
  struct stat status{};
};

bool open_for_writing(int path_fd, int dir, const std::string& entry, bool follow, OpenFile& file) {
  file.fd = reopen_file(path_fd, O_RDWR, dir, entry.c_str(), follow);
  file.readable = file.fd.fd >= 0;
  if (file.fd.fd < 0) file.fd = reopen_file(path_fd, O_WRONLY, dir, entry.c_str(), follow);
  return file.fd.fd >= 0 && fstat(file.fd.fd, &file.status) == 0;
}

// Where the system keeps users from opening, to create them, each other's files
// in a shared directory (fs.protected_regular), such a file is not written.
bool shared_directory_forbids(int dir, const struct stat& file) {
  struct stat directory{};
  if (fstat(dir, &directory) != 0) return true;
  if (!(directory.st_mode & S_ISVTX) || file.st_uid == geteuid() || file.st_uid == directory.st_uid) return false;
  std::ifstream setting("/proc/sys/fs/protected_regular");
  int level = 0;
  if (!(setting >> level)) return false;
  return (level >= 1 && (directory.st_mode & S_IWOTH)) || (level >= 2 && (directory.st_mode & S_IWGRP));
}

// The names of a file's extended attributes (its ACLs among them); an empty
// list where the file system has none; nothing when they cannot be read.
std::optional<std::vector<std::string>> attribute_names(int fd) {
  for (;;) {
    const ssize_t size = flistxattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP ? std::optional<std::vector<std::string>>{std::vector<std::string>{}} : std::nullopt;
    std::string names(static_cast<std::size_t>(size), '\0');
    const ssize_t got = flistxattr(fd, names.data(), names.size());
    if (got < 0 && errno == ERANGE) continue;  // grown meanwhile
    if (got < 0) return std::nullopt;
    std::vector<std::string> list;
    for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
      const std::size_t end = names.find('\0', at);
      list.push_back(names.substr(at, end - at));
      at = end + 1;
    }
    return list;
  }
}

std::optional<std::string> attribute_value(int fd, const std::string& name) {
  for (;;) {
    const ssize_t size = fgetxattr(fd, name.c_str(), nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t got = fgetxattr(fd, name.c_str(), value.data(), value.size());
    if (got < 0 && errno == ERANGE) continue;
    if (got < 0) return std::nullopt;
    value.resize(static_cast<std::size_t>(got));
    return value;
  }
}

// Gives `to` exactly the extended attributes of `from`: those it has of its
// own (an ACL inherited from the directory's default one) go.
bool copy_attributes(int from, int to) {
  const std::optional<std::vector<std::string>> old_names = attribute_names(from);
  const std::optional<std::vector<std::string>> new_names = attribute_names(to);
  if (!old_names || !new_names) return false;
  for (const std::string& name : *new_names)
    if (std::find(old_names->begin(), old_names->end(), name) == old_names->end() &&
        fremovexattr(to, name.c_str()) != 0)
      return false;
  for (const std::string& name : *old_names) {
    const std::optional<std::string> value = attribute_value(from, name);
    if (!value || fsetxattr(to, name.c_str(), value->data(), value->size(), 0) != 0) return false;
  }
  return true;
}

// A file's flags (chattr); none where the file system keeps them not; nothing
// when they cannot be read.
std::optional<int> file_flags(int fd) {
  int flags = 0;
  if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) return flags;
  if (errno == ENOTTY || errno == EOPNOTSUPP || errno == EINVAL) return 0;
  return std::nullopt;
}

// Gives `to` exactly the kept flags of `from`: those it has from its directory
// go. False when they cannot be set so (a flag that needs a privilege, one the
// file system lacks, or one that no new file may have).
bool copy_flags(int from, int to) {
  const std::optional<int> old_flags = file_flags(from);
  const std::optional<int> new_flags = file_flags(to);
  if (!old_flags || !new_flags || (*old_flags & UNREPLACEABLE_FLAGS)) return false;
  int wanted = (*new_flags & ~KEPT_FLAGS) | (*old_flags & KEPT_FLAGS);
  if (wanted == *new_flags) return true;
  if (ioctl(to, FS_IOC_SETFLAGS, &wanted) != 0) return false;
  // Some file systems drop a flag they do not keep without a word.
  const std::optional<int> set = file_flags(to);
  return set && (*set & KEPT_FLAGS) == (*old_flags & KEPT_FLAGS);
}

// Whether a file (or directory) has an access ACL; taken to have one when that
// cannot be told.
bool has_access_acl(int fd) {
  if (fgetxattr(fd, ACCESS_ACL, nullptr, 0) >= 0) return true;
  return errno != ENODATA && errno != EOPNOTSUPP;
}

bool has_access_acl(const std::string& path) {
  if (getxattr(path.c_str(), ACCESS_ACL, nullptr, 0) >= 0) return true;
  return errno != ENODATA && errno != EOPNOTSUPP;
}

enum class Membership { MEMBER, NOT_MEMBER, UNKNOWN };

// Whether the user is in the group, by the system's user and group lists.
Membership group_membership(uid_t user, gid_t group) {
  std::vector<char> buffer(PASSWD_BUFFER_START);
  passwd entry{};
  passwd* found = nullptr;
  int error = 0;
  while ((error = getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < PASSWD_BUFFER_MAX)
    buffer.resize(buffer.size() * 2);
  if (error != 0 || found == nullptr) return Membership::UNKNOWN;
  if (entry.pw_gid == group) return Membership::MEMBER;
  std::vector<gid_t> groups(GROUP_LIST_START);
  for (;;) {
    int count = static_cast<int>(groups.size());
    if (getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) >= 0) {
      groups.resize(static_cast<std::size_t>(count));
      break;
    }
    if (count <= static_cast<int>(groups.size())) return Membership::UNKNOWN;
    groups.resize(static_cast<std::size_t>(count));
  }
  return std::find(groups.begin(), groups.end(), group) != groups.end() ? Membership::MEMBER
                                                                        : Membership::NOT_MEMBER;
}

// Whether `user` could write the file by its mode bits, as the system decides:
// its owner by the owner's bits, a member of its group by the group's, anyone
// else by the others'. Where the file has an ACL, its group bits are the ACL's
// mask and named entries may say otherwise: then only its owner (and root) is
// taken to.
bool user_could_write(uid_t user, const struct stat& file, bool acl) {
  if (user == 0) return true;
  if (user == file.st_uid) return (file.st_mode & S_IWUSR) != 0;
  if (acl) return false;
  switch (group_membership(user, file.st_gid)) {
    case Membership::MEMBER:
      return (file.st_mode & S_IWGRP) != 0;
    case Membership::NOT_MEMBER:
      return (file.st_mode & S_IWOTH) != 0;
    case Membership::UNKNOWN:
      break;
  }
  return (file.st_mode & (S_IWGRP | S_IWOTH)) == (S_IWGRP | S_IWOTH);
}

// Whether the file may be written in place (its bytes, its size): only when
// everyone who may change the start directory's names could write it
// themselves, so that a link one of them put there, or a file they swapped in,
// makes the save write nothing they could not. Those are the directory's owner,
// and, where its mode (or an ACL) lets others change it, the members of its
// group or everyone. The player's own directory, closed to others, is the
// player's to trust.
bool directory_changers_could_write(int dir, const OpenFile& file) {
  struct stat directory{};
  if (fstat(dir, &directory) != 0) return false;
  const mode_t others = directory.st_mode & (S_IWGRP | S_IWOTH);
  if (directory.st_uid == geteuid() && others == 0) return true;
  const bool acl = has_access_acl(file.fd.fd);
  if (!user_could_write(directory.st_uid, file.status, acl)) return false;
  if (others == 0) return true;
  const mode_t mode = file.status.st_mode;
  // With an ACL, the directory's group bits are its mask: named users may change it too.
  if ((others & S_IWOTH) || has_access_acl(fd_path(dir))) return !acl && (mode & WRITE_BY_ALL) == WRITE_BY_ALL;
  // The group's members: as the file's owner, in its group, or else as others.
  return !acl && (mode & S_IWUSR) && (mode & S_IWGRP) &&
         (file.status.st_gid == directory.st_gid || (mode & S_IWOTH));
}

// Gives the unnamed file `fd` a fresh name of its own in `dir`, with a dot
// that keeps it out of every listing; it lives there only until the rename.
std::optional<std::string> name_temporary(int fd, int dir) {
  for (int tries = 0; tries < TEMPORARY_NAME_TRIES; ++tries) {
    unsigned char random[6];
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return std::nullopt;
    std::string name = ".eggsel-save-";
    for (unsigned char byte : random) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", byte);
      name += hex;
    }
    if (linkat(AT_FDCWD, fd_path(fd).c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return name;
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

enum class RenameResult { DONE, WRITE_FAILED, NOT_POSSIBLE };

// Writes the text to a new file in `dir` that is `old` to everyone but for its
// bytes, and renames it over `entry`. NOT_POSSIBLE, with nothing changed, when
// the directory takes no new file or the new one cannot be made like `old`.
RenameResult replace_by_rename(int dir, const std::string& entry, const OpenFile& old, const std::string& text) {
  UniqueFd fd(openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (fd.fd < 0) return RenameResult::NOT_POSSIBLE;
  struct stat made{};
  const bool same_owner = fstat(fd.fd, &made) == 0 &&
                          ((made.st_uid == old.status.st_uid && made.st_gid == old.status.st_gid) ||
                           fchown(fd.fd, old.status.st_uid, old.status.st_gid) == 0);
  if (!same_owner || !copy_attributes(old.fd.fd, fd.fd) || fchmod(fd.fd, old.status.st_mode & 07777) != 0 ||
      !copy_flags(old.fd.fd, fd.fd))
    return RenameResult::NOT_POSSIBLE;
  // Unnamed until then: a failed write leaves nothing, the file going with its handle.
  if (!write_all_at(fd.fd, text, 0) || fsync(fd.fd) != 0) return RenameResult::WRITE_FAILED;
  const std::optional<std::string> temporary = name_temporary(fd.fd, dir);
  reset_fd(fd);
  if (!temporary) return RenameResult::NOT_POSSIBLE;
  if (renameat(dir, temporary->c_str(), dir, entry.c_str()) != 0) {
    unlinkat(dir, temporary->c_str(), 0);
    return RenameResult::WRITE_FAILED;
  }
  sync_directory(dir);
  return RenameResult::DONE;
}

// Writes the text over the open file itself. Only the old bytes the new text
// covers are read first; if the write fails they go back, with the old size.
ReplaceResult write_in_place(const OpenFile& file, const std::string& text) {
  if (!file.readable) return ReplaceResult::CANT_CREATE;
  const off_t old_size = file.status.st_size;
  const auto new_size = static_cast<off_t>(text.size());
  std::string old(static_cast<std::size_t>(std::min(old_size, new_size)), '\0');
  const int fd = file.fd.fd;
  if (!read_all_at_start(fd, old)) return ReplaceResult::WRITE_FAILED;
  // Best effort: the save fails whatever happens here, and these are the old bytes.
  const auto put_back = [&] {
    if (write_all_at(fd, old, 0) && (new_size <= old_size || ftruncate(fd, old_size) == 0)) fsync(fd);
  };
  if (!write_all_at(fd, text, 0) || fsync(fd) != 0 || (new_size < old_size && ftruncate(fd, new_size) != 0)) {
    put_back();
    return ReplaceResult::WRITE_FAILED;
  }
  // The new list is whole in the file; a failure here is the disk's own.
  return fsync(fd) == 0 ? ReplaceResult::DONE : ReplaceResult::WRITE_FAILED;
}

// A new list file in the start directory, as an open would create it there:
// mode 0666 less the umask (or the directory's default ACL), never through a link.
ReplaceResult create_new(int dir, const std::string& entry, const std::string& text) {
  UniqueFd fd(openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
  if (fd.fd >= 0) {
    if (!write_all_at(fd.fd, text, 0) || fsync(fd.fd) != 0) return ReplaceResult::WRITE_FAILED;
    const int linked = linkat(AT_FDCWD, fd_path(fd.fd).c_str(), dir, entry.c_str(), AT_SYMLINK_FOLLOW);
    const int cause = errno;
    reset_fd(fd);
    if (linked == 0) {
      sync_directory(dir);
      return ReplaceResult::DONE;
    }
    if (cause != ENOENT) return ReplaceResult::CANT_CREATE;  // ENOENT: no /proc
  } else if (errno != EOPNOTSUPP && errno != EISDIR) {
    return ReplaceResult::CANT_CREATE;
  }
  // No unnamed files here: the file is made under its name, and removed if the write fails.
  const UniqueFd named(openat(dir, entry.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (named.fd < 0) return ReplaceResult::CANT_CREATE;
  if (write_all_at(named.fd, text, 0) && fsync(named.fd) == 0) {
    sync_directory(dir);
    return ReplaceResult::DONE;
  }
  struct stat made{};
  struct stat there{};
  if (fstat(named.fd, &made) == 0 && fstatat(dir, entry.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
      same_file(made, there))
    unlinkat(dir, entry.c_str(), 0);
  return ReplaceResult::WRITE_FAILED;
}

ReplaceResult replace(DosView& view, int dir, std::string_view name, const std::string& text) {
  const std::string entry = dos_entry_name(view, dir, name).value_or(std::string(name));
  struct stat found{};
  if (fstatat(dir, entry.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? create_new(dir, entry, text) : ReplaceResult::CANT_CREATE;
  // Only a plain file is replaced: a directory, a FIFO or a device is not, and
  // is not opened either. A link is followed here, once, and nowhere else.
  const bool through_link = S_ISLNK(found.st_mode);
  if (!through_link && !S_ISREG(found.st_mode)) return ReplaceResult::CANT_CREATE;
  const UniqueFd path_fd(openat(dir, entry.c_str(), O_PATH | O_CLOEXEC | (through_link ? 0 : O_NOFOLLOW)));
  if (path_fd.fd < 0) return ReplaceResult::CANT_CREATE;
  struct stat status{};
  OpenFile file;
  const bool opened = fstat(path_fd.fd, &status) == 0 && S_ISREG(status.st_mode) &&
                      open_for_writing(path_fd.fd, dir, entry, through_link, file);
  const bool allowed = opened && (through_link || !shared_directory_forbids(dir, file.status));
  ReplaceResult result = ReplaceResult::CANT_CREATE;
  if (allowed && (through_link || file.status.st_nlink > 1)) {
    // Known by the link, or by another name too: it must be the file read at
    // start-up, and it stays that one file, written in place.
    const DosFileNote* noted = note_for(view, name);
    if (noted != nullptr && dos_note_is_of(*noted, file.status) && directory_changers_could_write(dir, file))
      result = write_in_place(file, text);
  } else if (allowed) {
    switch (replace_by_rename(dir, entry, file, text)) {
      case RenameResult::DONE:
        result = ReplaceResult::DONE;
        break;
      case RenameResult::WRITE_FAILED:
        result = ReplaceResult::WRITE_FAILED;
        break;
      case RenameResult::NOT_POSSIBLE:
        if (directory_changers_could_write(dir, file)) result = write_in_place(file, text);
        break;
    }
  }
  return result;
}
}  // namespace

// A list file that changed since this program read it was saved meanwhile by
// someone else, most likely another eggsel started in the same directory: a
// save now would silently throw away that one's list, so it is refused as an
// open for writing is refused (CANT_CREATE), and the other's list stays. A
// program started after that save read it and saves on it. Only a successful
// save notes the file afresh, as this program wrote it.
ReplaceResult dos_replace_file(DosView& view, std::string_view name, const std::string& text) {
  const int dir = view.start.fd.fd;
  if (dir < 0) return ReplaceResult::CANT_CREATE;
  const UniqueFd lock = lock_directory(dir);
  if (!unchanged_since_noted(view, dir, name)) return ReplaceResult::CANT_CREATE;
  const ReplaceResult result = replace(view, dir, name, text);
  if (result == ReplaceResult::DONE && note_for(view, name) != nullptr) view.list_file = note_of(view, dir, name);
  return result;
}
