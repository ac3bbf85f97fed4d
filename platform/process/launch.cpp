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
#include "platform/dosfs/regular_file.h"
#include "platform/process/dosbox_command.h"
#include "platform/console/keyboard.h"
#include "platform/process/process.h"
#include "platform/process/program_search.h"

namespace {

// The first two bytes of an open file; fewer (or none) when it is shorter or unreadable.
std::string first_two_bytes(int fd) {
  char bytes[2] = {};
  const ssize_t got = pread(fd, bytes, sizeof bytes, 0);
  return got > 0 ? std::string(bytes, static_cast<std::size_t>(got)) : std::string();
}

// Puts the terminal back and replaces the process with the program open as
// `fd` (or, when `fd` is -1, the one at `path`); returns only on failure.
LaunchFailure replace_process(const std::string& path, int fd, std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  keyboard_restore();
  platform_unblock_signals();
  if (fd >= 0)
    fexecve(fd, argv.data(), environ);
  else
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
  return replace_process(*dosbox, -1, std::move(*arguments));
}

}  // namespace

LaunchFailure launch_program(std::string_view name) {
  // The file DOS reaches by the name, as DOSBox finds it; only a plain file.
  const int fd = open_regular_dos_file(name);
  if (fd < 0) return LaunchFailure::COULD_NOT_LAUNCH;
  const std::string first = first_two_bytes(fd);
  if (is_dos_program(first)) {
    close(fd);
    return launch_under_dosbox(name);
  }
  // The program gets the name it is known by, as its only argument. It is
  // started from the very file just checked, so that nothing put in its place
  // meanwhile runs instead; only a script goes by name, since its interpreter
  // opens it again by name whatever is done here.
  if (first == "#!") {
    close(fd);
    const std::optional<std::string> path = dos_linux_path(name);
    if (!path) return LaunchFailure::COULD_NOT_LAUNCH;
    return replace_process(*path, -1, {std::string(name)});
  }
  const LaunchFailure failure = replace_process("", fd, {std::string(name)});
  close(fd);
  return failure;
}
