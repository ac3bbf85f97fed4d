// Opening a file the program reads or writes: only a plain file will do, and
// the open itself never waits (a FIFO or a device in its place would block it).
#pragma once

#include <string_view>

// Opens `path` with `access` (O_RDONLY, O_WRONLY or O_RDWR, with O_CREAT if
// wanted: a new file gets mode 0666 less the umask; close-on-exec, never a
// controlling terminal). Returns the descriptor, in blocking mode again, or -1
// when the open fails or what was opened is not a regular file.
int open_regular_file(const char* path, int access);

// Opens the existing plain file that a DOS path names for reading, as above.
int open_regular_dos_file(std::string_view dos_path);
