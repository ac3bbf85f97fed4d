// Shared set-up of the fuzz targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Enters a private directory, made once per run, and keeps it as the start
// directory, as the program keeps the one it is started in: the inputs are
// found there by their DOS paths, and the list file's relative lines are taken
// from there. Draws the screen in the model (the terminal is never opened, so
// nothing reaches it). Returns the directory's DOS path; ends the run with a
// message when it has none, since no input could then be reached.
std::string enter_fuzz_directory();

// Replaces `name` in the current directory with the input's bytes.
void write_fuzz_input(const char* name, const std::uint8_t* data, std::size_t size);

// Ends the run before any fuzzing with a message saying that the target's
// known-good input did not give what it should: the target would reach nothing.
[[noreturn]] void seed_not_reached(const char* target, const std::string& what);
