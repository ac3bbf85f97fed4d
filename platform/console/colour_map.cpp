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
  // A bright colour on its own base colour (light red on red) is a faint text
  // beside the white ones. Where the palette cannot show it, it shows plain:
  // neither bold nor marked, fainter than bold white.
  const bool faint = bright && text == background;
  if (palette == Palette::MONOCHROME) {
    c.reverse = background != (screen_background & 7);
    c.bold = bright && !faint;
    c.underline = text != 0 && text != PC_LIGHT_GREY && !faint;
    return c;
  }
  c.foreground = terminal_colour_of(text);
  c.background = terminal_colour_of(background);
  if (palette == Palette::SIXTEEN) {
    if (bright) c.foreground += 8;
    return c;
  }
  c.bold = bright && !faint;
  // In its base colour it would vanish: light grey instead (black on light grey).
  if (faint) c.foreground = terminal_colour_of(text == PC_LIGHT_GREY ? 0 : PC_LIGHT_GREY);
  return c;
}
