// Where DOS paths lead on drive C: as the DOS game sees it under DOSBox: the
// whole Linux tree, "/" being C:\, every name shown and found as DOSBox shows
// and finds it (dos_listing.h). The current and the start directory are those
// of a DOS view (dos_view.h), kept as DOS keeps a current directory, by their
// DOS paths, and by open handles of the very directories those paths reached
// when they were entered. The process's working directory follows the current
// one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/dosfs/dos_listing.h"
#include "platform/dosfs/dos_view.h"
#include "platform/dosfs/game_drive.h"
#include "platform/fd/unique_fd.h"

// The current directory's DOS path ("C:\GAMES\VORBY"), or nothing before
// dos_remember_start_dir has found one.
std::optional<std::string> dos_get_current_dir(const DosView& view);

// Changes the current directory to a DOS path: relative (".", "..", "EGGS",
// "A\B") or absolute ("C:\GAMES"), made as DOS makes it. False, with nothing
// changed, when it does not lead to a directory or its DOS path would be longer
// than DOS_DIR_MAX characters.
bool dos_change_dir(DosView& view, std::string_view dos_path);

// Takes the process's working directory as the start directory and the
// current one, and returns its DOS path: the names DOSBox gives each directory
// on the way from C:\ ("C:\" for "/"). Nothing when DOSBox would not reach it
// by them (a name DOS cannot take, a name another entry's alias takes, a name
// DOSBox does not list), or the path is longer than DOS_DIR_MAX characters;
// then `why`, when given, gets a line saying which. dos_view_open calls it.
std::optional<std::string> dos_remember_start_dir(DosView& view, std::string* why = nullptr);

// Makes the start directory current again. False when it cannot be entered or
// has been removed: then nothing may be written or started "there".
bool dos_return_to_start_dir(DosView& view);

// The start directory as the game gets it: its DOS path ("C:\\GAMES\\VORBY")
// and its handle, still the view's; a handle of -1 before one is kept.
GameFile dos_start_dir_for_game(const DosView& view);

// Where the start directory's handle leads now, as a Linux path for a line on
// standard error (a byte that is not printable ASCII as \xNN); empty before
// one is kept, or when the system cannot say.
std::string dos_start_dir_shown(const DosView& view);

// The handle of the current directory, for the directory search; `listing_due`
// tells whether this change of directory has had its listing looked at yet (and
// counts it as looked at from now on).
int dos_current_dir_handle(DosView& view, bool& listing_due);

// Where a DOS path leads. A path through the current or the start directory's
// DOS path goes on from that very directory (a rename or a sibling made
// meanwhile changes nothing); any other from C:\, name by name.
struct DosLocation {
  std::string full_path;  // the full DOS path, without "C:\", as DOS makes it
  UniqueFd dir;          // the directory holding the last name (O_PATH)
  std::string name;      // the real name DOS reaches there, or the name DOS would create
  bool exists = false;
  DosEntryKind kind = DosEntryKind::MISSING;
};
// Nothing when the path cannot be made, names a device, or a directory on its
// way is not there.
std::optional<DosLocation> dos_locate(DosView& view, std::string_view dos_path);

// Where a DOS path leads for a data file to be read or given to the game:
// found as dos_locate finds it, each entry on the way (past the start or the
// current directory) and the last one held to the rule of shared directories
// (dos_dir.cpp): one of another user in a directory others may write is not
// taken.
struct DosReached {
  std::string full_path;  // the full DOS path ("C:\\..."), as DOS makes it; empty when it cannot be made
  UniqueFd fd;            // an O_PATH handle of what it leads to (links followed); none: -1
  bool refused = false;   // an entry on the way was another user's in a shared directory
  // The real name of the last entry, when DOS reached it by another name (an
  // alias, another case); empty when the name is its own, or nothing was reached.
  std::string other_real_name;
};
DosReached dos_reach_guarded(DosView& view, std::string_view dos_path);

// The real name of the entry DOS reaches by `dos_name` (one name) in the
// directory open as `dir_fd`, read afresh; nothing when it reaches none.
std::optional<std::string> dos_entry_name(DosView& view, int dir_fd, std::string_view dos_name);

// The Linux path of an existing entry a DOS path reaches, or nothing.
std::optional<std::string> dos_linux_path(DosView& view, std::string_view dos_path);

// The DOS path by which DOS reaches the entry at an absolute Linux path
// (symbolic links on the way taken as they stand), or nothing when DOS reaches
// it by none, or reaches another entry by the names DOSBox gives it.
std::optional<std::string> dos_path_of_linux_file(DosView& view, std::string_view linux_path);
