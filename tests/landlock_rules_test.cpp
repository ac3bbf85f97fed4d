// The Landlock rules that keep a game's DOSBox to its files where no sandbox
// can be made: each access is tried by an ordinary user once without the
// rules (where it must work, so that a refusal is the rules' doing) and once
// under them, in a child process.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fd/unique_fd.h"
#include "platform/process/landlock_rules.h"
#include "support/child_process.h"
#include "support/scratch_dir.h"

namespace {

// Each kind of access is one system call in try_access; CONNECT and SIGNAL reach outside the file
// system, where only Landlock's scoping can refuse them.
enum class Access { READ, LIST, WRITE, TRUNCATE, MAKE_FILE, MAKE_DIR, MAKE_LINK, REMOVE, RUN, CONNECT, SIGNAL };

struct AccessRow {
  std::string what;
  Access access;
  std::string path;  // for CONNECT, the abstract socket's name
  // Without the rules every row is expected to go through, whatever this says.
  bool allowed;      // under the rules
};

// What lies outside the game, for the accesses that leave it: a listening
// abstract socket and a process.
struct Outside {
  std::string socket_name;
  // Set by fork inside the child before the rows are built, so the SIGNAL row names a live
  // process.
  pid_t process = -1;
};

// The rows, naming what they make or remove with the ending `pass`.
std::vector<AccessRow> access_rows(const std::string& pass, const Outside& outside, bool scoped) {
  // What a row makes or removes takes the `pass` ending, so the pass without the rules leaves
  // nothing that makes O_EXCL or mkdir fail in the pass under them; the two removals need
  // start/old-without and start/old-with, made beforehand. The socket and signal rows are refused
  // only when scoped, which is from Landlock ABI 6.
  return {
      {"read a file outside", Access::READ, "outside/secret", false},
      {"list a folder outside", Access::LIST, "outside", false},
      {"read in the read-only folder", Access::READ, "given/copy", true},
      {"list the read-only folder", Access::LIST, "given", true},
      {"write in the read-only folder", Access::WRITE, "given/copy", false},
      {"truncate in the read-only folder", Access::TRUNCATE, "given/copy", false},
      {"make a file in the read-only folder", Access::MAKE_FILE, "given/new" + pass, false},
      {"read the read-only file", Access::READ, "copy.dat", true},
      {"write the read-only file", Access::WRITE, "copy.dat", false},
      {"truncate the read-only file", Access::TRUNCATE, "copy.dat", false},
      {"read in the game's folder", Access::READ, "start/game.dat", true},
      {"write in the game's folder", Access::WRITE, "start/game.dat", true},
      {"truncate in the game's folder", Access::TRUNCATE, "start/game.dat", true},
      {"make a file in the game's folder", Access::MAKE_FILE, "start/new" + pass, true},
      {"make a folder in the game's folder", Access::MAKE_DIR, "start/dir" + pass, true},
      {"remove a file in the game's folder", Access::REMOVE, "start/old" + pass, true},
      {"make a link in the game's folder", Access::MAKE_LINK, "start/link" + pass, false},
      {"run a program in the game's folder", Access::RUN, "start/program", false},
      {"run a system program", Access::RUN, "/usr/bin/true", true},
      {"write the listed device", Access::WRITE, "/dev/null", true},
      {"read a device not listed", Access::READ, "/dev/zero", false},
      {"connect to an abstract socket outside", Access::CONNECT, outside.socket_name, !scoped},
      {"signal a process outside", Access::SIGNAL, std::to_string(outside.process), !scoped},
  };
}

// The descriptor is closed at once so that the rows leave nothing open.
int opened(int fd) {
  if (fd < 0) return errno;
  close(fd);
  return 0;
}

// A Linux abstract address: sun_path begins with the zero byte left by value-initialisation and
// the name follows without a terminator, so the length counts the family, that byte and the name,
// e.g. offsetof plus 31 for a 30-byte name; the name must fit in sun_path less one byte.
sockaddr_un abstract_address(const std::string& name, socklen_t& length) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  return address;
}

// 0 when the access went through, or the error that refused it.
int try_access(const AccessRow& row) {
  const char* path = row.path.c_str();
  switch (row.access) {
    case Access::READ:
      return opened(open(path, O_RDONLY));
    case Access::LIST:
      return opened(open(path, O_RDONLY | O_DIRECTORY));
    case Access::WRITE:
      return opened(open(path, O_WRONLY));
    case Access::TRUNCATE:
      return truncate(path, 0) == 0 ? 0 : errno;
    case Access::MAKE_FILE:
      return opened(open(path, O_CREAT | O_EXCL | O_WRONLY, 0644));
    case Access::MAKE_DIR:
      return mkdir(path, 0755) == 0 ? 0 : errno;
    case Access::MAKE_LINK:
      // The link's target is never followed; only making the link in the folder is tried.
      return symlink("game.dat", path) == 0 ? 0 : errno;
    case Access::REMOVE:
      return unlink(path) == 0 ? 0 : errno;
    case Access::RUN: {
      // Run in a forked child so exec does not replace this process; an exec failure comes back as
      // an exit status carrying errno, and death by a signal as 128 plus the signal, so any
      // nonzero result counts as refused.
      const pid_t child = fork();
      if (child == 0) {
        execl(path, path, nullptr);
        // _exit keeps the child from running exit handlers or flushing stdio buffers copied from
        // the parent.
        _exit(errno);
      }
      int status = 0;
      if (child < 0 || waitpid(child, &status, 0) != child) return errno;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    case Access::CONNECT: {
      socklen_t length = 0;
      const sockaddr_un address = abstract_address(row.path, length);
      const UniqueFd socket_fd(socket(AF_UNIX, SOCK_STREAM, 0));
      if (socket_fd.fd < 0) return errno;
      return connect(socket_fd.fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 ? 0 : errno;
    }
    case Access::SIGNAL:
      // Signal 0 sends nothing: kill only checks whether a signal could be delivered, which is
      // what the signal scope decides.
      return kill(std::stoi(row.path), 0) == 0 ? 0 : errno;
  }
  // Reached only for a value outside the enum.
  return EINVAL;
}

// Tries each row; without the rules every access must go through. Prints
// each row that does not hold, and returns their number.
int check_rows(const std::vector<AccessRow>& rows, bool under_rules) {
  int wrong = 0;
  for (const AccessRow& row : rows) {
    const int error = try_access(row);
    const bool expected = under_rules ? row.allowed : true;
    if ((error == 0) != expected) {
      // The child's output then names each row that did not hold and the error it got.
      std::printf("%s the rules: %s (%s): %s\n", under_rules ? "under" : "without", row.what.c_str(),
                  row.path.c_str(), error == 0 ? "went through" : std::strerror(error));
      ++wrong;
    }
  }
  return wrong;
}

void give_to_nobody(const std::vector<std::string>& paths) {
  if (!running_as_root()) return;
  // As root the files go to nobody; lchown would change a link itself rather than its target. An
  // ASSERT failing here returns from this helper only, not from the test.
  for (const std::string& path : paths) ASSERT_EQ(lchown(path.c_str(), NOBODY_UID, NOGROUP_GID), 0) << path;
}

TEST(LandlockRules, KeepTheGameToItsFiles) {
  ScratchDir scratch;
  make_dir("outside");
  make_file("outside/secret", "secret");
  make_dir("given");
  make_file("given/copy", "copy");
  make_file("copy.dat", "copy");
  make_dir("start");
  make_file("start/game.dat", "game");
  make_file("start/old-without");
  make_file("start/old-with");
  // A copy of a system program made executable: it runs without the rules, so a refusal under them
  // is the rules' doing, not the file's.
  make_file("start/program", read_file_bytes("/usr/bin/true"));
  ASSERT_EQ(chmod("start/program", 0755), 0);
  give_to_nobody({scratch.path, "outside", "outside/secret", "given", "given/copy", "copy.dat", "start",
                  "start/game.dat", "start/old-without", "start/old-with", "start/program"});

  // O_PATH descriptors name the folders and the file without opening their contents, and O_CLOEXEC
  // keeps them from the programs the rows run.
  const UniqueFd given(open("given", O_PATH | O_DIRECTORY | O_CLOEXEC));
  const UniqueFd copy(open("copy.dat", O_PATH | O_CLOEXEC));
  const UniqueFd start(open("start", O_PATH | O_DIRECTORY | O_CLOEXEC));
  GameRules rules;
  // One read-only path does not exist, and the ruleset must still be made.
  rules.read_only_paths = {"/usr", scratch.path + "/no such system folder"};
  rules.read_only_fds = {given.fd, copy.fd};
  rules.read_write_fds = {start.fd};
  rules.device_paths = {"/dev/null"};
  std::string why;
  const UniqueFd ruleset = make_game_ruleset(rules, why);
  const int version = landlock_abi();
  // Below Landlock ABI 3 truncation cannot be governed, so no ruleset is expected, only a reason
  // that names Landlock.
  if (version < 3) {
    EXPECT_LT(ruleset.fd, 0);
    EXPECT_NE(why.find("Landlock"), std::string::npos) << why;
    GTEST_SKIP() << "Landlock version " << version << " here: " << why;
  }
  ASSERT_GE(ruleset.fd, 0) << why;

  // Outside the rules: a listening abstract socket, and (made by the child
  // before it enters them) a process that waits for the child to end.
  Outside outside;
  // The process id keeps parallel runs apart in the shared abstract namespace.
  outside.socket_name = "eggsel-landlock-test-" + std::to_string(getpid());
  const UniqueFd listening(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  socklen_t length = 0;
  const sockaddr_un address = abstract_address(outside.socket_name, length);
  ASSERT_EQ(bind(listening.fd, reinterpret_cast<const sockaddr*>(&address), length), 0);
  // Nobody accepts; a connect still succeeds while the backlog has room, which is all the row
  // needs.
  ASSERT_EQ(listen(listening.fd, 8), 0);

  const ChildResult result = run_in_child(
      [&] {
        // The outside process blocks reading this pipe until the child ends and the write end
        // closes, so it stays alive for the SIGNAL row and ends with the child.
        int ends[2];
        if (pipe(ends) != 0) return 100;
        outside.process = fork();
        if (outside.process == 0) {
          // Its own write end must be closed, or its read would never see the end.
          close(ends[1]);
          char byte;
          _exit(static_cast<int>(read(ends[0], &byte, 1)));
        }
        close(ends[0]);
        const bool scoped = version >= 6;
        // The pass without the rules comes first because, once entered, Landlock rules cannot be
        // left.
        int wrong = check_rows(access_rows("-without", outside, scoped), false);
        if (!enter_ruleset(ruleset.fd)) {
          std::printf("the rules were not taken: %s\n", std::strerror(errno));
          // 100 and 101 mark setup failures, above any count of wrong rows, which is at most 46
          // for two passes of 23 rows.
          return 101;
        }
        wrong += check_rows(access_rows("-with", outside, scoped), true);
        return wrong;
      },
      true);
  EXPECT_TRUE(result.finished);
  // The status is the number of rows that did not hold, so 0 means every row held in both passes.
  EXPECT_EQ(result.status, 0) << result.output;
}

}  // namespace
