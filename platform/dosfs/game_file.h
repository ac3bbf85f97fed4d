// A record and nothing else: a data file the game is given.
#pragma once

#include <string>

// A data file the game is given: its full DOS path as DOS makes it ("C:\\..."),
// and a handle (O_PATH) of the very plain file whose information block was read.
struct GameFile {
  std::string dos_path;
  int fd = -1;
};
