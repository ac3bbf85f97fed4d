// Between the current directory and the listing of it: the listing is read
// again after every change of directory, and the names a DOS path names in a
// directory are found in its listing when it is the one last read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

void dos_listing_changed_dir();

// The answer of the listing about one name: `answered` is false when the
// listing cannot tell (another directory, not read since the last change of
// directory, not read whole, or a name a DOS disk could not hold); else
// `real_name` is the real name the DOS name reaches (the exact name if it is
// there, else the first name equal but for case in byte order), or nothing.
struct ListingAnswer {
  bool answered = false;
  std::optional<std::string> real_name;
};

ListingAnswer dos_listing_find(const std::string& linux_directory, std::string_view name);
