// The selection: up to five data files, slot "P" first, with the rules by
// which files are admitted and removed, and the selection panel.
#pragma once

#include <string>

#include "browser/browser_record.h"
#include "platform/dosfs/dos_pin.h"
#include "platform/dosfs/dos_view.h"

constexpr int MAX_SLOTS = 5;
constexpr const char* SLOT_LABELS = "P2345";
constexpr int NO_HIGHLIGHT = -1;

// Each slot holds the file its path led to when it was admitted (for a
// chosen file, the very one whose details were shown), from then until the
// slot is removed or replaced; it is never looked up by name again, and it is
// what the game gets.
struct Selection {
  std::string paths[MAX_SLOTS];  // full DOS paths, slot 0 first
  DosPin pins[MAX_SLOTS];
  int count = 0;
};

// Forms dir + separator + name and admits it, holding its file. Quiet: from
// the list file, without looking inside the file or asking. Otherwise the user
// chose it: its details are shown and a question decides. A file a slot holds
// already is refused whatever path names it (another case, "..", a link).
void add_to_selection(DosView& view, const std::string& dir, const std::string& name, Selection& selection,
                      bool quiet);

// Admits a path given as text: complete when its second character is ':',
// otherwise relative to the browser's directory; shorter than two characters,
// ignored. A drive letter of the browser's drive with no backslash after it
// ("C:CAVE.EGG") is relative too: joined to the browser's directory, without the drive.
void add_path(DosView& view, const Browser& browser, const std::string& path, Selection& selection, bool quiet);

void remove_from_selection(Selection& selection, int index);

void draw_selection(const Selection& selection, int highlight);

// The main loop's two commands: Enter on a data file, and a key "2" to "5".
void add_command(DosView& view, const Browser& browser, const std::string& name, Selection& selection);
void remove_command(Selection& selection, int index);
