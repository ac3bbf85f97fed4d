/*
 * Replaces this process with the program the DOS name resolves to. Streams are flushed, the
 * keyboard is restored and signals are unblocked first, and the function returns only when exec
 * fails.
 */
#include "platform/launch.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/dos_dir.h"
#include "platform/keyboard.h"
#include "platform/process.h"

LaunchFailure launch_program(std::string_view name) {
  const std::optional<std::string> path = dos_resolve(name);
  if (!path || path->find('/') == std::string::npos) return LaunchFailure::COULD_NOT_LAUNCH;

  std::fflush(nullptr);
  keyboard_restore();
  platform_unblock_signals();
  // The program gets the name it is known by, as its only argument.
  std::string program_name(name);
  char* const arguments[] = {program_name.data(), nullptr};
  execv(path->c_str(), arguments);
  const int cause = errno;
  // This is reached only when execv has failed. Too little memory and an over-long argument list
  // both map to NOT_ENOUGH_MEMORY.
  return cause == ENOMEM || cause == E2BIG ? LaunchFailure::NOT_ENOUGH_MEMORY : LaunchFailure::COULD_NOT_LAUNCH;
}
