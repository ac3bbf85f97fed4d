// Shared set-up of the fuzz targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dosfs/dos_view.h"

// Where a fuzz target reads its inputs: its own DOS view, and the DOS path of
// its directory.
struct FuzzPlace {
  DosView view;
  std::string dir;
};

// Enters a private directory, made once per run, and makes the place's DOS
// view there, as the program makes its own in the directory it is started in:
// the inputs are found there by their DOS paths, and the list file's relative
// lines are taken from there. Draws the screen in the model (the terminal is
// never opened, so nothing reaches it), the directory on the status line. Ends
// the run with a message when the directory has no DOS path, since no input
// could then be reached.
void enter_fuzz_directory(FuzzPlace& place);

// Replaces `name` in the current directory with the input's bytes.
void write_fuzz_input(const char* name, const std::uint8_t* data, std::size_t size);

// Ends the run before any fuzzing with a message saying that the target's
// known-good input did not give what it should: the target would reach nothing.
[[noreturn]] void seed_not_reached(const char* target, const std::string& what);
