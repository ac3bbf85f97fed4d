// The game's drive C: as a list of what it holds: the start directory and
// the listed data files outside it, each by a handle of the very file, at the
// DOS path the DOS view gives it. Both ways of running a DOS game build their
// drive from it (game_sandbox.h, dos_private_drive.h).
#pragma once

#include <string>
#include <vector>

struct DriveEntry {
  std::string dos_path;  // its full DOS path without "C:\\" ("GAMES\\VORBY"); empty for C:\ itself
  int fd = -1;           // a handle of it (O_PATH will do), owned by the caller
};

struct GameDrive {
  DriveEntry start;                // the start directory: the game's own, writable
  std::vector<DriveEntry> files;   // data files, read-only
};

// The files of the drive that can stand beside the start directory and each
// other: none in the start directory (the game finds those there), none on a
// path another entry takes (through a name that is a file, or a directory the
// start directory lies in), each path once, the first one given kept.
std::vector<const DriveEntry*> drive_files_kept(const GameDrive& drive);
