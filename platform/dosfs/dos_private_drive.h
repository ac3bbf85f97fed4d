// The drive C: a DOS game is given where no sandbox can be made: a private
// directory of the player's in the temporary folder that holds the way to the
// start directory, through a handle DOSBox inherits ("/proc/self/fd/N"), and a
// read-only copy of each listed data file outside it, made from the very file
// whose details were read; nothing else of the disk is there for the game to
// open or to write to.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/dosfs/game_drive.h"
#include "platform/fd/unique_fd.h"

struct DosPrivateDrive {
  std::string made;   // the private directory, removed by dos_remove_private_drive
  std::string mount;  // what DOSBox mounts as C:
  // The handles the drive leads through, without close-on-exec: DOSBox
  // inherits them, and they are held here until it is done with them.
  std::vector<UniqueFd> kept;
};

// Makes the drive in the folder `temporary` ("/tmp"). Nothing, with nothing
// left behind, when it cannot be made.
std::optional<DosPrivateDrive> dos_make_private_drive(const GameDrive& contents, const std::string& temporary);

// Removes the private directory and closes the handles.
void dos_remove_private_drive(DosPrivateDrive& drive);
