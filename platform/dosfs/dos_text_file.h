// Text files as DOS reads them.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/fd/unique_fd.h"

// Reading: every carriage return is dropped, a Ctrl-Z byte ends the file, and
// the end-of-file indication is set by the first read that finds no more data.
// A read that fails leaves the indication clear and gives -1, as at the end.
struct DosTextFile {
  std::FILE* stream = nullptr;
  bool at_end = false;
};

// Reads the plain file open as `fd` (regular_file.h opens one), which the
// stream takes over; false, with nothing open, when there is none.
bool dos_open_text(DosTextFile& file, UniqueFd fd);
int dos_text_read_byte(DosTextFile& file);  // 0..255, or -1
bool dos_text_at_end(const DosTextFile& file);
void dos_text_close(DosTextFile& file);
