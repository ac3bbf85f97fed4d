#include "platform/process/game_sandbox.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "platform/dosfs/dos_names.h"

namespace {

// Room enough for DOSBox's settings file, never for filling the machine's memory.
constexpr const char* SMALL_TMPFS_BYTES = "16777216";

// The places of the sandbox's own tree that nothing of the game's may be put
// in or under: bubblewrap could not make them, or they are the system's.
constexpr const char* SYSTEM_PLACES[] = {"/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32",
                                         "/etc", "/proc", "/dev", "/eggsel"};

// The path of a name of the root directory.
std::string at_root(std::string_view name) {
  std::string path(1, '/');
  path += name;
  return path;
}

bool absolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

void add(std::vector<std::string>& arguments, std::initializer_list<std::string> more) {
  arguments.insert(arguments.end(), more);
}

std::string getenv_or_empty(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::string sandbox_path(const std::string& dos_path) {
  std::string path = SANDBOX_DRIVE;
  for (std::string_view name : drive_path_names(dos_path)) {
    path += '/';
    path += name;
  }
  return path;
}

SandboxHost sandbox_host() {
  SandboxHost host;
  host.home = getenv_or_empty("HOME");
  host.runtime_dir = getenv_or_empty("XDG_RUNTIME_DIR");
  host.sound = getenv_or_empty(SOUND_VARIABLE) == "1";
  for (const char* name : ROOT_PROGRAM_DIRS) {
    const std::string path = at_root(name);
    struct stat status{};
    if (lstat(path.c_str(), &status) != 0) continue;
    if (S_ISLNK(status.st_mode)) {
      char target[PATH_MAX];
      const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
      if (length > 0) host.root_links.push_back(std::string(name) + "=" + std::string(target, static_cast<std::size_t>(length)));
    } else if (S_ISDIR(status.st_mode)) {
      host.root_dirs.push_back(name);
    }
  }
  return host;
}

bool sandbox_path_is_system(const std::string& path) {
  for (const char* system : SYSTEM_PLACES) {
    const std::size_t length = std::char_traits<char>::length(system);
    if (path.compare(0, length, system) == 0 && (path.size() == length || path[length] == '/')) return true;
  }
  return path.empty() || path == "/";
}

std::vector<std::string> sandbox_arguments(const std::string& sandbox, const GameDrive& drive,
                                           const std::vector<SandboxFile>& placed, const SandboxHost& host,
                                           int info_fd, int program_fd, int seccomp_fd,
                                           const std::vector<std::string>& command) {
  std::vector<std::string> arguments{sandbox,         "--unshare-all",     "--unshare-user",
                                     "--disable-userns", "--die-with-parent", "--new-session",
                                     "--cap-drop",    "ALL",               "--info-fd",
                                     std::to_string(info_fd)};
  if (seccomp_fd >= 0) add(arguments, {"--seccomp", std::to_string(seccomp_fd)});
  // The system's programs and libraries, as the host lays them out.
  add(arguments, {"--ro-bind", "/usr", "/usr"});
  for (const std::string& link : host.root_links) {
    const std::size_t equals = link.find('=');
    add(arguments, {"--symlink", link.substr(equals + 1), at_root(std::string_view(link).substr(0, equals))});
  }
  for (const std::string& dir : host.root_dirs) add(arguments, {"--ro-bind", at_root(dir), at_root(dir)});
  for (const char* file : GAME_ETC_FILES) add(arguments, {"--ro-bind-try", file, file});
  add(arguments, {"--proc", "/proc", "--dev", "/dev", "--dev-bind-try", "/dev/dri", "/dev/dri"});
  if (host.sound) add(arguments, {"--dev-bind-try", "/dev/snd", "/dev/snd"});
  add(arguments, {"--size", SMALL_TMPFS_BYTES, "--tmpfs", "/tmp"});
  // An empty home, where DOSBox may write settings that go with the sandbox;
  // the player's own settings are read, never written.
  if (absolute(host.home) && host.home != "/") {
    add(arguments, {"--size", SMALL_TMPFS_BYTES, "--tmpfs", host.home});
    add(arguments, {"--ro-bind-try", host.home + "/.dosbox", host.home + "/.dosbox"});
    if (host.sound)
      add(arguments, {"--ro-bind-try", host.home + "/.config/pulse/cookie", host.home + "/.config/pulse/cookie"});
  }
  // The display, through the game's own key; else none, whatever the environment says.
  if (!host.display.empty() && absolute(host.x_socket) && host.xauthority_fd >= 0) {
    add(arguments, {"--ro-bind-try", host.x_socket, host.x_socket});
    add(arguments, {"--ro-bind-fd", std::to_string(host.xauthority_fd), SANDBOX_XAUTHORITY});
    add(arguments, {"--setenv", "DISPLAY", host.display, "--setenv", "XAUTHORITY", SANDBOX_XAUTHORITY});
  } else {
    add(arguments, {"--unsetenv", "DISPLAY", "--unsetenv", "XAUTHORITY"});
  }
  if (host.sound && absolute(host.runtime_dir)) {
    const std::string pulse = host.runtime_dir + "/pulse/native";
    add(arguments, {"--ro-bind-try", pulse, pulse});
  }
  // The program, where /usr does not hold it: the very file found.
  if (program_fd >= 0 && command.front().rfind("/usr/", 0) != 0)
    add(arguments, {"--ro-bind-fd", std::to_string(program_fd), command.front()});

  // The game's drive: its directories made on the way, then frozen.
  add(arguments, {"--dir", SANDBOX_DRIVE});
  const std::string start = sandbox_path(drive.start.dos_path);
  add(arguments, {"--bind-fd", std::to_string(drive.start.fd), start});
  for (const GameFile* file : drive_files_kept(drive))
    add(arguments, {"--ro-bind-fd", std::to_string(file->fd), sandbox_path(file->dos_path)});
  for (const SandboxFile& file : placed) add(arguments, {"--ro-bind-fd", std::to_string(file.fd), file.path});
  add(arguments, {"--remount-ro", "/", "--chdir", start, "--"});
  arguments.insert(arguments.end(), command.begin(), command.end());
  return arguments;
}
