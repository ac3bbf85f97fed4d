#include "browser/browser.h"
#include "flow/flow.h"
#include "screen/screen.h"

void run_browser(Browser& browser) {
  for (;;) {
    draw_file_panel(browser);
    const int key = read_key();
    if (key == KEY_ESCAPE || key == 'Q' || key == 'q') return;
    if (key == KEY_UP) {
      if (browser.cursor != 0) --browser.cursor;
    } else if (key == KEY_DOWN) {
      if (browser.cursor < browser.count - 1) ++browser.cursor;
    } else if (key == KEY_ENTER_CODE && browser.count > 0) {
      const DirEntry& entry = browser.entries[static_cast<std::size_t>(browser.cursor)];
      if (entry.isDirectory) {
        // Copied: the listing it comes from is replaced by the call.
        const std::string name = entry.name;
        browse_to(browser, name);
      }
    }
  }
}
