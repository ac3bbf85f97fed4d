#include "platform/process/launch.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/console/keyboard.h"
#include "platform/dosfs/dos_dir.h"
#include "platform/dosfs/dos_private_drive.h"
#include "platform/dosfs/regular_file.h"
#include "platform/process/dosbox_command.h"
#include "platform/process/process.h"
#include "platform/process/program_search.h"

namespace {

// One line on standard error saying why the launch failed, written when the
// process ends, after the fatal message.
LaunchFailure fail_because(const std::string& cause, LaunchFailure failure = LaunchFailure::COULD_NOT_LAUNCH) {
  platform_exit_note("eggsel: " + cause);
  return failure;
}

LaunchFailure fail_because_of(int error, const std::string& what) {
  switch (error) {
    case ENOMEM:
    case E2BIG:
      return fail_because("not enough memory to start " + what, LaunchFailure::NOT_ENOUGH_MEMORY);
    case EACCES:
    case EPERM:
      return fail_because(what + " is not executable");
    case ENOEXEC:
      return fail_because(what + " is not a program this system can run");
    default:
      return fail_because(what + " could not be started: " + std::strerror(error));
  }
}

// The first two bytes of an open file; fewer (or none) when it is shorter or unreadable.
std::string first_two_bytes(int fd) {
  char bytes[2] = {};
  const ssize_t got = pread(fd, bytes, sizeof bytes, 0);
  return got > 0 ? std::string(bytes, static_cast<std::size_t>(got)) : std::string();
}

std::vector<char*> argument_vector(std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return argv;
}

// Puts the terminal back and replaces the process with the program open as
// `fd` (or, when `fd` is -1, the one at `path`); returns only on failure.
LaunchFailure replace_process(const std::string& path, int fd, std::vector<std::string> arguments,
                              std::string_view name) {
  std::vector<char*> argv = argument_vector(arguments);
  std::fflush(nullptr);
  keyboard_restore();
  platform_unblock_signals();
  if (fd >= 0)
    fexecve(fd, argv.data(), environ);
  else
    execv(path.c_str(), argv.data());
  return fail_because_of(errno, std::string(name));
}

// Ends this process as the child ended: with its status, or by its signal.
[[noreturn]] void end_as(int status) {
  std::fflush(nullptr);
  if (WIFSIGNALED(status)) {
    const int signo = WTERMSIG(status);
    signal(signo, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signo);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signo);
    std::_Exit(128 + signo);
  }
  std::_Exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

// Starts DOSBox as a child and waits for it. A signal sent to this process
// alone (kill from outside) is passed on to DOSBox; one from the terminal
// reaches DOSBox by itself. Returns only when DOSBox could not be started.
LaunchFailure run_dosbox(const std::string& dosbox, std::vector<std::string> arguments, DosPrivateDrive& drive) {
  std::vector<char*> argv = argument_vector(arguments);
  std::fflush(nullptr);
  keyboard_restore();
  sigset_t waited;
  sigemptyset(&waited);
  sigaddset(&waited, SIGCHLD);
  platform_add_ending_signals(waited);
  sigset_t before;
  sigprocmask(SIG_BLOCK, &waited, &before);
  int error = 0;
  int status = 0;
  int report[2];  // the child's errno, should the exec fail
  pid_t child = -1;
  if (pipe2(report, O_CLOEXEC) != 0) {
    error = errno;
  } else if ((child = fork()) < 0) {
    error = errno;
    close(report[0]);
    close(report[1]);
  } else if (child == 0) {
    close(report[0]);
    platform_unblock_signals();
    execv(dosbox.c_str(), argv.data());
    const int failed = errno;
    (void)!write(report[1], &failed, sizeof failed);
    std::_Exit(127);
  } else {
    close(report[1]);
    const bool exec_failed = read(report[0], &error, sizeof error) == static_cast<ssize_t>(sizeof error);
    close(report[0]);
    if (!exec_failed) error = 0;
    for (;;) {
      if (!exec_failed) {
        siginfo_t info{};
        if (sigwaitinfo(&waited, &info) < 0) continue;
        if (info.si_signo != SIGCHLD) {
          if (info.si_code == SI_USER || info.si_code == SI_QUEUE) kill(child, info.si_signo);
          continue;
        }
      }
      const pid_t ended = waitpid(child, &status, exec_failed ? 0 : WNOHANG);
      if (ended == child) break;
      if (ended < 0 && errno != EINTR) break;
    }
  }
  dos_remove_private_drive(drive);
  if (error == 0 && child > 0) end_as(status);
  // Not started: the signals go back as they were for the fatal path.
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return fail_because_of(error, "dosbox");
}

// A DOS program runs under DOSBox, in the current directory's DOS path on a
// private drive C: made for it.
LaunchFailure launch_under_dosbox(std::string_view name, const std::vector<GameFile>& files) {
  const std::optional<std::string> dos_dir = dos_get_current_dir();
  const std::optional<std::string> dosbox = find_program_on_path(DOSBOX_PROGRAM);
  if (!dosbox) return fail_because("dosbox is not installed (Debian package dosbox)");
  std::optional<DosPrivateDrive> drive = dos_make_private_drive(files);
  if (!dos_dir || !drive) return fail_because("could not make the game's drive C: for DOSBox in /tmp");
  std::optional<std::vector<std::string>> arguments = dosbox_arguments(drive->mount, *dos_dir, name);
  if (!arguments) {
    dos_remove_private_drive(*drive);
    return fail_because("DOSBox cannot reach the start directory " + *dos_dir);
  }
  return run_dosbox(*dosbox, std::move(*arguments), *drive);
}

}  // namespace

LaunchFailure launch_program(std::string_view name, const std::vector<GameFile>& files) {
  const std::string game(name);
  std::optional<DosLocation> location = dos_locate(name);
  const bool exists = location && location->exists;
  if (location) dos_release(*location);
  if (!exists) return fail_because(game + " is not in the start directory");
  // The file DOS reaches by the name, as DOSBox finds it; only a plain file.
  const int fd = open_regular_dos_file(name);
  if (fd < 0) return fail_because(game + " is not a plain file that can be read");
  const std::string first = first_two_bytes(fd);
  if (is_dos_program(first)) {
    close(fd);
    return launch_under_dosbox(name, files);
  }
  // The program gets the name it is known by, as its only argument. It is
  // started from the very file just checked, so that nothing put in its place
  // meanwhile runs instead; only a script goes by name, since its interpreter
  // opens it again by name whatever is done here.
  if (first == "#!") {
    close(fd);
    const std::optional<std::string> path = dos_linux_path(name);
    if (!path) return fail_because(game + " is not in the start directory");
    return replace_process(*path, -1, {game}, name);
  }
  const LaunchFailure failure = replace_process("", fd, {game}, name);
  close(fd);
  return failure;
}
