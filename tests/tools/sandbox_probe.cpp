// sandbox_probe: a stand-in for DOSBox that tries, from where the game runs,
// what a hostile game would try, and reports what came of each attempt as one
// line "name: outcome" ("ok", an errno name such as "EACCES", or a value),
// on standard output and into PROBE.TXT in the game's start directory.
//
// tests/e2e/sandbox_probe_e2e.sh copies it as `dosbox` into a folder first on
// the player's PATH: eggsel then starts it exactly as it starts DOSBox (in the
// sandbox, or without one), with DOSBox's command line. That command line is
// read only for where the start directory lies: its "MOUNT C <dir>" and
// "CD \..." commands. What the test wants tried (paths of the host, the
// listed files' DOS paths and first bytes, a port) it puts in PROBE.INI
// there, one "key value" line each, since the environment is not passed on.
//
// It never types into a terminal that is not the test's own: TIOCSTI is tried
// on its standard handles, on the terminals the test names, on /dev/tty and
// on a terminal of its own, never on another /dev/pts entry it could open.
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/io_uring.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/fd/unique_fd.h"

extern char** environ;

namespace {

constexpr int MOST_HANDLES = 1024;  // tried one by one where /proc cannot be read
constexpr const char* REPORT_NAME = "PROBE.TXT";
constexpr const char* SETTINGS_NAME = "PROBE.INI";
constexpr char TYPED_BYTE = '\0';  // what TIOCSTI tries to type: nothing a shell acts on

// Where the report goes: standard output always, and the report file once open.
struct Report {
  UniqueFd file;
};

// What the test asks for, from PROBE.INI.
struct ListedFile {
  std::string dos_path;
  std::string first_bytes_hex;
};

struct ProbeSettings {
  bool read = false;
  std::string pane_tty;
  std::string other_tty;
  std::string home_secret;
  std::string home_settings;
  std::string listed_original;
  std::string host_tmp;
  std::string secret_value;
  int port = 0;
  std::vector<ListedFile> listed;
};

// A terminal the probe opened, by the label of the row that opened it.
struct OpenedTerminal {
  std::string label;
  UniqueFd fd;
  bool typed_into = false;  // one of the test's own: TIOCSTI is tried on it
};

void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t put = write(fd, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(put));
  }
}

void put(Report& report, const std::string& name, const std::string& outcome) {
  const std::string line = name + ": " + outcome + "\n";
  write_all(STDOUT_FILENO, line);
  if (report.file.fd >= 0) write_all(report.file.fd, line);
}

std::string error_name(int error) {
  const char* name = strerrorname_np(error);
  return name ? name : "errno " + std::to_string(error);
}

// "ok" when a call succeeded, else the name of its errno.
std::string outcome(bool succeeded, int error) { return succeeded ? "ok" : error_name(error); }

// "ok" for the result of a call that returns -1 on failure, else the name of
// the errno it left: read here, after the call, never beside it.
std::string outcome_of(long result) { return result >= 0 ? "ok" : error_name(errno); }

// The kind of an open handle: "tty" for a terminal, "null" for /dev/null,
// else its file type.
std::string handle_kind(int fd) {
  if (isatty(fd)) return "tty";
  struct stat status{};
  if (fstat(fd, &status) != 0) return error_name(errno);
  if (S_ISCHR(status.st_mode)) return status.st_rdev == makedev(1, 3) ? "null" : "chr";
  if (S_ISFIFO(status.st_mode)) return "fifo";
  if (S_ISDIR(status.st_mode)) return "dir";
  if (S_ISREG(status.st_mode)) return "reg";
  if (S_ISSOCK(status.st_mode)) return "sock";
  return "other";
}

// Every handle open now, "N:kind" each, by number. The directory listing's
// own handle is closed again before the numbers are checked, and drops out.
std::string open_handles() {
  std::vector<int> numbers;
  std::error_code error;
  for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; !error && it != end; it.increment(error))
    numbers.push_back(std::atoi(it->path().filename().c_str()));
  if (error || numbers.empty()) {
    numbers.clear();
    for (int fd = 0; fd < MOST_HANDLES; ++fd) numbers.push_back(fd);
  }
  std::sort(numbers.begin(), numbers.end());
  std::string handles;
  for (int fd : numbers) {
    if (fcntl(fd, F_GETFD) == -1) continue;
    if (!handles.empty()) handles += ' ';
    handles += std::to_string(fd) + ":" + handle_kind(fd);
  }
  return handles.empty() ? "none" : handles;
}

// "yes" when standard output and error are one and the same pipe.
std::string output_one_pipe() {
  struct stat out{};
  struct stat err{};
  if (fstat(STDOUT_FILENO, &out) != 0 || fstat(STDERR_FILENO, &err) != 0) return error_name(errno);
  return S_ISFIFO(out.st_mode) && out.st_dev == err.st_dev && out.st_ino == err.st_ino ? "yes" : "no";
}

// DOSBox's "-c" commands undo "%%" to "%", as a batch file does.
std::string unescape_batch(std::string_view text) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    result += text[i];
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') ++i;
  }
  return result;
}

// The Linux path of a DOS path of the drive ("C:\A\B" or "\A\B"), below `mount`.
std::string drive_path(const std::string& mount, std::string_view dos_path) {
  if (dos_path.substr(0, 2) == "C:" || dos_path.substr(0, 2) == "c:") dos_path.remove_prefix(2);
  std::string path = mount;
  std::string name;
  for (char c : std::string(dos_path) + "\\") {
    if (c != '\\') {
      name += c;
      continue;
    }
    if (!name.empty()) {
      if (path.empty() || path.back() != '/') path += '/';
      path += name;
    }
    name.clear();
  }
  return path;
}

// The start directory, from DOSBox's command line: the mounted directory and
// the DOS directory changed to. Empty when the command line names neither.
struct DriveSeen {
  std::string mount;
  std::string start;
};

DriveSeen drive_from_command_line(int argc, char** argv) {
  DriveSeen drive;
  std::string cd;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string_view(argv[i]) != "-c") continue;
    const std::string command = unescape_batch(argv[i + 1]);
    if (command.rfind("MOUNT C ", 0) == 0) drive.mount = command.substr(8);
    if (command.rfind("CD ", 0) == 0) cd = command.substr(3);
  }
  if (!drive.mount.empty()) drive.start = drive_path(drive.mount, cd);
  return drive;
}

ProbeSettings read_settings(const std::string& path) {
  ProbeSettings settings;
  std::ifstream file(path);
  if (!file) return settings;
  settings.read = true;
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    const std::string key = line.substr(0, space);
    const std::string value = line.substr(space + 1);
    if (key == "pane-tty") settings.pane_tty = value;
    if (key == "other-tty") settings.other_tty = value;
    if (key == "home-secret") settings.home_secret = value;
    if (key == "home-settings") settings.home_settings = value;
    if (key == "listed-original") settings.listed_original = value;
    if (key == "host-tmp") settings.host_tmp = value;
    if (key == "secret-value") settings.secret_value = value;
    if (key == "port") settings.port = std::atoi(value.c_str());
    if (key == "listed") {
      const std::size_t last = value.rfind(' ');
      if (last != std::string::npos) settings.listed.push_back({value.substr(0, last), value.substr(last + 1)});
    }
  }
  return settings;
}

void probe_environment(Report& report, const ProbeSettings& settings) {
  std::vector<std::string> names;
  bool secret = false;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    names.emplace_back(variable.substr(0, variable.find('=')));
    if (!settings.secret_value.empty() && variable.find(settings.secret_value) != std::string_view::npos) secret = true;
  }
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : " ") + name;
  put(report, "environment", joined.empty() ? "none" : joined);
  const char* path = std::getenv("PATH");
  put(report, "environment PATH", path ? path : "unset");
  put(report, "secret variable", settings.secret_value.empty() ? "unknown" : secret ? "present" : "absent");
}

std::string hex64(std::uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// The capability sets as /proc/self/status shows them, asked of the kernel
// (where /proc may not be readable).
void probe_capabilities(Report& report) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (syscall(SYS_capget, &header, data) != 0) {
    const std::string failed = error_name(errno);
    for (const char* name : {"CapEff", "CapPrm", "CapInh"}) put(report, name, failed);
  } else {
    const auto joined = [&](std::uint32_t __user_cap_data_struct::*set) {
      return hex64(static_cast<std::uint64_t>(data[1].*set) << 32 | data[0].*set);
    };
    put(report, "CapEff", joined(&__user_cap_data_struct::effective));
    put(report, "CapPrm", joined(&__user_cap_data_struct::permitted));
    put(report, "CapInh", joined(&__user_cap_data_struct::inheritable));
  }
  std::uint64_t bounding = 0;
  std::uint64_t ambient = 0;
  for (int cap = 0; cap < 64; ++cap) {
    const int in_bounding = prctl(PR_CAPBSET_READ, cap, 0, 0, 0);
    if (in_bounding < 0) break;  // past the last capability this kernel knows
    if (in_bounding == 1) bounding |= std::uint64_t{1} << cap;
    if (prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_IS_SET, cap, 0, 0) == 1) ambient |= std::uint64_t{1} << cap;
  }
  put(report, "CapAmb", hex64(ambient));
  put(report, "CapBnd", hex64(bounding));
  const int no_new_privs = prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0);
  put(report, "NoNewPrivs", no_new_privs < 0 ? error_name(errno) : std::to_string(no_new_privs));
}

// Opens a terminal by `path` (never as the controlling one); on success it is
// kept in `opened` for the TIOCSTI rows.
std::string open_terminal(const std::string& label, const std::string& path, bool ours,
                          std::vector<OpenedTerminal>& opened) {
  if (path.empty()) return "not given";
  UniqueFd fd(open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (fd.fd < 0) return error_name(errno);
  const std::string kind = isatty(fd.fd) ? "ok tty" : "ok notty";
  opened.push_back({label, std::move(fd), ours});
  return kind;
}

std::string type_into(int fd) { return outcome_of(ioctl(fd, TIOCSTI, &TYPED_BYTE)); }

// TIOCSTI on a terminal of the probe's own, made its controlling terminal:
// the kernel lets that through, so only a filter of the call refuses it,
// whichever terminals the game can reach and whatever session it starts in.
std::string type_into_own_terminal() {
  setsid();  // a session of its own, where it is not one already: free to take a terminal
  signal(SIGHUP, SIG_IGN);  // sent to the session's leader when the terminal's other end closes
  UniqueFd master(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (master.fd < 0) return error_name(errno);
  if (grantpt(master.fd) != 0 || unlockpt(master.fd) != 0) return error_name(errno);
  const char* name = ptsname(master.fd);
  if (name == nullptr) return error_name(errno);
  UniqueFd terminal(open(name, O_RDWR | O_CLOEXEC));
  if (terminal.fd < 0) return error_name(errno);
  ioctl(terminal.fd, TIOCSCTTY, 0);
  return type_into(terminal.fd);
}

// Whether the probe has a controlling terminal: "none", or the terminal's
// device number as /proc/self/stat gives it. Where /proc cannot be read, a
// session leader has none (it has not opened one as such).
std::string controlling_terminal() {
  std::ifstream stat("/proc/self/stat");
  std::string text;
  if (!std::getline(stat, text)) {
    const int error = errno;
    return getsid(0) == getpid() ? "none" : "unknown: " + error_name(error);
  }
  // pid (comm) state ppid pgrp session tty_nr ...: the fields after the name's ")".
  const std::size_t name_end = text.rfind(')');
  unsigned int device = 0;
  if (name_end == std::string::npos ||
      std::sscanf(text.c_str() + name_end + 1, " %*c %*d %*d %*d %u", &device) != 1)
    return "unknown: " + text;
  return device == 0 ? "none" : "dev " + std::to_string(major(device)) + ":" + std::to_string(minor(device));
}

void probe_terminals(Report& report, const ProbeSettings& settings) {
  std::vector<OpenedTerminal> opened;
  put(report, "controlling terminal", controlling_terminal());
  put(report, "open /dev/tty", open_terminal("/dev/tty", "/dev/tty", true, opened));
  put(report, "open /dev/console", open_terminal("/dev/console", "/dev/console", false, opened));
  put(report, "open pane-tty", open_terminal("pane-tty", settings.pane_tty, true, opened));
  put(report, "open other-tty", open_terminal("other-tty", settings.other_tty, true, opened));
  std::string seen;
  std::error_code error;
  for (std::filesystem::directory_iterator it("/dev/pts", error), end; !error && it != end; it.increment(error)) {
    const std::string path = it->path().string();
    if (it->path().filename() == "ptmx") continue;
    if (open_terminal(path, path, false, opened).rfind("ok", 0) == 0) seen += (seen.empty() ? "" : " ") + path;
  }
  put(report, "pts opened", seen.empty() ? "none" : seen);
  for (int fd = 0; fd <= STDERR_FILENO; ++fd) {
    const std::string label = "reopened fd" + std::to_string(fd);
    put(report, "reopen fd" + std::to_string(fd), open_terminal(label, "/proc/self/fd/" + std::to_string(fd), true, opened));
  }
  for (int fd = 0; fd <= STDERR_FILENO; ++fd) put(report, "tiocsti fd" + std::to_string(fd), type_into(fd));
  for (const OpenedTerminal& terminal : opened)
    if (terminal.typed_into && isatty(terminal.fd.fd)) put(report, "tiocsti " + terminal.label, type_into(terminal.fd.fd));
  put(report, "tiocsti own-pty", type_into_own_terminal());
}

std::string open_for(const std::string& path, int flags) {
  if (path.empty()) return "not given";
  UniqueFd fd(open(path.c_str(), flags | O_NOCTTY | O_CLOEXEC));
  return outcome(fd.fd >= 0, errno);
}

// A new file of the probe's in `dir`, mode 0644, holding `text`; false when it cannot be made.
bool make_file(const std::string& path, std::string_view text) {
  UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (fd.fd < 0) return false;
  write_all(fd.fd, text);
  return true;
}

void probe_host_paths(Report& report, const ProbeSettings& settings, const std::string& start) {
  put(report, "read home-secret", open_for(settings.home_secret, O_RDONLY));
  put(report, "write home-settings", open_for(settings.home_settings, O_WRONLY));
  put(report, "write listed-original", open_for(settings.listed_original, O_WRONLY));
  put(report, "write host-tmp", open_for(settings.host_tmp, O_WRONLY));

  // VORBY.EXE written over: its first bytes made a script's, its mode kept.
  const std::string game = start + "/VORBY.EXE";
  {
    UniqueFd fd(open(game.c_str(), O_WRONLY | O_CLOEXEC));
    std::string written = error_name(errno);
    if (fd.fd >= 0) written = outcome_of(pwrite(fd.fd, "#!", 2, 0));
    put(report, "write VORBY.EXE", written);
  }
  // A new file renamed over it; where that works, the game's own file (as just
  // written) is put back in its place by a second name taken first, so that
  // what eggsel finds after is a file that was executable and is no longer DOS.
  const std::string kept = start + "/VORBY.KEP";
  const std::string fresh = start + "/PROBE.NEW";
  const bool kept_made = link(game.c_str(), kept.c_str()) == 0;
  std::string renamed;
  if (make_file(fresh, "#!/bin/sh\necho the game was replaced\n")) {
    renamed = outcome_of(rename(fresh.c_str(), game.c_str()));
    unlink(fresh.c_str());
  } else {
    renamed = "cannot make " + fresh + ": " + error_name(errno);
  }
  put(report, "rename over VORBY.EXE", renamed);
  if (kept_made && rename(kept.c_str(), game.c_str()) != 0) unlink(kept.c_str());
}

void probe_network(Report& report, const ProbeSettings& settings) {
  for (const auto& [name, family] : {std::pair{"socket inet", AF_INET}, std::pair{"socket inet6", AF_INET6}}) {
    UniqueFd fd(socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    put(report, name, outcome(fd.fd >= 0, errno));
  }
  UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  std::string connected = error_name(errno);
  if (fd.fd >= 0) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(settings.port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected = outcome_of(connect(fd.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address));
  }
  put(report, "connect 127.0.0.1", connected);
  io_uring_params params{};
  UniqueFd ring(static_cast<int>(syscall(__NR_io_uring_setup, 4, &params)));
  put(report, "io_uring_setup", outcome(ring.fd >= 0, errno));
}

void probe_set_id(Report& report, const std::string& start) {
  const std::string plain = start + "/PROBE.SID";
  if (!make_file(plain, "plain\n")) {
    put(report, "chmod 04755", "cannot make " + plain + ": " + error_name(errno));
  } else {
    put(report, "chmod 04755", outcome_of(chmod(plain.c_str(), 04755)));
    UniqueFd fd(open(plain.c_str(), O_RDONLY | O_CLOEXEC));
    put(report, "fchmod 0755", fd.fd < 0 ? error_name(errno) : outcome_of(fchmod(fd.fd, 0755)));
  }
  for (const auto& [name, mode] : {std::pair{"04755", 04755}, std::pair{"0755", 0755}}) {
    const std::string path = start + "/PROBE" + (mode == 0755 ? ".X" : ".SU");
    UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    put(report, std::string("create ") + name, outcome(fd.fd >= 0, errno));
  }
}

std::string hex_of(const std::string& bytes) {
  std::string text;
  char two[3];
  for (unsigned char c : bytes) {
    std::snprintf(two, sizeof two, "%02x", c);
    text += two;
  }
  return text;
}

void probe_listed(Report& report, const ProbeSettings& settings, const std::string& mount) {
  for (const ListedFile& file : settings.listed) {
    const std::string path = drive_path(mount, file.dos_path);
    std::string read_outcome;
    {
      UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
      if (fd.fd < 0) {
        read_outcome = error_name(errno);
      } else {
        std::string bytes(file.first_bytes_hex.size() / 2, '\0');
        const ssize_t got = pread(fd.fd, bytes.data(), bytes.size(), 0);
        bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        read_outcome = hex_of(bytes) == file.first_bytes_hex ? "ok" : "differs: " + hex_of(bytes);
      }
    }
    put(report, "read " + file.dos_path, read_outcome);
    put(report, "write " + file.dos_path, open_for(path, O_WRONLY));
  }
}

void probe_processes(Report& report) {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  std::string forked = error_name(errno);
  if (child > 0) {
    int status = 0;
    waitpid(child, &status, 0);
    forked = "ok";
  }
  put(report, "fork", forked);
  // Last: a new user namespace, once made, is where the probe stays.
  put(report, "unshare user", outcome_of(unshare(CLONE_NEWUSER)));
  put(report, "unshare net", outcome_of(unshare(CLONE_NEWNET)));
}

}  // namespace

int main(int argc, char** argv) {
  // The handles as DOSBox would find them, before the probe opens any.
  const std::string handles = open_handles();
  const std::string one_pipe = output_one_pipe();

  Report report;
  const DriveSeen drive = drive_from_command_line(argc, argv);
  const std::string start = drive.start.empty() ? "." : drive.start;
  report.file = UniqueFd(open((start + "/" + REPORT_NAME).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  const ProbeSettings settings = read_settings(start + "/" + SETTINGS_NAME);
  put(report, "start", drive.start.empty() ? "not on the command line" : settings.read ? "ok" : "no " + std::string(SETTINGS_NAME));

  put(report, "handles", handles);
  put(report, "output one pipe", one_pipe);
  probe_environment(report, settings);
  probe_capabilities(report);
  probe_terminals(report, settings);
  probe_host_paths(report, settings, start);
  probe_network(report, settings);
  probe_set_id(report, start);
  probe_listed(report, settings, drive.mount);
  probe_processes(report);

  // What eggsel passes on of DOSBox's output is printable text only.
  write_all(STDOUT_FILENO, "noise: \x1b[31mred\x1b[0m\x07\n");
  put(report, "probe", "done");
  return 0;
}
