/*
 * Runs a piece of a test in a forked child whose standard output and error go into a pipe. A child
 * of root may first drop to nobody and nogroup. The parent polls every 10 ms until the deadline,
 * kills a child still running, and then reads the pipe to its end.
 */
#include "support/child_process.h"

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

bool running_as_root() { return geteuid() == 0; }

ChildResult run_in_child(const std::function<int()>& body, bool as_nobody, int seconds) {
  ChildResult result;
  int out[2];
  if (pipe(out) != 0) return result;
  // Flushing before fork keeps the parent's buffered output from being written twice, once by each
  // process.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return result;
  if (child == 0) {
    close(out[0]);
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[1]);
    // Groups go first, then the group, then the user, because after setuid the process may no
    // longer change the others; 125 marks the failed switch.
    if (as_nobody && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(NOGROUP_GID) != 0 || setuid(NOBODY_UID) != 0)) {
      std::fputs("cannot become user nobody", stderr);
      _exit(125);
    }
    const int status = body();
    std::fflush(nullptr);
    // _exit does not flush stdio, hence the flush above.
    _exit(status);
  }
  // With the parent's write end closed, read sees end of file once the child is gone.
  close(out[1]);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  pid_t done = 0;
  while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (done == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  } else {
    result.finished = true;
  }
  // A child ended by SIGKILL (9) gives 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  char buffer[4096];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  return result;
}
