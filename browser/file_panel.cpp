// The file panel: ten rows of the listing around the highlighted entry.
#include "browser/browser.h"
#include "platform/console/console.h"
#include "screen/screen.h"

// Scrolls by the least amount that keeps the cursor row visible, then rewrites
// all ten rows; the highlight changes only the background. Directories show
// in yellow, data files in white.
void draw_file_panel(Browser& browser) {
  if (browser.cursor < browser.top) browser.top = browser.cursor;
  if (browser.cursor > browser.top + FILE_PANEL_ROWS - 1) browser.top = browser.cursor - (FILE_PANEL_ROWS - 1);
  for (int i = 0; i < FILE_PANEL_ROWS; ++i) {
    const int index = browser.top + i;
    console_move_cursor(FILE_PANEL_COLUMN, FILE_PANEL_TOP_ROW + i);
    console_set_background(index == browser.cursor ? CYAN : RED);
    if (index < entry_count(browser)) {
      const DirEntry& entry = browser.entries[static_cast<std::size_t>(index)];
      console_set_text_colour(entry.isDirectory ? DIRECTORY_COLOUR : DATA_FILE_COLOUR);
      put_padded(entry.name, FILE_PANEL_WIDTH, ' ');
    } else {
      console_set_text_colour(WHITE);
      put_padded("", FILE_PANEL_WIDTH, ' ');
    }
  }
}
