/*
 * Holds the single console model that all drawing writes to. console() resets it on first use.
 * Writes store each byte with the current attribute and mark only rows whose cells really change.
 * console_take_changes hands those marks to the terminal writer and clears them, so each change is
 * reported once.
 */
#include "platform/console/console.h"

#include <cstring>

namespace {
Console the_console;
// Lets console() reset the model on first use, so no caller has to call console_reset_model first.
bool initialised = false;

void mark_all_rows() {
  for (bool& changed : the_console.row_changed) changed = true;
}

void scroll_up() {
  mark_all_rows();
  // Rows 2 to 25 move up one. The new bottom row takes the current colours, not those of the last
  // clear.
  std::memmove(&the_console.cells[0], &the_console.cells[1], sizeof(the_console.cells[0]) * (SCREEN_ROWS - 1));
  for (Cell& c : the_console.cells[SCREEN_ROWS - 1]) c = Cell{' ', console_attr()};
}
}  // namespace

bool cell_is_blank(Cell cell) { return cell.ch == ' ' || cell.ch == 0; }

bool cell_shows_in(Cell cell, unsigned char attr) {
  // 0x70 keeps the background bits. For example, a space in 0x17 shows in 0x1E, because both have
  // background 1.
  return cell.attr == attr || (cell_is_blank(cell) && (cell.attr & 0x70) == (attr & 0x70));
}

bool cells_look_same(Cell a, Cell b) {
  if (cell_is_blank(a) && cell_is_blank(b)) return cell_shows_in(a, b.attr);
  return a.ch == b.ch && a.attr == b.attr;
}

Console& console() {
  if (!initialised) console_reset_model();
  return the_console;
}

void console_reset_model() {
  initialised = true;
  the_console.text_colour = 7;
  the_console.background = 0;
  the_console.cursor_visible = true;
  the_console.clear_attr = 0x07;
  for (auto& row : the_console.cells)
    for (Cell& c : row) c = Cell{' ', 0x07};
  the_console.column = 1;
  the_console.row = 1;
  mark_all_rows();
}

unsigned char console_attr() {
  const Console& c = console();
  // For example, text colour 14 with BLINK on background 1 gives 0x0E | 0x10 | 0x80 = 0x9E.
  return static_cast<unsigned char>((c.text_colour & 0x0F) | ((c.background & 7) << 4) | (c.text_colour & BLINK));
}

void console_set_text_colour(int colour) { console().text_colour = colour & (0x0F | BLINK); }

void console_set_background(int colour) { console().background = colour & 7; }

void console_clear() {
  Console& c = console();
  c.clear_attr = console_attr();
  for (auto& row : c.cells)
    for (Cell& cell : row) cell = Cell{' ', c.clear_attr};
  mark_all_rows();
  c.column = 1;
  c.row = 1;
}

void console_show_cursor(bool visible) { console().cursor_visible = visible; }

void console_move_cursor(int column, int row) {
  // Positions outside 1..80 and 1..25 are ignored, and the cursor stays where it was.
  if (column < 1 || column > SCREEN_COLUMNS || row < 1 || row > SCREEN_ROWS) return;
  Console& c = console();
  c.column = column;
  c.row = row;
}

// Every byte shows as its glyph and takes one cell. Past column 80 the cursor
// wraps to the next row, and past row 25 the screen scrolls, as the text screen does.
void console_write(std::string_view bytes) {
  Console& c = console();
  const unsigned char attr = console_attr();
  for (char b : bytes) {
    Cell& cell = c.cells[c.row - 1][c.column - 1];
    const Cell written{static_cast<unsigned char>(b), attr};
    // Writing the same byte in the same colours marks nothing, so redrawing unchanged text costs
    // the writer nothing.
    if (cell.ch != written.ch || cell.attr != written.attr) {
      cell = written;
      c.row_changed[c.row - 1] = true;
    }
    if (++c.column > SCREEN_COLUMNS) {
      c.column = 1;
      if (++c.row > SCREEN_ROWS) {
        scroll_up();
        c.row = SCREEN_ROWS;
      }
    }
  }
}

bool console_take_changes(bool (&rows)[SCREEN_ROWS]) {
  Console& c = console();
  bool any = false;
  for (int row = 0; row < SCREEN_ROWS; ++row) {
    rows[row] = c.row_changed[row];
    any = any || rows[row];
    c.row_changed[row] = false;
  }
  return any;
}
