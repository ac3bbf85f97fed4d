// What the game's drive C: holds, and which of its files can stand side by side.
#include "platform/dosfs/game_drive.h"

#include <string_view>

#include "platform/dosfs/dos_names.h"

std::vector<std::string_view> drive_path_names(std::string_view dos_path) {
  // A path that does not begin with the drive root gives no names, and drive_files_kept then skips
  // that file.
  if (dos_path.substr(0, DOS_DRIVE_ROOT.size()) != DOS_DRIVE_ROOT) return {};
  return dos_path_names(dos_path.substr(DOS_DRIVE_ROOT.size()));
}

std::vector<const GameFile*> drive_files_kept(const GameDrive& drive) {
  const std::vector<std::string_view> start = drive_path_names(drive.start.dos_path);
  std::vector<const GameFile*> kept;
  for (const GameFile& file : drive.files) {
    const std::vector<std::string_view> names = drive_path_names(file.dos_path);
    // A file is skipped when it has no handle, or when it lies on or below the start directory or
    // holds it, whichever way round the two paths stand.
    if (names.empty() || file.fd < 0 || dos_path_on_or_below(names, start) || dos_path_on_or_below(start, names)) continue;
    bool clashes = false;
    for (const GameFile* other : kept) {
      const std::vector<std::string_view> taken = drive_path_names(other->dos_path);
      // The check is made both ways, so a later file under an earlier one, or holding it, is
      // dropped and the earlier one kept.
      clashes = clashes || dos_path_on_or_below(names, taken) || dos_path_on_or_below(taken, names);
    }
    if (!clashes) kept.push_back(&file);
  }
  return kept;
}
