// Writing a file of the current directory as DOS's open for writing would,
// without its risk of losing the old file.
#pragma once

#include <string>
#include <string_view>

// Replaces the file `name` (found case-insensitively; a new one gets `name`) with
// `text`. What an open for writing would refuse is refused and changes nothing:
// CANT_CREATE. The file stays what it was to everyone else: its owner, group and
// mode, its other hard links, and a symbolic link leading to it (a dangling link
// gets its target created). Normally the text goes to a temporary file beside the
// file, which is renamed over it; where that cannot keep the file as it was (a
// directory that takes no new file, another owner, more links), the file is
// written in place, and put back as it was if that write fails. WRITE_FAILED: the
// old file is whole. No temporary file is left, and neither a signal nor a file
// size limit can end the process during the save.
enum class ReplaceResult { DONE, CANT_CREATE, WRITE_FAILED };
ReplaceResult dos_replace_file(std::string_view name, const std::string& text);
