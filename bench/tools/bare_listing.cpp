// bare_listing [DIRECTORY]: the bare job of listing a directory (the current
// one by default) as eggsel must, for reference: read it once with getdents64
// and give every entry the short name DOSBox gives it, aliases included,
// sorted by short name, all by the program's own naming (dos_listing_read); no
// browser, no screen. It is the floor any listing stands on, whether its
// names are 8.3 names already or need aliases. Prints how many of the names
// are of directories and files (a link that leads nowhere is never shown).
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>

#include "platform/dosfs/dos_listing.h"

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fputs("usage: bare_listing [DIRECTORY] (the current directory by default)\n", stderr);
    return 2;
  }
  const char* const path = argc == 2 ? argv[1] : ".";
  const int dir = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    std::perror(path);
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
