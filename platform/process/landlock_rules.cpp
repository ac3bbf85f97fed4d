#include "platform/process/landlock_rules.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace {

// Landlock's access rights, by the version that brought them (the C
// library's headers may be older than the kernel).
constexpr std::uint64_t FS_EXECUTE = 1ULL << 0;
constexpr std::uint64_t FS_WRITE_FILE = 1ULL << 1;
constexpr std::uint64_t FS_READ_FILE = 1ULL << 2;
constexpr std::uint64_t FS_READ_DIR = 1ULL << 3;
constexpr std::uint64_t FS_REMOVE_DIR = 1ULL << 4;
constexpr std::uint64_t FS_REMOVE_FILE = 1ULL << 5;
constexpr std::uint64_t FS_MAKE_DIR = 1ULL << 7;
constexpr std::uint64_t FS_MAKE_REG = 1ULL << 8;
constexpr std::uint64_t FS_ALL_OF_VERSION_1 = (1ULL << 13) - 1;  // execute ... make a symbolic link
constexpr std::uint64_t FS_REFER = 1ULL << 13;                   // version 2
constexpr std::uint64_t FS_TRUNCATE = 1ULL << 14;                // version 3
constexpr std::uint64_t FS_IOCTL_DEV = 1ULL << 15;               // version 5
constexpr std::uint64_t NET_BIND_TCP = 1ULL << 0;                // version 4
constexpr std::uint64_t NET_CONNECT_TCP = 1ULL << 1;
constexpr std::uint64_t SCOPE_ABSTRACT_UNIX_SOCKET = 1ULL << 0;  // version 6
constexpr std::uint64_t SCOPE_SIGNAL = 1ULL << 1;

constexpr int TRUNCATE_VERSION = 3;

// What a rule on a file (not a folder) may grant.
constexpr std::uint64_t FS_FILE_RIGHTS = FS_EXECUTE | FS_WRITE_FILE | FS_READ_FILE | FS_TRUNCATE | FS_IOCTL_DEV;

constexpr std::uint64_t SYSTEM_RIGHTS = FS_READ_FILE | FS_READ_DIR | FS_EXECUTE;
constexpr std::uint64_t READ_ONLY_RIGHTS = FS_READ_FILE | FS_READ_DIR;
// Files and folders made, renamed and moved within, removed; no links,
// sockets, pipes or devices made, nothing run.
constexpr std::uint64_t READ_WRITE_RIGHTS = FS_READ_FILE | FS_READ_DIR | FS_WRITE_FILE | FS_TRUNCATE | FS_MAKE_REG |
                                            FS_MAKE_DIR | FS_REMOVE_FILE | FS_REMOVE_DIR | FS_REFER;
// A device is of no use without its requests (a sound card's, for one).
constexpr std::uint64_t DEVICE_RIGHTS = FS_READ_FILE | FS_WRITE_FILE | FS_IOCTL_DEV;

// The kernel's record for a new ruleset, as of version 6.
struct RulesetAttributes {
  std::uint64_t handled_access_fs = 0;
  std::uint64_t handled_access_net = 0;
  std::uint64_t scoped = 0;
};

RulesetAttributes ruled_by(int version) {
  RulesetAttributes ruled;
  ruled.handled_access_fs = FS_ALL_OF_VERSION_1;
  if (version >= 2) ruled.handled_access_fs |= FS_REFER;
  if (version >= 3) ruled.handled_access_fs |= FS_TRUNCATE;
  if (version >= 4) ruled.handled_access_net = NET_BIND_TCP | NET_CONNECT_TCP;
  if (version >= 5) ruled.handled_access_fs |= FS_IOCTL_DEV;
  if (version >= 6) ruled.scoped = SCOPE_ABSTRACT_UNIX_SOCKET | SCOPE_SIGNAL;
  return ruled;
}

// Grants `rights` (those of them the ruleset rules, and those a file can
// have where `target` is no folder) beneath `target`; 0 or an errno.
int grant(int ruleset, int target, std::uint64_t rights, std::uint64_t ruled) {
  struct stat status{};
  if (fstat(target, &status) != 0) return errno;
  if (!S_ISDIR(status.st_mode)) rights &= FS_FILE_RIGHTS;
  landlock_path_beneath_attr beneath{};
  beneath.allowed_access = rights & ruled;
  beneath.parent_fd = target;
  if (syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0) != 0) return errno;
  return 0;
}

// Grants `rights` beneath `path`, opened for that alone; a path that cannot
// be opened is skipped (the game has no access there). 0 or an errno.
int grant_path(int ruleset, const std::string& path, std::uint64_t rights, std::uint64_t ruled) {
  const UniqueFd target(open(path.c_str(), O_PATH | O_CLOEXEC));
  if (target.fd < 0) return 0;
  return grant(ruleset, target.fd, rights, ruled);
}

std::string failed_to_give(const std::string& what, int error) {
  return "cannot give the game " + what + " under Landlock: " + std::strerror(error);
}

}  // namespace

int landlock_abi() {
  const long version = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  return version < 0 ? 0 : static_cast<int>(version);
}

UniqueFd make_game_ruleset(const GameRules& rules, std::string& why) {
  const int version = landlock_abi();
  if (version == 0) {
    why = "this system offers no Landlock, which keeps the game to its own files (the kernel lacks it or has it "
          "turned off)";
    return UniqueFd();
  }
  if (version < TRUNCATE_VERSION) {
    why = "this system's Landlock (version " + std::to_string(version) +
          ") cannot keep the game from emptying the files it may only read: version 3 (Linux 6.2) or later is "
          "needed";
    return UniqueFd();
  }
  RulesetAttributes ruled = ruled_by(version);
  if (!rules.scope_abstract_sockets) ruled.scoped &= ~SCOPE_ABSTRACT_UNIX_SOCKET;
  UniqueFd ruleset(static_cast<int>(syscall(SYS_landlock_create_ruleset, &ruled, sizeof ruled, 0)));
  if (ruleset.fd < 0) {
    why = std::string("cannot make the Landlock rules that keep the game to its own files: ") + std::strerror(errno);
    return UniqueFd();
  }
  const std::uint64_t fs = ruled.handled_access_fs;
  int error = 0;
  for (const std::string& path : rules.read_only_paths) {
    if ((error = grant_path(ruleset.fd, path, SYSTEM_RIGHTS, fs)) != 0) {
      why = failed_to_give("the system's files (" + path + ")", error);
      return UniqueFd();
    }
  }
  for (const std::string& path : rules.device_paths) {
    if ((error = grant_path(ruleset.fd, path, DEVICE_RIGHTS, fs)) != 0) {
      why = failed_to_give("the device " + path, error);
      return UniqueFd();
    }
  }
  for (int fd : rules.read_only_fds) {
    if ((error = grant(ruleset.fd, fd, READ_ONLY_RIGHTS, fs)) != 0) {
      why = failed_to_give("its files to read", error);
      return UniqueFd();
    }
  }
  for (int fd : rules.read_write_fds) {
    if ((error = grant(ruleset.fd, fd, READ_WRITE_RIGHTS, fs)) != 0) {
      why = failed_to_give("its game directory", error);
      return UniqueFd();
    }
  }
  return ruleset;
}

bool enter_ruleset(int ruleset_fd) {
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && syscall(SYS_landlock_restrict_self, ruleset_fd, 0) == 0;
}
