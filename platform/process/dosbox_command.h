// DOS programs on Linux: telling one from a Linux program, and the DOSBox
// command line that runs one in a given DOS directory.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr const char* DOSBOX_PROGRAM = "dosbox";  // looked up on PATH
// DOSBox's secure mode: its commands that mount, boot or change its settings are refused from then on.
constexpr const char* SECURE_MODE = "Z:\\CONFIG -securemode";

// True when a file's first bytes mark a DOS executable ("MZ" or "ZM").
bool is_dos_program(std::string_view first_bytes);

// The argument vector (DOSBOX_PROGRAM first) that makes DOSBox mount the
// directory `mount` as C:, change to `dos_dir` (a "C:\..." path), close its own
// commands that reach beyond the drive (SECURE_MODE), run `program`
// with no arguments and exit when it ends. Nothing when `dos_dir` or `program` is not a
// path as DOS makes it (dos_names.h), which holds none of the characters that
// DOSBox's shell splits on or redirects with.
std::optional<std::vector<std::string>> dosbox_arguments(std::string_view mount, std::string_view dos_dir,
                                                         std::string_view program);
