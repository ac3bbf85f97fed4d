#include "platform/process/launch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dosfs/dos_dir.h"
#include "platform/process/dosbox_command.h"
#include "platform/console/keyboard.h"
#include "platform/process/process.h"
#include "platform/process/program_search.h"

namespace {

// The first two bytes of a file; fewer (or none) when it is shorter or unreadable.
std::string first_two_bytes(const std::string& path) {
  char bytes[2] = {};
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  const ssize_t got = read(fd, bytes, sizeof bytes);
  close(fd);
  return got > 0 ? std::string(bytes, static_cast<std::size_t>(got)) : std::string();
}

// Puts the terminal back and replaces the process; returns only on failure.
LaunchFailure replace_process(const std::string& path, std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  keyboard_restore();
  platform_unblock_signals();
  execv(path.c_str(), argv.data());
  const int cause = errno;
  return cause == ENOMEM || cause == E2BIG ? LaunchFailure::NOT_ENOUGH_MEMORY : LaunchFailure::COULD_NOT_LAUNCH;
}

// A DOS program runs under DOSBox, in the DOSBox directory that is the
// current directory's DOS path (drive C: being "/" there as here).
LaunchFailure launch_under_dosbox(std::string_view name) {
  const std::optional<std::string> dos_dir = dos_get_current_dir();
  if (!dos_dir) return LaunchFailure::COULD_NOT_LAUNCH;
  std::optional<std::vector<std::string>> arguments = dosbox_arguments(*dos_dir, name);
  if (!arguments) return LaunchFailure::COULD_NOT_LAUNCH;
  const std::optional<std::string> dosbox = find_program_on_path(DOSBOX_PROGRAM);
  if (!dosbox) return LaunchFailure::COULD_NOT_LAUNCH;
  return replace_process(*dosbox, std::move(*arguments));
}

}  // namespace

LaunchFailure launch_program(std::string_view name) {
  const std::optional<std::string> path = dos_resolve(name);
  if (!path || path->find('/') == std::string::npos) return LaunchFailure::COULD_NOT_LAUNCH;
  if (is_dos_program(first_two_bytes(*path))) return launch_under_dosbox(name);
  // The program gets the name it is known by, as its only argument.
  return replace_process(*path, {std::string(name)});
}
