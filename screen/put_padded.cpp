#include <string>

#include "platform/console/console.h"
#include "screen/screen.h"

// Writes exactly `width` cells: the text up to its first zero byte, cut at
// `width`, then the fill character. The panels rely on this to blank whatever
// a longer earlier text left behind.
void put_padded(const std::string& text, int width, char fill) {
  if (width <= 0) return;
  const std::size_t limit = static_cast<std::size_t>(width);
  std::size_t shown = 0;
  while (shown < text.size() && shown < limit && text[shown] != '\0') ++shown;
  console_write(std::string_view(text.data(), shown));
  if (shown < limit) console_write(std::string(limit - shown, fill));
}

void draw_box(int x1, int y1, int x2, int y2) {
  const int w = x2 - x1;
  console_move_cursor(x1, y1);
  put_padded(std::string(1, FRAME_TOP_LEFT), w, FRAME_HORIZONTAL);
  console_write(std::string(1, FRAME_TOP_RIGHT));
  for (int y = y1 + 1; y < y2; ++y) {
    console_move_cursor(x1, y);
    put_padded(std::string(1, FRAME_VERTICAL), w, ' ');
    console_write(std::string(1, FRAME_VERTICAL));
  }
  console_move_cursor(x1, y2);
  put_padded(std::string(1, FRAME_BOTTOM_LEFT), w, FRAME_HORIZONTAL);
  console_write(std::string(1, FRAME_BOTTOM_RIGHT));
}
