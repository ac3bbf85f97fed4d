// The drive C: a DOS game is given under DOSBox: a private directory of the
// player's that holds nothing but the way to the start directory and to each
// data file given to the game outside it, by its full DOS path. The
// start directory and each such file are reached through handles the game's
// DOSBox inherits ("/proc/self/fd/N"), so that what the game opens is what was
// checked here, whatever is renamed or made beside it meanwhile; and nothing
// else of the disk is there for the game to open or to write to.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/dosfs/game_file.h"

struct DosPrivateDrive {
  std::string made;       // the private directory, removed by dos_remove_private_drive
  std::string mount;      // what DOSBox mounts as C: ("/proc/self/fd/N")
  std::vector<int> kept;  // the handles the drive leads through, to be inherited by DOSBox
};

// Makes the drive for the start directory (dos_dir.h) and the game's files:
// each outside the start directory is linked, by its full DOS path, to its
// handle and to nothing looked up by name; one inside it needs no link (the
// game finds it there). Nothing, with nothing left behind, when the drive
// cannot be made.
std::optional<DosPrivateDrive> dos_make_private_drive(const std::vector<GameFile>& files);

// Removes the private directory and closes the handles.
void dos_remove_private_drive(DosPrivateDrive& drive);
