/*
 * Tests the file browser against a scratch directory tree and a fresh console model. They check
 * the order of a listing, that a failed change of directory leaves the browser and status line as
 * they were, and how draw_file_panel scrolls and colours its rows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/browser.h"
#include "platform/console/console.h"
#include "screen/screen.h"
#include "support/scratch_dir.h"
#include "support/screen_text.h"
#include "support/stdin_keys.h"

namespace {

// Builds a listing entry directly, its name cut to fit the array, so the panel tests need no
// directory on disk.
DirEntry entry(const std::string& name, bool directory) {
  DirEntry e;
  name.copy(e.name, sizeof e.name - 1);
  e.isDirectory = directory ? 1 : 0;
  return e;
}

// A trailing slash marks the directory pass, so one vector comparison checks both order and kind.
std::vector<std::string> listed(const Browser& b) {
  std::vector<std::string> names;
  for (const DirEntry& e : b.entries) names.push_back(std::string(e.name) + (e.isDirectory ? "/" : ""));
  return names;
}

TEST(Browser, ListsTheDirectoryPassThenTheDataFiles) {
  ScratchDir scratch;
  make_dir("game/eggs/zeta");
  make_dir("game/eggs/Alpha");
  make_dir("game/eggs/dir.egg");  // a directory with an extension: listed by neither pass
  make_file("game/eggs/readme");  // no extension: listed with the directories
  make_file("game/eggs/b.egg");
  make_file("game/eggs/A.EGG");
  make_file("game/eggs/notes.txt");
  make_file("game/eggs/long name.egg");  // listed by the name DOSBox gives it
  fresh_console();
  DosView view = view_here();
  Browser b;
  browse_to(view, b, "game");
  browse_to(view, b, "EGGS");
  // Directories first, then the other names of the directory pass, each by name.
  EXPECT_EQ(listed(b),
            (std::vector<std::string>{"../", "ALPHA/", "ZETA/", "README/", "A.EGG", "B.EGG", "LONGNA~1.EGG"}));
  EXPECT_EQ(entry_count(b), 7);
  EXPECT_EQ(b.cursor, 0);
  EXPECT_EQ(b.top, 0);
  // Only the tail is compared, as the part above GAME depends on where the scratch directory lies.
  EXPECT_EQ(b.currentDir.substr(b.currentDir.size() - 10), "\\GAME\\EGGS");
  EXPECT_EQ(status_line(), b.currentDir);

  browse_to(view, b, "..");
  EXPECT_EQ(listed(b), (std::vector<std::string>{"../", "EGGS/"}));
}

TEST(Browser, AFailedChangeOfDirectoryChangesNothing) {
  ScratchDir scratch;
  make_dir("d");
  make_file("plain");
  fresh_console();
  DosView view = view_here();
  Browser b;
  browse_to(view, b, ".");
  b.cursor = 2;
  b.top = 1;
  const std::string dir = b.currentDir;
  const auto before = listed(b);
  // Queues a key for the error message the failed change is expected to show, which waits for one.
  keys_on_stdin("x");
  browse_to(view, b, "PLAIN");  // a plain file the directory pass lists
  EXPECT_EQ(listed(b), before);
  EXPECT_EQ(b.cursor, 2);
  EXPECT_EQ(b.top, 1);
  EXPECT_EQ(b.currentDir, dir);
  EXPECT_EQ(status_line(), dir);
}

TEST(FilePanel, ScrollsByOneRowAndHighlightsInCyan) {
  fresh_console();
  Browser b;
  // 25 entries, the first three from the directory pass: more than the panel's 10 rows, so it must
  // scroll.
  for (int i = 0; i < 25; ++i) b.entries.push_back(entry(std::string("E").append(std::to_string(i)), i < 3));

  draw_file_panel(b);
  // Row 7 is the panel's top row, 15 cells from column 4; column 18 is its last cell, so the
  // highlight spans the full width.
  EXPECT_EQ(screen_text(4, 7, 15), "E0             ");
  EXPECT_EQ(console_background_at(4, 7), CYAN);
  EXPECT_EQ(console_background_at(18, 7), CYAN);
  EXPECT_EQ(console_background_at(4, 8), RED);
  EXPECT_EQ(console_text_colour_at(4, 7), YELLOW);   // directory pass
  EXPECT_EQ(console_text_colour_at(4, 10), WHITE);   // data file

  // With top 0, cursor 10 would sit on row 17, past the last row 16; top becomes 1, so E10 shows
  // on row 16 rather than a page further on.
  b.cursor = 10;  // one past the last visible row
  draw_file_panel(b);
  EXPECT_EQ(b.top, 1);
  EXPECT_EQ(screen_text(4, 7, 3), "E1 ");
  EXPECT_EQ(screen_text(4, 16, 3), "E10");
  EXPECT_EQ(console_background_at(4, 16), CYAN);

  b.cursor = 0;  // back above the first visible row
  draw_file_panel(b);
  EXPECT_EQ(b.top, 0);
  EXPECT_EQ(console_background_at(4, 7), CYAN);
}

TEST(FilePanel, AnEmptyListingShowsTenBlankRowsTheFirstHighlighted) {
  fresh_console();
  Browser b;
  draw_file_panel(b);
  // Rows 7 to 16 are the ten panel rows; with no entries, the cursor's row 7 still takes the
  // highlight.
  for (int row = 7; row <= 16; ++row) {
    EXPECT_EQ(screen_text(4, row, 15), std::string(15, ' '));
    EXPECT_EQ(console_background_at(4, row), row == 7 ? CYAN : RED);
  }
}

}  // namespace
