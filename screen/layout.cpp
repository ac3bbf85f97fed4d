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
constexpr int INFO_COLUMN = 24;
constexpr int INFO_TOP_ROW = 7;
}  // namespace

// Rows past `n` are blanked, so the panel never keeps anything of what it showed before.
void show_info_panel(const char* const* lines, int n) {
  console_set_text_colour(WHITE);
  console_set_background(RED);
  for (int i = 0; i < INFO_ROWS; ++i) {
    console_move_cursor(INFO_COLUMN, INFO_TOP_ROW + i);
    put_padded(i < n ? lines[i] : "", INFO_WIDTH, ' ');
  }
}

void draw_main_screen() {
  console_set_text_colour(WHITE);
  console_set_background(RED);
  console_clear();
  console_show_cursor(false);
  draw_box(2, 3, 79, 5);
  draw_box(2, 6, 20, 17);
  draw_box(2, 18, 79, 24);
  console_move_cursor(32, 2);
  console_write("VORBY EGG SELECTOR");
  show_info_panel(HELP_TEXT, HELP_LINES);
}
