// The text console: a model of the 80 x 25 colour text screen.
// All drawing works on this model; the terminal writer copies it to the real
// terminal before every wait for a key, so tests can read it cell by cell.
#pragma once

#include <cstdint>
#include <string_view>

constexpr int SCREEN_COLUMNS = 80;
constexpr int SCREEN_ROWS = 25;
// The rows a window needs: nothing is ever drawn in row 25 (screen/geometry.h),
// so a window of 80 x 24 shows the whole screen.
constexpr int WINDOW_ROWS_NEEDED = 24;
constexpr int BLINK = 128;

// One character cell: a code page 437 byte and its attribute byte
// (bits 0-3 text colour, bits 4-6 background, bit 7 blink).
struct Cell {
  unsigned char ch;
  unsigned char attr;
};

// A space or a zero byte: it shows no glyph, so neither its text colour nor
// its blink can be seen, only its background.
bool cell_is_blank(Cell cell);

// The cell looks right when written in the colours of `attr`: they are its
// own, or it is blank and only their background counts.
bool cell_shows_in(Cell cell, unsigned char attr);

// Two cells look the same on the screen: the same glyph in the same colours,
// or both blank on the same background. What looks the same is not drawn again.
bool cells_look_same(Cell a, Cell b);

struct Console {
  Cell cells[SCREEN_ROWS][SCREEN_COLUMNS];
  int text_colour;      // 0..15, plus BLINK
  int background;       // 0..7
  int column;           // cursor, 1-based
  int row;
  bool cursor_visible;
  unsigned char clear_attr;  // colours of the last clear, for cells outside 80 x 25
  // Rows whose cells changed since the terminal writer last looked, so that a
  // key that changes nothing costs no scan of the screen.
  bool row_changed[SCREEN_ROWS];
};

Console& console();
void console_reset_model();  // power-on state: grey on black, blank, cursor visible

void console_set_text_colour(int colour);
void console_set_background(int colour);
void console_clear();
void console_show_cursor(bool visible);
void console_move_cursor(int column, int row);
void console_write(std::string_view bytes);

unsigned char console_attr();  // the attribute byte of the current colours


// The terminal writer: true when some row changed since the last call, which clears the marks.
bool console_take_changes(bool (&rows)[SCREEN_ROWS]);
