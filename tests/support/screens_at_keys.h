// Keys typed one at a time while the code under test waits, with the screen as
// the player saw it at each.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/console/console.h"

struct KeysRun {
  std::vector<Console> screens;  // the console model each time a key byte was awaited, in order
  std::size_t unread = 0;        // key bytes never asked for
};

// Runs `operation` on a thread of its own with standard input a pipe. Each
// time it waits for a key with nothing left to read, the screen as it stands is
// kept and the next byte of `keys` is written; returns once `operation` has
// returned. Waiting again after the last byte is a fault of the test: the input
// ends, and the program's fatal path ends the process.
KeysRun run_with_keys(const std::function<void()>& operation, const std::string& keys);
