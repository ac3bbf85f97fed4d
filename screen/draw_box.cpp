/*
 * Draws a frame with corners at (x1, y1) and (x2, y2), row by row in the current colours.
 */
#include <string>

#include "platform/console/console.h"
#include "screen/screen.h"

// In the colours current when it is called, as put_padded writes.
void draw_box(int x1, int y1, int x2, int y2) {
  // The left character plus w - 1 fill cells cover x1 to x2 - 1, so the closing character lands on
  // x2; for STATUS_BOX, cells 2 to 78, then 79.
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
