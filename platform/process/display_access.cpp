/*
 * Decides whether the game's window may use the player's X display and, if it may, gets it a key
 * of its own. give_display checks that DISPLAY names a local display, and connects to its socket
 * without a key, going on only when the server refuses it. It then finds xauth and has it write an
 * untrusted cookie into a new private folder. Each failure becomes a DisplayRefusal with a message
 * for the player. The DisplayAccess it returns holds the open cookie and its folder, which
 * remove_display_access closes and deletes.
 */
#include "platform/process/display_access.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/process/program_search.h"

namespace {

// How long a probe of the server, or xauth, may take before the display counts as not answering.
constexpr int ANSWER_LIMIT_MS = 20000;
// The cookie's name inside the folder that mkdtemp makes. remove_folder deletes the cookie by this
// same name.
constexpr const char* KEY_FILE = "xauthority";
// xauth's lock files beside the file it writes, left behind should it be stopped.
constexpr const char* KEY_LOCKS[] = {"xauthority-c", "xauthority-l"};

// Callers cannot tell an unset variable from an empty one.
std::string getenv_or_empty(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool absolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

// CLOCK_MONOTONIC is used so that a change of the wall clock cannot stretch or cut a deadline. For
// example, 3 s and 250000000 ns give 3250 ms.
long long now_ms() {
  struct timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Waits until `fd` can be read, at most until `deadline` (now_ms); false past it.
bool wait_readable(int fd, long long deadline) {
  for (;;) {
    // The time left is worked out again on every pass, so a poll interrupted by a signal cannot
    // carry the wait past the deadline.
    const long long left = deadline - now_ms();
    if (left <= 0) return false;
    struct pollfd one{fd, POLLIN, 0};
    const int got = poll(&one, 1, static_cast<int>(left));
    if (got > 0) return true;
    if (got < 0 && errno != EINTR) return false;
  }
}

// NO_ANSWER covers silence and also every failure to connect, send or read.
enum class Welcome { ADMITTED, REFUSED, NO_ANSWER };

// Connects to the X server at `socket_path` bringing no key, as any program of
// the player's could, and reads whether it is let in (the first byte of the
// server's answer to the connection set-up: 1 success, 0 failed, 2 more
// authentication wanted).
Welcome welcome_without_key(const std::string& socket_path) {
  struct sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path that would not fit with its terminating null is refused rather than cut short, which is
  // why the memcpy below can copy size + 1 bytes.
  if (socket_path.size() >= sizeof address.sun_path) return Welcome::NO_ANSWER;
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  const UniqueFd connection(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (connection.fd < 0) return Welcome::NO_ANSWER;
  if (connect(connection.fd, reinterpret_cast<const struct sockaddr*>(&address), sizeof address) != 0)
    return Welcome::NO_ANSWER;
  // Little-endian, protocol 11.0, no authorization name, no data.
  const unsigned char set_up[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // With MSG_NOSIGNAL, a server that has already closed the socket gives a failed send here
  // instead of SIGPIPE.
  if (send(connection.fd, set_up, sizeof set_up, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof set_up))
    return Welcome::NO_ANSWER;
  // A server that accepts the connection but never answers counts as not answering after
  // ANSWER_LIMIT_MS.
  if (!wait_readable(connection.fd, now_ms() + ANSWER_LIMIT_MS)) return Welcome::NO_ANSWER;
  unsigned char status = 0;
  ssize_t got;
  do {
    got = recv(connection.fd, &status, 1, 0);
  } while (got < 0 && errno == EINTR);
  // A recv that gives 0 (the socket closed before any answer) or an error counts as no answer.
  if (got != 1) return Welcome::NO_ANSWER;
  // Only status 1 admits. Status 2 (more authentication wanted) is taken as a refusal, like 0.
  return status == 1 ? Welcome::ADMITTED : Welcome::REFUSED;
}

// A directory of this user's only, fit to hold the key's folder.
bool own_private_directory(const std::string& path) {
  struct stat status{};
  // (mode & 077) == 0 means group and others have no rights at all: 0700 passes, 0750 fails.
  return absolute(path) && stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
         status.st_uid == geteuid() && (status.st_mode & 077) == 0;
}

// The last line of what a program wrote on its standard error, printable ASCII only.
std::string last_line(const std::string& text) {
  std::string line, kept;
  for (char c : text) {
    if (c == '\n') {
      // Only a line that is not empty replaces `kept`, so trailing blank lines never hide the last
      // message.
      if (!line.empty()) kept = line;
      line.clear();
    } else if (c >= 0x20 && c <= 0x7e) {
      line += c;
    }
  }
  // An unfinished last line wins: "a\nb" gives "b", while "a\n\n" gives "a".
  return line.empty() ? kept : line;
}

struct XauthRun {
  bool finished = false;  // it ran to its end within the limit
  int status = 0;         // its wait status then
  std::string errors;     // what it wrote on standard error
};

// Runs xauth at `program` with `arguments` and `environment`, nothing else
// of this process's: no other handle, standard input and output /dev/null,
// standard error read here; stopped past ANSWER_LIMIT_MS.
XauthRun run_xauth(const std::string& program, std::vector<std::string> arguments,
                   std::vector<std::string> environment) {
  XauthRun run;
  int ends[2];
  // Without a pipe nothing is run and `finished` stays false, which the caller reports as a
  // failure.
  if (pipe2(ends, O_CLOEXEC) != 0) return run;
  UniqueFd errors(ends[0]);
  UniqueFd errors_end(ends[1]);
  std::vector<char*> argv, envp;
  // The pointers point into this function's own copies of the arguments and environment, which
  // live until the spawn is done.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // The child's standard error is a dup2 of the write end and so does not carry its close-on-exec
  // flag. Only the original closes at exec.
  posix_spawn_file_actions_adddup2(&actions, errors_end.fd, STDERR_FILENO);
  // In the child, every handle above standard error is closed, whatever its close-on-exec flag.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  // In the child every signal is set to its default action and none is blocked, whatever this
  // process had.
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t child = -1;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The parent's copy of the write end must go. Otherwise the reads below would never see end of
  // file after xauth exits.
  reset_fd(errors_end);
  if (spawned != 0) return run;

  const long long deadline = now_ms() + ANSWER_LIMIT_MS;
  bool ended = false;
  char buffer[512];
  // Reading stops at end of file, at a read error, or at the deadline, whichever comes first.
  while (!ended && wait_readable(errors.fd, deadline)) {
    const ssize_t got = read(errors.fd, buffer, sizeof buffer);
    if (got > 0) {
      // The errors stop growing past 8192 bytes, at most one 512-byte read over. Later output is
      // still read and dropped, so xauth is never left blocked on a full pipe.
      if (run.errors.size() < 8192) run.errors.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      ended = true;
    }
  }
  // Past the deadline xauth is killed. In either case it is then waited for, so no zombie is left.
  if (!ended) kill(child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // `finished` means end of file came before the deadline. The exit status is left for the caller
  // to judge.
  run.finished = ended;
  run.status = status;
  return run;
}

DisplayDecision refuse(DisplayRefusal refusal, std::string reason) {
  DisplayDecision decision;
  decision.refusal = refusal;
  decision.reason = std::move(reason);
  return decision;
}

// Removes the key's folder and whatever xauth may have left in it.
void remove_folder(const std::string& folder) {
  // Files are unlinked before the rmdir, which removes only an empty directory. Failures of names
  // that are not there are ignored.
  unlink((folder + "/" + KEY_FILE).c_str());
  for (const char* lock : KEY_LOCKS) unlink((folder + "/" + lock).c_str());
  rmdir(folder.c_str());
}

}  // namespace

std::optional<unsigned> local_display_number(std::string_view display) {
  const std::size_t colon = display.find(':');
  // Only ":N" and "unix:N" are accepted. Any host part, such as "localhost:0", names a display
  // over the network and is refused.
  if (colon == std::string_view::npos || (colon != 0 && display.substr(0, colon) != "unix")) return std::nullopt;
  std::string_view number = display.substr(colon + 1);
  // A screen suffix is dropped: "unix:1.0" gives 1.
  number = number.substr(0, number.find('.'));
  // At most six digits keeps the value far below unsigned overflow, 999999 at the largest.
  if (number.empty() || number.size() > 6 || number.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  unsigned value = 0;
  for (char digit : number) value = value * 10 + static_cast<unsigned>(digit - '0');
  return value;
}

DisplayHost display_host() {
  DisplayHost host;
  host.display = getenv_or_empty("DISPLAY");
  host.xauthority = getenv_or_empty("XAUTHORITY");
  host.home = getenv_or_empty("HOME");
  host.runtime_dir = getenv_or_empty("XDG_RUNTIME_DIR");
  host.temporary_dir = getenv_or_empty("TMPDIR");
  const char* search_path = std::getenv("PATH");
  // When PATH is unset, a fixed search path is used to look for xauth.
  host.search_path = search_path ? search_path : "/usr/bin:/bin";
  return host;
}

DisplayDecision give_display(const DisplayHost& host) {
  if (host.display.empty())
    return refuse(DisplayRefusal::NOT_SET,
                  "no graphical display for the game's window (DISPLAY is not set): start eggsel in a terminal of "
                  "your desktop");
  const std::optional<unsigned> number = local_display_number(host.display);
  if (!number)
    return refuse(DisplayRefusal::NOT_LOCAL, "no graphical display for the game's window (DISPLAY=" + host.display +
                                                 " is not a display of this machine, and the game has no network): "
                                                 "start eggsel in a terminal of your desktop");
  // The display is rewritten in plain local form for xauth: "unix:1.0" becomes ":1".
  const std::string display = ":" + std::to_string(*number);
  // With socket_dir D and display number 1, the socket looked for is D/X1.
  const std::string socket_path = host.socket_dir + "/X" + std::to_string(*number);
  // Only a server that refuses a connection without a key is worth giving a key to. One that
  // admits such a connection would let the game in anyway.
  switch (welcome_without_key(socket_path)) {
    case Welcome::NO_ANSWER:
      return refuse(DisplayRefusal::UNREACHABLE, "no graphical display for the game's window (no X server answers at " +
                                                     socket_path + " for DISPLAY=" + host.display + ")");
    case Welcome::ADMITTED:
      return refuse(DisplayRefusal::OPEN_WITHOUT_KEY,
                    "the display " + host.display +
                        " lets your programs in without a key (see 'xhost': it lists SI:localuser or LOCAL:, or "
                        "says access control is disabled), so the game could read and type into your other windows");
    case Welcome::REFUSED:
      break;
  }
  const std::optional<std::string> xauth = find_program_in(XAUTH_PROGRAM, host.search_path);
  if (!xauth)
    return refuse(DisplayRefusal::NO_XAUTH,
                  "xauth is not installed (Debian package xauth): the game's window needs a key of its own to the "
                  "display");

  // The folder goes in XDG_RUNTIME_DIR only when that directory is this user's and private.
  // Otherwise it goes in TMPDIR when that path is absolute, and in /tmp as a last resort. mkdtemp
  // makes the folder with mode 0700 in every case.
  const std::string base = own_private_directory(host.runtime_dir) ? host.runtime_dir
                           : absolute(host.temporary_dir)            ? host.temporary_dir
                                                                     : "/tmp";
  std::string folder = base + "/eggsel-display-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr)
    return refuse(DisplayRefusal::KEY_FAILED,
                  "could not make a folder for the game's key to the display in " + base + ": " + std::strerror(errno));
  const std::string cookie_path = folder + "/" + KEY_FILE;
  // The player's own key file, which xauth uses to reach the server when it generates the new key.
  const std::string players_keys = !host.xauthority.empty() ? host.xauthority : host.home + "/.Xauthority";
  // An "untrusted" key gives limited rights, and with "timeout" the server drops the key once it
  // has gone unused for DISPLAY_KEY_TIMEOUT_SECONDS.
  const XauthRun run = run_xauth(*xauth,
                                 {*xauth, "-q", "-f", cookie_path, "generate", display, "MIT-MAGIC-COOKIE-1",
                                  "untrusted", "timeout", std::to_string(DISPLAY_KEY_TIMEOUT_SECONDS)},
                                 {"XAUTHORITY=" + players_keys, "HOME=" + host.home});
  // Every failure here removes the folder before refusing, so no half-made key or lock file is
  // left behind.
  if (!run.finished || !WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0) {
    remove_folder(folder);
    // xauth's own message names the missing Security extension, and that case gets a refusal of
    // its own.
    if (run.errors.find("Security extension") != std::string::npos)
      return refuse(DisplayRefusal::NO_SECURITY,
                    "the display " + host.display +
                        " cannot give the game a key of its own (its X server has no SECURITY extension), and with "
                        "yours it could read and type into your other windows");
    const std::string said = last_line(run.errors);
    return refuse(DisplayRefusal::KEY_FAILED, "xauth could not make the game a key to the display " + host.display +
                                                  (run.finished ? "" : " (it did not answer)") +
                                                  (said.empty() ? "" : ": " + said));
  }
  DisplayAccess access;
  // O_NOFOLLOW keeps a symbolic link placed at the cookie's name from being opened.
  access.cookie = UniqueFd(open(cookie_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat status{};
  // An empty or non-regular file means no key was written, even though xauth reported success.
  if (access.cookie.fd < 0 || fstat(access.cookie.fd, &status) != 0 || !S_ISREG(status.st_mode) ||
      status.st_size == 0) {
    remove_folder(folder);
    return refuse(DisplayRefusal::KEY_FAILED, "xauth did not write the game's key to the display " + host.display);
  }
  access.display = display;
  access.socket_path = socket_path;
  access.cookie_path = cookie_path;
  access.folder = folder;
  DisplayDecision decision;
  decision.access = std::move(access);
  return decision;
}

void remove_display_access(DisplayAccess& access) {
  // The cookie is closed first and the folder then deleted. Clearing the folder's name makes a
  // second call only close an already empty handle.
  reset_fd(access.cookie);
  if (!access.folder.empty()) remove_folder(access.folder);
  access.folder.clear();
}
