// The browser's record: the current directory and its listing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dosfs/dos_names.h"

// 16 bytes, so that a listing of a million names stays small.
struct DirEntry {
  char name[DOS_SHORT_NAME_MAX + 1] = {};  // an 8.3 name, or "..", NUL-terminated
  std::int16_t isDirectory = 0;  // 1: found by the directory pass, 0: by the data-file pass
};

struct Browser {
  std::vector<DirEntry> entries;  // the listing, in the order found
  std::string currentDir;         // DOS path, at most 65 characters
  int top = 0;     // entry shown on the first row of the file panel
  int cursor = 0;  // highlighted entry
};

inline int entry_count(const Browser& browser) { return static_cast<int>(browser.entries.size()); }
