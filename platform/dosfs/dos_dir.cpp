// The Linux tree seen as drive C: the current directory, finding names
// case-insensitively, and the cached directory listing behind find-first/next.
#include "platform/dosfs/dos_dir.h"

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

bool is_upper_ascii(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower_ascii(char c) { return c >= 'a' && c <= 'z'; }


std::string upper_ascii(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = dos_upper(c);
  return result;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (dos_upper(a[i]) != dos_upper(b[i])) return false;
  }
  return true;
}

std::optional<std::string> linux_current_dir() {
  std::string buffer(4096, '\0');
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) {
      buffer.resize(std::char_traits<char>::length(buffer.c_str()));
      // Linux reports a directory outside our root this way; it has no DOS form.
      if (buffer.empty() || buffer[0] != '/') return std::nullopt;
      return buffer;
    }
    if (errno != ERANGE) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

std::string join_linux(const std::string& directory, std::string_view name) {
  std::string result = directory;
  if (result.empty() || result.back() != '/') result += '/';
  result += name;
  return result;
}

// The real name in `directory` for one DOS path component: the exact name if
// it exists, else the first case-insensitive match in byte order.
std::optional<std::string> find_component(const std::string& directory, std::string_view component) {
  if (component == "." || component == "..") return std::string(component);
  // A slash or NUL would reach other names than the one written.
  if (component.find('/') != std::string_view::npos || component.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  struct stat status{};
  if (lstat(join_linux(directory, component).c_str(), &status) == 0) return std::string(component);

  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (equal_ignoring_ascii_case(name, component) && (!best || name < *best)) best = std::string(name);
  }
  closedir(dir);
  return best;
}

struct ParsedDosPath {
  bool absolute = false;
  std::vector<std::string_view> components;
};

// Splits a DOS path into its start (root or current directory) and its
// components; nothing for another drive or an empty component.
std::optional<ParsedDosPath> parse_dos_path(std::string_view path) {
  ParsedDosPath parsed;
  if (path.size() >= 2 && path[1] == ':' && (is_upper_ascii(path[0]) || is_lower_ascii(path[0]))) {
    if (dos_upper(path[0]) != 'C') return std::nullopt;
    path.remove_prefix(2);
    if (path.empty()) return parsed;  // "C:" is the current directory of C:
  } else if (path.empty()) {
    return std::nullopt;
  }
  if (path[0] == '\\') {
    parsed.absolute = true;
    path.remove_prefix(1);
    if (path.empty()) return parsed;
  }
  for (;;) {
    std::size_t separator = path.find('\\');
    std::string_view component = path.substr(0, separator);
    if (component.empty()) return std::nullopt;
    parsed.components.push_back(component);
    if (separator == std::string_view::npos) return parsed;
    path.remove_prefix(separator + 1);
  }
}

// The Linux path of a DOS path, built from the real names found; a relative
// path starts at `current` (the current directory's Linux path, or "."; empty
// when it cannot be known).
std::optional<std::string> resolve_to_linux(std::string_view dos_path, const std::string& current) {
  std::optional<ParsedDosPath> parsed = parse_dos_path(dos_path);
  if (!parsed || (!parsed->absolute && current.empty())) return std::nullopt;
  std::string result = parsed->absolute ? "/" : current;
  for (std::string_view component : parsed->components) {
    std::optional<std::string> real = find_component(result, component);
    if (!real) return std::nullopt;
    result = join_linux(result, *real);
  }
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

std::optional<std::string> dos_get_current_dir() {
  std::optional<std::string> linux_path = linux_current_dir();
  if (!linux_path) return std::nullopt;
  const std::string result = dos_form_of_linux_path(*linux_path);
  if (result.size() > static_cast<std::size_t>(DOS_DIR_MAX)) return std::nullopt;
  return result;
}

bool dos_change_dir(std::string_view dos_path) {
  // Relative to ".", so that a removed current directory can still be left by "..".
  std::optional<std::string> linux_path = resolve_to_linux(dos_path, ".");
  if (!linux_path || chdir(linux_path->c_str()) != 0) return false;
  ++change_dir_count();
  return true;
}

std::optional<std::string> dos_resolve(std::string_view dos_path) {
  std::optional<std::string> current = linux_current_dir();
  std::optional<std::string> linux_path = resolve_to_linux(dos_path, current ? *current : std::string());
  struct stat status{};
  if (!linux_path || stat(linux_path->c_str(), &status) != 0) return std::nullopt;
  return linux_path;
}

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
