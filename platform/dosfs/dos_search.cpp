// The listing behind find-first and find-next: the current directory read once
// per change of directory, filtered to DOS names and sorted.
#include "platform/dosfs/dos_dir.h"
#include "platform/dosfs/dos_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

namespace {
std::string upper_ascii(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = dos_upper(c);
  return result;
}

struct CachedListing {
  std::vector<DosSearchEntry> entries;
  bool valid = false;
  unsigned long change_count = 0;  // dos_change_dir calls when it was read
  dev_t device = 0;
  ino_t inode = 0;
};

CachedListing& cached_listing() {
  static CachedListing cache;
  return cache;
}

unsigned long& change_dir_count() {
  static unsigned long count = 0;
  return count;
}

struct FoundName {
  std::string dos_name;
  std::string real_name;
  bool is_directory;
};

// What DOS would call the entry: a directory, a plain file, or neither (not listed).
// d_type spares a stat for every plain entry; only links and unknown types need one.
std::optional<bool> entry_is_directory(int dir_fd, const dirent& entry) {
  switch (entry.d_type) {
    case DT_DIR:
      return true;
    case DT_REG:
      return false;
    case DT_LNK:
    case DT_UNKNOWN: {
      struct stat status{};
      if (fstatat(dir_fd, entry.d_name, &status, 0) != 0) return std::nullopt;
      if (S_ISDIR(status.st_mode)) return true;
      if (S_ISREG(status.st_mode)) return false;
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

std::vector<DosSearchEntry> read_current_directory(bool is_root) {
  std::vector<FoundName> found;
  if (DIR* dir = opendir(".")) {
    int dir_fd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
      std::string_view name = entry->d_name;
      if (!dos_name_is_valid(name)) continue;  // also drops "." and "..", added below
      std::optional<bool> is_directory = entry_is_directory(dir_fd, *entry);
      if (!is_directory) continue;
      found.push_back(FoundName{upper_ascii(name), std::string(name), *is_directory});
    }
    closedir(dir);
  }
  // Among real names with one DOS name, the first in byte order is the one
  // that finding the DOS name reaches (an exact upper-case name sorts first).
  std::sort(found.begin(), found.end(), [](const FoundName& a, const FoundName& b) {
    return a.dos_name != b.dos_name ? a.dos_name < b.dos_name : a.real_name < b.real_name;
  });

  std::vector<DosSearchEntry> entries;
  entries.reserve(found.size() + 2);
  if (!is_root) {
    entries.push_back(DosSearchEntry{".", true});
    entries.push_back(DosSearchEntry{"..", true});
  }
  std::size_t first_found = entries.size();
  for (FoundName& name : found) {
    if (entries.size() > first_found && entries.back().name == name.dos_name) continue;
    entries.push_back(DosSearchEntry{std::move(name.dos_name), name.is_directory});
  }
  return entries;
}

// The listing of the current directory, read at most once per change of
// directory (and again if the process moved without dos_change_dir).
const std::vector<DosSearchEntry>& current_listing() {
  CachedListing& cache = cached_listing();
  struct stat here{};
  bool have_here = stat(".", &here) == 0;
  if (cache.valid && cache.change_count == change_dir_count() && have_here && here.st_dev == cache.device &&
      here.st_ino == cache.inode) {
    return cache.entries;
  }
  struct stat root{};
  bool is_root = have_here && stat("/", &root) == 0 && root.st_dev == here.st_dev && root.st_ino == here.st_ino;
  cache.entries = read_current_directory(is_root);
  cache.valid = have_here;
  cache.change_count = change_dir_count();
  cache.device = here.st_dev;
  cache.inode = here.st_ino;
  return cache.entries;
}

}  // namespace

void dos_listing_changed_dir() { ++change_dir_count(); }

std::optional<std::string> dos_find_first(DosSearch& search, std::string_view pattern, int attributes) {
  search.listing = &current_listing();
  search.next = 0;
  search.pattern = std::string(pattern);
  search.attributes = attributes;
  return dos_find_next(search);
}

std::optional<std::string> dos_find_next(DosSearch& search) {
  if (search.listing == nullptr) return std::nullopt;
  const std::vector<DosSearchEntry>& entries = *search.listing;
  bool want_directories = (search.attributes & DOS_ATTR_DIRECTORY) != 0;
  while (search.next < entries.size()) {
    const DosSearchEntry& entry = entries[search.next++];
    if (entry.is_directory && !want_directories) continue;
    if (dos_name_matches(entry.name, search.pattern)) return entry.name;
  }
  return std::nullopt;
}
