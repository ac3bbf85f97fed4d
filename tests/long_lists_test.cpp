// Moving in long lists: the page keys, Home and End, and the jump to a letter,
// as the main loop reads them and the file panel shows them.
#include <gtest/gtest.h>

#include <string>

#include "browser/browser.h"
#include "flow/flow.h"
#include "platform/console/console.h"
#include "screen/screen.h"
#include "selection/selection.h"
#include "support/scratch_dir.h"
#include "support/screen_text.h"
#include "support/screens_at_keys.h"

namespace {
const std::string PAGE_UP("\0\x49", 2);
const std::string PAGE_DOWN("\0\x51", 2);
const std::string HOME("\0\x47", 2);
const std::string END("\0\x4f", 2);

// The mouse as the keyboard hands it on: 0, its code, what happened, column and row.
std::string mouse(unsigned char what, int column, int row) {
  return std::string("\0\xff", 2) + static_cast<char>(what) + static_cast<char>(column) + static_cast<char>(row);
}
std::string click(int column, int row) { return mouse(1, column, row); }
std::string double_click(int column, int row) { return click(column, row) + mouse(2, column, row); }
const std::string WHEEL_UP = mouse(3, 40, 12);
const std::string WHEEL_DOWN = mouse(4, 40, 12);

// The listing: .., BIRDS, A00.EGG to A11.EGG, BEE.EGG, CAT.EGG, ZED.EGG (17 entries).
struct LongList {
  ScratchDir scratch;
  DosView view = view_here();
  Browser browser;
  LongList() {
    make_dir("BIRDS");
    for (int i = 0; i < 12; ++i) make_file((i < 10 ? "A0" : "A1") + std::to_string(i % 10) + ".EGG");
    for (const char* name : {"BEE.EGG", "CAT.EGG", "ZED.EGG"}) make_file(name);
    fresh_console();
    draw_main_screen();
    browse_to(view, browser, ".");
  }
};

// The file panel as shown: the name on its first row, and the highlighted one.
struct Panel {
  std::string top;
  std::string highlighted;
  bool operator==(const Panel&) const = default;
};

std::string trimmed(std::string text) { return text.erase(text.find_last_not_of(' ') + 1); }

Panel panel_shown() {
  Panel panel{trimmed(screen_text(4, 7, 15)), ""};
  for (int row = 7; row <= 16; ++row)
    if (console_background_at(4, row) == CYAN) panel.highlighted += trimmed(screen_text(4, row, 15));
  return panel;
}

std::ostream& operator<<(std::ostream& out, const Panel& p) { return out << "top " << p.top << ", on " << p.highlighted; }

TEST(LongLists, PageKeysHomeEndAndLetters) {
  struct Case {
    const char* what;
    std::string keys;
    Panel after;
  };
  const Case cases[] = {
      {"PgDn moves ten, the panel scrolling by one row", PAGE_DOWN, {"BIRDS", "A08.EGG"}},
      {"PgDn stops at the last entry", PAGE_DOWN + PAGE_DOWN, {"A05.EGG", "ZED.EGG"}},
      {"PgUp stops at the first", PAGE_DOWN + PAGE_UP + PAGE_UP, {"..", ".."}},
      {"End then PgUp moves back ten", END + PAGE_UP, {"A04.EGG", "A04.EGG"}},
      {"Home from the end", END + HOME, {"..", ".."}},
      {"a letter: the next entry beginning with it", "b", {"..", "BIRDS"}},
      {"either case, after the highlight", "bB", {"A03.EGG", "BEE.EGG"}},
      {"round from the last to the first", "bbb", {"BIRDS", "BIRDS"}},
      {"past the end and round again", END + "c", {"A05.EGG", "CAT.EGG"}},
      {"only the highlighted entry begins with it: it stays", "zz", {"A05.EGG", "ZED.EGG"}},
      {"no entry begins with it: nothing", "x" + PAGE_DOWN + "y", {"BIRDS", "A08.EGG"}},
      // The mouse, on the panel as it was drawn when clicked.
      {"a click on an entry highlights it", click(4, 9), {"..", "A00.EGG"}},
      {"on the last cell of the panel's last row", click(18, 16), {"..", "A07.EGG"}},
      {"after the panel scrolled", PAGE_DOWN + click(10, 7), {"BIRDS", "BIRDS"}},
      {"beside the panel, on its frame's margins or beyond: nothing",
       click(3, 9) + click(19, 9) + click(30, 9) + click(4, 6) + click(4, 17), {"..", ".."}},
      {"the wheel moves the highlight three entries", WHEEL_DOWN, {"..", "A01.EGG"}},
      {"turned on, the panel follows", WHEEL_DOWN + WHEEL_DOWN + WHEEL_DOWN + WHEEL_DOWN, {"A01.EGG", "A10.EGG"}},
      {"turned back", END + WHEEL_UP, {"A05.EGG", "A11.EGG"}},
      {"stopping at the first and the last", WHEEL_UP + END + WHEEL_DOWN, {"A05.EGG", "ZED.EGG"}},
  };
  for (const Case& c : cases) {
    LongList list;
    Selection selection;
    const KeysRun run = run_with_keys([&] { run_browser(list.view, list.browser, selection); }, c.keys + "q");
    EXPECT_EQ(run.unread, 0u) << c.what;
    ASSERT_FALSE(run.screens.empty()) << c.what;
    console() = run.screens.back();  // as the player saw it when pressing q
    EXPECT_EQ(panel_shown(), c.after) << c.what;
  }
}

// A double click is Enter on the entry clicked: into a directory; in the
// short listing there, a click below the last entry does nothing.
TEST(LongLists, ADoubleClickEntersAndAClickBelowTheEntriesDoesNothing) {
  LongList list;
  Selection selection;
  const KeysRun run = run_with_keys([&] { run_browser(list.view, list.browser, selection); },
                                    double_click(8, 8) + click(4, 9) + "q");
  EXPECT_EQ(run.unread, 0u);
  EXPECT_EQ(list.browser.currentDir.substr(list.browser.currentDir.size() - 6), "\\BIRDS");
  EXPECT_EQ(entry_count(list.browser), 1);
  EXPECT_EQ(list.browser.cursor, 0);
}

TEST(LongLists, AnEmptyListingHasNothingToMoveTo) {
  fresh_console();
  DosView view;  // a view of nothing: no directory is kept
  Browser browser;  // no listing at all: count 0
  Selection selection;
  const KeysRun run = run_with_keys([&] { run_browser(view, browser, selection); },
                                    PAGE_DOWN + END + "a" + PAGE_UP + WHEEL_DOWN + double_click(4, 7) + "Q");
  EXPECT_EQ(run.unread, 0u);
  EXPECT_EQ(browser.cursor, 0);
  EXPECT_EQ(browser.top, 0);
}
}  // namespace
