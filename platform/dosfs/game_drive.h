// The game's drive C: as a list of what it holds: the start directory and
// the listed data files outside it, each by a handle of the very file, at the
// DOS path the DOS view gives it. Both ways of running a DOS game build their
// drive from it (game_sandbox.h, dos_private_drive.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

// A file (or the start directory) the game is given: its full DOS path as
// DOS makes it ("C:\\GAMES\\VORBY"), and a handle (O_PATH will do) of the very
// file whose details were read, owned by the caller.
struct GameFile {
  std::string dos_path;
  int fd = -1;
};

struct GameDrive {
  GameFile start;               // the start directory: the game's own, writable
  std::vector<GameFile> files;  // data files, read-only
};

// The names of a full DOS path below C:\ ("C:\\A\\B" gives A, B; "C:\\" none).
std::vector<std::string_view> drive_path_names(std::string_view dos_path);

// The files of the drive that can stand beside the start directory and each
// other: none in the start directory (the game finds those there), none on a
// path another entry takes (through a name that is a file, or a directory the
// start directory lies in), each path once, the first one given kept.
std::vector<const GameFile*> drive_files_kept(const GameDrive& drive);
