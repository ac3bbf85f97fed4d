// The DOS rules for names and paths, as the DOSBox that runs the game applies
// them to what a DOS program asks for: pure text, no file system.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The one drive: the game's drive C:, and its root directory.
constexpr std::string_view DOS_DRIVE_ROOT = "C:\\";

// A name DOS holds is 8.3: a name part of at most 8 characters and, after a
// dot, an extension of at most 3 ("VORBY-~1.EGG" takes all 12).
constexpr std::size_t DOS_BASE_MAX = 8;
constexpr std::size_t DOS_EXTENSION_MAX = 3;
constexpr std::size_t DOS_SHORT_NAME_MAX = DOS_BASE_MAX + 1 + DOS_EXTENSION_MAX;

constexpr int DOS_DIR_MAX = 65;  // characters of a current directory ("C:\" included), as DOS's 66-byte buffer holds

constexpr int DOS_ATTR_DIRECTORY = 16;

// A letter a to z upper-cased, as DOS upper-cases names; every other byte as it stands.
inline char dos_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The full path DOS makes of `path` on drive C:, without the drive and the
// leading backslash ("GAMES\VORBY\EGGS\CAVE.EGG"; "" for C:\), when the current
// directory is `current` (in the same form). As DOS makes it: letters upper-cased,
// "/" taken for "\", spaces dropped, "." and ".." (and "...", two levels up)
// worked out, each name cut to 8 characters and its extension to 3. Nothing
// for another drive, a byte DOS refuses in a name (a control byte, any of
// "[];,=<>|:\"", most bytes above 127), a name with two dots, or a path too long
// for DOS.
std::optional<std::string> dos_make_name(std::string_view current, std::string_view path);

// True for a byte DOS takes in a path (dos_make_name refuses a path holding any other).
bool dos_path_byte(char c);

// C's strncmp over at most `count` bytes of two texts (strcmp for npos), as
// DOSBox compares names: the sign of the first difference, as unsigned bytes,
// a text's end as a zero.
int dos_compare_text(std::string_view a, std::string_view b, std::size_t count = std::string_view::npos);

// The names of a full path made by dos_make_name, in order ("A\B" gives A, B; "" none).
std::vector<std::string_view> dos_path_names(std::string_view full_path);

// True when a path's names (dos_path_names) lie on or below `outer`'s, name by
// name: "A\B\C" and "A\B" lie on or below "A\B", "A\BC" does not.
bool dos_path_on_or_below(const std::vector<std::string_view>& inner, const std::vector<std::string_view>& outer);

// True when a path made by dos_make_name opens a DOS device (NUL, CON, AUX,
// PRN, LPT1, COM1 to COM4 and the devices DOSBox adds) instead of a file,
// whatever its extension and directory.
bool dos_is_device(std::string_view full_path);

// A search pattern as DOS keeps it: its name part and its extension, each
// upper-cased and padded with spaces to its full 8.3 length.
struct DosPattern {
  char name[DOS_BASE_MAX];
  char extension[DOS_EXTENSION_MAX];
};
DosPattern dos_pattern(std::string_view pattern);

// True when a name found in a directory matches a search pattern, by the DOS
// rules ("*" alone matches only names without an extension).
bool dos_pattern_matches(std::string_view name, const DosPattern& pattern);
