// The Linux tree seen as drive C: the current directory, changing it, and
// finding the real names behind a DOS path case-insensitively.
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

bool is_upper_ascii(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower_ascii(char c) { return c >= 'a' && c <= 'z'; }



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
  dos_listing_changed_dir();
  return true;
}

std::optional<std::string> dos_resolve(std::string_view dos_path) {
  std::optional<std::string> current = linux_current_dir();
  std::optional<std::string> linux_path = resolve_to_linux(dos_path, current ? *current : std::string());
  struct stat status{};
  if (!linux_path || stat(linux_path->c_str(), &status) != 0) return std::nullopt;
  return linux_path;
}

