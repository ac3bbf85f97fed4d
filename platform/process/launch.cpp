#include "platform/process/launch.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/mman.h>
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
#include "platform/fd/handle_identity.h"
#include "platform/process/child_run.h"
#include "platform/process/display_access.h"
#include "platform/process/dosbox_command.h"
#include "platform/process/game_environment.h"
#include "platform/process/game_syscall_filter.h"
#include "platform/process/landlock_rules.h"
#include "platform/process/game_sandbox.h"
#include "platform/process/process.h"
#include "platform/process/program_search.h"
#include "platform/process/sandbox_places.h"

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

// The terminal's modes, as the player's shell left them, put back after the
// game: DOSBox never has the terminal, but the modes are eggsel's to keep.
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

// What DOSBox said, shown once it has ended, as plain text only: what the
// game made it write cannot steer the terminal.
constexpr std::size_t DOSBOX_LINES_SHOWN = 20;
void show_dosbox_output(const std::string& output) {
  for (const std::string& line : printable_lines(output, DOSBOX_LINES_SHOWN)) std::fprintf(stderr, "dosbox: %s\n", line.c_str());
  std::fflush(stderr);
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

// Whether bubblewrap wrote on its info pipe: it does once the sandbox's
// namespaces exist.
bool sandbox_was_made(int info) {
  char byte = 0;
  const int flags = fcntl(info, F_GETFL);
  if (flags >= 0) fcntl(info, F_SETFL, flags | O_NONBLOCK);
  return read(info, &byte, 1) == 1;
}

// The game's system call filter, as bubblewrap reads it: a handle of a file
// in memory holding the program, read from its start.
UniqueFd filter_for_bubblewrap() {
  const std::string bytes = syscall_filter_bytes(game_syscall_filter());
  UniqueFd memory(memfd_create("eggsel-filter", MFD_CLOEXEC));
  if (memory.fd < 0) return memory;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = write(memory.fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return UniqueFd();
    done += static_cast<std::size_t>(put);
  }
  if (lseek(memory.fd, 0, SEEK_SET) != 0) return UniqueFd();
  return memory;
}

// Runs DOSBox in a sandbox made with bubblewrap; nothing when no sandbox
// could be made there (`why` says why), else how it went.
std::optional<ChildRun> run_in_sandbox(const std::string& sandbox, const std::string& dosbox, int dosbox_fd,
                                       const GameDrive& contents, const std::vector<SandboxFile>& placed,
                                       SandboxHost host, const DisplayAccess* display, std::string_view dos_dir,
                                       std::string_view name, std::string& why) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    why = std::string("no pipe for bwrap: ") + std::strerror(errno);
    return std::nullopt;
  }
  // bwrap inherits the writing end and the handles it binds, and no other;
  // all are held here until it is done (run_child waits for it).
  const UniqueFd info(ends[0]);
  const UniqueFd info_end(ends[1]);
  std::optional<std::vector<std::string>> dosbox_command = dosbox_arguments(SANDBOX_DRIVE, dos_dir, name);
  const UniqueFd filter = filter_for_bubblewrap();
  if (filter.fd < 0) {
    why = std::string("no system call filter for bwrap: ") + std::strerror(errno);
    return std::nullopt;
  }
  ChildSetup setup;
  if (display) {
    host.display = display->display;
    host.x_socket = display->socket_path;
    host.xauthority_fd = display->cookie.fd;
    setup.passed.push_back(display->cookie.fd);
  }
  if (dosbox_command) {
    dosbox_command->front() = dosbox;
    const bool bind_program = dosbox.rfind("/usr/", 0) != 0;
    std::vector<std::string> arguments = sandbox_arguments(sandbox, contents, placed, host, info_end.fd,
                                                           bind_program ? dosbox_fd : -1, filter.fd, *dosbox_command);
    setup.passed.insert(setup.passed.end(), {info_end.fd, contents.start.fd, filter.fd});
    if (bind_program) setup.passed.push_back(dosbox_fd);
    for (const GameFile* file : drive_files_kept(contents)) setup.passed.push_back(file->fd);
    for (const SandboxFile& file : placed) setup.passed.push_back(file.fd);
    // The display's variables are bubblewrap's to set, to the key inside.
    GameEnvironment given;
    given.home = host.home;
    given.sound = host.sound;
    setup.environment = game_environment(given);
    ChildRun run = run_child(sandbox, arguments, setup);
    if (run.error != 0) {
      why = "bwrap could not be started: " + std::string(std::strerror(run.error));
      return std::nullopt;
    }
    if (!sandbox_was_made(info.fd) && !(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0)) {
      const std::vector<std::string> said = printable_lines(run.output, 1);
      why = "bwrap could not make one here" + (said.empty() ? std::string() : " (" + said.back() + ")");
      return std::nullopt;
    }
    return run;
  }
  why = "DOSBox cannot reach the start directory";
  return std::nullopt;
}

// The files of the list that lie in the start directory, or are reached
// through it, each placed where DOSBox reaches it inside the sandbox, so that
// it is bound read-only there; and VORBY.EXE itself (`program`), so that
// nothing the game does changes how it starts next time. A data file that
// cannot be placed is left out, with a line saying why.
std::optional<std::vector<SandboxFile>> place_start_files(DosView& view, const GameDrive& contents, int program,
                                                          std::string_view name) {
  std::vector<SandboxFile> placed;
  const std::string start_place = sandbox_path(contents.start.dos_path);
  const std::vector<std::string_view> start = drive_path_names(contents.start.dos_path);
  std::string why;
  const std::optional<std::string> game = sandbox_place(view, contents.start, start_place, {name}, program, why);
  if (!game) return std::nullopt;
  placed.push_back(SandboxFile{program, *game});
  for (const GameFile& file : contents.files) {
    const std::vector<std::string_view> names = drive_path_names(file.dos_path);
    if (names.size() <= start.size() || !dos_path_on_or_below(names, start)) continue;
    const std::vector<std::string_view> below(names.begin() + static_cast<std::ptrdiff_t>(start.size()), names.end());
    if (const std::optional<std::string> place = sandbox_place(view, contents.start, start_place, below, file.fd, why))
      placed.push_back(SandboxFile{file.fd, *place});
    else
      std::fprintf(stderr, "eggsel: %s is not given to the game: %s\n", file.dos_path.c_str(), why.c_str());
  }
  std::fflush(stderr);
  return placed;
}

// After the game: when DOS no longer finds VORBY.EXE as the DOS program
// started, whatever the game made in its place (its own file rewritten,
// another renamed over it) loses its execute bits, so that the next start
// cannot run it as a Linux program in eggsel's place.
void disarm_changed_game(DosView& view, std::string_view name, const struct stat& started) {
  const std::optional<DosLocation> location = dos_locate(view, name);
  if (!location || !location->exists) return;
  const UniqueFd now = open_regular_file_at(location->dir.fd, location->name.c_str(), O_RDONLY);
  struct stat status{};
  if (now.fd < 0 || fstat(now.fd, &status) != 0) return;
  if (same_file(status, started) && is_dos_program(first_two_bytes(now.fd))) return;
  if ((status.st_mode & 0111) == 0 || is_dos_program(first_two_bytes(now.fd))) return;
  const bool disarmed = fchmod(now.fd, status.st_mode & 07666) == 0;
  std::fprintf(stderr, "eggsel: the game changed %s into something that is not a DOS program: %s\n",
               std::string(name).c_str(),
               disarmed ? "it is no longer executable, so it is never run in eggsel's place"
                        : "it could not be made non-executable; do not run it");
  std::fflush(stderr);
}

// The drive without the data files that no name leads to any more (removed,
// or replaced by another file under their name since they joined the list):
// bubblewrap binds a file by where its handle leads, and these lead nowhere.
// Each left out is named on standard error.
GameDrive without_lost_files(const GameDrive& contents) {
  GameDrive kept{contents.start, {}};
  for (const GameFile& file : contents.files) {
    const std::string path = fd_path(file.fd);
    char target[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
    const std::string_view leads(target, length > 0 ? static_cast<std::size_t>(length) : 0);
    constexpr std::string_view DELETED = " (deleted)";
    if (length > 0 && (leads.size() < DELETED.size() || leads.substr(leads.size() - DELETED.size()) != DELETED))
      kept.files.push_back(file);
    else
      std::fprintf(stderr, "eggsel: %s is not given to the game: it was removed or replaced since it joined the list\n",
                   file.dos_path.c_str());
  }
  std::fflush(stderr);
  return kept;
}

// What DOSBox may reach without a sandbox: DOSBox itself, the system's programs and
// libraries and the few files of /etc it reads, read-only; the player's DOSBox
// settings and the display's cookie, read-only; the private drive with its
// copies, read-only; the start directory, read-write; a few harmless devices,
// and the sound devices when the player asks for sound.
GameRules fallback_rules(const SandboxHost& host, const GameDrive& contents, const DosPrivateDrive& drive,
                         const DisplayAccess* display, const std::string& dosbox) {
  GameRules rules;
  rules.read_only_paths = {"/usr", dosbox};
  for (const char* dir : ROOT_PROGRAM_DIRS) rules.read_only_paths.push_back(std::string("/") + dir);
  for (const char* file : GAME_ETC_FILES) rules.read_only_paths.push_back(file);
  if (!host.home.empty() && host.home[0] == '/') rules.read_only_paths.push_back(host.home + "/.dosbox");
  if (display) rules.read_only_paths.push_back(display->cookie_path);
  if (!drive.made.empty()) rules.read_only_paths.push_back(drive.made);
  rules.read_write_fds = {contents.start.fd};
  // The listed files reached through the start directory, wherever a link
  // on the way leads (those outside it are read as the drive's copies).
  for (const GameFile& file : contents.files) rules.read_only_fds.push_back(file.fd);
  rules.device_paths = {"/dev/null", "/dev/zero", "/dev/full", "/dev/random", "/dev/urandom", "/dev/dri"};
  if (host.sound) rules.device_paths.push_back("/dev/snd");
  return rules;
}

// The player's own key to the display, given to the game where it cannot
// have one of its own and the player asked for it (TRUSTED_DISPLAY_VARIABLE):
// the game can then read and type into the player's other windows.
std::optional<DisplayAccess> trusted_display(const DisplayHost& host) {
  const std::optional<unsigned> number = local_display_number(host.display);
  const std::string keys = !host.xauthority.empty() ? host.xauthority : host.home + "/.Xauthority";
  if (!number || keys[0] != '/') return std::nullopt;
  DisplayAccess access;
  access.display = ":" + std::to_string(*number);
  access.socket_path = host.socket_dir + "/X" + std::to_string(*number);
  access.cookie = open_regular_file_at(AT_FDCWD, keys.c_str(), O_RDONLY);
  access.cookie_path = keys;
  if (access.cookie.fd < 0) return std::nullopt;
  return access;
}

// The display the game gets: a key of its own, or the player's own where the
// player asked for it; none where SDL was told to do without one. Nothing,
// with `why`, when the game cannot start for want of one.
bool choose_display(std::optional<DisplayAccess>& chosen, std::string& why) {
  const DisplayHost host = display_host();
  DisplayDecision decision = give_display(host);
  if (decision.access) {
    chosen = std::move(decision.access);
    return true;
  }
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && driver[0] != '\0') return true;
  const char* trusted = std::getenv(TRUSTED_DISPLAY_VARIABLE);
  const bool keyed = decision.refusal == DisplayRefusal::OPEN_WITHOUT_KEY || decision.refusal == DisplayRefusal::NO_XAUTH ||
                     decision.refusal == DisplayRefusal::NO_SECURITY || decision.refusal == DisplayRefusal::KEY_FAILED;
  if (keyed && trusted && std::string_view(trusted) == "1") {
    chosen = trusted_display(host);
    if (chosen) {
      std::fprintf(stderr, "eggsel: the game gets your own key to the display, as %s=1 asks: it can read and type "
                   "into your other windows (%s)\n", TRUSTED_DISPLAY_VARIABLE, decision.reason.c_str());
      return true;
    }
  }
  why = decision.reason;
  if (keyed) why += std::string("; set ") + TRUSTED_DISPLAY_VARIABLE + "=1 to give it your own key anyway";
  return false;
}

// Lets go of the display's key, and ends as DOSBox ended.
[[noreturn]] void end_with(std::optional<DisplayAccess>& display, int status) {
  if (display) remove_display_access(*display);
  end_as(status);
}

// A DOS program runs under DOSBox, in the start directory of the drive C:
// made for it: in a sandbox where one can be made, else privately in the
// temporary folder.
LaunchFailure launch_under_dosbox(DosView& view, std::string_view name, int program, const GameDrive& contents) {
  const std::optional<std::string> dosbox = find_program_on_path(DOSBOX_PROGRAM);
  if (!dosbox) return fail_because("dosbox is not installed (Debian package dosbox)");
  if (contents.start.fd < 0) return fail_because("could not make the game's drive C: for DOSBox");
  const std::string& dos_dir = contents.start.dos_path;
  if (!dosbox_arguments(SANDBOX_DRIVE, dos_dir, name)) return fail_because("DOSBox cannot reach the start directory " + dos_dir);
  const SandboxHost host = sandbox_host();
  std::optional<DisplayAccess> display;
  std::string no_display;
  if (!choose_display(display, no_display)) return fail_because(no_display);
  const DisplayAccess* shown = display ? &*display : nullptr;
  struct stat started{};
  if (fstat(program, &started) != 0) return fail_because(std::string(name) + " is not a plain file that can be read");

  keyboard_restore();
  const TerminalModes terminal = save_terminal_modes();
  std::string why_not;
  if (const std::optional<std::string> sandbox = find_program_on_path(SANDBOX_PROGRAM)) {
    const GameDrive found = without_lost_files(contents);
    const std::optional<std::vector<SandboxFile>> placed = place_start_files(view, found, program, name);
    if (!placed) {
      if (display) remove_display_access(*display);
      return fail_because(std::string(name) + " cannot be given to the game read-only");
    }
    const UniqueFd dosbox_fd(open(dosbox->c_str(), O_PATH | O_CLOEXEC));
    std::optional<ChildRun> run =
        run_in_sandbox(*sandbox, *dosbox, dosbox_fd.fd, found, *placed, host, shown, dos_dir, name, why_not);
    restore_terminal_modes(terminal);
    // bubblewrap that made the namespaces but not the sandbox's files says so
    // in its first line; DOSBox never started.
    const std::vector<std::string> first = run ? printable_lines(run->output.substr(0, 512), 64) : std::vector<std::string>{};
    if (run && WIFEXITED(run->status) && WEXITSTATUS(run->status) == 1 && !first.empty() &&
        first.front().rfind("bwrap: ", 0) == 0) {
      if (display) remove_display_access(*display);
      return fail_because("the game's sandbox could not be made: " + first.front());
    }
    if (run) {
      show_dosbox_output(run->output);
      disarm_changed_game(view, name, started);
      end_with(display, run->status);
    }
  } else {
    why_not = "bwrap is not installed (Debian package bubblewrap)";
  }

  std::optional<DosPrivateDrive> drive = dos_make_private_drive(contents, temporary_folder());
  std::optional<std::vector<std::string>> arguments;
  if (drive) arguments = dosbox_arguments(drive->mount, dos_dir, name);
  if (!arguments) {
    if (display) remove_display_access(*display);
    if (drive) dos_remove_private_drive(*drive);
    return fail_because(drive ? "DOSBox cannot reach the start directory " + dos_dir
                              : "could not make the game's drive C: for DOSBox in " + temporary_folder());
  }
  arguments->front() = *dosbox;
  // Without a sandbox, DOSBox confines itself: Landlock rules that give it the
  // drive and the system's files only, the same system call filter, no capability.
  // With a network namespace of its own, DOSBox has no network and no other
  // program's abstract sockets, and may try the display's abstract socket (the
  // X library does, and gives up when that is refused); without one, those
  // stay refused by Landlock, and the display cannot be given.
  const bool private_network = private_network_possible();
  GameRules fallback = fallback_rules(host, contents, *drive, shown, *dosbox);
  fallback.scope_abstract_sockets = !private_network;
  std::string why_unconfined;
  UniqueFd rules = make_game_ruleset(fallback, why_unconfined);
  if (rules.fd >= 0 && display && !private_network) {
    reset_fd(rules);
    why_unconfined = "the game's window cannot be given without one (this system lets no ordinary user make namespaces)";
  }
  const char* unconfined = std::getenv(UNCONFINED_VARIABLE);
  if (rules.fd < 0 && (unconfined == nullptr || std::string_view(unconfined) != "1")) {
    dos_remove_private_drive(*drive);
    if (display) remove_display_access(*display);
    return fail_because("no sandbox can be made (" + why_not + ") and " + why_unconfined +
                        ": the game is not started unconfined; install bubblewrap (Debian package bubblewrap), "
                        "or set " + UNCONFINED_VARIABLE + "=1 to start it anyway");
  }
  if (rules.fd < 0)
    std::fprintf(stderr, "eggsel: the game runs unconfined, as %s=1 asks: %s, and %s\n", UNCONFINED_VARIABLE,
                 why_not.c_str(), why_unconfined.c_str());
  else
    std::fprintf(stderr, "eggsel: the game runs without a sandbox: %s\n", why_not.c_str());
  std::fflush(stderr);
  UniqueFd watching = watch_private_drive(*drive);
  // DOSBox inherits the drive's handles, held by the drive until it is done.
  const std::vector<sock_filter> filter = game_syscall_filter();
  ChildSetup setup;
  setup.passed = held_fds(drive->kept);
  setup.private_network = private_network && rules.fd >= 0;
  setup.landlock_ruleset = rules.fd;
  setup.drop_capabilities = true;
  setup.syscall_filter = &filter;
  GameEnvironment given;
  given.home = host.home;
  if (display) {
    given.display = display->display;
    given.xauthority = display->cookie_path;
  }
  given.sound = host.sound;
  setup.environment = game_environment(given);
  const ChildRun run = run_child(*dosbox, *arguments, setup);
  restore_terminal_modes(terminal);
  dos_remove_private_drive(*drive);
  reset_fd(watching);  // the watcher finds the drive gone and ends
  if (run.error == 0) {
    show_dosbox_output(run.output);
    disarm_changed_game(view, name, started);
    end_with(display, run.status);
  }
  if (display) remove_display_access(*display);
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
  if (is_dos_program(first)) return launch_under_dosbox(view, name, program.fd, drive);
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
