/*
 * Holds the help text and draws the main screen: the screen is cleared white on red, then the
 * three frames, the title and the help text go in the info panel. Callers that put a data file's
 * details in the info panel call show_info_panel with HELP_TEXT again afterwards to bring the help
 * back.
 */
#include "platform/console/console.h"
#include "screen/screen.h"

const char* const HELP_TEXT[HELP_LINES] = {
    "Welcome to the Vorby Egg Selector v1.2!",
    "",
    "Use the up and down cursor keys and ENTER to select",
    "new data files and add them to the list of files at",
    "the bottom of the screen.",
    "",
    "Press 2, 3, 4 or 5 to remove a file from the list.",
    "",
    "Hit ESC or Q when you're done.",
};

namespace {
void draw_frame(const Box& box) { draw_box(box.left, box.top, box.right, box.bottom); }
}  // namespace

// Rows past `n` are blanked, so the panel never keeps anything of what it showed before.
void show_info_panel(const char* const* lines, int n) {
  console_set_text_colour(WHITE);
  console_set_background(RED);
  for (int i = 0; i < INFO_ROWS; ++i) {
    console_move_cursor(INFO_COLUMN, INFO_TOP_ROW + i);
    // `lines` is read only below `n`, so it may be shorter than INFO_ROWS; HELP_TEXT's 9 lines
    // leave the tenth row blank.
    put_padded(i < n ? lines[i] : "", INFO_WIDTH, ' ');
  }
}

void draw_main_screen() {
  console_set_text_colour(WHITE);
  console_set_background(RED);
  console_clear();
  // reset_screen shows the cursor again on the way out.
  console_show_cursor(false);
  draw_frame(STATUS_BOX);
  draw_frame(FILE_BOX);
  draw_frame(SELECTION_BOX);
  console_move_cursor(TITLE_COLUMN, TITLE_ROW);
  console_write("VORBY EGG SELECTOR");
  show_info_panel(HELP_TEXT, HELP_LINES);
}
