// What the terminal to draw on is and how to speak to it: opened and read
// from its terminfo description once, when full-screen mode begins. The
// writer (terminal.cpp) builds its frames from these texts alone.
#pragma once

#include <string>
#include <vector>

#include "platform/console/colour_map.h"
#include "platform/console/key_sequences.h"
#include "platform/fd/unique_fd.h"

// The escape sequences the writer uses, without padding marks; an empty text
// where the terminal has none.
struct TerminalDescription {
  std::string cup;
  std::string cuf;  // by a count
  std::string clear;
  std::string sgr0;
  std::string setaf;
  std::string setab;
  std::string bold;
  std::string blink;
  std::string rev;
  std::string smul;
  std::string civis;
  std::string cnorm;
  std::string smacs;
  std::string rmacs;
  std::string acsc;
  std::string rep;
  bool rep_single_bytes_only = false;  // the repeat works only after a one-byte character
  bool bce = false;
  bool last_cell_scrolls = false;
  Palette palette = Palette::MONOCHROME;
  // The size the description gives, for a window that cannot be measured.
  int rows = 24;
  int columns = 80;
  // The keys as the description names them (sent in keypad transmit mode),
  // for the keyboard; and whether the terminal reports the mouse in SGR form.
  // Both only when the keys are read from this very terminal.
  std::vector<TerminalKey> keys;
  bool mouse = false;
  // Into full-screen mode (keypad transmit and mouse reports on), and out of
  // it to what the terminal showed before (both off again).
  std::string enter;
  std::string leave;
};

// Opens the terminal to draw on (the controlling terminal, else standard
// input's) and reads the description TERM names. Returns its descriptor;
// or none with `refusal` empty when there is no terminal at all, or none with
// one line saying why this terminal cannot show the screen.
UniqueFd terminal_describe(TerminalDescription& description, std::string& refusal);

// A capability's text with its parameters, without padding marks; empty when `text` is.
std::string with_parameters(const std::string& text, long first, long second = 0);
