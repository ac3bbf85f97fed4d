// A note of what a name in a directory led to at one moment: which plain file
// (its links followed) and its size and times, so that a later note tells
// whether anyone replaced or wrote it meanwhile.
#pragma once

#include <sys/stat.h>

struct DosFileNote {
  bool noted = false;    // a note was made (without one, nothing is known either way)
  bool known = false;    // there was a plain file then
  struct stat status{};  // that file's, when known
};

// The note of the entry `real_name` of the directory open as `dir_fd`, its
// links followed; `real_name` null: nothing is there.
DosFileNote dos_note_entry(int dir_fd, const char* real_name);
// The note of the file open as `fd`.
DosFileNote dos_note_open_file(int fd);

// Both notes were of the same file, unwritten between them (its size and times),
// or both of no file at all.
bool dos_notes_match(const DosFileNote& then, const DosFileNote& now);

// The noted file is the one `status` describes.
bool dos_note_is_of(const DosFileNote& note, const struct stat& status);
