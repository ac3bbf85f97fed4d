// PC text colours on a curses terminal. The PC numbers its colours
// black, blue, green, cyan, red, magenta, brown, light grey (then the bright
// versions); curses numbers them black, red, green, yellow, blue, magenta, cyan, white.
#pragma once

struct TerminalColours {
  int foreground;  // curses colour number: 0-7, or 8-15 on a 16-colour terminal
  int background;  // curses colour number 0-7
  bool bold;       // stands in for a bright foreground on an 8-colour terminal
  bool blink;
};

// The curses number of a PC colour 0-7.
int curses_colour_of(int pc_colour);

// The terminal colours of a cell's attribute byte (bits 0-3 text, 4-6 background, 7 blink).
TerminalColours terminal_colours_of(unsigned char attr, bool sixteen_colours);
