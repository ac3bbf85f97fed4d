#include "platform/process/launch.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/console/keyboard.h"
#include "platform/dosfs/dos_dir.h"
#include "platform/dosfs/dos_private_drive.h"
#include "platform/dosfs/regular_file.h"
#include "platform/fd/unique_fd.h"
#include "platform/process/display_access.h"
#include "platform/process/dosbox_command.h"
#include "platform/process/game_sandbox.h"
#include "platform/process/network_filter.h"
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

// How a run of a child program went.
struct ChildRun {
  int error = 0;          // errno of a failed start (fork or exec); 0 when it started
  int status = 0;         // its wait status, when it started
  bool sandbox_made = false;  // bubblewrap reported its sandbox (on `info`)
};

// The terminal's modes, as the player's shell left them, put back however
// the game ends: DOSBox drawing in the terminal may die with them changed.
struct TerminalModes {
  bool saved = false;
  struct termios modes{};
};

TerminalModes save_terminal_modes() {
  TerminalModes terminal;
  terminal.saved = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &terminal.modes) == 0;
  return terminal;
}

void restore_terminal_modes(const TerminalModes& terminal) {
  if (terminal.saved) tcsetattr(STDIN_FILENO, TCSANOW, &terminal.modes);
}

// The numbers of the handles `owners` hold, for a child to inherit; each stays
// with its owner, who holds it until the child is done.
std::vector<int> held_fds(const std::vector<UniqueFd>& owners) {
  std::vector<int> fds;
  for (const UniqueFd& owner : owners) fds.push_back(owner.fd);
  return fds;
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
// started it, or opened without that flag, reaches the game.
bool close_all_but(const std::vector<unsigned int>& kept) {
  unsigned int next = STDERR_FILENO + 1;
  for (unsigned int fd : kept) {
    if (fd > next && close_range(next, fd - 1, 0) != 0) return false;
    next = fd + 1;
  }
  return close_range(next, ~0U, 0) == 0;
}

// Starts `program` as a child that ends when this process ends, passing it
// the handles `passed` (whatever their close-on-exec flag) and no other
// handle but standard input, output and error, kept off the
// network with `off_network` (network_filter.h), and waits for it.
// A signal sent to this process alone (kill from outside) is passed on; one
// from the terminal reaches the child's group by itself. `info`, when not -1,
// is the reading end of bubblewrap's info pipe.
ChildRun run_child(const std::string& program, std::vector<std::string> arguments, const std::vector<int>& passed,
                   int info, bool off_network) {
  std::vector<char*> argv = argument_vector(arguments);
  std::fflush(nullptr);
  sigset_t waited;
  sigemptyset(&waited);
  sigaddset(&waited, SIGCHLD);
  platform_add_ending_signals(waited);
  sigset_t before;
  sigprocmask(SIG_BLOCK, &waited, &before);
  ChildRun run;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    run.error = errno;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return run;
  }
  UniqueFd report(ends[0]);      // read here: the child's errno, should the exec fail
  UniqueFd report_end(ends[1]);  // the child's end, kept open by it through the exec
  const std::vector<unsigned int> kept = kept_handles(passed, report_end.fd);
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child < 0) {
    run.error = errno;
  } else if (child == 0) {
    // The child leaves by exec or _Exit, never through its owners'
    // destructors: what it must not hold is let go of here, by hand.
    reset_fd(report);
    // Ends when this process ends, however it ends; starts with the default
    // handling of every signal this process handles itself.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) std::_Exit(127);
    for (int signo = 1; signo < NSIG; ++signo) {
      if (sigismember(&waited, signo) == 1) signal(signo, SIG_DFL);
    }
    for (int fd : passed) fcntl(fd, F_SETFD, 0);
    platform_unblock_signals();
    if (close_all_but(kept) && (!off_network || deny_network())) execv(program.c_str(), argv.data());
    const int failed = errno;
    (void)!write(report_end.fd, &failed, sizeof failed);
    std::_Exit(127);
  } else {
    reset_fd(report_end);
    ssize_t got;
    do {
      got = read(report.fd, &run.error, sizeof run.error);
    } while (got < 0 && errno == EINTR);
    reset_fd(report);
    const bool exec_failed = got == static_cast<ssize_t>(sizeof run.error);
    if (!exec_failed) run.error = 0;
    for (;;) {
      if (!exec_failed) {
        siginfo_t info_of_signal{};
        if (sigwaitinfo(&waited, &info_of_signal) < 0) continue;
        if (info_of_signal.si_signo != SIGCHLD) {
          if (info_of_signal.si_code == SI_USER || info_of_signal.si_code == SI_QUEUE)
            kill(child, info_of_signal.si_signo);
          continue;
        }
      }
      const pid_t ended = waitpid(child, &run.status, exec_failed ? 0 : WNOHANG);
      if (ended == child) break;
      if (ended < 0 && errno != EINTR) break;
    }
  }
  if (info >= 0 && run.error == 0) {
    // bubblewrap writes its sandbox's process number once the sandbox exists.
    char byte = 0;
    const int flags = fcntl(info, F_GETFL);
    if (flags >= 0) fcntl(info, F_SETFL, flags | O_NONBLOCK);
    run.sandbox_made = read(info, &byte, 1) == 1;
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return run;
}

// Watches the private drive from a process of its own: when this process
// ends, however it ends, the drive goes with it. Returns the owner of the
// handle whose closing (at this process's end) sets the watcher off; it holds
// nothing when no watcher could be started.
UniqueFd watch_private_drive(DosPrivateDrive& drive) {
  int ends[2];
  if (drive.made.empty() || pipe2(ends, O_CLOEXEC) != 0) return UniqueFd();
  UniqueFd watched(ends[0]);  // the watcher's end: it reads until the other is closed
  UniqueFd signal_end(ends[1]);
  const pid_t watcher = fork();
  if (watcher < 0) return UniqueFd();
  if (watcher == 0) {
    // Out of the terminal's session, deaf to its signals, by a name of its
    // own (what kills eggsel by name leaves it): only the end of the pipe counts.
    setsid();
    prctl(PR_SET_NAME, "eggsel-drive");
    for (int signo = 1; signo < NSIG; ++signo) {
      if (signo != SIGKILL && signo != SIGSTOP) signal(signo, SIG_IGN);
    }
    // It holds neither the other end of its pipe nor the handles DOSBox inherits.
    reset_fd(signal_end);
    drive.kept.clear();
    char byte;
    while (read(watched.fd, &byte, 1) < 0 && errno == EINTR) {
    }
    dos_remove_private_drive(drive);
    std::_Exit(0);
  }
  return signal_end;
}

// The environment's temporary folder, as other programs take it.
std::string temporary_folder() {
  const char* tmpdir = std::getenv("TMPDIR");
  return tmpdir && tmpdir[0] == '/' ? tmpdir : "/tmp";
}

// Runs DOSBox in a sandbox made with bubblewrap; nothing when no sandbox
// could be made there (`why` says why), else how it went.
std::optional<ChildRun> run_in_sandbox(const std::string& sandbox, const std::string& dosbox, int dosbox_fd,
                                       const GameDrive& contents, std::string_view dos_dir, std::string_view name,
                                       const DisplayAccess* display, std::string& why) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    why = std::string("no pipe for bwrap: ") + std::strerror(errno);
    return std::nullopt;
  }
  // bwrap inherits the writing end and the handles of the drive and of DOSBox;
  // all are held here until it is done (run_child waits for it).
  const UniqueFd info(ends[0]);
  const UniqueFd info_end(ends[1]);
  std::optional<std::vector<std::string>> dosbox_command = dosbox_arguments(SANDBOX_DRIVE, dos_dir, name);
  std::vector<std::string> arguments;
  if (dosbox_command) {
    dosbox_command->front() = dosbox;
    SandboxHost host = sandbox_host();
    if (display) {
      host.display = display->display;
      host.x_socket = display->socket_path;
      host.xauthority_fd = display->cookie.fd;
    }
    arguments = sandbox_arguments(sandbox, contents, host, info_end.fd, dosbox_fd, *dosbox_command);
  }
  std::vector<int> passed{info_end.fd, contents.start.fd, dosbox_fd};
  if (display) passed.push_back(display->cookie.fd);
  for (const GameFile& file : contents.files) passed.push_back(file.fd);
  ChildRun run = run_child(sandbox, std::move(arguments), passed, info.fd, false);
  if (run.error != 0) {
    why = "bwrap could not be started: " + std::string(std::strerror(run.error));
    return std::nullopt;
  }
  if (!run.sandbox_made && !(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0)) {
    why = "bwrap could not make one here (see its message above)";
    return std::nullopt;
  }
  return run;
}

// A DOS program runs under DOSBox, in the start directory of the drive C:
// made for it: in a sandbox where one can be made, else privately in the
// temporary folder.
LaunchFailure launch_under_dosbox(std::string_view name, const GameDrive& contents) {
  const std::optional<std::string> dosbox = find_program_on_path(DOSBOX_PROGRAM);
  if (!dosbox) return fail_because("dosbox is not installed (Debian package dosbox)");
  if (contents.start.fd < 0) return fail_because("could not make the game's drive C: for DOSBox");
  const std::string& dos_dir = contents.start.dos_path;
  if (!dosbox_arguments(SANDBOX_DRIVE, dos_dir, name)) return fail_because("DOSBox cannot reach the start directory " + dos_dir);

  // The display, through a key of the game's own; none where DISPLAY is not
  // set; no game where it cannot be given safely, unless SDL draws elsewhere.
  DisplayDecision display = give_display(display_host());
  const char* video_driver = std::getenv("SDL_VIDEODRIVER");
  if (!display.access && display.refusal != DisplayRefusal::NOT_SET && !(video_driver && *video_driver))
    return fail_because(display.reason);
  const DisplayAccess* given = display.access ? &*display.access : nullptr;

  keyboard_restore();
  const TerminalModes terminal = save_terminal_modes();
  std::string why_not;
  if (const std::optional<std::string> sandbox = find_program_on_path(SANDBOX_PROGRAM)) {
    const UniqueFd dosbox_fd(open(dosbox->c_str(), O_PATH | O_CLOEXEC));
    std::optional<ChildRun> run =
        run_in_sandbox(*sandbox, *dosbox, dosbox_fd.fd, contents, dos_dir, name, given, why_not);
    restore_terminal_modes(terminal);
    if (run) {
      if (display.access) remove_display_access(*display.access);
      end_as(run->status);
    }
  } else {
    why_not = "bwrap is not installed (Debian package bubblewrap)";
  }

  std::fprintf(stderr, "eggsel: the game runs without a sandbox: %s\n", why_not.c_str());
  std::optional<DosPrivateDrive> drive = dos_make_private_drive(contents, temporary_folder());
  if (!drive) {
    if (display.access) remove_display_access(*display.access);
    return fail_because("could not make the game's drive C: for DOSBox in " + temporary_folder());
  }
  std::optional<std::vector<std::string>> arguments = dosbox_arguments(drive->mount, dos_dir, name);
  if (!arguments) {
    if (display.access) remove_display_access(*display.access);
    dos_remove_private_drive(*drive);
    return fail_because("DOSBox cannot reach the start directory " + dos_dir);
  }
  UniqueFd watching = watch_private_drive(*drive);
  if (display.access) setenv("XAUTHORITY", display.access->cookie_path.c_str(), 1);
  // DOSBox inherits the drive's handles, held by the drive until it is done.
  const ChildRun run = run_child(*dosbox, std::move(*arguments), held_fds(drive->kept), -1, true);
  restore_terminal_modes(terminal);
  if (display.access) remove_display_access(*display.access);
  dos_remove_private_drive(*drive);
  reset_fd(watching);  // the watcher finds the drive gone and ends
  if (run.error == 0) end_as(run.status);
  return fail_because_of(run.error, "dosbox");
}

}  // namespace

LaunchFailure launch_program(DosView& view, std::string_view name, const GameDrive& drive) {
  const std::string game(name);
  const std::optional<DosLocation> location = dos_locate(view, name);
  if (!location || !location->exists) return fail_because(game + " is not in the start directory");
  // The file DOS reaches by the name, as DOSBox finds it, opened in the very
  // directory where it was found; only a plain file.
  UniqueFd program = open_regular_file_at(location->dir.fd, location->name.c_str(), O_RDONLY);
  if (program.fd < 0) return fail_because(game + " is not a plain file that can be read");
  const std::string first = first_two_bytes(program.fd);
  if (is_dos_program(first)) {
    reset_fd(program);
    return launch_under_dosbox(name, drive);
  }
  // The program gets the name it is known by, as its only argument. It is
  // started from the very file just checked, so that nothing put in its place
  // meanwhile runs instead; only a script goes by name, since its interpreter
  // opens it again by name whatever is done here.
  if (first == "#!") {
    reset_fd(program);
    const std::optional<std::string> path = dos_linux_path(view, name);
    if (!path) return fail_because(game + " is not in the start directory");
    return replace_process(*path, -1, {game}, name);
  }
  return replace_process("", program.fd, {game}, name);
}
