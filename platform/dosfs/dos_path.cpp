// The Linux tree seen as drive C: the current directory, changing it, and
// finding the real names behind a DOS path case-insensitively.
#include "platform/dosfs/dos_dir.h"
#include "platform/dosfs/dos_listing.h"
#include "platform/dosfs/dos_locations.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

namespace {

bool is_upper_ascii(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower_ascii(char c) { return c >= 'a' && c <= 'z'; }

std::string join_linux(const std::string& directory, std::string_view name) {
  std::string result = directory;
  if (result.empty() || result.back() != '/') result += '/';
  result += name;
  return result;
}

// The real name in `directory` for one DOS path component: the exact name if
// it exists, else the first case-insensitive match in byte order. The listing
// already read answers for the directory it holds, sparing a second read.
std::optional<std::string> find_component(const std::string& directory, std::string_view component) {
  if (component == "." || component == "..") return std::string(component);
  // A slash or NUL would reach other names than the one written.
  if (component.find('/') != std::string_view::npos || component.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  const ListingAnswer listed = dos_listing_find(directory, component);
  if (listed.answered) return listed.real_name;
  struct stat status{};
  if (lstat(join_linux(directory, component).c_str(), &status) == 0) return std::string(component);

  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (dos_names_equal(name, component) && (!best || name < *best)) best = std::string(name);
  }
  closedir(dir);
  return best;
}

bool is_control(char c) { return static_cast<unsigned char>(c) < 32; }

struct ParsedDosPath {
  bool absolute = false;
  std::vector<std::string_view> components;
};

// Splits a DOS path into its start (root or current directory) and its
// components; nothing for another drive, an empty component, or what no DOS
// path can hold (a byte below 32, a name longer than a whole directory path).
std::optional<ParsedDosPath> parse_dos_path(std::string_view path) {
  if (std::any_of(path.begin(), path.end(), is_control)) return std::nullopt;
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
    if (component.empty() || component.size() > static_cast<std::size_t>(DOS_DIR_MAX)) return std::nullopt;
    parsed.components.push_back(component);
    if (separator == std::string_view::npos) return parsed;
    path.remove_prefix(separator + 1);
  }
}

// The components of a directory's DOS form ("C:\\A\\B" gives A, B).
std::vector<std::string_view> form_components(std::string_view dos_form) {
  std::vector<std::string_view> components;
  dos_form.remove_prefix(std::min<std::size_t>(3, dos_form.size()));
  while (!dos_form.empty()) {
    const std::size_t separator = dos_form.find('\\');
    components.push_back(dos_form.substr(0, separator));
    if (separator == std::string_view::npos) break;
    dos_form.remove_prefix(separator + 1);
  }
  return components;
}

// How many leading components of `path` spell out `place` (DOS names ignore
// case), or nothing when the path does not begin with it.
std::optional<std::size_t> prefix_length(const ParsedDosPath& path, std::string_view place) {
  const std::vector<std::string_view> prefix = form_components(place);
  if (prefix.size() > path.components.size()) return std::nullopt;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (!dos_names_equal(prefix[i], path.components[i])) return std::nullopt;
  }
  return prefix.size();
}

// True when the directory that holds the path's last name would have a DOS
// path of at most DOS_DIR_MAX characters ("." and ".." taken as DOS takes them).
bool directory_fits(const ParsedDosPath& parsed, std::string_view current_form) {
  std::vector<std::size_t> lengths;
  if (!parsed.absolute) {
    for (std::string_view component : form_components(current_form)) lengths.push_back(component.size());
  }
  for (std::size_t i = 0; i + 1 < parsed.components.size(); ++i) {
    const std::string_view component = parsed.components[i];
    if (component == ".") continue;
    if (component == "..") {
      if (!lengths.empty()) lengths.pop_back();
      continue;
    }
    lengths.push_back(component.size());
  }
  std::size_t length = 2;  // "C:"
  for (std::size_t n : lengths) length += 1 + n;
  return std::max<std::size_t>(length, 3) <= static_cast<std::size_t>(DOS_DIR_MAX);
}

// The Linux path of a DOS path, built from the real names found; a relative
// path starts at `current` (the current directory's Linux path, or "."; empty
// when it cannot be known). A path that begins with the current directory's
// DOS form, or the start directory's, starts from that very directory, so that
// a sibling whose name differs only in case is never reached instead; only the
// rest is found by name.
std::optional<std::string> resolve_to_linux(std::string_view dos_path, const std::string& current) {
  std::optional<ParsedDosPath> parsed = parse_dos_path(dos_path);
  if (!parsed) return std::nullopt;
  const std::optional<std::string> here = linux_current_dir();
  const std::string here_form = here ? dos_form_of_linux_path(*here) : std::string();
  if (!directory_fits(*parsed, here_form)) return std::nullopt;

  std::string result;
  std::size_t first = 0;
  if (!parsed->absolute) {
    if (current.empty()) return std::nullopt;
    result = current;
  } else {
    result = "/";
    std::optional<std::size_t> best;
    if (here) {
      if ((best = prefix_length(*parsed, here_form))) result = *here;
    }
    if (const std::optional<DosPlace> start = start_dir_place()) {
      const std::optional<std::size_t> start_length = prefix_length(*parsed, start->dos_form);
      if (start_length && (!best || *start_length > *best)) {
        // A removed start directory holds nothing, and nothing else stands in for it.
        if (start->linux_path.empty()) return std::nullopt;
        best = start_length;
        result = start->linux_path;
      }
    }
    if (best) first = *best;
  }
  for (std::size_t i = first; i < parsed->components.size(); ++i) {
    std::optional<std::string> real = find_component(result, parsed->components[i]);
    if (!real) return std::nullopt;
    result = join_linux(result, *real);
  }
  return result;
}

}  // namespace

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

bool dos_dir_form_fits(std::string_view linux_path) {
  // A backslash in a Linux name would split it into two DOS names.
  if (linux_path.find('\\') != std::string_view::npos) return false;
  if (std::any_of(linux_path.begin(), linux_path.end(), is_control)) return false;
  return dos_form_of_linux_path(linux_path).size() <= static_cast<std::size_t>(DOS_DIR_MAX);
}

std::optional<std::string> dos_get_current_dir() {
  std::optional<std::string> linux_path = linux_current_dir();
  if (!linux_path || !dos_dir_form_fits(*linux_path)) return std::nullopt;
  return dos_form_of_linux_path(*linux_path);
}

bool dos_change_dir(std::string_view dos_path) {
  // Relative to ".", so that a removed current directory can still be left by "..".
  std::optional<std::string> linux_path = resolve_to_linux(dos_path, ".");
  if (!linux_path) return false;
  const int previous = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (previous < 0) return false;
  if (chdir(linux_path->c_str()) != 0) {
    close(previous);
    return false;
  }
  // A directory whose DOS path DOS could not hold is refused, as DOS refuses
  // it, and the process stays where it was.
  const std::optional<std::string> now = linux_current_dir();
  bool changed = true;
  if (now && !dos_dir_form_fits(*now) && fchdir(previous) == 0) changed = false;
  close(previous);
  if (changed) dos_listing_changed_dir();
  return changed;
}

namespace {
// The Linux path of a DOS path from the current directory, when `exists` finds it there.
std::optional<std::string> resolve_existing(std::string_view dos_path, int (*exists)(const char*, struct stat*)) {
  std::optional<std::string> current = linux_current_dir();
  std::optional<std::string> linux_path = resolve_to_linux(dos_path, current ? *current : std::string());
  struct stat status{};
  if (!linux_path || exists(linux_path->c_str(), &status) != 0) return std::nullopt;
  return linux_path;
}
}  // namespace

std::optional<std::string> dos_resolve(std::string_view dos_path) { return resolve_existing(dos_path, stat); }

std::optional<std::string> dos_find_entry(std::string_view dos_path) { return resolve_existing(dos_path, lstat); }
