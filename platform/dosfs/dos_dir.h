// The DOS view of the file system.
//
// The whole Linux tree is drive C:, "/" being C:\. The current directory is
// reported as "C:\" and the real path's components joined with backslashes,
// a to z upper-cased. Names the program opens or enters are found
// case-insensitively, component by component, an exact match winning.
// Searches list only names a DOS disk could hold (8.3, upper-cased), "." and
// ".." first (not at C:\), then by name.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

constexpr int DOS_DIR_MAX = 65;  // characters of a current directory, as DOS's 66-byte buffer holds

constexpr int DOS_ATTR_DIRECTORY = 16;

// The current directory in DOS form, or nothing when it cannot be read or has
// no DOS form: longer than DOS_DIR_MAX characters, a byte below 32, or a
// backslash inside a Linux name.
std::optional<std::string> dos_get_current_dir();

// Changes the current directory to a DOS path: relative (".", "..", "EGGS",
// "A\B") or absolute ("C:\GAMES"). False, with nothing changed, when it does
// not name a directory or names one without a DOS form (see dos_get_current_dir).
bool dos_change_dir(std::string_view dos_path);

// The Linux path of an existing file or directory named by a DOS path
// (relative to the current directory or absolute), or nothing. A path that
// begins with the current directory's DOS form, or the start directory's
// (dos_start_dir.h), is found from that very directory. A path DOS could not
// hold names nothing: a byte below 32, a name longer than DOS_DIR_MAX, or a
// directory part whose DOS path would be longer than DOS_DIR_MAX.
std::optional<std::string> dos_resolve(std::string_view dos_path);

// As dos_resolve, but the last name is not followed: a symbolic link, a
// dangling one included, is found as the link itself.
std::optional<std::string> dos_find_entry(std::string_view dos_path);

// A name or pattern as DOS keeps it in a file control block: the name part and
// the extension part, each padded with spaces and upper-cased; a "*" fills the
// rest of its part with "?".
using DosFcbName = std::array<char, 11>;

// A directory search, as DOS's find-first and find-next. It walks the listing
// of the current directory read once per change of directory, and ends early
// if that listing is read again meanwhile.
struct DosSearch {
  unsigned long reading = 0;  // which reading of the directory it walks; 0 before find-first
  std::size_t next = 0;
  DosFcbName pattern{};
  int attributes = 0;
};

// Starts a search of the current directory with a wildcard pattern ("*", "*.EGG")
// and an attribute mask (DOS_ATTR_DIRECTORY: directories and plain files; 0: plain
// files only). Each returns the next matching name, or nothing at the end.
std::optional<std::string> dos_find_first(DosSearch& search, std::string_view pattern, int attributes);
std::optional<std::string> dos_find_next(DosSearch& search);
// At most how many names any search over the same listing can yield (every
// name it shows, whatever the pattern), for sizing a listing once.
std::size_t dos_search_limit(const DosSearch& search);

// True when the name matches a DOS wildcard pattern by the 8.3 rules
// ("*" alone matches only names without an extension).
bool dos_name_matches(std::string_view name, std::string_view pattern);

// The same match for many names against one pattern: both in file-control-block
// form (a name must be an 8.3 name, "." or "..").
DosFcbName dos_fcb_form(std::string_view name_or_pattern);
bool dos_fcb_matches(const DosFcbName& name, const DosFcbName& pattern);

// A letter a to z upper-cased, as DOS upper-cases names; every other byte as it stands.
inline char dos_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// True when two names are the same to DOS: equal but for the case of a to z.
bool dos_names_equal(std::string_view a, std::string_view b);

// The DOS form of an absolute Linux path: "C:" and the path with "/" as "\"
// and a to z upper-cased ("/" is "C:\"). No length limit.
std::string dos_form_of_linux_path(std::string_view linux_path);

// True for a name a DOS disk could hold: an 8.3 name of ASCII letters, digits
// and DOS's allowed punctuation.
bool dos_name_is_valid(std::string_view name);
