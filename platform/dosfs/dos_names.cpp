// The DOS rules for names and paths; pure text, no file system.
#include "platform/dosfs/dos_names.h"

#include <array>
#include <string>
#include <string_view>

namespace {

// DOS keeps a full path (without the drive) in 80 bytes.
constexpr std::size_t PATH_LENGTH = 80;

// The bytes DOS takes in a path besides letters and digits: "\" and "/" part
// names, "." parts a name from its extension, "*" and "?" are wildcards, and
// these five bytes above 127 pass too: DOSBox refuses every other one in a
// path (0x9D included), though it lists names that hold them. A space is dropped.
constexpr std::string_view PATH_PUNCTUATION = "\\/$#@()!%{}`~_-.*?&'+^\xf6\xff\xa0\xe5\xbd";

// Letters of either case, digits and the punctuation above.
constexpr std::array<bool, 256> path_chars() {
  std::array<bool, 256> table{};
  for (int c = 'A'; c <= 'Z'; ++c) table[static_cast<std::size_t>(c)] = true;
  for (int c = 'a'; c <= 'z'; ++c) table[static_cast<std::size_t>(c)] = true;
  for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = true;
  for (char c : PATH_PUNCTUATION) table[static_cast<unsigned char>(c)] = true;
  return table;
}

constexpr std::array<bool, 256> PATH_CHARS = path_chars();

// The devices a DOS program reaches by name under DOSBox; AUX and PRN are other
// names for COM1 and LPT1. COM3 and COM4 exist only with a DOSBox configuration
// that gives them a port: refused all the same, so that no configuration makes
// a listed data file a device.
constexpr std::string_view DEVICES[] = {"CON", "NUL", "AUX", "PRN", "LPT1", "COM1",
                                        "COM2", "COM3", "COM4", "EMMXXXX0", "MSCD001"};

bool only_dots(std::string_view name) { return name.find_first_not_of('.') == std::string_view::npos; }

// Goes up `levels` directories from `full` (a full path as dos_make_name makes it).
void go_up(std::string& full, std::size_t levels) {
  for (; levels > 0 && !full.empty(); --levels) {
    const std::size_t separator = full.rfind('\\');
    full.resize(separator == std::string::npos ? 0 : separator);
  }
}

// One name of a path as DOS keeps it: its name part cut to 8 characters and its
// extension to 3; nothing when it holds a second dot.
std::optional<std::string> cut_to_eight_three(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return std::string(name.substr(0, DOS_BASE_MAX));
  std::string_view extension = name.substr(dot);
  if (extension.find('.', 1) != std::string_view::npos) return std::nullopt;
  return std::string(name.substr(0, std::min(dot, DOS_BASE_MAX))) +
         std::string(extension.substr(0, 1 + DOS_EXTENSION_MAX));
}

void fill(char* out, std::size_t length, std::string_view text) {
  for (std::size_t i = 0; i < length; ++i) out[i] = i < text.size() ? dos_upper(text[i]) : ' ';
}

}  // namespace

std::optional<std::string> dos_make_name(std::string_view current, std::string_view path) {
  if (path.empty() || path[0] == ' ') return std::nullopt;
  if (path.size() >= 2 && path[1] == ':') {
    if (dos_upper(path[0]) != 'C') return std::nullopt;
    path.remove_prefix(2);
  }
  if (path.size() >= PATH_LENGTH) return std::nullopt;
  std::string upper;
  for (char c : path) {
    if (c == ' ') continue;
    if (!PATH_CHARS[static_cast<unsigned char>(c)]) return std::nullopt;
    upper += c == '/' ? '\\' : dos_upper(c);
  }

  std::string full = !upper.empty() && upper[0] == '\\' ? std::string() : std::string(current);
  std::size_t start = 0;
  while (start <= upper.size()) {
    std::size_t end = upper.find('\\', start);
    if (end == std::string::npos) end = upper.size();
    const std::string_view name = std::string_view(upper).substr(start, end - start);
    start = end + 1;
    if (name.empty() || name == ".") continue;
    if (only_dots(name)) {
      go_up(full, name.size() - 1);  // ".." one level, "..." two
      continue;
    }
    const std::optional<std::string> kept = cut_to_eight_three(name);
    if (!kept) return std::nullopt;
    if (!full.empty()) full += '\\';
    if (full.size() + kept->size() >= PATH_LENGTH) return std::nullopt;
    full += *kept;
  }
  return full;
}

bool dos_path_byte(char c) { return c == ' ' || PATH_CHARS[static_cast<unsigned char>(c)]; }

std::vector<std::string_view> dos_path_names(std::string_view full_path) {
  std::vector<std::string_view> names;
  while (!full_path.empty()) {
    const std::size_t separator = full_path.find('\\');
    names.push_back(full_path.substr(0, separator));
    if (separator == std::string_view::npos) break;
    full_path.remove_prefix(separator + 1);
  }
  return names;
}

bool dos_path_on_or_below(const std::vector<std::string_view>& inner, const std::vector<std::string_view>& outer) {
  if (inner.size() < outer.size()) return false;
  for (std::size_t i = 0; i < outer.size(); ++i) {
    if (inner[i] != outer[i]) return false;
  }
  return true;
}

bool dos_is_device(std::string_view full_path) {
  const std::size_t separator = full_path.rfind('\\');
  std::string_view name = separator == std::string_view::npos ? full_path : full_path.substr(separator + 1);
  name = name.substr(0, name.rfind('.'));
  for (std::string_view device : DEVICES) {
    if (name == device) return true;
  }
  return false;
}

DosPattern dos_pattern(std::string_view pattern) {
  DosPattern result;
  const std::size_t dot = pattern.find('.');
  fill(result.name, DOS_BASE_MAX, pattern.substr(0, dot));
  fill(result.extension, DOS_EXTENSION_MAX,
       dot == std::string_view::npos ? std::string_view() : pattern.substr(dot + 1));
  return result;
}

// A name is split at its last dot; a "*" ends the comparison of its part.
bool dos_pattern_matches(std::string_view name, const DosPattern& pattern) {
  const std::size_t dot = name.rfind('.');
  char base[DOS_BASE_MAX];
  char extension[DOS_EXTENSION_MAX];
  fill(base, DOS_BASE_MAX, name.substr(0, std::min(dot, DOS_BASE_MAX)));
  fill(extension, DOS_EXTENSION_MAX,
       dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1, DOS_EXTENSION_MAX));
  for (std::size_t i = 0; i < DOS_BASE_MAX && pattern.name[i] != '*'; ++i) {
    if (pattern.name[i] != '?' && pattern.name[i] != base[i]) return false;
  }
  for (std::size_t i = 0; i < DOS_EXTENSION_MAX; ++i) {
    if (pattern.extension[i] == '*') return true;
    if (pattern.extension[i] != '?' && pattern.extension[i] != extension[i]) return false;
  }
  return true;
}

int dos_compare_text(std::string_view a, std::string_view b, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const int x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    const int y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
  return 0;
}
