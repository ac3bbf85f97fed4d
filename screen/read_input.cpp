#include "platform/console/key_sequences.h"
#include "platform/console/keyboard.h"
#include "platform/console/terminal.h"
#include "platform/process/process.h"
#include "screen/screen.h"

namespace {
int next_byte() {
  const int byte = keyboard_read_byte();
  // Asked from the notice of a window too small: nothing saved, no game, as a start refused.
  if (byte == KEYBOARD_LEAVE) platform_exit(1);
  if (byte < 0) fatal_error("Keyboard input ended");
  return byte;
}

MouseAction mouse_action(int what) {
  switch (what) {
    case MOUSE_CLICK: return MouseAction::CLICK;
    case MOUSE_DOUBLE_CLICK: return MouseAction::DOUBLE_CLICK;
    case MOUSE_WHEEL_UP: return MouseAction::WHEEL_UP;
    case MOUSE_WHEEL_DOWN: return MouseAction::WHEEL_DOWN;
    default: return MouseAction::NONE;
  }
}
}  // namespace

// An extended key arrives as 0 and its scan code, the mouse as 0, its own code
// and three bytes; one call consumes each whole, so nothing of it is left for
// whoever reads next.
PlayerInput read_input() {
  for (;;) {
    PlayerInput input;
    input.key = next_byte();
    if (input.key == KEY_REDRAW) {
      terminal_redraw();
      continue;
    }
    if (input.key != 0) return input;
    const int scan = next_byte();
    if (scan != SCAN_MOUSE) {
      input.key = KEY_EXTENDED + scan;
      return input;
    }
    const int what = next_byte();
    input.column = next_byte();
    input.row = next_byte();
    input.mouse = mouse_action(what);
    if (input.mouse != MouseAction::NONE) return input;
  }
}
