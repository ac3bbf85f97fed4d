#include "platform/console/colour_map.h"

namespace {
// Indexed by the PC colour number.
constexpr int CURSES_COLOUR[8] = {0, 4, 2, 6, 1, 5, 3, 7};
}

int curses_colour_of(int pc_colour) { return CURSES_COLOUR[pc_colour & 7]; }

TerminalColours terminal_colours_of(unsigned char attr, bool sixteen_colours) {
  const bool bright = (attr & 0x08) != 0;
  TerminalColours c{};
  c.foreground = curses_colour_of(attr & 7);
  if (bright && sixteen_colours) c.foreground += 8;
  c.bold = bright && !sixteen_colours;
  c.background = curses_colour_of((attr >> 4) & 7);
  c.blink = (attr & 0x80) != 0;
  return c;
}
