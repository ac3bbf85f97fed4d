// Opening a file the program reads or writes: only a plain file will do, and
// its kind is known before it is opened, so that no device and no FIFO in its
// place is ever opened, not even for an instant.
#pragma once

#include <fcntl.h>

#include <string_view>

// Opens `name` in the directory open as `dir_fd` (AT_FDCWD: the current one)
// with `access` (O_RDONLY, O_WRONLY or O_RDWR, with O_CREAT if wanted: where
// nothing is, a new file is made, mode 0666 less the umask; close-on-exec,
// never a controlling terminal), following symbolic links. Returns the
// descriptor, or -1 when the open fails or what the name leads to is not a
// regular file.
int open_regular_file_at(int dir_fd, const char* name, int access);
inline int open_regular_file(const char* path, int access) { return open_regular_file_at(AT_FDCWD, path, access); }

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
