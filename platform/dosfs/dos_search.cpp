// The listing behind find-first and find-next: the current directory read once
// per change of directory, kept as compact records of every name a DOS disk
// could hold, sorted by DOS name; the same records answer which real name a
// DOS name reaches.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/dosfs/dos_dir.h"
#include "platform/dosfs/dos_listing.h"

namespace {

// getdents64 straight into one buffer: a large one keeps the system calls few
// for a huge directory; it lives only while the directory is read.
constexpr std::size_t READ_BUFFER_BYTES = 256 * 1024;
constexpr std::size_t NAME_MAX_LENGTH = 12;  // 8.3

enum NameKind : std::uint8_t {
  SHOWN_DIRECTORY,  // listed by the directory pass
  SHOWN_FILE,       // listed by both passes as their patterns allow
  NOT_SHOWN,        // neither directory nor plain file, or a second real name for a DOS name shown already
};

// One real name of the directory in 16 bytes: its DOS name (upper-cased,
// NUL-padded) and which of its letters are lower case in the real name (bit
// 15 - i for byte i). The records sort by DOS name and then by real name, both
// in byte order (a lower-case letter sorts after its upper case).
struct ListedName {
  char name[NAME_MAX_LENGTH];
  std::uint16_t lower_case;
  std::uint8_t length : 4;       // 1 to 12
  std::uint8_t base_length : 4;  // before the dot, if any
  NameKind kind;
};
static_assert(sizeof(ListedName) == 16);

template <typename Word>
Word big_endian_word(const char* bytes) {
  Word word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::little) {
    if constexpr (sizeof(Word) == 8)
      word = __builtin_bswap64(word);
    else
      word = __builtin_bswap32(word);
  }
  return word;
}

// Integer comparisons on the name's bytes read most significant first: sorting
// a million names is mostly this.
bool operator<(const ListedName& a, const ListedName& b) {
  const auto a_head = big_endian_word<std::uint64_t>(a.name);
  const auto b_head = big_endian_word<std::uint64_t>(b.name);
  if (a_head != b_head) return a_head < b_head;
  const auto a_tail = big_endian_word<std::uint32_t>(a.name + 8);
  const auto b_tail = big_endian_word<std::uint32_t>(b.name + 8);
  if (a_tail != b_tail) return a_tail < b_tail;
  return a.lower_case < b.lower_case;
}

bool same_dos_name(const ListedName& a, const ListedName& b) {
  return std::memcmp(a.name, b.name, NAME_MAX_LENGTH) == 0;
}

// `name` must be a valid DOS name (at most 12 bytes).
ListedName listed_name(std::string_view name, NameKind kind) {
  ListedName listed{{}, 0, 0, 0, kind};
  listed.length = static_cast<std::uint8_t>(name.size() & 0xF);
  listed.base_length = listed.length;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    listed.name[i] = dos_upper(c);
    if (listed.name[i] != c) listed.lower_case = static_cast<std::uint16_t>(listed.lower_case | (0x8000u >> i));
    if (c == '.' && listed.base_length == listed.length) listed.base_length = static_cast<std::uint8_t>(i & 0xF);
  }
  return listed;
}

// What dos_fcb_form gives for a listed name, made straight from its bytes: a
// listed name is upper-case already and holds no wildcard.
DosFcbName fcb_of_listed(const ListedName& listed) {
  DosFcbName fcb;
  fcb.fill(' ');
  for (std::size_t i = 0; i < listed.base_length; ++i) fcb[i] = listed.name[i];
  for (std::size_t i = listed.base_length + 1u, out = 8; i < listed.length; ++i, ++out) fcb[out] = listed.name[i];
  return fcb;
}

// The match when the pattern's name part is all "?" (as in "*" and "*.EGG"):
// only the extension decides.
bool extension_matches(const ListedName& listed, const DosFcbName& pattern) {
  for (std::size_t j = 0; j < 3; ++j) {
    const std::size_t i = listed.base_length + 1u + j;
    const char c = i < listed.length ? listed.name[i] : ' ';
    if (pattern[8 + j] != '?' && pattern[8 + j] != c) return false;
  }
  return true;
}

std::string dos_name_of(const ListedName& listed) { return std::string(listed.name, listed.length); }

std::string real_name_of(const ListedName& listed) {
  std::string name = dos_name_of(listed);
  for (std::size_t i = 0; i < listed.length; ++i) {
    if (listed.lower_case & (0x8000u >> i)) name[i] = static_cast<char>(name[i] - 'A' + 'a');
  }
  return name;
}

struct Listing {
  std::vector<ListedName> names;  // sorted
  bool dot_entries = false;       // "." and ".." come first, everywhere but at C:\ .
  bool whole = false;             // every name was read: the listing can say a name is not there
  bool valid = false;
  unsigned long change_count = 0;  // dos_change_dir calls when it was read
  unsigned long reading = 0;       // how many times a directory was read, this one included
  dev_t device = 0;
  ino_t inode = 0;
};

Listing& the_listing() {
  static Listing listing;
  return listing;
}

unsigned long& change_dir_count() {
  static unsigned long count = 0;
  return count;
}

// d_type spares a stat for every plain entry; only links and unknown types need one.
NameKind kind_of_entry(int dir_fd, const dirent64& entry) {
  switch (entry.d_type) {
    case DT_DIR:
      return SHOWN_DIRECTORY;
    case DT_REG:
      return SHOWN_FILE;
    case DT_LNK:
    case DT_UNKNOWN: {
      struct stat status{};
      if (fstatat(dir_fd, entry.d_name, &status, 0) != 0) return NOT_SHOWN;
      if (S_ISDIR(status.st_mode)) return SHOWN_DIRECTORY;
      if (S_ISREG(status.st_mode)) return SHOWN_FILE;
      return NOT_SHOWN;
    }
    default:
      return NOT_SHOWN;
  }
}

// Every name a DOS disk could hold, of any kind; false when the directory could not be read whole.
bool read_names(int dir_fd, std::vector<ListedName>& names) {
  const std::unique_ptr<char[]> buffer(new char[READ_BUFFER_BYTES]);
  for (;;) {
    const ssize_t got = getdents64(dir_fd, buffer.get(), READ_BUFFER_BYTES);
    if (got < 0) return false;
    if (got == 0) return true;
    for (ssize_t offset = 0; offset < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer.get() + offset);
      offset += entry->d_reclen;
      const std::string_view name = entry->d_name;
      // Also drops "." and "..", which the listing adds itself.
      if (name.size() > NAME_MAX_LENGTH || !dos_name_is_valid(name)) continue;
      names.push_back(listed_name(name, kind_of_entry(dir_fd, *entry)));
    }
  }
}

// Among real names with one DOS name, the first in byte order that is a
// directory or a plain file is shown, with its kind; the others only answer lookups.
void mark_names_shown(std::vector<ListedName>& names) {
  std::size_t group = 0;
  bool group_shown = false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!same_dos_name(names[i], names[group])) {
      group = i;
      group_shown = false;
    }
    if (names[i].kind == NOT_SHOWN) continue;
    if (group_shown)
      names[i].kind = NOT_SHOWN;
    else
      group_shown = true;
  }
}

// Room for the names at once, guessed from the directory's size (every entry
// takes at least 16 bytes of it on ext4), so the records are not copied as they
// grow: pages only count once written. Only a guess: without the memory for it
// the records grow as they are read.
void reserve_for_directory(int dir_fd, std::vector<ListedName>& names) {
  constexpr std::size_t MOST_RESERVED = std::size_t{1} << 22;
  struct stat directory{};
  if (fstat(dir_fd, &directory) != 0 || directory.st_size <= 0) return;
  try {
    names.reserve(std::min(static_cast<std::size_t>(directory.st_size) / sizeof(ListedName), MOST_RESERVED));
  } catch (const std::bad_alloc&) {
  }
}

bool is_root(const struct stat& here) {
  struct stat root{};
  return here.st_ino != 0 && stat("/", &root) == 0 && root.st_dev == here.st_dev && root.st_ino == here.st_ino;
}

void read_listing(Listing& listing, const struct stat& here) {
  std::vector<ListedName>().swap(listing.names);  // the old listing goes before the new one grows
  listing.whole = false;
  const int dir_fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    reserve_for_directory(dir_fd, listing.names);
    listing.whole = read_names(dir_fd, listing.names);
    close(dir_fd);
  }
  std::sort(listing.names.begin(), listing.names.end());
  mark_names_shown(listing.names);
  listing.dot_entries = !is_root(here);
  listing.valid = true;
  listing.change_count = change_dir_count();
  ++listing.reading;
  listing.device = here.st_dev;
  listing.inode = here.st_ino;
}

bool listing_is_of(const Listing& listing, const struct stat& directory) {
  return listing.valid && listing.change_count == change_dir_count() && listing.device == directory.st_dev &&
         listing.inode == directory.st_ino;
}

// The listing of the current directory, read at most once per change of
// directory (and again if the process moved without dos_change_dir).
const Listing& current_listing() {
  Listing& listing = the_listing();
  struct stat here{};
  const bool have_here = stat(".", &here) == 0;
  if (have_here && listing_is_of(listing, here)) return listing;
  read_listing(listing, here);
  listing.valid = have_here;  // unknown ground: read again next time
  return listing;
}

std::size_t dot_entry_count(const Listing& listing) { return listing.dot_entries ? 2 : 0; }

}  // namespace

void dos_listing_changed_dir() { ++change_dir_count(); }

ListingAnswer dos_listing_find(const std::string& linux_directory, std::string_view name) {
  const Listing& listing = the_listing();
  if (!listing.valid || !listing.whole || name.size() > NAME_MAX_LENGTH || !dos_name_is_valid(name)) return {};
  struct stat directory{};
  if (stat(linux_directory.c_str(), &directory) != 0 || !listing_is_of(listing, directory)) return {};

  // Every real name equal to `name` but for case is a valid DOS name too, so
  // the listing holds them all, side by side in byte order.
  const ListedName wanted = listed_name(name, NOT_SHOWN);
  ListedName first_of_name = wanted;
  first_of_name.lower_case = 0;
  auto found = std::lower_bound(listing.names.begin(), listing.names.end(), first_of_name);
  if (found == listing.names.end() || !same_dos_name(*found, wanted)) return {true, std::nullopt};
  for (auto exact = found; exact != listing.names.end() && same_dos_name(*exact, wanted); ++exact) {
    if (exact->lower_case == wanted.lower_case) return {true, std::string(name)};
  }
  return {true, real_name_of(*found)};
}

std::optional<std::string> dos_find_first(DosSearch& search, std::string_view pattern, int attributes) {
  search.reading = current_listing().reading;
  search.next = 0;
  search.pattern = dos_fcb_form(pattern);
  search.attributes = attributes;
  return dos_find_next(search);
}

std::size_t dos_search_limit(const DosSearch& search) {
  const Listing& listing = the_listing();
  if (search.reading == 0 || search.reading != listing.reading) return 0;
  return dot_entry_count(listing) + listing.names.size();
}

std::optional<std::string> dos_find_next(DosSearch& search) {
  const Listing& listing = the_listing();
  if (search.reading == 0 || search.reading != listing.reading) return std::nullopt;
  const bool want_directories = (search.attributes & DOS_ATTR_DIRECTORY) != 0;
  const std::size_t dots = dot_entry_count(listing);
  const bool any_name_part =
      std::all_of(search.pattern.begin(), search.pattern.begin() + 8, [](char c) { return c == '?'; });
  while (search.next < dots + listing.names.size()) {
    const std::size_t position = search.next++;
    if (position < dots) {
      if (!want_directories) continue;
      const std::string_view name = position == 0 ? "." : "..";
      if (dos_fcb_matches(dos_fcb_form(name), search.pattern)) return std::string(name);
      continue;
    }
    const ListedName& listed = listing.names[position - dots];
    if (listed.kind == NOT_SHOWN || (listed.kind == SHOWN_DIRECTORY && !want_directories)) continue;
    if (any_name_part ? !extension_matches(listed, search.pattern)
                      : !dos_fcb_matches(fcb_of_listed(listed), search.pattern)) {
      continue;
    }
    return dos_name_of(listed);
  }
  return std::nullopt;
}
