// DOS's find-first and find-next over the current directory's listing, as
// DOSBox answers them.
#include "platform/dosfs/dos_search.h"

#include <cstring>

#include "platform/dosfs/dos_dir.h"
#include "platform/dosfs/dos_listing.h"
#include "platform/dosfs/dos_listing_cache.h"

namespace {

// What DOS reports of a listed name: the kind of the entry the name reaches,
// as DOSBox looks the name up again before it reports it. For a short name
// standing twice that is the one its lookup finds. A short name still ending
// in a dot (a name ending in two or more dots, not given an alias: "name.."
// is "NAME.") is looked up without that dot, as every name is: it is
// reported, with the kind of what it reaches, only when that lookup finds an
// entry ("XYZ." beside "xyz."), or else when a real name is that very name
// ("X.." beside "X.", though "X." is listed as "X~1"; not beside "x."), and
// otherwise not at all (MISSING).
DosEntryKind reached_kind(const DosListing& listing, std::size_t index) {
  const auto same_name = [&](std::size_t other) {
    return other < listing.names.size() &&
           std::char_traits<char>::compare(listing.names[other].name, listing.names[index].name,
                                           DOS_SHORT_NAME_MAX) == 0;
  };
  const char* bytes = listing.names[index].name;
  const std::string_view name(bytes, strnlen(bytes, sizeof listing.names[index].name));
  const bool ends_in_dot = !name.empty() && name.back() == '.' && name != "." && name != "..";  // those two reach themselves
  if (!ends_in_dot && !same_name(index + 1) && (index == 0 || !same_name(index - 1)))
    return dos_listing_kind(listing, index);
  std::optional<std::size_t> reached = dos_listing_find(listing, name);
  if (!reached && ends_in_dot) reached = dos_listing_find_real(listing, name.substr(0, name.size() - 1));
  return reached ? dos_listing_kind(listing, *reached) : DosEntryKind::MISSING;
}

}  // namespace

std::optional<std::string> dos_find_first(DosView& view, DosSearch& search, std::string_view pattern, int attributes) {
  bool listing_due = false;
  const int dir_fd = dos_current_dir_handle(view, listing_due);
  search = DosSearch{};
  if (dir_fd < 0) return std::nullopt;
  // A change of directory shows the directory as it is now, but reads it again
  // only when it may have changed since the listing kept was read: that
  // listing serves when the directory's times show no change since
  // (dos_listing_of_dir) and it last changed well before that reading, so
  // that no change can hide in the same tick of its clock. So a directory
  // read for a line of the list at start-up is not read again on entering it.
  const bool fresh = listing_due && dos_listing_may_be_older_than_disk(view.listings, dir_fd);
  dos_listing_of_dir(view.listings, dir_fd, fresh);
  search.reading = dos_listing_reading(view.listings, dir_fd);
  search.pattern = dos_pattern(pattern);
  search.attributes = attributes;
  return dos_find_next(view, search);
}

std::size_t dos_search_limit(const DosView& view, const DosSearch& search) {
  const DosListing* listing = dos_listing_by_reading(view.listings, search.reading);
  return listing != nullptr ? listing->names.size() : 0;
}

std::optional<std::string> dos_find_next(const DosView& view, DosSearch& search) {
  const DosListing* listing = search.reading != 0 ? dos_listing_by_reading(view.listings, search.reading) : nullptr;
  if (listing == nullptr) return std::nullopt;
  const std::size_t count = listing->names.size();
  const bool want_directories = (search.attributes & DOS_ATTR_DIRECTORY) != 0;
  while (search.next < 2 * count) {
    const std::size_t position = search.next++;
    const bool directories_part = position < count;
    const std::size_t index = directories_part ? position : position - count;
    const bool listed_as_directory = dos_listing_kind(*listing, index) == DosEntryKind::DIRECTORY;
    if (listed_as_directory != directories_part) continue;
    const char* bytes = listing->names[index].name;
    const std::string_view name(bytes, strnlen(bytes, sizeof listing->names[index].name));
    if (!dos_pattern_matches(name, search.pattern)) continue;
    const DosEntryKind kind = reached_kind(*listing, index);
    if (kind == DosEntryKind::MISSING || (kind == DosEntryKind::DIRECTORY && !want_directories)) continue;
    return std::string(name);
  }
  return std::nullopt;
}
