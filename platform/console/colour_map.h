// PC text colours on a terminal. The PC numbers its colours black, blue,
// green, cyan, red, magenta, brown, light grey (then the bright versions);
// terminals number them black, red, green, yellow, blue, magenta, cyan, white.
#pragma once

enum class Palette { MONOCHROME, EIGHT, SIXTEEN };

struct TerminalColours {
  int foreground;  // terminal colour number: 0-7, or 8-15 with SIXTEEN; unused on MONOCHROME
  int background;  // terminal colour number 0-7; unused on MONOCHROME
  bool bold;       // a bright text colour where the palette cannot show it
  bool blink;
  bool reverse;    // MONOCHROME: a background other than the screen's own
  bool underline;  // MONOCHROME: a coloured text, told apart from white and grey
};

// The terminal number of a PC colour 0-7.
int terminal_colour_of(int pc_colour);

// The terminal colours of a cell's attribute byte (bits 0-3 text, 4-6 background,
// 7 blink). `screen_background` is the PC background of the last clear: on a
// monochrome terminal it shows as the normal background and every other one in reverse.
// A bright colour on its own base colour (light red on red) is the faint text
// beside white: where the palette cannot show it, it is neither bold nor
// underlined, and on eight colours it is light grey (black on light grey).
TerminalColours terminal_colours_of(unsigned char attr, Palette palette, int screen_background);
