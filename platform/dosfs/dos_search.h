// Directory searches, as DOS's find-first and find-next under DOSBox: they walk
// the current directory's listing in a DOS view (read once per change of directory), its
// directories first and then everything else, each part in the byte order of
// the short names.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dosfs/dos_names.h"
#include "platform/dosfs/dos_view.h"

struct DosSearch {
  unsigned long reading = 0;  // which reading of the directory it walks; 0 before find-first
  std::size_t next = 0;       // over the directories, then over the rest
  DosPattern pattern{};
  int attributes = 0;
};

// Starts a search of the current directory with a wildcard pattern ("*",
// "*.EGG") and an attribute mask (DOS_ATTR_DIRECTORY: directories and files; 0:
// files only). Each returns the next matching name, or nothing at the end (also
// when the directory was read again meanwhile).
std::optional<std::string> dos_find_first(DosView& view, DosSearch& search, std::string_view pattern, int attributes);
std::optional<std::string> dos_find_next(const DosView& view, DosSearch& search);

// At most how many names any search over the same listing can yield, for
// sizing a listing once.
std::size_t dos_search_limit(const DosView& view, const DosSearch& search);
