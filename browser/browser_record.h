// The browser's record alone: the current directory and its listing. The
// status line's messages and questions take it to put the directory back,
// and they sit below the browser, so they see this and nothing of its workings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// 16 bytes, so that a listing of a million names stays small.
struct DirEntry {
  char name[13] = {};            // 8.3 name of at most 12 characters, or "..", NUL-terminated
  std::int16_t isDirectory = 0;  // 1: found by the directory pass, 0: by the data-file pass
};

struct Browser {
  std::vector<DirEntry> pending;  // entries found during a scan, in the order found
  std::vector<DirEntry> entries;  // the finished listing
  std::string currentDir;         // DOS path, at most 65 characters
  int count = 0;
  int top = 0;     // entry shown on the first row of the file panel
  int cursor = 0;  // highlighted entry
};
