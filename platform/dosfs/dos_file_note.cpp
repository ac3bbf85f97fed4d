// Notes of what a name led to, and their comparison.
#include "platform/dosfs/dos_file_note.h"

#include <fcntl.h>

#include "platform/fd/handle_identity.h"

// Stats with flags 0, so a link counts as the file it leads to; a null name, a failed stat or
// anything but a plain file leaves `known` false while `noted` is still true.
DosFileNote dos_note_entry(int dir_fd, const char* real_name) {
  DosFileNote note;
  note.noted = true;
  note.known = real_name != nullptr && fstatat(dir_fd, real_name, &note.status, 0) == 0 && S_ISREG(note.status.st_mode);
  return note;
}

DosFileNote dos_note_open_file(int fd) {
  DosFileNote note;
  note.noted = true;
  note.known = fstat(fd, &note.status) == 0 && S_ISREG(note.status.st_mode);
  return note;
}

// When either note found no plain file, they match only if neither did; otherwise
// same_file_unchanged compares the two stats.
bool dos_notes_match(const DosFileNote& then, const DosFileNote& now) {
  if (!then.known || !now.known) return then.known == now.known;
  return same_file_unchanged(then.status, now.status);
}

// A note without a plain file is of nothing, so it never matches.
bool dos_note_is_of(const DosFileNote& note, const struct stat& status) {
  return note.known && same_file(note.status, status);
}
