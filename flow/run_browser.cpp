// The key loop: the player's keys and mouse, until they are done.
#include "browser/browser.h"
#include "flow/flow.h"
#include "platform/console/key_sequences.h"
#include "platform/dosfs/dos_names.h"
#include "screen/screen.h"
#include "selection/selection.h"

namespace {
// The keys for long lists, beside the cursor keys.
constexpr int KEY_PAGE_UP = KEY_EXTENDED + SCAN_PAGE_UP;
constexpr int KEY_PAGE_DOWN = KEY_EXTENDED + SCAN_PAGE_DOWN;
constexpr int KEY_HOME = KEY_EXTENDED + SCAN_HOME;
constexpr int KEY_END = KEY_EXTENDED + SCAN_END;
constexpr int WHEEL_STEP = 3;  // entries the highlight moves for one turn of the wheel

// The highlight `by` entries on (back, when negative), stopping at the first and the last.
void move_cursor_by(Browser& browser, int by) {
  const int count = entry_count(browser);
  const int last = count > 0 ? count - 1 : 0;
  const int to = browser.cursor + by;
  browser.cursor = to < 0 ? 0 : to > last ? last : to;
}

bool is_letter(int key) { return (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z'); }

// The highlight to the next entry after it whose name begins with `letter`, in
// either case, going round from the last entry to the first; none: it stays.
void jump_to_letter(Browser& browser, int letter) {
  // Upper case for the ASCII letters only: names are compared byte for byte otherwise.
  const char wanted = dos_upper(static_cast<char>(letter));
  const int count = entry_count(browser);
  for (int step = 1; step <= count; ++step) {
    const int index = (browser.cursor + step) % count;
    if (dos_upper(browser.entries[static_cast<std::size_t>(index)].name[0]) == wanted) {
      browser.cursor = index;
      return;
    }
  }
}
// Enter on the highlighted entry: into a directory, or a data file offered for the list.
void enter_highlighted(DosView& view, Browser& browser, Selection& selection) {
  if (browser.entries.empty()) return;  // an empty listing has nothing to act on
  // Copied: a change of directory replaces the listing the name lies in.
  const DirEntry entry = browser.entries[static_cast<std::size_t>(browser.cursor)];
  if (entry.isDirectory)
    browse_to(view, browser, entry.name);
  else
    add_command(view, browser, entry.name, selection);
}

// A key "2" to "5": the file in that slot offered for removal, when the slot is used.
void slot_key(Selection& selection, int key) {
  if (key >= '2' && key < '1' + selection.count) remove_command(selection, key - '1');
}

bool within(int value, int first, int count) { return value >= first && value < first + count; }

// The mouse as the screen shows things at the moment of the click: a click on
// an entry of the file panel highlights it, a double click enters it as
// Enter does; a click on slot 2 to 5 of the selection panel is that slot's key;
// the wheel moves the highlight three entries, wherever it is turned.
void act_on_mouse(DosView& view, Browser& browser, Selection& selection, const PlayerInput& input) {
  if (input.mouse == MouseAction::WHEEL_UP) {
    move_cursor_by(browser, -WHEEL_STEP);
  } else if (input.mouse == MouseAction::WHEEL_DOWN) {
    move_cursor_by(browser, WHEEL_STEP);
  } else if (within(input.column, FILE_PANEL_COLUMN, FILE_PANEL_WIDTH) &&
             within(input.row, FILE_PANEL_TOP_ROW, FILE_PANEL_ROWS)) {
    const int index = browser.top + (input.row - FILE_PANEL_TOP_ROW);
    if (index >= entry_count(browser)) return;
    browser.cursor = index;
    if (input.mouse == MouseAction::DOUBLE_CLICK) enter_highlighted(view, browser, selection);
  } else if (within(input.column, SELECTION_COLUMN, SELECTION_WIDTH) &&
             within(input.row, SELECTION_TOP_ROW + 1, MAX_SLOTS - 1)) {
    slot_key(selection, '1' + (input.row - SELECTION_TOP_ROW));
  }
}
}  // namespace

void run_browser(DosView& view, Browser& browser, Selection& selection) {
  for (;;) {
    draw_file_panel(browser);
    const PlayerInput input = read_input();
    if (input.mouse != MouseAction::NONE) {
      act_on_mouse(view, browser, selection, input);
      continue;
    }
    const int key = input.key;
    if (key == KEY_ESCAPE || key == 'Q' || key == 'q') return;
    if (key == KEY_UP) {
      if (browser.cursor != 0) --browser.cursor;
    } else if (key == KEY_DOWN) {
      if (browser.cursor < entry_count(browser) - 1) ++browser.cursor;
    } else if (key == KEY_PAGE_UP) {
      move_cursor_by(browser, -FILE_PANEL_ROWS);
    } else if (key == KEY_PAGE_DOWN) {
      move_cursor_by(browser, FILE_PANEL_ROWS);
    } else if (key == KEY_HOME) {
      browser.cursor = 0;
    } else if (key == KEY_END) {
      move_cursor_by(browser, entry_count(browser));
    } else if (is_letter(key)) {
      jump_to_letter(browser, key);
    } else if (key == KEY_ENTER_CODE) {
      enter_highlighted(view, browser, selection);
    } else {
      slot_key(selection, key);
    }
  }
}
