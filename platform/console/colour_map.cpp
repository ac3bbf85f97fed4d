#include "platform/console/colour_map.h"

namespace {
// Indexed by the PC colour number.
constexpr int TERMINAL_COLOUR[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int PC_LIGHT_GREY = 7;
}  // namespace

int terminal_colour_of(int pc_colour) { return TERMINAL_COLOUR[pc_colour & 7]; }

TerminalColours terminal_colours_of(unsigned char attr, Palette palette, int screen_background) {
  const int text = attr & 7;
  const int background = (attr >> 4) & 7;
  const bool bright = (attr & 0x08) != 0;
  TerminalColours c{};
  c.blink = (attr & 0x80) != 0;
  if (palette == Palette::MONOCHROME) {
    c.reverse = background != (screen_background & 7);
    c.bold = bright;
    c.underline = text != 0 && text != PC_LIGHT_GREY;
    return c;
  }
  c.foreground = terminal_colour_of(text);
  c.background = terminal_colour_of(background);
  if (palette == Palette::SIXTEEN) {
    if (bright) c.foreground += 8;
    return c;
  }
  c.bold = bright;
  // Bold alone may not brighten: a bright colour on its own base colour would
  // vanish, so it shows on light grey instead (white on black).
  if (bright && text == background) c.background = terminal_colour_of(text == PC_LIGHT_GREY ? 0 : PC_LIGHT_GREY);
  return c;
}
