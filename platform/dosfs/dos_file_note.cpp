// Notes of what a name led to, and their comparison.
#include "platform/dosfs/dos_file_note.h"

#include <fcntl.h>

#include "platform/fd/handle_identity.h"

namespace {
bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }
}  // namespace

DosFileNote dos_note_entry(int dir_fd, const char* real_name) {
  DosFileNote note;
  note.noted = true;
  struct stat status{};
  if (real_name != nullptr && fstatat(dir_fd, real_name, &status, 0) == 0 && S_ISREG(status.st_mode)) {
    note.known = true;
    note.device = status.st_dev;
    note.inode = status.st_ino;
    note.size = status.st_size;
    note.modified = status.st_mtim;
    note.changed = status.st_ctim;
  }
  return note;
}

bool dos_notes_match(const DosFileNote& then, const DosFileNote& now) {
  if (!then.known || !now.known) return then.known == now.known;
  return now.device == then.device && now.inode == then.inode && now.size == then.size &&
         same_time(now.modified, then.modified) && same_time(now.changed, then.changed);
}

bool dos_note_is_of(const DosFileNote& note, const struct stat& status) {
  return note.known && status.st_dev == note.device && status.st_ino == note.inode;
}
