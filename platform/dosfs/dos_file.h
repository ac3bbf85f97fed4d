// Binary reading of a file held by a handle, with DOS's end-of-file rules: a
// byte read at or past the end (or at a negative position) is -1.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/fd/unique_fd.h"

// Small: a reader that jumps from place to place reads one buffer at each, in one system call.
constexpr int DOS_FILE_BUFFER_BYTES = 512;

struct DosFile {
  UniqueFd fd;
  std::int64_t position = 0;  // where the next read takes place
  std::int64_t size = 0;
  std::int64_t buffer_start = 0;  // the file's bytes from here on are in `buffer`
  int buffer_length = 0;
  unsigned char buffer[DOS_FILE_BUFFER_BYTES] = {};
};

// Opens for binary reading the very plain file an O_PATH handle holds
// (dos_pin.h finds and holds it by its DOS path); false for any failure.
bool dos_open_held(DosFile& file, int path_fd);
int dos_read_byte(DosFile& file);
// Reads up to n bytes in file order; only as many as the file still holds. Returns how many.
int dos_read_block(DosFile& file, unsigned char* buffer, int n);
// Skips n bytes as if read one by one (the position may pass the end).
void dos_skip(DosFile& file, std::int64_t n);
void dos_seek(DosFile& file, std::int64_t position);
void dos_close(DosFile& file);
