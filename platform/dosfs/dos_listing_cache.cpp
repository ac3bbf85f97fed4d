#include "platform/dosfs/dos_listing_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The current directory's, its parents' on the way from C:\ and the start
// directory's: a few are enough; the oldest goes first.
constexpr std::size_t LISTINGS_KEPT = 8;

struct KeptListing {
  int fd = -1;  // held, so that the directory stays this one
  struct stat status{};  // when read: device, inode, and the times that change with its entries
  unsigned long reading = 0;
  timespec read_at{};  // when the reading began, by the clock file times come from
  DosListing listing;
};

// Wider than any file system's clock tick (FAT's is two seconds).
constexpr long CLOCK_TICK_MARGIN_SECONDS = 3;

std::vector<std::unique_ptr<KeptListing>>& kept_listings() {
  static std::vector<std::unique_ptr<KeptListing>> kept;
  return kept;
}

unsigned long next_reading() {
  static unsigned long readings = 0;
  return ++readings;
}

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool unchanged(const struct stat& then, const struct stat& now) {
  return same_time(then.st_mtim, now.st_mtim) && same_time(then.st_ctim, now.st_ctim) &&
         then.st_size == now.st_size && then.st_nlink == now.st_nlink;
}

KeptListing* find_kept(const struct stat& status) {
  for (auto& kept : kept_listings()) {
    if (kept->status.st_dev == status.st_dev && kept->status.st_ino == status.st_ino) return kept.get();
  }
  return nullptr;
}

void read_into(KeptListing& kept, int dir_fd) {
  clock_gettime(CLOCK_REALTIME, &kept.read_at);
  if (kept.fd < 0) kept.fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool read = kept.fd >= 0 && fstat(kept.fd, &kept.status) == 0 && dos_listing_read(kept.listing, kept.fd);
  // A directory that yields nothing at all (one without read permission, or
  // removed while current) still shows the way back, as every directory of a
  // DOS disk holds "." and "..": the player is never left without one.
  if (kept.listing.names.empty()) {
    kept.listing = dos_listing_of({{".", DosEntryKind::DIRECTORY}, {"..", DosEntryKind::DIRECTORY}});
    kept.listing.whole = read;
  }
  kept.reading = next_reading();
}

}  // namespace

const DosListing& dos_listing_of_dir(int dir_fd, bool fresh) {
  static const DosListing nothing;
  struct stat status{};
  if (fstat(dir_fd, &status) != 0) return nothing;
  auto& all = kept_listings();
  KeptListing* kept = find_kept(status);
  if (kept != nullptr && !fresh && kept->fd >= 0 && unchanged(kept->status, status)) return kept->listing;
  if (kept == nullptr) {
    if (all.size() == LISTINGS_KEPT) {
      if (all.front()->fd >= 0) close(all.front()->fd);
      all.erase(all.begin());
    }
    all.push_back(std::make_unique<KeptListing>());
    kept = all.back().get();
    kept->status = status;
  } else {
    // The most recently used goes last, the last to be dropped.
    auto at = std::find_if(all.begin(), all.end(), [&](const auto& p) { return p.get() == kept; });
    std::rotate(at, at + 1, all.end());
    kept = all.back().get();
  }
  kept->listing = DosListing{};  // the old reading goes before the new one grows
  read_into(*kept, dir_fd);
  return kept->listing;
}

bool dos_listing_may_be_older_than_disk(int dir_fd) {
  struct stat status{};
  if (fstat(dir_fd, &status) != 0) return true;
  const KeptListing* kept = find_kept(status);
  if (kept == nullptr) return true;
  const long since = kept->read_at.tv_sec - CLOCK_TICK_MARGIN_SECONDS;
  return status.st_mtim.tv_sec >= since || status.st_ctim.tv_sec >= since;
}

unsigned long dos_listing_reading(int dir_fd) {
  struct stat status{};
  if (fstat(dir_fd, &status) != 0) return 0;
  const KeptListing* kept = find_kept(status);
  return kept != nullptr ? kept->reading : 0;
}

const DosListing* dos_listing_by_reading(unsigned long reading) {
  for (const auto& kept : kept_listings()) {
    if (kept->reading == reading) return &kept->listing;
  }
  return nullptr;
}
