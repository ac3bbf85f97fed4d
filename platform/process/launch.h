// Starting the game.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dosfs/dos_view.h"
#include "platform/dosfs/game_drive.h"

// "1": a DOS game starts even where it can be neither sandboxed nor confined.
constexpr const char* UNCONFINED_VARIABLE = "EGGSEL_UNCONFINED";

// "1": where the game cannot have a key of its own to the display, it gets the player's.
constexpr const char* TRUSTED_DISPLAY_VARIABLE = "EGGSEL_TRUSTED_DISPLAY";

enum class LaunchFailure { NOT_ENOUGH_MEMORY, COULD_NOT_LAUNCH };

// Starts the program file `name` of the view's current directory (the file DOS
// reaches by that name there, and nowhere else) with no arguments but its
// name and this process's environment, and does not return when it starts.
// A Linux program replaces this process. A DOS program (dosbox_command.h) runs
// under DOSBox, found on PATH, in secure mode, in the drive's start directory,
// on a drive C: that holds what `drive` lists and nothing else: inside a sandbox of its own
// (game_sandbox.h) where one can be made, else on a private drive in the
// temporary folder (dos_private_drive.h) holding copies of the files, with one
// line on standard error saying so and why. This process waits for DOSBox,
// which ends when it ends, puts the terminal's modes back, removes what it
// made, and ends as DOSBox ended. On failure, one line on standard error says
// why in a player's words before the failure returns.
LaunchFailure launch_program(DosView& view, std::string_view name, const GameDrive& drive);
