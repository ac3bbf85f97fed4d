// The main loop's two commands on the selection: add a data file, remove a slot.
#include "datafile/data_file.h"
#include "screen/screen.h"
#include "selection/selection.h"

void add_command(DosView& view, const Browser& browser, const std::string& name, Selection& selection) {
  add_to_selection(view, browser.currentDir, name, selection, false);
  draw_selection(selection, NO_HIGHLIGHT);
}

// The details of the slot's own file come first, and the question follows even
// when it could not be held: a file missing at start-up can still be taken off the list.
void remove_command(Selection& selection, int index) {
  show_held_file_details(selection.paths[index], selection.pins[index]);
  draw_selection(selection, index);
  if (ask_yes_no("Sure you want to remove this file from the list?")) remove_from_selection(selection, index);
  show_info_panel(HELP_TEXT, HELP_LINES);
  draw_selection(selection, NO_HIGHLIGHT);
}
