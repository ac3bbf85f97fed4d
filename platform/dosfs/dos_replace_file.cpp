#include "platform/dosfs/dos_replace_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "platform/dosfs/dos_dir.h"
#include "platform/dosfs/regular_file.h"

namespace {
constexpr int MAX_LINKS_FOLLOWED = 40;  // as the kernel's own limit

// The signals that would end the process by default and that can wait for the
// few moments of a save; those a fault raises, and SIGXFSZ (ignored instead, so
// that a write past the size limit fails with EFBIG), are left alone.
struct SignalsHeld {
  sigset_t previous_mask;
  struct sigaction previous_xfsz;
};

void hold_signals(SignalsHeld& held) {
  sigset_t set;
  sigfillset(&set);
  for (int signo : {SIGXFSZ, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT, SIGCHLD, SIGCONT, SIGTSTP,
                    SIGTTIN, SIGTTOU, SIGWINCH, SIGURG})
    sigdelset(&set, signo);
  sigprocmask(SIG_BLOCK, &set, &held.previous_mask);
  struct sigaction ignore{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &held.previous_xfsz);
}

void release_signals(const SignalsHeld& held) {
  sigaction(SIGXFSZ, &held.previous_xfsz, nullptr);
  sigprocmask(SIG_SETMASK, &held.previous_mask, nullptr);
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

std::optional<std::string> read_all(int fd) {
  std::string bytes;
  char buffer[8192];
  for (;;) {
    const ssize_t n = pread(fd, buffer, sizeof buffer, static_cast<off_t>(bytes.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file that an open of `path` would reach: symbolic links followed, the last
// one's target even when it does not exist. Nothing for a loop of links.
std::optional<std::string> follow_links(std::string path) {
  for (int hops = 0;; ++hops) {
    struct stat status{};
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    if (hops == MAX_LINKS_FOLLOWED) return std::nullopt;
    std::string target(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 255) + 1, '\0');
    const ssize_t n = readlink(path.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return std::nullopt;
    target.resize(static_cast<std::size_t>(n));
    path = target[0] == '/' ? target : directory_of(path) + "/" + target;
  }
}

mode_t new_file_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// True when an open of `path`, the kernel following its links by its own rules
// (which may refuse a link another user made in a shared directory), finds
// nothing at their end: there an open for writing would create the file.
bool links_lead_to_nothing(const std::string& path) {
  const int fd = open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd >= 0) close(fd);
  return fd < 0 && errno == ENOENT;
}

enum class RenameResult { DONE, WRITE_FAILED, NOT_POSSIBLE };

// Writes the text to a new temporary file beside `target` and renames it over
// `target`. NOT_POSSIBLE, with nothing changed, when the directory takes no new
// file or the new file cannot get `old`'s owner and group.
RenameResult replace_by_rename(const std::string& target, const std::string& text, const struct stat* old,
                               mode_t mode) {
  const std::string directory = directory_of(target);
  std::string temp = directory + "/.eggsel-save-XXXXXX";  // the dot keeps it out of every listing
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return RenameResult::NOT_POSSIBLE;
  struct stat made{};
  bool same_owner = fstat(fd, &made) == 0;
  if (same_owner && old != nullptr && (made.st_uid != old->st_uid || made.st_gid != old->st_gid))
    same_owner = fchown(fd, old->st_uid, old->st_gid) == 0;
  if (!same_owner || fchmod(fd, mode) != 0) {
    close(fd);
    unlink(temp.c_str());
    return RenameResult::NOT_POSSIBLE;
  }
  const bool written = write_all_at(fd, text, 0) && fsync(fd) == 0;
  const bool closed = close(fd) == 0;
  if (!written || !closed || rename(temp.c_str(), target.c_str()) != 0) {
    unlink(temp.c_str());
    return RenameResult::WRITE_FAILED;
  }
  // The rename itself must reach the disk too.
  const int dir = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return RenameResult::DONE;
}

// Writes the text over the open file itself; if that fails, its old bytes go back.
ReplaceResult write_in_place(int fd, const std::string& text) {
  const std::optional<std::string> old = read_all(fd);  // nothing when opened for writing only
  if (write_all_at(fd, text, 0) && ftruncate(fd, static_cast<off_t>(text.size())) == 0 && fsync(fd) == 0)
    return ReplaceResult::DONE;
  if (old) {
    write_all_at(fd, *old, 0);
    if (ftruncate(fd, static_cast<off_t>(old->size())) == 0) fsync(fd);
  }
  return ReplaceResult::WRITE_FAILED;
}

ReplaceResult replace(std::string_view name, const std::string& text) {
  const std::optional<std::string> entry = dos_linux_path(name);
  const std::string path = entry ? *entry : std::string(name);
  const std::optional<std::string> target = follow_links(path);
  if (!target) return ReplaceResult::CANT_CREATE;

  struct stat status{};
  if (lstat(target->c_str(), &status) != 0) {
    if (errno != ENOENT) return ReplaceResult::CANT_CREATE;
    if (*target != path && !links_lead_to_nothing(path)) return ReplaceResult::CANT_CREATE;
    // A new file, as an open would create it: mode 0666 less the umask.
    switch (replace_by_rename(*target, text, nullptr, new_file_mode())) {
      case RenameResult::DONE:
        return ReplaceResult::DONE;
      case RenameResult::WRITE_FAILED:
        return ReplaceResult::WRITE_FAILED;
      case RenameResult::NOT_POSSIBLE:
        return ReplaceResult::CANT_CREATE;
    }
  }
  // Only a plain file the user may open for writing is replaced (a directory,
  // a FIFO or a device is not, and is not opened either).
  if (!S_ISREG(status.st_mode)) return ReplaceResult::CANT_CREATE;
  // Opened by the list file's own name and as for creating it, so that the
  // kernel's rules for links and for other users' files in shared directories
  // apply as to an open for writing; it must reach the very file found above.
  int fd = open_regular_file(path.c_str(), O_RDWR | O_CREAT);
  if (fd < 0) fd = open_regular_file(path.c_str(), O_WRONLY | O_CREAT);
  struct stat opened{};
  if (fd < 0 || fstat(fd, &opened) != 0 || opened.st_dev != status.st_dev || opened.st_ino != status.st_ino) {
    if (fd >= 0) close(fd);
    return ReplaceResult::CANT_CREATE;
  }
  status = opened;
  // A file with other hard links stays one file with them only if written in place.
  if (status.st_nlink == 1) {
    const RenameResult renamed = replace_by_rename(*target, text, &status, status.st_mode & 07777);
    if (renamed != RenameResult::NOT_POSSIBLE) {
      close(fd);
      return renamed == RenameResult::DONE ? ReplaceResult::DONE : ReplaceResult::WRITE_FAILED;
    }
  }
  const ReplaceResult result = write_in_place(fd, text);
  close(fd);
  return result;
}
}  // namespace

ReplaceResult dos_replace_file(std::string_view name, const std::string& text) {
  SignalsHeld held;
  hold_signals(held);
  const ReplaceResult result = replace(name, text);
  release_signals(held);
  return result;
}
