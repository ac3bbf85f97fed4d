// A DOS game that cannot be started: whatever the hand-over opened on the way
// (pipes, DOSBox's handle, the private drive's handles, the copies of the
// files) is closed again when the failure comes back to the caller, who goes
// on to show it.
#include <dirent.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/dosfs/dos_dir.h"
#include "platform/dosfs/game_drive.h"
#include "platform/process/launch.h"
#include "support/child_process.h"
#include "support/scratch_dir.h"

namespace {

// The descriptors this process holds, by number and what each leads to, less
// the one reading them.
std::string open_handles() {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return "(unreadable)";
  std::set<int> numbers;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') numbers.insert(std::atoi(entry->d_name));
  }
  numbers.erase(dirfd(dir));
  closedir(dir);
  std::string listed;
  for (int fd : numbers) {
    char target[256] = {};
    const ssize_t length = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
    listed += std::to_string(fd) + "=" + (length > 0 ? target : "?") + " ";
  }
  return listed;
}

void make_program(const std::string& path, const std::string& content) {
  make_file(path, content);
  chmod(path.c_str(), 0755);
}

TEST(Launch, AFailedStartUnderDosboxLeavesNoHandleOpen) {
  const struct {
    const char* what;
    const char* bwrap;   // the stand-in bubblewrap's content; none on PATH when null
    bool temporary;      // the temporary folder is there for a private drive
  } cases[] = {
      {"bubblewrap makes no sandbox, then dosbox is no program", "#!/bin/sh\nexit 1\n", true},
      {"bubblewrap is no program, nor is dosbox", "not a program\n", true},
      {"no bubblewrap, and no temporary folder for the private drive", nullptr, false},
  };
  for (const auto& c : cases) {
    ScratchDir scratch;
    make_file("VORBY.EXE", std::string("MZ\x90\x00\x01\x00", 6));
    make_dir("bin");
    make_program("bin/dosbox", "not a program\n");
    if (c.bwrap) make_program("bin/bwrap", c.bwrap);
    if (c.temporary) make_dir("tmp");
    make_file("out.egg", "chosen");

    const ChildResult result = run_in_child([&scratch] {
      setenv("PATH", (scratch.path + "/bin").c_str(), 1);
      setenv("TMPDIR", (scratch.path + "/tmp").c_str(), 1);
      // A data file outside the start directory: the private drive holds a copy.
      const int out = open("out.egg", O_PATH | O_CLOEXEC);
      const std::vector<GameFile> files{{"C:\\OTHER\\OUT.EGG", out}};
      // The DOS view keeps its directories, and the listing of the directory
      // read, with handles of them: made and read once first, they are the
      // same before and after.
      DosView view = view_here();
      dos_locate(view, "VORBY.EXE");
      const GameDrive drive{dos_start_dir_for_game(view), files};
      const std::string before = open_handles();
      const LaunchFailure failure = launch_program(view, "VORBY.EXE", drive);
      const std::string after = open_handles();
      std::printf("open before: %s\nopen after: %s\n", before.c_str(), after.c_str());
      return out >= 0 && failure == LaunchFailure::COULD_NOT_LAUNCH && before == after ? 0 : 1;
    });
    EXPECT_TRUE(result.finished) << c.what;
    EXPECT_EQ(result.status, 0) << c.what << ":\n" << result.output;
  }
}

}  // namespace

namespace {

// Makes this process's Landlock look missing, as on a kernel without it: its
// first call answers "no such system call".
bool hide_landlock() {
  const sock_filter program[] = {
      {BPF_LD | BPF_W | BPF_ABS, 0, 0, static_cast<unsigned int>(offsetof(seccomp_data, nr))},
      {BPF_JMP | BPF_JEQ | BPF_K, 0, 1, static_cast<unsigned int>(SYS_landlock_create_ruleset)},
      {BPF_RET | BPF_K, 0, 0, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)},
      {BPF_RET | BPF_K, 0, 0, SECCOMP_RET_ALLOW},
  };
  const sock_fprog filter{static_cast<unsigned short>(sizeof program / sizeof program[0]),
                          const_cast<sock_filter*>(program)};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter, 0, 0) == 0;
}

TEST(Launch, WithoutASandboxOrLandlockNoGameUnlessThePlayerAsks) {
  for (const bool asked : {false, true}) {
    ScratchDir scratch;
    make_file("VORBY.EXE", std::string("MZ\x90\x00\x01\x00", 6));
    make_dir("bin");
    make_dir("tmp");
    // DOSBox's stand-in leaves a mark and ends with 7; bubblewrap's cannot make a sandbox.
    make_program("bin/dosbox", "#!/bin/sh\necho started >\"$0.ran\"\nexit 7\n");
    make_program("bin/bwrap", "#!/bin/sh\necho 'bwrap: No permissions' >&2\nexit 1\n");
    const ChildResult result = run_in_child([&scratch, asked] {
      setenv("PATH", (scratch.path + "/bin:/usr/bin:/bin").c_str(), 1);
      setenv("TMPDIR", (scratch.path + "/tmp").c_str(), 1);
      setenv("SDL_VIDEODRIVER", "dummy", 1);
      if (asked) setenv(UNCONFINED_VARIABLE, "1", 1);
      if (!hide_landlock()) return 3;
      DosView view = view_here();
      const GameDrive drive{dos_start_dir_for_game(view), {}};
      return launch_program(view, "VORBY.EXE", drive) == LaunchFailure::COULD_NOT_LAUNCH ? 0 : 1;
    });
    ASSERT_TRUE(result.finished);
    if (asked) {
      // Started anyway: the launch ends the process as DOSBox ended.
      EXPECT_EQ(result.status, 7) << result.output;
      EXPECT_TRUE(std::ifstream("bin/dosbox.ran").good()) << result.output;
    } else {
      EXPECT_EQ(result.status, 0) << result.output;
      EXPECT_FALSE(std::ifstream("bin/dosbox.ran").good()) << result.output;
    }
  }
}

}  // namespace
