#include "support/screen_text.h"

#include "platform/console/console.h"

std::string screen_text(int column, int row, int width) {
  std::string text;
  for (int c = column; c < column + width; ++c) text += console_char_at(c, row);
  return text;
}

namespace {
std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}
}  // namespace

std::string status_line() { return trimmed(screen_text(4, 4, 74)); }

std::string info_line(int index) { return trimmed(screen_text(24, 7 + index, 55)); }

void fresh_console() { console_reset_model(); }
