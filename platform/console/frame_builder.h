// The frame builder: the bytes that take a terminal from what it shows to what
// the console model holds, in the escape sequences of the terminal's
// description, as few as it can. It reads and changes only the records it is
// given and sends nothing itself, so any terminal can be made up to try it.
#pragma once

#include <string>

#include "platform/console/console.h"
#include "platform/console/terminal_description.h"

constexpr int NO_COLOUR = -1;

// The terminal's pen: what the next character is written with.
struct Pen {
  int foreground = NO_COLOUR;
  int background = NO_COLOUR;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool underline = false;
  bool line_drawing = false;
  bool operator==(const Pen&) const = default;
};

// The terminal the frames are for: its description, whether it takes UTF-8
// (else the frames use its line-drawing set), and the window's size now.
struct FrameTarget {
  const TerminalDescription* description;
  bool unicode;
  int rows;
  int columns;
};

// The terminal as the frames built so far leave it, so that the next frame
// sends only what differs.
struct TerminalScreen {
  Cell cells[SCREEN_ROWS][SCREEN_COLUMNS] = {};
  bool known[SCREEN_ROWS][SCREEN_COLUMNS] = {};  // false: whatever the cell shows, write it again
  bool showing_notice = false;
  int cursor_row = -1;  // the cursor as the model last had it, 0-based; row -1: hidden, -2: not known
  int cursor_column = -1;
  int at_row = -1;  // where the terminal's cursor stands; -1: not sure
  int at_column = -1;
  bool pen_known = false;
  Pen pen;
};

// The frame that shows `model`: the cells of the rows marked in `rows` that
// look different, then the cursor. With `repaint` (or after the notice), the
// whole window cleared and drawn anew. Empty when nothing is to be sent.
std::string build_frame(TerminalScreen& screen, const Console& model, const bool (&rows)[SCREEN_ROWS], bool repaint,
                        const FrameTarget& target);

// The frame for a window too small for the screen: a notice of the size
// needed and the size now, and how to leave, alone on the cleared window.
std::string build_notice_frame(TerminalScreen& screen, const FrameTarget& target);
