// Whether a program that finds names ignoring case (DOSBox, given the current
// directory's DOS path) reaches this very directory and file, or could reach
// a sibling's instead.
#pragma once

#include <string_view>

// True when every directory on the current directory's real path, and `name`
// in it, is the only entry of its parent whose name is the same to DOS. A
// directory that cannot be read is taken as it stands: nothing in it can be
// listed, by us or by the program, to be found instead.
bool dos_current_path_is_unambiguous(std::string_view name);
