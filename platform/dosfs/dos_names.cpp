// The 8.3 name rules and DOS wildcard matching; pure text, no file system.
#include "platform/dosfs/dos_dir.h"

#include <array>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t BASE_LENGTH = 8;
constexpr std::size_t EXTENSION_LENGTH = 3;
constexpr std::string_view DOS_PUNCTUATION = "!#$%&'()-@^_`{}~";

// A table, since every name of a huge directory is checked.
constexpr std::array<bool, 256> DOS_NAME_CHARS = [] {
  std::array<bool, 256> table{};
  for (int c = 'A'; c <= 'Z'; ++c) table[static_cast<std::size_t>(c)] = table[static_cast<std::size_t>(c - 'A' + 'a')] = true;
  for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = true;
  for (char c : DOS_PUNCTUATION) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

bool is_dos_name_char(char c) { return DOS_NAME_CHARS[static_cast<unsigned char>(c)]; }

void fill_fcb_part(DosFcbName& fcb, std::size_t offset, std::size_t length, std::string_view part) {
  for (std::size_t i = 0; i < length; ++i) {
    if (i >= part.size()) {
      fcb[offset + i] = ' ';
    } else if (part[i] == '*') {
      for (; i < length; ++i) fcb[offset + i] = '?';
    } else {
      fcb[offset + i] = dos_upper(part[i]);
    }
  }
}

}  // namespace

// "." and ".." stay whole in the name part, so only patterns with a blank or
// all-"?" extension take them.
DosFcbName dos_fcb_form(std::string_view text) {
  std::string_view base = text;
  std::string_view extension;
  if (text != "." && text != "..") {
    std::size_t dot = text.find('.');
    if (dot != std::string_view::npos) {
      base = text.substr(0, dot);
      extension = text.substr(dot + 1);
    }
  }
  DosFcbName fcb{};
  fill_fcb_part(fcb, 0, BASE_LENGTH, base);
  fill_fcb_part(fcb, BASE_LENGTH, EXTENSION_LENGTH, extension);
  return fcb;
}

bool dos_fcb_matches(const DosFcbName& name, const DosFcbName& pattern) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return true;
}

bool dos_name_matches(std::string_view name, std::string_view pattern) {
  // A name longer than 8.3 has no file-control-block form, so nothing matches it.
  if (name != "." && name != "..") {
    std::size_t dot = name.find('.');
    std::size_t base_length = dot == std::string_view::npos ? name.size() : dot;
    std::size_t extension_length = dot == std::string_view::npos ? 0 : name.size() - dot - 1;
    if (base_length > BASE_LENGTH || extension_length > EXTENSION_LENGTH) return false;
  }
  return dos_fcb_matches(dos_fcb_form(name), dos_fcb_form(pattern));
}

// One pass, since every name of a huge directory is checked: a name part of 1
// to 8 characters and, after a dot, an extension of 1 to 3, of DOS characters only.
bool dos_name_is_valid(std::string_view name) {
  if (name.size() > BASE_LENGTH + 1 + EXTENSION_LENGTH) return false;
  std::size_t dot = name.size();
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '.' && dot == name.size()) {
      dot = i;
    } else if (!is_dos_name_char(name[i])) {
      return false;
    }
  }
  if (dot == 0 || dot > BASE_LENGTH) return false;
  return dot == name.size() || (name.size() - dot - 1 >= 1 && name.size() - dot - 1 <= EXTENSION_LENGTH);
}

std::string dos_form_of_linux_path(std::string_view linux_path) {
  std::string result = "C:";
  for (char c : linux_path) result += c == '/' ? '\\' : dos_upper(c);
  return result;
}

bool dos_names_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (dos_upper(a[i]) != dos_upper(b[i])) return false;
  }
  return true;
}
