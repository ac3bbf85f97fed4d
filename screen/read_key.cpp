/*
 * Narrows read_input to keys, discarding every mouse action it reads.
 */
#include "screen/screen.h"

int read_key() {
  for (;;) {
    const PlayerInput input = read_input();
    if (input.mouse == MouseAction::NONE) return input.key;
  }
}
