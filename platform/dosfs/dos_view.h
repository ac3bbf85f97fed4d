// The DOS view: drive C: as the DOS game sees it under DOSBox, for one run of
// the program. The main flow makes it in the start directory and passes it to
// everything that finds, lists, opens or writes files by DOS paths; all that
// the DOS platform knows lives here (dos_dir.h says what it is used for).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/dosfs/dos_file_note.h"
#include "platform/dosfs/dos_listing_cache.h"
#include "platform/fd/unique_fd.h"

// A directory as DOS knows it: its full path without "C:\" ("GAMES\VORBY";
// "" for C:\), as dos_make_name makes it, and a handle of what that path
// reached when it was entered.
struct DosKeptDir {
  std::string dos_path;
  UniqueFd fd;  // O_PATH; -1 while none is kept
};

struct DosView {
  DosKeptDir start;                 // where the program started: the game's directory
  DosKeptDir current;               // where the browser is
  bool current_listing_due = true;  // this change of directory has had no listing looked at yet
  DosListings listings;
  // The list file of the start directory ("EGGS.INI") and which file it was
  // when it was read at start-up (dos_open_list_file), or last saved: the
  // only file a save may write through a link.
  std::string list_file_name;
  DosFileNote list_file;
};

// Makes `view` anew in the process's working directory, its start and its
// current directory (dos_remember_start_dir). Returns the start directory's
// DOS path; nothing, and `why` when given, as dos_remember_start_dir.
std::optional<std::string> dos_view_open(DosView& view, std::string* why = nullptr);
