// The game's child: started with nothing of eggsel's but what it is given,
// waited for whatever SIGCHLD's disposition, its output kept as text only.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <thread>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process/child_run.h"
#include "platform/process/game_environment.h"
#include "support/child_process.h"
#include "support/scratch_dir.h"

namespace {

std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ChildRun, GivesOnlyWhatItIsGivenAndIsWaitedForWhateverSigchldWas) {
  ScratchDir scratch;
  // Run from a child of the test, whose SIGCHLD is ignored as some launchers
  // leave it, holding a handle without close-on-exec and one passed on.
  const ChildResult result = run_in_child([] {
    signal(SIGCHLD, SIG_IGN);
    const int stray = open("stray.txt", O_RDWR | O_CREAT, 0600);
    const int passed = open("passed.txt", O_RDWR | O_CREAT, 0600);
    ChildSetup setup;
    setup.passed = {passed};
    setup.environment = {"ONLY=this"};
    const std::string script =
        "ls -l /proc/self/fd/ > fds.txt; env > env.txt; "
        "if [ -t 0 ] || [ -t 1 ] || [ -t 2 ]; then echo terminal; fi > tty.txt; "
        "cat /proc/self/stat | cut -d' ' -f6 > session.txt; echo $$ > pid.txt; "
        "printf 'said \\033]0;title\\007 this\\n'; exit 9";
    const ChildRun run = run_child("/bin/sh", {"sh", "-c", script}, setup);
    std::printf("error %d status %d stray %d passed %d\n", run.error, run.status, stray, passed);
    if (run.error != 0 || !WIFEXITED(run.status) || WEXITSTATUS(run.status) != 9) return 1;
    const std::vector<std::string> lines = printable_lines(run.output, 5);
    return lines == std::vector<std::string>{"said ]0;title this"} ? 0 : 2;
  });
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.status, 0) << result.output;
  // The handle passed, and not the other; standard input from /dev/null.
  const std::string fds = file_text("fds.txt");
  EXPECT_NE(fds.find("/passed.txt"), std::string::npos) << fds;
  EXPECT_EQ(fds.find("/stray.txt"), std::string::npos) << fds;
  EXPECT_NE(fds.find(" 0 -> /dev/null"), std::string::npos) << fds;
  EXPECT_EQ(file_text("tty.txt"), "");
  EXPECT_EQ(file_text("session.txt"), file_text("pid.txt"));  // a session of its own
  const std::string environment = file_text("env.txt");
  EXPECT_NE(environment.find("ONLY=this"), std::string::npos);
  EXPECT_EQ(environment.find("HOME="), std::string::npos) << environment;
}

// The child's process number, once this process has one (read from /proc).
pid_t child_of_this_process() {
  std::ifstream children("/proc/self/task/" + std::to_string(getpid()) + "/children");
  pid_t child = 0;
  children >> child;
  return child;
}

TEST(ChildRun, AnEndingSignalIsPassedOnAndTheChildWaitedFor) {
  // SIGTERM sent to this process while the child runs reaches the child, and
  // the wait ends with the child's end by it, however SIGCHLD was left.
  const ChildResult result = run_in_child([] {
    signal(SIGCHLD, SIG_IGN);
    std::thread sender([] {
      // This thread takes no signal itself: the one sent waits for the wait.
      sigset_t all;
      sigfillset(&all);
      pthread_sigmask(SIG_BLOCK, &all, nullptr);
      while (child_of_this_process() == 0) sched_yield();
      kill(getpid(), SIGTERM);
    });
    ChildSetup setup;
    const ChildRun run = run_child("/bin/sleep", {"sleep", "60"}, setup);
    sender.join();
    std::printf("error %d status %d\n", run.error, run.status);
    return run.error == 0 && WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGTERM ? 0 : 1;
  });
  ASSERT_TRUE(result.finished) << result.output;
  EXPECT_EQ(result.status, 0) << result.output;
}

TEST(ChildRun, PrintableLinesKeepTheLastPlainLines) {
  EXPECT_EQ(printable_lines("a\x1b[?1049h\n\n\x07\nb\tc\r\nlast", 2), (std::vector<std::string>{"bc", "last"}));
  EXPECT_EQ(printable_lines("\xc3\xa9t\xc3\xa9\n", 5), (std::vector<std::string>{"t"}));
  EXPECT_TRUE(printable_lines("", 3).empty());
}

TEST(GameEnvironment, OnlyTheVariablesChosen) {
  const ChildResult result = run_in_child([] {
    setenv("GITHUB_TOKEN", "secret", 1);
    setenv("LANG", "C.UTF-8", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("XDG_RUNTIME_DIR", "/run/user/1", 1);
    GameEnvironment given;
    given.home = "/home/ann";
    given.display = ":0";
    given.xauthority = "/x/cookie";
    std::vector<std::string> expected{"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=/home/ann", "DISPLAY=:0",
                                      "XAUTHORITY=/x/cookie", "LANG=C.UTF-8", "SDL_VIDEODRIVER=dummy"};
    if (game_environment(given) != expected) return 1;
    given.sound = true;
    expected.insert(expected.begin() + 4, "XDG_RUNTIME_DIR=/run/user/1");
    return game_environment(given) == expected ? 0 : 2;
  });
  EXPECT_EQ(result.status, 0) << result.output;
}

}  // namespace
