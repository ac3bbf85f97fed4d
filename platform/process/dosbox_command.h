// DOS programs on Linux: telling one from a Linux program, and the DOSBox
// command line that runs one in a given DOS directory.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr const char* DOSBOX_PROGRAM = "dosbox";  // looked up on PATH

// True when a file's first bytes mark a DOS executable ("MZ" or "ZM").
bool is_dos_program(std::string_view first_bytes);

// The argument vector (DOSBOX_PROGRAM first) that makes DOSBox mount "/" as C:,
// change to `dos_dir` (a "C:\..." path of the DOS view), run `program` with no
// arguments and exit when it ends. Nothing when `dos_dir` or `program` holds a
// name DOSBox could not reach as written: every component must be a valid 8.3
// name, since DOSBox shows other names only under aliases of its own, and the
// characters that its shell splits on or redirects with never are.
std::optional<std::vector<std::string>> dosbox_arguments(std::string_view dos_dir, std::string_view program);
