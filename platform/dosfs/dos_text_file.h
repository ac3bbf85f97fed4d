// Text files as DOS reads them.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/dosfs/dos_view.h"

// Reading: every carriage return is dropped, a Ctrl-Z byte ends the file, and
// the end-of-file indication is set by the first read that finds no more data.
// A read that fails leaves the indication clear and gives -1, as at the end.
struct DosTextFile {
  std::FILE* stream = nullptr;
  bool at_end = false;
};

// False when the name does not lead to a readable plain file (a FIFO or a
// device in its place is not waited for).
bool dos_open_text(DosView& view, DosTextFile& file, std::string_view dos_path);
int dos_text_read_byte(DosTextFile& file);  // 0..255, or -1
bool dos_text_at_end(const DosTextFile& file);
void dos_text_close(DosTextFile& file);
