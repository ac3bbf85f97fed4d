#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "browser/browser.h"
#include "platform/console/console.h"
#include "screen/screen.h"
#include "support/screen_text.h"
#include "support/stdin_keys.h"

namespace {

const char H = FRAME_HORIZONTAL;
const char V = FRAME_VERTICAL;

TEST(PutPadded, WritesExactlyWidthCells) {
  struct Case {
    std::string text;
    int width;
    char fill;
    std::string expected;  // what columns 1..10 of row 1 hold afterwards
  };
  const Case cases[] = {
      {"ABCDE", 5, '.', "ABCDE     "},       // exact: no fill
      {"", 4, '.', "....      "},           // empty: all fill
      {"ABC", 0, '.', "          "},        // width 0: nothing
      {"ABC", -3, '.', "          "},       // negative: nothing
      {"ABCDEFGH", 5, '.', "ABCDE     "},    // cut
      {std::string("AB\0CD", 5), 5, '.', "AB...     "},  // a zero byte ends the text
  };
  for (const Case& c : cases) {
    fresh_console();
    console_move_cursor(1, 1);
    put_padded(c.text, c.width, c.fill);
    EXPECT_EQ(screen_text(1, 1, 10), c.expected) << "text '" << c.text << "' width " << c.width;
  }
}

TEST(PutPadded, WritesInTheCurrentColoursAndAdvancesTheCursor) {
  fresh_console();
  console_set_text_colour(YELLOW);
  console_set_background(CYAN);
  console_move_cursor(10, 5);
  put_padded("AB", 4, ' ');
  EXPECT_EQ(console().column, 14);
  for (int c = 10; c < 14; ++c) {
    EXPECT_EQ(console_text_colour_at(c, 5), YELLOW);
    EXPECT_EQ(console_background_at(c, 5), CYAN);
  }
  EXPECT_EQ(console_background_at(14, 5), BLACK);
}

TEST(MainScreen, LaysOutFramesTitleAndHelpText) {
  fresh_console();
  draw_main_screen();

  EXPECT_FALSE(console().cursor_visible);
  EXPECT_EQ(screen_text(32, 2, 18), "VORBY EGG SELECTOR");

  // Status box (2,3)-(79,5).
  EXPECT_EQ(screen_text(2, 3, 78), std::string(1, FRAME_TOP_LEFT) + std::string(76, H) + FRAME_TOP_RIGHT);
  EXPECT_EQ(screen_text(2, 4, 78), std::string(1, V) + std::string(76, ' ') + V);
  EXPECT_EQ(screen_text(2, 5, 78), std::string(1, FRAME_BOTTOM_LEFT) + std::string(76, H) + FRAME_BOTTOM_RIGHT);
  // File box (2,6)-(20,17).
  EXPECT_EQ(screen_text(2, 6, 19), std::string(1, FRAME_TOP_LEFT) + std::string(17, H) + FRAME_TOP_RIGHT);
  for (int row = 7; row <= 16; ++row) {
    EXPECT_EQ(screen_text(2, row, 19), std::string(1, V) + std::string(17, ' ') + V) << "row " << row;
  }
  EXPECT_EQ(screen_text(2, 17, 19), std::string(1, FRAME_BOTTOM_LEFT) + std::string(17, H) + FRAME_BOTTOM_RIGHT);
  // Selection box (2,18)-(79,24).
  EXPECT_EQ(screen_text(2, 18, 78), std::string(1, FRAME_TOP_LEFT) + std::string(76, H) + FRAME_TOP_RIGHT);
  EXPECT_EQ(screen_text(2, 24, 78), std::string(1, FRAME_BOTTOM_LEFT) + std::string(76, H) + FRAME_BOTTOM_RIGHT);

  for (int i = 0; i < HELP_LINES; ++i) EXPECT_EQ(info_line(i), HELP_TEXT[i]);
  EXPECT_EQ(info_line(9), "");
  EXPECT_EQ(info_line(0), "Welcome to the Vorby Egg Selector v1.2!");
  EXPECT_EQ(info_line(8), "Hit ESC or Q when you're done.");

  // Every cell is white on red; row 1, row 25 and column 80 stay blank.
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      ASSERT_EQ(console_background_at(col, row), RED) << col << "," << row;
      ASSERT_EQ(console_text_colour_at(col, row), WHITE) << col << "," << row;
    }
    EXPECT_EQ(console_char_at(80, row), ' ');
  }
  EXPECT_EQ(screen_text(1, 1, 80), std::string(80, ' '));
  EXPECT_EQ(screen_text(1, 25, 80), std::string(80, ' '));
}

TEST(InfoPanel, BlanksRowsPastTheLinesGiven) {
  fresh_console();
  draw_main_screen();
  const char* lines[] = {"one", "two"};
  show_info_panel(lines, 2);
  EXPECT_EQ(info_line(0), "one");
  EXPECT_EQ(info_line(1), "two");
  for (int i = 2; i < 10; ++i) EXPECT_EQ(info_line(i), "");
}

TEST(StatusLine, RewritesTheWholeLineAndCutsAt74) {
  fresh_console();
  draw_main_screen();
  show_status(std::string(80, 'x'), false);
  EXPECT_EQ(status_line(), std::string(74, 'x'));
  EXPECT_EQ(console_char_at(78, 4), ' ');  // the margin stays blank
  show_status("C:\\", true);
  EXPECT_EQ(status_line(), "C:\\");
  EXPECT_EQ(console_text_colour_at(4, 4), WHITE + BLINK);
  EXPECT_EQ(console_background_at(4, 4), RED);
  show_status("C:\\", false);
  EXPECT_EQ(console_text_colour_at(4, 4), WHITE);
}

TEST(ShowError, BlinksUntilAnyKeyThenShowsTheDirectory) {
  fresh_console();
  draw_main_screen();
  set_status_rest("C:\\GAMES");  // the directory the status line rests on
  // An extended key is consumed whole: the next read sees the 'z'.
  keys_on_stdin(std::string("\0\x48z", 3));
  show_error("Can't change to that directory");
  EXPECT_EQ(status_line(), "C:\\GAMES");
  EXPECT_EQ(console_text_colour_at(4, 4), WHITE);
  EXPECT_EQ(read_key(), 'z');
}

TEST(AskYesNo, IgnoresEveryKeyButYAndN) {
  struct Case {
    std::string keys;
    int answer;
    std::string left;  // key read after the question
  };
  const Case cases[] = {
      {std::string("\r\x1b\0\x48qaY!", 8), 1, "!"},
      {"y!", 1, "!"},
      {std::string("\x03n!", 3), 0, "!"},
      {"N!", 0, "!"},
  };
  for (const Case& c : cases) {
    fresh_console();
    keys_on_stdin(c.keys);
    set_status_rest("C:\\X");  // the directory the status line rests on
    EXPECT_EQ(ask_yes_no("Run VORBY.EXE now?"), c.answer);
    EXPECT_EQ(status_line(), "C:\\X");
    EXPECT_EQ(read_key(), c.left[0]);
  }
}

TEST(ReadKey, ExtendedKeysAre256PlusTheScanCode) {
  keys_on_stdin(std::string("\0\x48\0\x50\x03\r", 6));
  EXPECT_EQ(read_key(), KEY_UP);
  EXPECT_EQ(read_key(), KEY_DOWN);
  EXPECT_EQ(read_key(), 3);
  EXPECT_EQ(read_key(), 13);
}

// The mouse is no key, and Ctrl-L redraws: neither acknowledges a message
// nor reaches whoever reads the next key.
TEST(ReadKey, TheMouseAndCtrlLAreNoKeys) {
  fresh_console();
  draw_main_screen();
  set_status_rest("C:\\GAMES");  // the directory the status line rests on
  const std::string click = std::string("\0\xff\x01\x05\x0c", 5);
  const std::string ctrl_l = "\x0c";
  keys_on_stdin(click + ctrl_l + "x" + click + ctrl_l + "z");
  show_error("Can't change to that directory");
  EXPECT_EQ(read_key(), 'z');
}

TEST(ResetScreen, LeavesGreyOnBlackWithTheCursorHome) {
  fresh_console();
  draw_main_screen();
  console_move_cursor(40, 12);
  reset_screen();
  EXPECT_TRUE(console().cursor_visible);
  EXPECT_EQ(console().column, 1);
  EXPECT_EQ(console().row, 1);
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      ASSERT_EQ(console_char_at(col, row), ' ');
      ASSERT_EQ(console_text_colour_at(col, row), LIGHT_GREY);
      ASSERT_EQ(console_background_at(col, row), BLACK);
    }
}

// The message goes to standard output; the child sends that to stderr so it can be matched.
TEST(FatalErrorDeathTest, WritesTheMessageAndEndsWithStatusOneAfterOneKey) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        dup2(2, 1);
        keys_on_stdin("k");
        draw_main_screen();
        fatal_error("Out of memory");
      },
      testing::ExitedWithCode(1), "EGG SELECTOR FATAL ERROR:\nOut of memory\n\nHit a key[.][.][.]\n");
}

TEST(FatalErrorDeathTest, EndsAtOnceWhenTheKeysHaveRunOut) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        dup2(2, 1);
        keys_on_stdin("");
        read_key();
      },
      testing::ExitedWithCode(1), "Keyboard input ended");
}

}  // namespace

TEST(ConsoleChanges, OnlyRowsWhoseCellsReallyChangeAreMarked) {
  console_reset_model();
  bool rows[SCREEN_ROWS];
  EXPECT_TRUE(console_take_changes(rows));  // a reset marks everything
  EXPECT_TRUE(rows[0] && rows[SCREEN_ROWS - 1]);
  EXPECT_FALSE(console_take_changes(rows)) << "the marks are cleared when taken";

  // Rewriting what is already there (the file panel redrawn after a key that moved nothing) marks nothing.
  console_move_cursor(4, 7);
  console_write("   ");
  console_set_text_colour(LIGHT_GREY);
  console_move_cursor(1, 1);
  EXPECT_FALSE(console_take_changes(rows));

  console_move_cursor(4, 7);
  console_set_background(CYAN);
  console_write("   ");  // the same spaces in other colours
  console_move_cursor(80, 9);
  console_write("xy");  // wraps into row 10
  ASSERT_TRUE(console_take_changes(rows));
  for (int row = 0; row < SCREEN_ROWS; ++row) EXPECT_EQ(rows[row], row == 6 || row == 8 || row == 9) << "row " << row + 1;

  console_clear();
  ASSERT_TRUE(console_take_changes(rows));
  for (int row = 0; row < SCREEN_ROWS; ++row) EXPECT_TRUE(rows[row]) << "row " << row + 1;
}
