#include "browser/browser.h"
#include "flow/flow.h"
#include "platform/console/key_sequences.h"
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
  const int last = browser.count > 0 ? browser.count - 1 : 0;
  const int to = browser.cursor + by;
  browser.cursor = to < 0 ? 0 : to > last ? last : to;
}

bool is_letter(int key) { return (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z'); }

// Upper case for the ASCII letters only: names are compared byte for byte otherwise.
int ascii_upper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// The highlight to the next entry after it whose name begins with `letter`, in
// either case, going round from the last entry to the first; none: it stays.
void jump_to_letter(Browser& browser, int letter) {
  const int wanted = ascii_upper(letter);
  for (int step = 1; step <= browser.count; ++step) {
    const int index = (browser.cursor + step) % browser.count;
    const auto first = static_cast<unsigned char>(browser.entries[static_cast<std::size_t>(index)].name[0]);
    if (ascii_upper(first) == wanted) {
      browser.cursor = index;
      return;
    }
  }
}
// Enter on the highlighted entry: into a directory, or a data file offered for the list.
void enter_highlighted(Browser& browser, Selection& selection) {
  if (browser.count == 0) return;  // an empty listing has nothing to act on
  // Copied: a change of directory replaces the listing the name lies in.
  const DirEntry entry = browser.entries[static_cast<std::size_t>(browser.cursor)];
  if (entry.isDirectory)
    browse_to(browser, entry.name);
  else
    add_command(browser, entry.name, selection);
}

// A key "2" to "5": the file in that slot offered for removal, when the slot is used.
void slot_key(const Browser& browser, Selection& selection, int key) {
  if (key >= '2' && key < '1' + selection.count) remove_command(browser, selection, key - '1');
}

bool within(int value, int first, int count) { return value >= first && value < first + count; }

// The mouse as the screen shows things at the moment of the click: a click on
// an entry of the file panel highlights it, a double click enters it as
// Enter does; a click on slot 2 to 5 of the selection panel is that slot's key;
// the wheel moves the highlight three entries, wherever it is turned.
void act_on_mouse(Browser& browser, Selection& selection, const PlayerInput& input) {
  if (input.mouse == MouseAction::WHEEL_UP) {
    move_cursor_by(browser, -WHEEL_STEP);
  } else if (input.mouse == MouseAction::WHEEL_DOWN) {
    move_cursor_by(browser, WHEEL_STEP);
  } else if (within(input.column, FILE_PANEL_COLUMN, FILE_PANEL_WIDTH) &&
             within(input.row, FILE_PANEL_TOP_ROW, FILE_PANEL_ROWS)) {
    const int index = browser.top + (input.row - FILE_PANEL_TOP_ROW);
    if (index >= browser.count) return;
    browser.cursor = index;
    if (input.mouse == MouseAction::DOUBLE_CLICK) enter_highlighted(browser, selection);
  } else if (within(input.column, SELECTION_COLUMN, SELECTION_WIDTH) &&
             within(input.row, SELECTION_TOP_ROW + 1, MAX_SLOTS - 1)) {
    slot_key(browser, selection, '1' + (input.row - SELECTION_TOP_ROW));
  }
}
}  // namespace

void run_browser(Browser& browser, Selection& selection) {
  for (;;) {
    draw_file_panel(browser);
    const PlayerInput input = read_input();
    if (input.mouse != MouseAction::NONE) {
      act_on_mouse(browser, selection, input);
      continue;
    }
    const int key = input.key;
    if (key == KEY_ESCAPE || key == 'Q' || key == 'q') return;
    if (key == KEY_UP) {
      if (browser.cursor != 0) --browser.cursor;
    } else if (key == KEY_DOWN) {
      if (browser.cursor < browser.count - 1) ++browser.cursor;
    } else if (key == KEY_PAGE_UP) {
      move_cursor_by(browser, -FILE_PANEL_ROWS);
    } else if (key == KEY_PAGE_DOWN) {
      move_cursor_by(browser, FILE_PANEL_ROWS);
    } else if (key == KEY_HOME) {
      browser.cursor = 0;
    } else if (key == KEY_END) {
      move_cursor_by(browser, browser.count);
    } else if (is_letter(key)) {
      jump_to_letter(browser, key);
    } else if (key == KEY_ENTER_CODE) {
      enter_highlighted(browser, selection);
    } else {
      slot_key(browser, selection, key);
    }
  }
}
