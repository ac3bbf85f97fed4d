// Opening a file the program reads or writes: only a plain file will do, and
// its kind is known before it is opened, so that no device and no FIFO in its
// place is ever opened, not even for an instant.
#pragma once

#include <string>
#include <string_view>

// Opens `path` with `access` (O_RDONLY, O_WRONLY or O_RDWR, with O_CREAT if
// wanted: where nothing is, a new file is made, mode 0666 less the umask;
// close-on-exec, never a controlling terminal). Returns the descriptor, or -1
// when the open fails or what the path leads to is not a regular file.
int open_regular_file(const char* path, int access);

// Opens the existing plain file that a DOS path names for reading, as above.
int open_regular_dos_file(std::string_view dos_path);

// Opens for `access` (O_RDONLY, O_WRONLY or O_RDWR) the very file that
// `path_fd`, a handle of O_PATH whose kind the caller has checked, holds,
// whatever its name leads to now. Where /proc is missing, `name` is opened
// again from the directory `dir` (AT_FDCWD: the current one), its last link
// followed only with `follow`, and must lead to that file: there a device put
// in its place meanwhile could be opened for an instant before it is refused.
// -1 when it may not be opened so.
int reopen_file(int path_fd, int access, int dir, const char* name, bool follow);
