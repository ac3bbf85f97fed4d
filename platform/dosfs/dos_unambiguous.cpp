/*
 * Walks the current directory's real path from the root one component at a time, and at each step
 * lists the parent so as to count the entries whose names DOS takes as the same. Any second match,
 * on the path or for `name`, makes the answer false. So does a walked path that no longer leads to
 * the current directory.
 */
#include "platform/dosfs/dos_unambiguous.h"

#include <dirent.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "platform/dosfs/dos_dir.h"
#include "platform/dosfs/dos_locations.h"

namespace {

// True unless `directory` holds another entry that is `name` to DOS.
bool only_one_named(const std::string& directory, std::string_view name) {
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return true;
  int matches = 0;
  while (const dirent* entry = readdir(dir)) {
    if (dos_names_equal(entry->d_name, name)) ++matches;
  }
  closedir(dir);
  // The entry itself counts once, so one match passes. A parent that cannot be opened, or a name
  // the listing does not show, gives zero and also passes.
  return matches <= 1;
}

bool same_file(const std::string& a, const char* b) {
  struct stat first{};
  struct stat second{};
  return stat(a.c_str(), &first) == 0 && stat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

}  // namespace

bool dos_current_path_is_unambiguous(std::string_view name) {
  const std::optional<std::string> here = linux_current_dir();
  if (!here) return false;
  std::string parent = "/";
  std::size_t start = 1;
  while (start < here->size()) {
    std::size_t end = here->find('/', start);
    if (end == std::string::npos) end = here->size();
    const std::string_view component = std::string_view(*here).substr(start, end - start);
    if (!only_one_named(parent, component)) return false;
    if (parent.back() != '/') parent += '/';
    parent += component;
    start = end + 1;
  }
  // The path walked must still lead here: the directory may have moved meanwhile.
  return same_file(parent, ".") && only_one_named(".", name);
}
