// The command line as the program sees it.
#pragma once

#include <string>

// A Linux shell hands over Linux paths ("eggs/cave.egg", "/home/ann/CAVE.EGG").
// An argument holding "/" is turned into the DOS form of the same file: absolute
// against the current directory, symbolic links and "." / ".." resolved where the
// path exists, letters a to z upper-cased, backslashes, on drive C:. Any other
// argument is returned as it stands.
std::string command_line_path(const std::string& argument);
