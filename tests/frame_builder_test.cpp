#include "platform/console/frame_builder.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console/colour_map.h"
#include "platform/console/console.h"
#include "platform/console/cp437.h"
#include "screen/screen.h"
#include "support/fake_terminal.h"

namespace {

// A made-up terminal and what the writer is told about it.
struct MadeUpTerminal {
  const char* what;
  Palette palette;
  bool unicode = true;
  bool bce = false;
  bool am_without_xenl = false;
  bool rep = false;
  bool rep_single_bytes_only = false;
  int rows = SCREEN_ROWS;
  int columns = SCREEN_COLUMNS;
};

struct Rig {
  TerminalDescription description;
  FrameTarget target;
  FakeTerminal terminal;
  TerminalScreen shown;
};

void prepare(Rig& rig, const MadeUpTerminal& s) {
  rig.description = made_up_description(s.palette);
  rig.description.bce = s.bce;
  rig.description.last_cell_scrolls = s.am_without_xenl;
  if (s.rep) rig.description.rep = MADE_UP_REP;
  rig.description.rep_single_bytes_only = s.rep_single_bytes_only;
  rig.target = FrameTarget{&rig.description, s.unicode, s.rows, s.columns};
  rig.terminal = fake_terminal(s.rows, s.columns);
  rig.terminal.clears_in_background = s.bce;
  rig.terminal.wrap_waits = !s.am_without_xenl;
  rig.terminal.repeats_single_bytes_only = s.rep_single_bytes_only;
  rig.shown = TerminalScreen{};
}

// Sends the model's changes (everything, with `repaint`) to the made-up terminal.
std::string flush(Rig& rig, bool repaint = false) {
  bool rows[SCREEN_ROWS];
  console_take_changes(rows);
  const std::string frame = build_frame(rig.shown, console(), rows, repaint, rig.target);
  fake_terminal_feed(rig.terminal, frame);
  return frame;
}

std::string utf8(char32_t c) {
  std::string text;
  if (c < 0x80) return std::string(1, static_cast<char>(c));
  if (c < 0x800) return {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
  return {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
          static_cast<char>(0x80 | (c & 0x3F))};
}

// What a cell of the model should look like on that terminal.
FakeCell expected_look(Cell cell, const Rig& rig, unsigned char screen_attr) {
  FakeCell look;
  if (rig.target.unicode) {
    look.glyph = utf8(cp437_to_unicode(cell.ch));
  } else {
    const std::string frames{FRAME_TOP_LEFT, FRAME_TOP_RIGHT, FRAME_BOTTOM_LEFT, FRAME_BOTTOM_RIGHT, FRAME_HORIZONTAL,
                             FRAME_VERTICAL};
    const std::size_t frame = frames.find(static_cast<char>(cell.ch));
    look.glyph = frame != std::string::npos ? std::string("acs:") + "lkmjqx"[frame]
                 : cell.ch == 0                ? std::string(" ")
                                               : std::string(1, static_cast<char>(cell.ch));
  }
  const TerminalColours colours = terminal_colours_of(cell.attr, rig.description.palette, (screen_attr >> 4) & 7);
  if (rig.description.palette != Palette::MONOCHROME) {
    look.foreground = colours.foreground;
    look.background = colours.background;
  }
  look.bold = colours.bold;
  look.blink = colours.blink;
  look.reverse = colours.reverse;
  look.underline = colours.underline;
  return look;
}

std::string describe(const FakeCell& c) {
  return "'" + c.glyph + "' fg " + std::to_string(c.foreground) + " bg " + std::to_string(c.background) +
         (c.bold ? " bold" : "") + (c.blink ? " blink" : "") + (c.reverse ? " reverse" : "") +
         (c.underline ? " underline" : "");
}

// A blank shows only its background (and reverse); a glyph shows everything.
bool looks_alike(const FakeCell& want, const FakeCell& got) {
  if (want.glyph != got.glyph || want.background != got.background || want.reverse != got.reverse) return false;
  if (want.glyph == " ") return true;
  return want.foreground == got.foreground && want.bold == got.bold && want.blink == got.blink &&
         want.underline == got.underline;
}

// Every cell of the window as the model says, the cursor too; nothing the terminal could not take.
void expect_terminal_shows_model(const Rig& rig, const std::string& step) {
  const Console& model = console();
  const FakeTerminal& t = rig.terminal;
  for (const std::string& fault : t.faults) ADD_FAILURE() << step << ": " << fault;
  EXPECT_EQ(t.scrolls, 0) << step << ": the terminal scrolled";
  int wrong = 0;
  for (int row = 0; row < t.rows; ++row)
    for (int column = 0; column < t.columns; ++column) {
      // The last cell of a terminal that scrolls on writing it is never written.
      if (rig.description.last_cell_scrolls && row == t.rows - 1 && column == t.columns - 1) continue;
      const bool inside = row < SCREEN_ROWS && column < SCREEN_COLUMNS;
      const Cell cell = inside ? model.cells[row][column] : Cell{' ', model.clear_attr};
      const FakeCell want = expected_look(cell, rig, model.clear_attr);
      const FakeCell& got = t.cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
      if (!looks_alike(want, got) && ++wrong <= 5)
        ADD_FAILURE() << step << ": column " << column + 1 << ", row " << row + 1 << " shows " << describe(got)
                      << ", the model has " << describe(want);
    }
  EXPECT_EQ(t.cursor_visible, model.cursor_visible) << step;
  if (model.cursor_visible) {
    EXPECT_EQ(t.row, model.row - 1) << step << ": cursor row";
    EXPECT_EQ(t.column, model.column - 1) << step << ": cursor column";
  }
}

void write_at(int column, int row, int colour, int background, const std::string& text) {
  console_move_cursor(column, row);
  console_set_text_colour(colour);
  console_set_background(background);
  console_write(text);
}

std::string padded(const std::string& text, std::size_t width) { return text + std::string(width - text.size(), ' '); }

// A screen of the selector's kind: frames, a blinking question, a listing with
// its highlight, coloured text in bright and dark colours, side by side in one row.
void draw_screen() {
  console_reset_model();
  console_set_text_colour(WHITE);
  console_set_background(RED);
  console_clear();
  console_show_cursor(false);
  const std::string top = FRAME_TOP_LEFT + std::string(76, FRAME_HORIZONTAL) + FRAME_TOP_RIGHT;
  write_at(2, 3, WHITE, RED, top);
  write_at(2, 4, WHITE, RED, std::string(1, FRAME_VERTICAL) + " ");
  write_at(4, 4, WHITE + BLINK, RED, padded("Add this data file to the list? Please press Y or N...", 74));
  write_at(78, 4, WHITE, RED, std::string(" ") + FRAME_VERTICAL);
  const char* names[] = {"..", "ADDONS", "CASTLE.EGG", "CAVE.EGG"};
  for (int i = 0; i < 4; ++i) {
    write_at(2, 7 + i, WHITE, RED, std::string(1, FRAME_VERTICAL) + " ");
    write_at(4, 7 + i, i < 2 ? YELLOW : WHITE, i == 0 ? CYAN : RED, padded(names[i], 15));
    write_at(19, 7 + i, WHITE, RED, std::string(" ") + FRAME_VERTICAL);
  }
  write_at(24, 9, LIGHT_RED, RED, "Light red,");
  write_at(35, 9, RED, BLACK, "then red on black,");
  write_at(54, 9, CYAN, RED, "then cyan");
  write_at(2, 24, WHITE, RED, FRAME_BOTTOM_LEFT + std::string(76, FRAME_HORIZONTAL) + FRAME_BOTTOM_RIGHT);
}

// The changes a session makes, each one flushed and checked.
void run_session(Rig& rig) {
  draw_screen();
  flush(rig, true);
  expect_terminal_shows_model(rig, "the first frame");

  // The highlight moves down: the old row's fifteen cells go back to red, names and blanks alike.
  write_at(4, 7, YELLOW, RED, padded("..", 15));
  write_at(4, 8, YELLOW, CYAN, padded("ADDONS", 15));
  flush(rig);
  expect_terminal_shows_model(rig, "the highlight moved");

  // Only the text colour changes: yellow to white, bright to dark, coloured to grey.
  write_at(4, 7, WHITE, RED, "..");
  write_at(24, 9, RED, RED, "Light red,");
  write_at(24, 9, LIGHT_GREY, RED, "Light");
  write_at(54, 9, WHITE, RED, "then cyan");
  flush(rig);
  expect_terminal_shows_model(rig, "text colours changed");

  // The question is answered: the same text stops blinking.
  write_at(4, 4, WHITE, RED, padded("Add this data file to the list? Please press Y or N...", 74));
  flush(rig);
  expect_terminal_shows_model(rig, "blinking stopped");

  // Only the background changes, under blanks and under text.
  write_at(35, 9, RED, RED, "then red on black,");
  write_at(30, 12, WHITE, BLACK, "          ");
  flush(rig);
  expect_terminal_shows_model(rig, "backgrounds changed");

  // Blanks become text and text blanks; the cursor shows.
  write_at(30, 12, WHITE, BLACK, "  X  ");
  write_at(4, 10, WHITE, RED, padded("", 15));
  console_move_cursor(5, 4);
  console_show_cursor(true);
  flush(rig);
  expect_terminal_shows_model(rig, "text and blanks swapped, cursor shown");

  // A repaint, as after a resize or a return to the foreground.
  flush(rig, true);
  expect_terminal_shows_model(rig, "a repaint");
}

TEST(FrameBuilder, EachMadeUpTerminalShowsTheModelAfterEveryFrame) {
  const MadeUpTerminal setups[] = {
      {"monochrome", Palette::MONOCHROME},
      {"8 colours", Palette::EIGHT},
      {"16 colours", Palette::SIXTEEN},
      {"16 colours, clears in the current background (bce)", Palette::SIXTEEN, true, true},
      {"8 colours, am without xenl", Palette::EIGHT, true, false, true},
      {"16 colours with a repeat (rep)", Palette::SIXTEEN, true, false, false, true},
      {"a repeat only after one-byte characters", Palette::SIXTEEN, true, false, false, true, true},
      {"no UTF-8: the line-drawing set", Palette::EIGHT, false},
      {"monochrome without UTF-8, with a repeat", Palette::MONOCHROME, false, false, false, true},
      {"a larger window", Palette::SIXTEEN, true, false, false, true, false, 30, 90},
      {"a larger window, am without xenl", Palette::EIGHT, true, false, true, false, false, 27, 84},
      {"a larger monochrome window", Palette::MONOCHROME, true, false, false, false, false, 26, 81},
      // The layout leaves row 25 blank: a window of 80 x 24 shows rows 1 to 24 as 80 x 25 does.
      {"80 x 24", Palette::SIXTEEN, true, false, false, false, false, 24, 80},
      {"80 x 24, am without xenl", Palette::EIGHT, true, false, true, false, false, 24, 80},
      {"80 x 24 with a repeat, clearing in the background", Palette::SIXTEEN, true, true, false, true, false, 24, 80},
  };
  for (const MadeUpTerminal& setup : setups) {
    SCOPED_TRACE(setup.what);
    Rig rig;
    prepare(rig, setup);
    run_session(rig);
  }
}

TEST(FrameBuilder, SendsOnlyWhatChanged) {
  Rig rig;
  prepare(rig, {"16 colours", Palette::SIXTEEN});
  draw_screen();
  flush(rig, true);
  EXPECT_EQ(flush(rig), "") << "nothing changed";

  write_at(40, 12, RED, RED, " ");  // changed in the model, yet it looks the same
  EXPECT_EQ(flush(rig), "") << "a blank that only changed its text colour";

  const int before = rig.terminal.glyphs_written;
  write_at(40, 12, WHITE, RED, "Y");
  flush(rig);
  EXPECT_EQ(rig.terminal.glyphs_written - before, 1);
  expect_terminal_shows_model(rig, "one cell");
}

TEST(FrameBuilder, ARepeatShortensLongRuns) {
  Rig plain;
  prepare(plain, {"16 colours", Palette::SIXTEEN});
  draw_screen();
  const std::size_t without = flush(plain, true).size();
  Rig repeating;
  prepare(repeating, {"16 colours with a repeat", Palette::SIXTEEN, true, false, false, true});
  draw_screen();
  const std::size_t with = flush(repeating, true).size();
  EXPECT_LT(with * 2, without) << "the frames' double lines and the blank rows repeated";
  expect_terminal_shows_model(repeating, "with a repeat");
}

TEST(FrameBuilder, ATooSmallWindowGetsTheNoticeThenTheWholeScreen) {
  Rig rig;
  prepare(rig, {"a small window", Palette::SIXTEEN, true, false, false, false, false, 20, 60});
  draw_screen();
  fake_terminal_feed(rig.terminal, build_notice_frame(rig.shown, rig.target));
  std::string shown;
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 59; ++column)
      shown += rig.terminal.cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)].glyph;
  // Wrapped at 59 columns, the last one left free.
  EXPECT_EQ(shown, "Please make the window at least 80 x 24 (now 60 x 20), or p"
                   "ress Q to leave" + std::string(44, ' '));
  EXPECT_FALSE(rig.terminal.cursor_visible);

  // Grown large enough: the next frame repaints everything, though no row changed since.
  rig.target.rows = SCREEN_ROWS;
  rig.target.columns = SCREEN_COLUMNS;
  FakeTerminal grown = fake_terminal(SCREEN_ROWS, SCREEN_COLUMNS);
  rig.terminal = grown;
  flush(rig);
  expect_terminal_shows_model(rig, "after the notice");
}

}  // namespace
