// Opening a file the program reads or writes: only a plain file will do, and
// its kind is known before it is opened, so that no device and no FIFO in its
// place is ever opened, not even for an instant.
#pragma once

#include "platform/fd/unique_fd.h"

// Opens `name` in the directory open as `dir_fd` with `access` (O_RDONLY,
// O_WRONLY or O_RDWR, with O_CREAT if wanted: where nothing is, a new file is
// made, mode 0666 less the umask; close-on-exec, never a controlling
// terminal), following symbolic links. Holds nothing when the open fails or
// what the name leads to is not a regular file.
UniqueFd open_regular_file_at(int dir_fd, const char* name, int access);

// Opens for `access` (O_RDONLY, O_WRONLY or O_RDWR) the very file that
// `path_fd`, a handle of O_PATH whose kind the caller has checked, holds,
// whatever its name leads to now. Where /proc is missing, `name` is opened
// again from the directory `dir`, its last link followed only with `follow`,
// and must lead to that file: there a device put in its place meanwhile could
// be opened for an instant before it is refused. Holds nothing when it may not
// be opened so.
UniqueFd reopen_file(int path_fd, int access, int dir, const char* name, bool follow);
