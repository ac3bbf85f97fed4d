// The list file of the start directory as the program reads it at start-up:
// the file it reads is noted in the DOS view, as the one file a save may later
// write through a link (dos_replace_file.h), and to tell whether anyone wrote
// it meanwhile.
#pragma once

#include <string_view>

#include "platform/dosfs/dos_text_file.h"
#include "platform/dosfs/dos_view.h"

// Opens the file `name` of the view's start directory (found as DOS finds it,
// its links followed; only a plain file) for reading as text, and notes in the
// view which file that is, or that there is none. False when it cannot be read.
bool dos_open_list_file(DosView& view, DosTextFile& file, std::string_view name);
