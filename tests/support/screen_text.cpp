/*
 * Reads characters and colours back out of the console model. Callers pass 1-based columns and
 * rows, which are turned into the model's 0-based cells.
 */
#include "support/screen_text.h"

#include "platform/console/console.h"
#include "screen/geometry.h"

std::string screen_text(int column, int row, int width) {
  std::string text;
  // One character per cell: column 5 with width 3 reads columns 5, 6 and 7.
  for (int c = column; c < column + width; ++c) text += console_char_at(c, row);
  return text;
}

namespace {
std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}
}  // namespace

std::string status_line() { return trimmed(screen_text(STATUS_COLUMN, STATUS_ROW, STATUS_WIDTH)); }

std::string info_line(int index) { return trimmed(screen_text(INFO_COLUMN, INFO_TOP_ROW + index, INFO_WIDTH)); }

void fresh_console() { console_reset_model(); }

char console_char_at(int column, int row) { return static_cast<char>(console().cells[row - 1][column - 1].ch); }

int console_text_colour_at(int column, int row) {
  const unsigned char a = console().cells[row - 1][column - 1].attr;
  // The low four bits are the text colour, and the BLINK bit is kept in place.
  return (a & 0x0F) | (a & BLINK);
}

// The high nibble, masked to three bits, is the background.
int console_background_at(int column, int row) { return (console().cells[row - 1][column - 1].attr >> 4) & 7; }
