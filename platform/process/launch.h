// Starting another program in this one's place.
#pragma once

#include <string_view>

enum class LaunchFailure { NOT_ENOUGH_MEMORY, COULD_NOT_LAUNCH };

// Replaces the process with the program file `name` of the current directory
// (found case-insensitively there, and nowhere else), with no arguments but its
// name and this process's environment. Returns only when that fails.
// A DOS program (see dosbox_command.h) runs instead under DOSBox, found on
// PATH, in the current directory's DOS path.
LaunchFailure launch_program(std::string_view name);
