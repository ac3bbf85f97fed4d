// Starting the game.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dosfs/game_file.h"

enum class LaunchFailure { NOT_ENOUGH_MEMORY, COULD_NOT_LAUNCH };

// Starts the program file `name` of the current directory (the file DOS
// reaches by that name there, and nowhere else) with no arguments but its
// name and this process's environment, and does not return when it starts.
// A Linux program replaces this process. A DOS program (dosbox_command.h) runs
// under DOSBox, found on PATH, on a private drive C: that holds the current
// directory and the data files of `files` (outside it, each by its handle) and
// nothing else (dos_private_drive.h); this process waits for it, removes the
// drive, and ends as DOSBox ended. On failure, one line on standard error says
// why in a player's words before the failure returns.
LaunchFailure launch_program(std::string_view name, const std::vector<GameFile>& files);
