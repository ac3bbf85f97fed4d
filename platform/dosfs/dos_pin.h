// A file of the player's list held from the moment it is admitted: the plain
// file its DOS path led to then, by a handle that opens nothing (O_PATH), so
// that what is read and what the game gets is that very file, whatever is
// renamed or made beside it later. It is never looked up by name again.
#pragma once

#include <string>
#include <string_view>

#include "platform/dosfs/dos_view.h"
#include "platform/fd/unique_fd.h"

enum class PinStatus {
  NO_FILE,    // the path leads to no plain file (or cannot be made)
  HELD,       // `fd` holds the plain file
  NOT_YOURS,  // another user's entry in a directory others may write is on its way (dos_dir.h)
};

struct DosPin {
  PinStatus status = PinStatus::NO_FILE;
  UniqueFd fd;            // the O_PATH handle, when held
  std::string full_path;  // the full DOS path ("C:\\..."), as DOS makes it; empty when it cannot be made
  // The held file's own Linux name, when DOS reached it by another name (an
  // alias such as CRYSTA~1.EGG, or the name in another case); else empty.
  std::string linux_name;
};

// Finds the plain file a DOS path leads to (relative ones from the current
// directory) as dos_reach_guarded finds it, and holds it.
DosPin dos_pin_file(DosView& view, std::string_view dos_path);

// Both hold a file, and it is the same one (the same device and inode),
// however the paths that led to it were spelled.
bool dos_pins_same_file(const DosPin& a, const DosPin& b);
