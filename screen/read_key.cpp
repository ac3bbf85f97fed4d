#include "platform/console/keyboard.h"
#include "screen/screen.h"

// An extended key arrives as 0 and its scan code; one call consumes both, so
// nothing of it is left for whoever reads next.
int read_key() {
  int key = keyboard_read_byte();
  if (key == 0) {
    key = keyboard_read_byte();
    if (key >= 0) key += KEY_EXTENDED;
  }
  if (key < 0) fatal_error("Keyboard input ended");
  return key;
}
