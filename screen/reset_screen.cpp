/*
 * Puts the console back to light grey on black with a visible cursor, then closes the terminal.
 */
#include "platform/console/console.h"
#include "platform/console/terminal.h"
#include "screen/screen.h"

void reset_screen() {
  console_set_text_colour(LIGHT_GREY);
  console_set_background(BLACK);
  console_clear();
  console_show_cursor(true);
  terminal_close();
}
