#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "browser/browser.h"
#include "flow/flow.h"
#include "platform/console/colour_map.h"
#include "platform/console/console.h"
#include "platform/dosfs/dos_dir.h"
#include "screen/screen.h"
#include "selection/list_file.h"
#include "selection/selection.h"
#include "support/scratch_dir.h"
#include "support/screen_text.h"
#include "support/screens_at_keys.h"
#include "support/stdin_keys.h"
#include "tools/egg_writer.h"

namespace {

std::vector<std::string> paths_of(const Selection& s) { return {s.paths, s.paths + s.count}; }

EggDescription egg(const std::string& title, int type) {
  EggDescription d;
  d.episodes = {3};
  d.title = title;
  d.author = "Ann";
  d.type = type;
  return d;
}

// A game's EGGS directory with a primary file, six secondaries, a file
// without an information block and one of an unknown type.
struct EggsDir {
  ScratchDir scratch;
  DosView view = view_here();
  Browser browser;
  EggsDir() {
    write_file_bytes("PRI.EGG", egg_bytes(egg("Main", 1)));
    for (int i = 1; i <= 6; ++i) write_file_bytes("S" + std::to_string(i) + ".EGG", egg_bytes(egg("Side", 0)));
    write_file_bytes("BAD.EGG", egg_file({{'P', 1, 0}}, "xx"));
    write_file_bytes("ODD.EGG", egg_bytes(egg("Odd", 2)));
    browser.currentDir = *dos_get_current_dir(view);
    fresh_console();
    draw_main_screen();
    set_status_rest(browser.currentDir);
  }
  std::string path(const std::string& name) const { return browser.currentDir + "\\" + name; }
};

TEST(AddToSelection, AdmitsByTheRules) {
  struct Case {
    const char* what;
    std::vector<std::string> before;  // names in the EGGS directory
    std::string chosen;
    std::string keys;
    std::vector<std::string> after;
    std::string status_at_first_key;  // what the status line showed when the first key was read
  };
  const std::vector<Case> cases = {
      {"a secondary goes to slot P of an empty list", {}, "S1.EGG", "y", {"S1.EGG"},
       "Add this data file to the list? Please press Y or N..."},
      {"a secondary is appended", {"PRI.EGG"}, "S1.EGG", "Y", {"PRI.EGG", "S1.EGG"}, ""},
      {"declined", {"PRI.EGG"}, "S1.EGG", "n", {"PRI.EGG"}, ""},
      {"a primary replaces every entry", {"S1.EGG", "S2.EGG", "S3.EGG"}, "PRI.EGG", "xy", {"PRI.EGG"},
       "Use this as the new primary data file? Please press Y or N..."},
      {"a primary declined leaves the list", {"S1.EGG", "S2.EGG", "S3.EGG"}, "PRI.EGG", "N",
       {"S1.EGG", "S2.EGG", "S3.EGG"}, ""},
      {"a full list refuses even a primary, before reading it", {"S1.EGG", "S2.EGG", "S3.EGG", "S4.EGG", "S5.EGG"},
       "PRI.EGG", "k", {"S1.EGG", "S2.EGG", "S3.EGG", "S4.EGG", "S5.EGG"},
       "ERROR: All of the slots are full! Hit a key..."},
      {"a duplicate is refused before the details", {"S1.EGG", "S2.EGG"}, "S2.EGG", "k", {"S1.EGG", "S2.EGG"},
       "ERROR: That file's in the list already! Hit a key..."},
      {"a duplicate in a full list is a duplicate", {"S1.EGG", "S2.EGG", "S3.EGG", "S4.EGG", "S5.EGG"}, "S5.EGG",
       "k", {"S1.EGG", "S2.EGG", "S3.EGG", "S4.EGG", "S5.EGG"}, "ERROR: That file's in the list already! Hit a key..."},
      {"an unusable file gets its message and no question", {"S1.EGG"}, "BAD.EGG", "k", {"S1.EGG"},
       "ERROR: No information block! Hit a key..."},
      {"an unknown type gets neither message nor question", {"S1.EGG"}, "ODD.EGG", "", {"S1.EGG"}, ""},
      {"a missing file", {}, "GONE.EGG", "k", {}, "ERROR: Couldn't open file for reading! Hit a key..."},
  };
  for (const Case& c : cases) {
    EggsDir dir;
    Selection s;
    for (const std::string& name : c.before) add_to_selection(dir.view, dir.browser.currentDir, name, s, true);
    const KeysRun run = run_with_keys([&] { add_command(dir.view, dir.browser, c.chosen, s); }, c.keys);

    std::vector<std::string> expected;
    for (const std::string& name : c.after) expected.push_back(dir.path(name));
    EXPECT_EQ(paths_of(s), expected) << c.what;
    EXPECT_EQ(run.unread, 0u) << c.what << ": keys consumed";
    const std::vector<Console>& seen = run.screens;
    if (!c.status_at_first_key.empty()) {
      ASSERT_GE(seen.size(), 1u) << c.what;
      const Console after = console();
      console() = seen[0];
      EXPECT_EQ(status_line(), c.status_at_first_key) << c.what;
      EXPECT_EQ(console_text_colour_at(STATUS_COLUMN, STATUS_ROW), WHITE + BLINK) << c.what;
      if (c.status_at_first_key.find("Please press") != std::string::npos)
        EXPECT_EQ(info_line(0), "File:     " + dir.path(c.chosen).substr(0, 45)) << c.what;
      else
        EXPECT_EQ(info_line(0), HELP_TEXT[0]) << c.what << ": the details stay off a refused file";
      console() = after;
    }
    // Afterwards: help text back, the directory on the status line, the panel redrawn.
    EXPECT_EQ(info_line(0), HELP_TEXT[0]) << c.what;
    EXPECT_EQ(status_line(), dir.browser.currentDir) << c.what;
    for (int i = 0; i < MAX_SLOTS; ++i) {
      const std::string shown = screen_text(SELECTION_COLUMN, SELECTION_TOP_ROW + i, 3 + SELECTION_PATH_WIDTH);
      EXPECT_EQ(shown.substr(0, 3), std::string(1, SLOT_LABELS[i]) + ": ") << c.what;
      EXPECT_EQ(shown.substr(3), (i < s.count ? s.paths[i] : "") + std::string(SELECTION_PATH_WIDTH - (i < s.count ? s.paths[i].size() : 0), ' '))
          << c.what;
      EXPECT_EQ(console_text_colour_at(SELECTION_COLUMN, SELECTION_TOP_ROW + i), WHITE) << c.what;
    }
  }
}

// A file already in the list is known by what it is, however the next path to
// it is spelled: a list file naming it twice, an argument, the browser. Run as
// the start-up runs: the list file read in the start directory, then the
// argument or the choice in EGGS.
TEST(AddToSelection, KnowsAListedFileByAnySpelling) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;  // the list file's "[EGGS]" section
    std::string argument;            // offered as on the command line, when not empty
    std::string chosen;              // an entry of EGGS chosen in the browser, when not empty
    std::string keys;
    std::vector<std::string> after;  // in EGGS
    std::string status_at_first_key;
  };
  const std::string listed = "ERROR: That file's in the list already! Hit a key...";
  const std::string asked = "Add this data file to the list? Please press Y or N...";
  const std::vector<Case> cases = {
      {"a second line through the start directory", {"EGGS\\CAVE.EGG", ".\\EGGS\\CAVE.EGG"}, "", "", "k",
       {"CAVE.EGG"}, listed},
      {"a second line through EGGS and back", {"EGGS\\CAVE.EGG", "EGGS\\..\\EGGS\\CAVE.EGG"}, "", "", "k",
       {"CAVE.EGG"}, listed},
      {"a second line by a hard link of it", {"EGGS\\CAVE.EGG", "EGGS\\SAME.EGG"}, "", "", "k", {"CAVE.EGG"}, listed},
      {"the same missing line twice", {"EGGS\\GONE.EGG", "EGGS\\GONE.EGG"}, "", "", "k", {"GONE.EGG"}, listed},
      {"an argument in lower case", {"EGGS\\CAVE.EGG"}, "cave.egg", "", "k", {"CAVE.EGG"}, listed},
      {"an argument through the parent", {"EGGS\\CAVE.EGG"}, "C:..\\EGGS\\CAVE.EGG", "", "k", {"CAVE.EGG"}, listed},
      {"an argument by a symbolic link to it", {"EGGS\\CAVE.EGG"}, "LINK.EGG", "", "k", {"CAVE.EGG"}, listed},
      {"the browser's choice of a file listed another way", {"EGGS\\..\\EGGS\\CAVE.EGG"}, "", "CAVE.EGG", "k",
       {"..\\EGGS\\CAVE.EGG"}, listed},
      {"a duplicate in a full list is a duplicate",
       {"EGGS\\CAVE.EGG", "EGGS\\S2.EGG", "EGGS\\S3.EGG", "EGGS\\S4.EGG", "EGGS\\S5.EGG"}, "c:..\\eggs\\cave.egg", "",
       "k", {"CAVE.EGG", "S2.EGG", "S3.EGG", "S4.EGG", "S5.EGG"}, listed},
      {"a copy is a file of its own", {"EGGS\\CAVE.EGG"}, "COPY.EGG", "", "y", {"CAVE.EGG", "COPY.EGG"}, asked},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    make_dir("EGGS");
    for (const char* name : {"CAVE.EGG", "COPY.EGG", "S2.EGG", "S3.EGG", "S4.EGG", "S5.EGG"})
      write_file_bytes(std::string("EGGS/") + name, egg_bytes(egg("Side", 0)));
    std::filesystem::create_hard_link("EGGS/CAVE.EGG", "EGGS/SAME.EGG");
    std::filesystem::create_symlink("CAVE.EGG", "EGGS/LINK.EGG");
    std::string list = "[EGGS]\r\n";
    for (const std::string& line : c.lines) list += line + "\r\n";
    make_file(LIST_FILE_NAME, list);
    fresh_console();
    DosView view = view_here();
    Browser browser = browser_here(view);
    const std::string eggs = browser.currentDir + "\\EGGS\\";
    Selection s;
    const KeysRun run = run_with_keys(
        [&] {
          load_list_file(view, LIST_FILE_NAME, browser, s);
          browse_to(view, browser, "EGGS");
          if (!c.argument.empty()) add_path(view, browser, c.argument, s, false);
          if (!c.chosen.empty()) add_command(view, browser, c.chosen, s);
        },
        c.keys);

    std::vector<std::string> expected;
    for (const std::string& name : c.after) expected.push_back(eggs + name);
    EXPECT_EQ(paths_of(s), expected) << c.what;
    EXPECT_EQ(run.unread, 0u) << c.what << ": keys consumed";
    if (run.screens.empty()) {
      ADD_FAILURE() << c.what << ": no key was asked for";
      continue;
    }
    console() = run.screens[0];
    EXPECT_EQ(status_line(), c.status_at_first_key) << c.what;
  }
}

TEST(AddPath, JoinsDirectoryAndName) {
  struct Case {
    std::string dir;
    std::string path;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {"C:\\", "NAME.EGG", {"C:\\NAME.EGG"}},                       // a drive root has its separator
      {"C:\\GAMES\\EGGS", "NAME.EGG", {"C:\\GAMES\\EGGS\\NAME.EGG"}},
      {"C:\\GAMES", "\\X.EGG", {"C:\\GAMES\\\\X.EGG"}},            // a leading backslash is still relative
      {"C:\\GAMES", "D:\\X.EGG", {"D:\\X.EGG"}},                   // complete
      // The current directory of the browser's drive: the browser's, joined as a
      // path without a drive is, since the game reads the line elsewhere.
      {"C:\\GAMES\\EGGS", "C:CAVE.EGG", {"C:\\GAMES\\EGGS\\CAVE.EGG"}},
      {"C:\\", "c:cave.egg", {"C:\\cave.egg"}},
      {"C:\\GAMES", "C:..\\X.EGG", {"C:\\GAMES\\..\\X.EGG"}},
      {"C:\\GAMES", "D:X.EGG", {"D:X.EGG"}},                     // another drive: as typed
      {"C:\\GAMES", "C:\\X.EGG", {"C:\\X.EGG"}},
      {"C:\\GAMES", "X", {}},                                      // one character: ignored
      {"C:\\GAMES", "", {}},
  };
  DosView view;  // a view of nothing: no file is held, the paths alone are admitted
  for (const Case& c : cases) {
    Browser b;
    b.currentDir = c.dir;
    Selection s;
    add_path(view, b, c.path, s, true);
    EXPECT_EQ(paths_of(s), c.after) << c.dir << " + " << c.path;
  }
}

TEST(DrawSelection, CutsLongPathsOnScreenOnlyAndHighlightsOneSlot) {
  fresh_console();
  Selection s;
  s.paths[0] = "C:\\" + std::string(80, 'L');
  s.paths[1] = "C:\\TWO.EGG";
  s.count = 2;
  draw_selection(s, 1);
  EXPECT_EQ(screen_text(4, 19, 74), "P: C:\\" + std::string(68, 'L'));
  EXPECT_EQ(console_char_at(78, 19), ' ');
  EXPECT_EQ(s.paths[0].size(), 83u);
  EXPECT_EQ(screen_text(4, 21, 74), "3: " + std::string(71, ' '));
  for (int i = 0; i < MAX_SLOTS; ++i) {
    EXPECT_EQ(console_text_colour_at(4, 19 + i), i == 1 ? WHITE : LIGHT_RED);
    EXPECT_EQ(console_background_at(40, 19 + i), RED);
  }
}

// On every kind of terminal the removal question marks the slot in question
// and no other: it keeps the look every slot has without a question (bold
// where the palette shows white as bold), and each other slot looks fainter.
TEST(DrawSelection, TheSlotInQuestionStandsOutOnEveryPalette) {
  Selection s;
  for (int i = 0; i < MAX_SLOTS; ++i) s.paths[i] = "C:\\SLOT" + std::to_string(i) + ".EGG";
  s.count = MAX_SLOTS;
  for (const Palette palette : {Palette::SIXTEEN, Palette::EIGHT, Palette::MONOCHROME}) {
    const auto looks = [palette](int row) {
      const Cell cell = console().cells[row - 1][SELECTION_COLUMN - 1];
      return terminal_colours_of(cell.attr, palette, RED);
    };
    fresh_console();
    draw_selection(s, NO_HIGHLIGHT);
    const TerminalColours plain = looks(SELECTION_TOP_ROW);
    for (int asked = 1; asked < MAX_SLOTS; ++asked) {
      fresh_console();
      draw_selection(s, asked);
      for (int i = 0; i < MAX_SLOTS; ++i) {
        const TerminalColours c = looks(SELECTION_TOP_ROW + i);
        const std::string what = "palette " + std::to_string(static_cast<int>(palette)) + ", slot " +
                                 SLOT_LABELS[asked] + " asked, slot " + SLOT_LABELS[i];
        const bool same = c.foreground == plain.foreground && c.background == plain.background &&
                          c.bold == plain.bold && c.reverse == plain.reverse && c.underline == plain.underline;
        if (i == asked) {
          EXPECT_TRUE(same) << what;
        } else {
          EXPECT_FALSE(same) << what;
          // Fainter: never bold, underlined or reversed where the slot in question is not.
          EXPECT_FALSE(c.bold && !plain.bold) << what;
          EXPECT_FALSE(c.underline && !plain.underline) << what;
          EXPECT_EQ(c.reverse, plain.reverse) << what;
          if (palette != Palette::MONOCHROME) {
            EXPECT_EQ(c.background, plain.background) << what;
          }
        }
      }
    }
  }
}

TEST(RemoveCommand, ShowsTheDetailsAsksAndShiftsLaterSlots) {
  EggsDir dir;
  Selection s;
  for (const char* name : {"PRI.EGG", "S1.EGG", "S2.EGG", "S3.EGG"})
    add_to_selection(dir.view, dir.browser.currentDir, name, s, true);

  EXPECT_EQ(run_with_keys([&] { remove_command(s, 1); }, "n").unread, 0u);
  EXPECT_EQ(s.count, 4);

  const KeysRun run = run_with_keys([&] { remove_command(s, 1); }, "xy");
  EXPECT_EQ(paths_of(s), (std::vector<std::string>{dir.path("PRI.EGG"), dir.path("S2.EGG"), dir.path("S3.EGG")}));
  EXPECT_EQ(run.unread, 0u);
  ASSERT_EQ(run.screens.size(), 2u);
  const Console after = console();
  console() = run.screens[0];
  EXPECT_EQ(status_line(), "Sure you want to remove this file from the list? Please press Y or N...");
  EXPECT_EQ(info_line(0), "File:     " + dir.path("S1.EGG").substr(0, 45));
  EXPECT_EQ(console_text_colour_at(SELECTION_COLUMN, SELECTION_TOP_ROW + 1), WHITE);
  EXPECT_EQ(console_text_colour_at(SELECTION_COLUMN, SELECTION_TOP_ROW), LIGHT_RED);
  EXPECT_EQ(console_text_colour_at(SELECTION_COLUMN, SELECTION_TOP_ROW + 2), LIGHT_RED);
  console() = after;
  EXPECT_EQ(screen_text(SELECTION_COLUMN, SELECTION_TOP_ROW + 1, 3 + SELECTION_PATH_WIDTH).substr(0, 3 + dir.path("S2.EGG").size()), "2: " + dir.path("S2.EGG"));
  EXPECT_EQ(screen_text(SELECTION_COLUMN, SELECTION_TOP_ROW + 3, 3 + SELECTION_PATH_WIDTH), "4: " + std::string(SELECTION_PATH_WIDTH, ' '));
  EXPECT_EQ(info_line(0), HELP_TEXT[0]);
}

TEST(RemoveCommand, ADeletedFileCanStillBeRemoved) {
  EggsDir dir;
  Selection s;
  add_path(dir.view, dir.browser, "C:\\NOWHERE\\P.EGG", s, true);
  add_path(dir.view, dir.browser, "C:\\NOWHERE\\GONE.EGG", s, true);
  const KeysRun run = run_with_keys([&] { remove_command(s, 1); }, "ky");
  EXPECT_EQ(paths_of(s), std::vector<std::string>{"C:\\NOWHERE\\P.EGG"});
  EXPECT_EQ(run.unread, 0u);
  ASSERT_FALSE(run.screens.empty());
  console() = run.screens[0];
  EXPECT_EQ(status_line(), "ERROR: Couldn't open file for reading! Hit a key...");
}

TEST(RunBrowser, DigitsActOnlyOnUsedSlotsBeyondP) {
  EggsDir dir;
  Selection s;
  for (const char* name : {"PRI.EGG", "S1.EGG", "S2.EGG"})
    add_to_selection(dir.view, dir.browser.currentDir, name, s, true);
  browse_to(dir.view, dir.browser, ".");
  // "1", "4" to "9" and "0" do nothing with three files; "3" asks and removes.
  keys_on_stdin("1456789\x30" "3yq!");
  run_browser(dir.view, dir.browser, s);
  EXPECT_EQ(paths_of(s), (std::vector<std::string>{dir.path("PRI.EGG"), dir.path("S1.EGG")}));
  EXPECT_EQ(read_key(), '!');
}

std::string mouse(unsigned char what, int column, int row) {
  return std::string("\0\xff", 2) + static_cast<char>(what) + static_cast<char>(column) + static_cast<char>(row);
}
std::string click(int column, int row) { return mouse(1, column, row); }

// A click on slot 2 to 5 is that slot's key, on used slots only; a click on
// "P" does nothing. A click is no answer: the question waits for Y or N.
TEST(RunBrowser, AClickOnASlotIsItsKey) {
  EggsDir dir;
  Selection s;
  for (const char* name : {"PRI.EGG", "S1.EGG", "S2.EGG"})
    add_to_selection(dir.view, dir.browser.currentDir, name, s, true);
  browse_to(dir.view, dir.browser, ".");
  const std::string keys = click(10, 19) + click(4, 22) + click(77, 23) + click(78, 20) + click(3, 20) +
                           click(40, 21) + click(40, 20) + mouse(2, 40, 20) + click(8, 8) + "y" + "q";
  const KeysRun run = run_with_keys([&] { run_browser(dir.view, dir.browser, s); }, keys);
  EXPECT_EQ(run.unread, 0u);
  EXPECT_EQ(paths_of(s), (std::vector<std::string>{dir.path("PRI.EGG"), dir.path("S1.EGG")}));
  // The question came with the click on slot 3 (the sixth), and stayed up
  // through the clicks after it. A screen is kept at each byte awaited; each click is five.
  ASSERT_EQ(run.screens.size(), 9 * 5 + 2u);
  for (std::size_t click_number : {6u, 7u, 8u}) {
    console() = run.screens[click_number * 5];
    EXPECT_EQ(status_line(), "Sure you want to remove this file from the list? Please press Y or N...") << click_number;
  }
  console() = run.screens[5 * 5];
  EXPECT_EQ(status_line(), dir.browser.currentDir) << "no question before the click on a used slot";
}

// A double click on a data file offers it, as Enter does.
TEST(RunBrowser, ADoubleClickOnADataFileOffersIt) {
  EggsDir dir;
  Selection s;
  browse_to(dir.view, dir.browser, ".");
  // Listing: .., BAD.EGG, ODD.EGG, PRI.EGG, S1.EGG...; PRI.EGG is on row 10.
  keys_on_stdin(click(5, 10) + mouse(2, 5, 10) + "yq!");
  run_browser(dir.view, dir.browser, s);
  EXPECT_EQ(paths_of(s), std::vector<std::string>{dir.path("PRI.EGG")});
  EXPECT_EQ(read_key(), '!');
}

TEST(RunBrowser, EnterOnADataFileOffersIt) {
  EggsDir dir;
  Selection s;
  browse_to(dir.view, dir.browser, ".");
  // Listing: .., BAD.EGG, ODD.EGG, PRI.EGG, S1.EGG...; the fourth entry is PRI.EGG.
  std::string keys;
  for (int i = 0; i < 3; ++i) keys += std::string("\0\x50", 2);
  keys_on_stdin(keys + "\ryq!");
  run_browser(dir.view, dir.browser, s);
  EXPECT_EQ(paths_of(s), std::vector<std::string>{dir.path("PRI.EGG")});
  EXPECT_EQ(read_key(), '!');
}

}  // namespace
