// The drive C: a DOS game is given under DOSBox: a private directory of the
// player's that holds nothing but the way to the start directory and to each
// listed data file outside it, by the DOS paths the list names them by. The
// start directory and each such file are reached through handles the game's
// DOSBox inherits ("/proc/self/fd/N"), so that what the game opens is what was
// checked here, whatever is renamed or made beside it meanwhile; and nothing
// else of the disk is there for the game to open or to write to.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct DosPrivateDrive {
  std::string made;       // the private directory, removed by dos_remove_private_drive
  std::string mount;      // what DOSBox mounts as C: ("/proc/self/fd/N")
  std::vector<int> kept;  // the handles the drive leads through, to be inherited by DOSBox
};

// Remembers the file a full DOS path (without "C:\\") led to when it was
// opened, by a handle of it: on the drive, that path leads to this very file,
// whatever is made beside it later (the last one opened by a path counts).
void dos_pin_file(const std::string& full_path, int fd);

// Makes the drive for the start directory (dos_dir.h) and the DOS paths of a
// list file's lines (relative ones to the start directory, as the game takes
// them). A line leads to the file pinned for its path, else to the plain file
// it leads to now; one that leads to no plain file is left out: the game finds
// nothing by it. Nothing, with nothing left behind, when the drive cannot be made.
std::optional<DosPrivateDrive> dos_make_private_drive(const std::vector<std::string>& listed_paths);

// Removes the private directory and closes the handles.
void dos_remove_private_drive(DosPrivateDrive& drive);
