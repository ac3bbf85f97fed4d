#include "platform/process/child_run.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/fd/unique_fd.h"
#include "platform/process/drop_capabilities.h"
#include "platform/process/game_syscall_filter.h"
#include "platform/process/landlock_rules.h"
#include "platform/process/process.h"

namespace {

constexpr std::size_t READ_BYTES = 4096;

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The handles a child keeps past the standard three: `passed` and `report`,
// in order, each once. Made before the fork, so that the child allocates nothing.
std::vector<unsigned int> kept_handles(const std::vector<int>& passed, int report) {
  std::vector<unsigned int> kept;
  for (int fd : passed)
    if (fd > STDERR_FILENO) kept.push_back(static_cast<unsigned int>(fd));
  kept.push_back(static_cast<unsigned int>(report));
  std::sort(kept.begin(), kept.end());
  kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
  return kept;
}

// In the child: closes every handle past the standard three but those kept,
// close-on-exec or not, so that nothing this process was given by whoever
// started it, or opened without that flag, reaches the program.
bool close_all_but(const std::vector<unsigned int>& kept) {
  unsigned int next = STDERR_FILENO + 1;
  for (unsigned int fd : kept) {
    if (fd > next && close_range(next, fd - 1, 0) != 0) return false;
    next = fd + 1;
  }
  return close_range(next, ~0U, 0) == 0;
}

// In the child, between fork and exec: everything the setup asks for, the
// program's own standard handles first. Allocates nothing. False with errno set.
bool prepare_child(const ChildSetup& setup, int null_fd, int output_fd, const std::vector<unsigned int>& kept,
                   pid_t parent) {
  // Ends when this process ends, however it ends.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) return false;
  // A session of its own: no controlling terminal, and out of the terminal's
  // reach (its signals, its input queue).
  if (setsid() < 0) return false;
  if (dup2(null_fd, STDIN_FILENO) < 0 || dup2(output_fd, STDOUT_FILENO) < 0 || dup2(output_fd, STDERR_FILENO) < 0)
    return false;
  // Every signal at its default and none blocked, whatever this process or
  // whoever started it had set.
  for (int signo = 1; signo < NSIG; ++signo) {
    if (signo != SIGKILL && signo != SIGSTOP) signal(signo, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int fd : setup.passed) fcntl(fd, F_SETFD, 0);
  if (setup.private_network && unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return false;
  // The rules' handle is not passed on: they are entered before the rest is closed.
  if (setup.landlock_ruleset >= 0 && !enter_ruleset(setup.landlock_ruleset)) return false;
  if (setup.drop_capabilities && !drop_capabilities()) return false;
  if (!close_all_but(kept)) return false;
  return setup.syscall_filter == nullptr || apply_syscall_filter(*setup.syscall_filter);
}

// Keeps the end of what the child wrote, at most CHILD_OUTPUT_KEPT bytes.
void keep_output(std::string& output, const char* bytes, std::size_t count) {
  output.append(bytes, count);
  if (output.size() > 2 * CHILD_OUTPUT_KEPT) output.erase(0, output.size() - CHILD_OUTPUT_KEPT);
}

// Reads what the pipe holds now; false at its end (or an error).
bool read_output(int fd, std::string& output) {
  char buffer[READ_BYTES];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      keep_output(output, buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    return got < 0 && errno == EAGAIN;
  }
}

}  // namespace

ChildRun run_child(const std::string& program, const std::vector<std::string>& arguments, const ChildSetup& setup) {
  ChildRun run;
  std::vector<std::string> argument_texts = arguments;
  std::vector<std::string> environment_texts = setup.environment;
  const std::vector<char*> argv = pointers_to(argument_texts);
  const std::vector<char*> envp = pointers_to(environment_texts);
  std::fflush(nullptr);

  const UniqueFd null_fd(open("/dev/null", O_RDONLY | O_CLOEXEC));
  int ends[2];
  if (null_fd.fd < 0 || pipe2(ends, O_CLOEXEC) != 0) {
    run.error = errno;
    return run;
  }
  UniqueFd output(ends[0]);
  UniqueFd output_end(ends[1]);
  if (pipe2(ends, O_CLOEXEC) != 0) {
    run.error = errno;
    return run;
  }
  UniqueFd report(ends[0]);      // read here: the child's errno, should its start fail
  UniqueFd report_end(ends[1]);  // the child's end, kept open by it through the exec

  // The signals that would end this process are taken here as events, to be
  // passed on; SIGCHLD at its default, so that the child is there to be waited for.
  sigset_t ending;
  sigemptyset(&ending);
  platform_add_ending_signals(ending);
  sigset_t before;
  sigprocmask(SIG_BLOCK, &ending, &before);
  struct sigaction child_default{};
  child_default.sa_handler = SIG_DFL;
  sigemptyset(&child_default.sa_mask);
  struct sigaction child_before{};
  sigaction(SIGCHLD, &child_default, &child_before);
  const UniqueFd signals(signalfd(-1, &ending, SFD_CLOEXEC | SFD_NONBLOCK));

  const std::vector<unsigned int> kept = kept_handles(setup.passed, report_end.fd);
  const pid_t parent = getpid();
  const pid_t child = signals.fd < 0 ? -1 : fork();
  if (child < 0) {
    run.error = errno;
  } else if (child == 0) {
    // The child leaves by exec or _Exit, never through its owners'
    // destructors: what it must not hold goes with close_all_but.
    if (prepare_child(setup, null_fd.fd, output_end.fd, kept, parent))
      execve(program.c_str(), argv.data(), envp.data());
    const int failed = errno;
    (void)!write(report_end.fd, &failed, sizeof failed);
    std::_Exit(127);
  } else {
    reset_fd(report_end);
    reset_fd(output_end);
    ssize_t got;
    do {
      got = read(report.fd, &run.error, sizeof run.error);
    } while (got < 0 && errno == EINTR);
    reset_fd(report);
    const bool start_failed = got == static_cast<ssize_t>(sizeof run.error);
    if (!start_failed) run.error = 0;
    fcntl(output.fd, F_SETFL, fcntl(output.fd, F_GETFL) | O_NONBLOCK);
    const UniqueFd process(start_failed ? -1 : static_cast<int>(syscall(SYS_pidfd_open, child, 0)));
    bool output_open = true;
    while (!start_failed && process.fd >= 0) {
      pollfd watched[3] = {{process.fd, POLLIN, 0}, {signals.fd, POLLIN, 0}, {output_open ? output.fd : -1, POLLIN, 0}};
      if (poll(watched, 3, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (watched[2].revents != 0) output_open = read_output(output.fd, run.output);
      if (watched[1].revents != 0) {
        signalfd_siginfo arrived{};
        while (read(signals.fd, &arrived, sizeof arrived) == static_cast<ssize_t>(sizeof arrived))
          kill(child, static_cast<int>(arrived.ssi_signo));
      }
      if (watched[0].revents != 0) break;
    }
    // Without a process handle (an old kernel), the child is waited for plainly.
    while (waitpid(child, &run.status, 0) < 0 && errno == EINTR) {
    }
    if (output_open) read_output(output.fd, run.output);
  }
  sigaction(SIGCHLD, &child_before, nullptr);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (run.output.size() > CHILD_OUTPUT_KEPT) run.output.erase(0, run.output.size() - CHILD_OUTPUT_KEPT);
  return run;
}

bool private_network_possible() {
  const pid_t child = fork();
  if (child == 0) std::_Exit(unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0 ? 0 : 1);
  int status = 0;
  if (child < 0) return false;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<std::string> printable_lines(const std::string& output, std::size_t count) {
  std::vector<std::string> lines(1);
  for (char c : output) {
    if (c == '\n') {
      if (!lines.back().empty()) lines.emplace_back();
    } else if (c >= 0x20 && c <= 0x7e) {
      lines.back() += c;
    }
  }
  if (lines.back().empty()) lines.pop_back();
  if (lines.size() > count) lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(count));
  return lines;
}
