// bare_listing: the bare job of listing the current directory as eggsel must,
// for reference: read it once with getdents64 and give every entry the short
// name DOSBox gives it, aliases included, sorted by short name, all by the
// program's own naming (dos_listing_read); no browser, no screen. It is the
// floor any listing stands on, whether its names are 8.3 names already or
// need aliases. Prints how many of the names are of directories and files (a
// link that leads nowhere is never shown).
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>

#include "platform/dosfs/dos_listing.h"

int main(int argc, char**) {
  if (argc != 1) {
    std::fputs("usage: bare_listing (it lists the current directory)\n", stderr);
    return 2;
  }
  const int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    std::perror(".");
    return 1;
  }
  DosListing listing;
  if (!dos_listing_read(listing, dir)) {
    std::perror("getdents64");
    return 1;
  }
  close(dir);
  std::size_t shown = 0;
  for (std::size_t i = 0; i < listing.names.size(); ++i)
    if (dos_listing_kind(listing, i) != DosEntryKind::MISSING) ++shown;
  std::printf("%zu\n", shown);
  return 0;
}
