// The listings of the directories a DOS view has looked into, each held by an
// open handle of its directory: a listing can never be taken for another
// directory, since the directory cannot go while its handle is held.
#pragma once

#include <sys/stat.h>
#include <time.h>

#include <memory>
#include <vector>

#include "platform/dosfs/dos_listing.h"
#include "platform/fd/unique_fd.h"

struct DosKeptListing {
  UniqueFd dir;              // held, so that the directory stays this one
  struct stat status{};      // when read: device, inode, and the times that change with its entries
  unsigned long reading = 0;
  timespec read_at{};        // when the reading began, by the clock file times come from
  DosListing listing;
};

// The current directory's, its parents' on the way from C:\ and the start
// directory's: a few are kept, the one used longest ago dropped first.
struct DosListings {
  std::vector<std::unique_ptr<DosKeptListing>> kept;  // the one used last, last
  unsigned long readings = 0;                         // how many readings were made
  DosListing none;                                    // what a directory that cannot be looked at lists
};

// The listing of the directory open as `dir_fd` (any handle of it, O_PATH
// included), read when it was not read before, when the directory changed since
// (its modification or change time), or when `fresh` asks for a new reading.
// The reference holds until the next call. A directory that cannot be read
// gives an empty listing that is not whole.
const DosListing& dos_listing_of_dir(DosListings& listings, int dir_fd, bool fresh);

// True when the directory may have changed since its listing was read without
// its times showing it: a change just before or after the reading can fall in
// the same tick of the file system's clock. A name not found in the listing is
// then looked for once more (dos_listing_of_dir with `fresh`).
bool dos_listing_may_be_older_than_disk(const DosListings& listings, int dir_fd);

// A number that tells readings apart: a new one for every reading of any directory.
unsigned long dos_listing_reading(const DosListings& listings, int dir_fd);

// The listing of that reading while it is still kept; nothing once it was
// replaced by another reading.
const DosListing* dos_listing_by_reading(const DosListings& listings, unsigned long reading);
