// The DOS view's listings of directories, each read again only when its
// directory changed.
#include "platform/dosfs/dos_listing_cache.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "platform/fd/handle_identity.h"

namespace {

constexpr std::size_t LISTINGS_KEPT = 8;

// Wider than any file system's clock tick (FAT's is two seconds).
constexpr long CLOCK_TICK_MARGIN_SECONDS = 3;

// Its entries as they were: a directory's times change with them (and its
// link count with its subdirectories).
bool unchanged(const struct stat& then, const struct stat& now) {
  return same_file_unchanged(then, now) && then.st_nlink == now.st_nlink;
}

DosKeptListing* find_kept(const DosListings& listings, const struct stat& status) {
  for (const auto& kept : listings.kept) {
    if (same_file(kept->status, status)) return kept.get();
  }
  return nullptr;
}

void read_into(DosListings& listings, DosKeptListing& kept, int dir_fd) {
  clock_gettime(CLOCK_REALTIME, &kept.read_at);
  if (kept.dir.fd < 0) kept.dir = UniqueFd(openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const bool read =
      kept.dir.fd >= 0 && fstat(kept.dir.fd, &kept.status) == 0 && dos_listing_read(kept.listing, kept.dir.fd);
  // A directory that yields nothing at all (one without read permission, or
  // removed while current) still shows the way back, as every directory of a
  // DOS disk holds "." and "..": the player is never left without one.
  if (kept.listing.names.empty()) {
    kept.listing = dos_listing_of({{".", DosEntryKind::DIRECTORY}, {"..", DosEntryKind::DIRECTORY}});
    kept.listing.whole = read;
  }
  kept.reading = ++listings.readings;
}

}  // namespace

const DosListing& dos_listing_of_dir(DosListings& listings, int dir_fd, bool fresh) {
  struct stat status{};
  if (fstat(dir_fd, &status) != 0) return listings.none;
  auto& all = listings.kept;
  DosKeptListing* kept = find_kept(listings, status);
  if (kept != nullptr && !fresh && kept->dir.fd >= 0 && unchanged(kept->status, status)) return kept->listing;
  if (kept == nullptr) {
    if (all.size() == LISTINGS_KEPT) all.erase(all.begin());
    all.push_back(std::make_unique<DosKeptListing>());
    kept = all.back().get();
    kept->status = status;
  } else {
    // The most recently used goes last, the last to be dropped.
    auto at = std::find_if(all.begin(), all.end(), [&](const auto& p) { return p.get() == kept; });
    std::rotate(at, at + 1, all.end());
    kept = all.back().get();
  }
  kept->listing = DosListing{};  // the old reading goes before the new one grows
  read_into(listings, *kept, dir_fd);
  return kept->listing;
}

bool dos_listing_may_be_older_than_disk(const DosListings& listings, int dir_fd) {
  struct stat status{};
  if (fstat(dir_fd, &status) != 0) return true;
  const DosKeptListing* kept = find_kept(listings, status);
  if (kept == nullptr) return true;
  const long since = kept->read_at.tv_sec - CLOCK_TICK_MARGIN_SECONDS;
  return status.st_mtim.tv_sec >= since || status.st_ctim.tv_sec >= since;
}

unsigned long dos_listing_reading(const DosListings& listings, int dir_fd) {
  struct stat status{};
  if (fstat(dir_fd, &status) != 0) return 0;
  const DosKeptListing* kept = find_kept(listings, status);
  return kept != nullptr ? kept->reading : 0;
}

const DosListing* dos_listing_by_reading(const DosListings& listings, unsigned long reading) {
  for (const auto& kept : listings.kept) {
    if (kept->reading == reading) return &kept->listing;
  }
  return nullptr;
}
