#include <string>

#include "platform/console/keyboard.h"
#include "platform/process/process.h"
#include "screen/screen.h"

// The single fatal path: the message stands alone on a cleared screen, one key
// is awaited (unless the keys have run out), and the process ends with status 1.
void fatal_error(const std::string& message) {
  reset_screen();
  keyboard_restore();
  const std::string text = "EGG SELECTOR FATAL ERROR:\n" + message + "\n\nHit a key...\n";
  platform_write_stdout(text.c_str());
  if (!keyboard_ended()) keyboard_read_byte();
  platform_exit(1);
}
