// Shared set-up of the fuzz targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Enters a private directory, made once per run, and draws the screen in the
// model (the terminal is never opened, so nothing reaches it).
void enter_fuzz_directory();

// Replaces `name` in the current directory with the input's bytes.
void write_fuzz_input(const char* name, const std::uint8_t* data, std::size_t size);
