// The directory the program was started in, kept by identity: a rename, or a
// sibling whose name differs only in case, cannot make it another directory.
#pragma once

#include <optional>
#include <string>

// Keeps the current directory open as the start directory and returns its DOS
// form; nothing when it cannot be kept or has no DOS form (longer than
// DOS_DIR_MAX characters, a byte below 32, a backslash in a name).
std::optional<std::string> dos_remember_start_dir();

// Makes the start directory current again. False when it cannot be entered or
// has been removed: then nothing may be written or started "there".
bool dos_return_to_start_dir();

// The start directory's handle (O_PATH: good for the *at calls, not for
// reading), kept since dos_remember_start_dir; -1 when none is kept.
int dos_start_dir_handle();
