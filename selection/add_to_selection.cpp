// Admitting a data file to the selection, and taking one off it.
#include "datafile/data_file.h"
#include "platform/dosfs/dos_names.h"
#include "screen/screen.h"
#include "selection/list_file.h"
#include "selection/selection.h"

namespace {
enum class Action { APPEND, REPLACE, DISCARD };

// The details of the file `pin` holds, and the question they lead to.
Action ask_about(const std::string& path, const DosPin& pin) {
  Action action = Action::DISCARD;
  const int kind = show_held_file_details(path, pin);
  if (kind == KIND_SECONDARY) {
    if (ask_yes_no("Add this data file to the list?")) action = Action::APPEND;
  } else if (kind == KIND_PRIMARY) {
    if (ask_yes_no("Use this as the new primary data file?")) action = Action::REPLACE;
  }
  show_info_panel(HELP_TEXT, HELP_LINES);
  return action;
}
}  // namespace

void add_to_selection(DosView& view, const std::string& dir, const std::string& name, Selection& selection,
                      bool quiet) {
  // The drive's root already ends with its separator.
  const std::string separator = dir.size() > DOS_DRIVE_ROOT.size() ? "\\" : "";
  std::string path = dir + separator + name;

  // The file is held from here on: a slot that holds it already is known by
  // the file, whatever the spelling of either path (a file no path leads to,
  // by the spelling alone).
  DosPin pin = dos_pin_file(view, path);
  for (int i = 0; i < selection.count; ++i) {
    if (selection.paths[i] == path || dos_pins_same_file(selection.pins[i], pin)) {
      show_error("That file's in the list already");
      return;
    }
  }
  if (selection.count == MAX_SLOTS) {
    show_error("All of the slots are full");
    return;
  }
  // Its line in the list file would be too long for the next start to read:
  // such a file is one that cannot be opened.
  if (path.size() > LIST_LINE_MAX) {
    show_error("Couldn't open file for reading");
    return;
  }

  const Action action = quiet ? Action::APPEND : ask_about(path, pin);
  if (action == Action::DISCARD) return;
  if (action == Action::REPLACE) {
    while (selection.count > 0) {
      --selection.count;
      selection.paths[selection.count].clear();
      selection.pins[selection.count] = DosPin{};
    }
  }
  selection.paths[selection.count] = std::move(path);
  selection.pins[selection.count++] = std::move(pin);
}

namespace {
// "C:CAVE.EGG" names CAVE.EGG in drive C:'s current directory: the browser's
// directory here, but the start directory for the game, which would open
// another file by the same line. So a drive letter of the browser's own drive
// without a backslash after it reads as no drive at all: the rest is joined to
// the browser's directory, and the list holds the full path of the very file
// whose details were shown. (Read from the list file at start-up, the
// browser's directory is the start directory: the file the game would open.)
bool is_drive_relative(const Browser& browser, const std::string& path) {
  return !browser.currentDir.empty() && dos_upper(path[0]) == browser.currentDir[0] &&
         (path.size() == 2 || (path[2] != '\\' && path[2] != '/'));
}
}  // namespace

void add_path(DosView& view, const Browser& browser, const std::string& path, Selection& selection, bool quiet) {
  if (path.size() < 2) return;
  if (path[1] != ':')
    add_to_selection(view, browser.currentDir, path, selection, quiet);
  else if (is_drive_relative(browser, path))
    add_to_selection(view, browser.currentDir, path.substr(2), selection, quiet);
  else
    add_to_selection(view, "", path, selection, quiet);
}

void remove_from_selection(Selection& selection, int index) {
  for (int i = index; i < selection.count - 1; ++i) {
    selection.paths[i] = std::move(selection.paths[i + 1]);
    selection.pins[i] = std::move(selection.pins[i + 1]);
  }
  --selection.count;
  selection.paths[selection.count].clear();
  selection.pins[selection.count] = DosPin{};
}
