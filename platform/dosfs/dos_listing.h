// One directory as a DOS program under DOSBox sees it: read once, in the order
// the directory yields its entries, and every entry given the short name DOSBox
// gives it. That order matters: among names that are the same to DOS the
// first read keeps it, and aliases ("LONGNA~1.EGG") are numbered as they come.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dosfs/dos_names.h"

enum class DosEntryKind : std::uint8_t {
  DIRECTORY,  // a directory, or a link to one
  PLAIN,      // anything else that exists (a FIFO or a device too: DOS sees a file)
  MISSING,    // a link that leads nowhere: never shown
};

// 16 bytes, so that a directory of a million entries stays small.
struct DosListedName {
  char name[DOS_SHORT_NAME_MAX];  // the short name, NUL-padded
  std::uint32_t word;             // the kind, and where the real name is (dos_listing.cpp)
};
static_assert(sizeof(DosListedName) == 16);

struct DosListing {
  // Sorted by short name, then in the order read: the order in which DOSBox
  // looks names up (a short name can stand twice: an alias and a real name
  // shaped like one).
  std::vector<DosListedName> names;
  std::string long_names;                      // real names the short names do not spell, NUL-terminated
  std::vector<std::uint32_t> long_name_starts;  // where each begins in long_names
  bool whole = false;                           // the directory was read to its end
};

// Reads the directory open as `dir_fd` from its start ("." and ".." included,
// as DOSBox lists them even at C:\). False when it could not be read to its
// end; the listing then holds what was read.
bool dos_listing_read(DosListing& listing, int dir_fd);

// The same naming for entries given in the order read, without a file system.
DosListing dos_listing_of(const std::vector<std::pair<std::string, DosEntryKind>>& entries_in_read_order);

// The entry DOS reaches by a name (one name, as dos_make_name keeps it), found
// as DOSBox finds it; nothing when none.
std::optional<std::size_t> dos_listing_find(const DosListing& listing, std::string_view dos_name);
// The entry of a real name; nothing when none.
std::optional<std::size_t> dos_listing_find_real(const DosListing& listing, std::string_view real_name);

std::string dos_listing_short_name(const DosListing& listing, std::size_t index);
std::string dos_listing_real_name(const DosListing& listing, std::size_t index);
DosEntryKind dos_listing_kind(const DosListing& listing, std::size_t index);
