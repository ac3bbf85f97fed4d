// Writing the list file of the start directory as DOS's open for writing
// would, without its risk of losing the old file, and without letting anyone
// who can change the start directory, or a directory a link passes through,
// steer the save onto another file.
#pragma once

#include <string>
#include <string_view>

#include "platform/dosfs/dos_view.h"

// Replaces the file `name` of the view's start directory (found as DOS finds
// it; a new one gets `name`) with `text`. Every step works on the start
// directory's handle and on the file opened there once, by handle:
// - a plain file: a new file, made in the start directory with no name until
//   it is whole, gets the old one's owner, group, mode, ACLs, extended
//   attributes and flags (chattr), and is renamed over it; where that cannot
//   keep the file as it was (a directory that takes no new file, another
//   owner, an attribute or flag that cannot be set), and for a file with other
//   hard links, the file is written in place;
// - a symbolic link: followed once, to a file written in place, and only when
//   it is the list file read at start-up (dos_list_file.h);
// - nothing: a new file, in the start directory itself, never through a link.
// In a start directory that others may change (another user's, or one open to
// its group or to everyone), a file is written in place only when everyone who
// may change it could write that file by its mode bits: whatever they link or
// swap in, before start-up or after, the save writes nothing they could not.
// The new file of a rename is the file it replaces to everyone but for its
// bytes, and only ever takes the place of a name in the start directory.
// Saves of the same directory's list file take turns (an advisory lock on the
// directory), and a list file that changed since it was read (another program
// saved it meanwhile) is not written over: the other's list stays. A file of
// another name than the list file read, or where none was read, is written as
// if it had not changed, and never through a link or into other hard links.
// What an open for writing would refuse is refused and changes nothing, and so
// is everything not allowed above: CANT_CREATE. A file is written in place only
// when it can be read, and only as much of it is read first as the new text
// covers; if the write fails, those bytes go back. WRITE_FAILED: the old file is
// whole. No temporary file is left. The caller holds the signals that would
// end the process meanwhile (platform_hold_signals): a file size limit then
// makes a write fail instead of ending it.
enum class ReplaceResult { DONE, CANT_CREATE, WRITE_FAILED };
ReplaceResult dos_replace_file(DosView& view, std::string_view name, const std::string& text);
