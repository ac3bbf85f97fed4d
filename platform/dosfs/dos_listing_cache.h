// The listings of the directories the DOS view has looked into, each held by
// an open handle of its directory: a listing can never be taken for another
// directory, since the directory cannot go while its handle is held.
#pragma once

#include "platform/dosfs/dos_listing.h"

// The listing of the directory open as `dir_fd` (any handle of it, O_PATH
// included), read when it was not read before, when the directory changed since
// (its modification or change time), or when `fresh` asks for a new reading.
// The reference holds until the next call. A directory that cannot be read
// gives an empty listing that is not whole.
const DosListing& dos_listing_of_dir(int dir_fd, bool fresh);

// True when the directory may have changed since its listing was read without
// its times showing it: a change just before or after the reading can fall in
// the same tick of the file system's clock. A name not found in the listing is
// then looked for once more (dos_listing_of_dir with `fresh`).
bool dos_listing_may_be_older_than_disk(int dir_fd);

// A number that tells readings apart: a new one for every reading of any directory.
unsigned long dos_listing_reading(int dir_fd);

// The listing of that reading while it is still kept; nothing once it was
// replaced by another reading.
const DosListing* dos_listing_by_reading(unsigned long reading);
