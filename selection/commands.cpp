#include "browser/browser.h"
#include "datafile/data_file.h"
#include "screen/screen.h"
#include "selection/selection.h"

void add_command(const Browser& browser, const std::string& name, Selection& selection) {
  add_to_selection(browser, browser.currentDir, name, selection, false);
  draw_selection(selection, NO_HIGHLIGHT);
}

// The details of the slot's own file come first, and the question follows even
// when it could not be held: a file missing at start-up can still be taken off the list.
void remove_command(const Browser& browser, Selection& selection, int index) {
  show_held_file_details(browser, selection.paths[index], selection.pins[index]);
  draw_selection(selection, index);
  if (ask_yes_no("Sure you want to remove this file from the list?", browser)) remove_from_selection(selection, index);
  show_info_panel(HELP_TEXT, HELP_LINES);
  draw_selection(selection, NO_HIGHLIGHT);
}
