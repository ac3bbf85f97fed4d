// A terminal made up for testing the frame builder: it understands the
// sequences of the made-up descriptions below and keeps what each cell shows,
// so a test can compare that with the console model.
#pragma once

#include <string>
#include <vector>

#include "platform/console/terminal_description.h"

// What one cell of the terminal shows. `glyph` is the text written there, or
// "acs:" and the letter for a line-drawing character.
struct FakeCell {
  std::string glyph = " ";
  int foreground = -1;  // -1: the terminal's default
  int background = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool underline = false;
};

struct FakeTerminal {
  int rows = 25;
  int columns = 80;
  bool auto_margins = true;      // writing the last column wraps...
  bool wrap_waits = true;        // ...at the next character (xenl), not at once
  bool clears_in_background = false;  // bce
  bool repeats_single_bytes_only = false;  // a repeat after a character of several bytes does nothing
  std::vector<std::vector<FakeCell>> cells;
  int row = 0;
  int column = 0;
  bool wrap_pending = false;
  bool cursor_visible = true;
  bool line_drawing = false;
  FakeCell pen;
  std::string last_glyph;
  int glyphs_written = 0;
  int scrolls = 0;
  std::vector<std::string> faults;  // bytes it did not understand, control bytes, repeats it could not do
};

// A terminal of that size showing blanks in its default colours.
FakeTerminal fake_terminal(int rows, int columns);
void fake_terminal_feed(FakeTerminal& terminal, const std::string& bytes);

// Made-up descriptions: every sequence is ESC "{", a name, its numbers, "}".
// The palette gives setaf and setab (none for MONOCHROME); bce, rep and
// am-without-xenl (last_cell_scrolls) are added by the test where it wants them.
TerminalDescription made_up_description(Palette palette);
// The repeat: the character, then ESC "{rep N}" for N more.
constexpr const char* MADE_UP_REP = "%p1%c\x1b{rep %p2%{1}%-%d}";
