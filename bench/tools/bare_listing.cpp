// bare_listing [--dos-names]: the bare job of listing the current directory as
// eggsel must, for reference: read it with getdents64, keep the names a DOS
// disk could hold that are directories or plain files, upper-case them and
// sort them. Names are kept in fixed records (an 8.3 name has at most 12
// bytes), so no name costs an allocation: the floor any listing stands on.
// With --dos-names every entry is named as DOSBox names it, aliases included,
// by the program's own naming (dos_listing_read), and sorted: the floor of a
// directory whose names need aliases.
// Prints how many names it kept.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dosfs/dos_listing.h"
#include "platform/dosfs/dos_names.h"

int main(int argc, char** argv) {
  const int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    std::perror(".");
    return 1;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--dos-names") {
    DosListing listing;
    if (!dos_listing_read(listing, dir)) {
      std::perror("getdents64");
      return 1;
    }
    std::printf("%zu\n", listing.names.size());
    return 0;
  }
  // A name and its terminating zero; compared as bytes, so they sort as strings do.
  using Name = std::array<char, 13>;
  std::vector<Name> names;
  struct stat here{};
  // A directory's size is about its names' bytes on common file systems: room for them all at once.
  if (fstat(dir, &here) == 0) names.reserve(static_cast<std::size_t>(here.st_size) / 16);
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const ssize_t got = getdents64(dir, buffer.data(), buffer.size());
    if (got < 0) {
      std::perror("getdents64");
      return 1;
    }
    if (got == 0) break;
    for (ssize_t offset = 0; offset < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer.data() + offset);
      offset += entry->d_reclen;
      const std::string_view name = entry->d_name;
      if (!dos_name_is_valid(name)) continue;
      unsigned char type = entry->d_type;
      if (type == DT_LNK || type == DT_UNKNOWN) {
        struct stat status{};
        if (fstatat(dir, entry->d_name, &status, 0) != 0) continue;
        type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISREG(status.st_mode) ? DT_REG : DT_UNKNOWN;
      }
      if (type != DT_DIR && type != DT_REG) continue;
      Name upper{};
      for (std::size_t i = 0; i < name.size(); ++i) upper[i] = dos_upper(name[i]);
      names.push_back(upper);
    }
  }
  close(dir);
  std::sort(names.begin(), names.end());
  std::printf("%zu\n", names.size());
  return 0;
}
