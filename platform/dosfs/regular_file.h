// Opening a file the program reads or writes: only a plain file will do. Its
// kind is checked before it is opened for reading or writing, so that a FIFO or
// a device in its place is never opened, not even for an instant.
#pragma once

#include <fcntl.h>

#include <string_view>

// Opens `name` in the directory open as `dir_fd` (AT_FDCWD: the current one)
// with `access` (O_RDONLY, O_WRONLY or O_RDWR; close-on-exec, never a
// controlling terminal), following symbolic links. Returns the descriptor, or
// -1 when it is missing, not a regular file, or cannot be opened so.
int open_regular_file_at(int dir_fd, const char* name, int access);
inline int open_regular_file(const char* path, int access) { return open_regular_file_at(AT_FDCWD, path, access); }

// Opens the existing plain file that a DOS path names, for reading, as above.
int open_regular_dos_file(std::string_view dos_path);
