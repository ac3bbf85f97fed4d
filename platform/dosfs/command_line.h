// The command line as the program sees it.
#pragma once

#include <string>

#include "platform/dosfs/dos_view.h"

// A Linux shell hands over Linux paths ("eggs/cave.egg", "/home/ann/CAVE.EGG").
// An argument holding "/" names exactly that Linux file (relative to the
// current directory, the links of its directory resolved) and is turned into
// the DOS path by which DOS reaches that very file; when DOS reaches it by none,
// into a path that opens nothing. Any other argument is a DOS path already and
// is returned as it stands.
std::string command_line_path(DosView& view, const std::string& argument);
