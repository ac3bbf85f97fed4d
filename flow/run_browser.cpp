#include "browser/browser.h"
#include "flow/flow.h"
#include "screen/screen.h"
#include "selection/selection.h"

void run_browser(Browser& browser, Selection& selection) {
  for (;;) {
    draw_file_panel(browser);
    const int key = read_key();
    if (key == KEY_ESCAPE || key == 'Q' || key == 'q') return;
    if (key == KEY_UP) {
      if (browser.cursor != 0) --browser.cursor;
    } else if (key == KEY_DOWN) {
      if (browser.cursor < browser.count - 1) ++browser.cursor;
    } else if (key == KEY_ENTER_CODE) {
      if (browser.count == 0) continue;  // an empty listing has nothing to act on
      // Copied: a change of directory replaces the listing the name lies in.
      const DirEntry entry = browser.entries[static_cast<std::size_t>(browser.cursor)];
      if (entry.isDirectory)
        browse_to(browser, entry.name);
      else
        add_command(browser, entry.name, selection);
    } else if (key >= '2' && key < '1' + selection.count) {
      remove_command(browser, selection, key - '1');
    }
  }
}
