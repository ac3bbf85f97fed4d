// Turns the bytes a terminal sends for its keys into the PC's key bytes:
// an extended key becomes a 0 byte followed by its scan code, and a report of
// the mouse a 0 byte, SCAN_MOUSE and three bytes of its own (below).
// Pure: the keyboard feeds it bytes, each with the time it arrived, and tells
// it when a short wait ran out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// PC scan codes of the extended keys.
constexpr unsigned char SCAN_F1 = 59;  // F1..F10 are 59..68
constexpr unsigned char SCAN_HOME = 71;
constexpr unsigned char SCAN_UP = 72;
constexpr unsigned char SCAN_PAGE_UP = 73;
constexpr unsigned char SCAN_LEFT = 75;
constexpr unsigned char SCAN_RIGHT = 77;
constexpr unsigned char SCAN_END = 79;
constexpr unsigned char SCAN_DOWN = 80;
constexpr unsigned char SCAN_PAGE_DOWN = 81;
constexpr unsigned char SCAN_INSERT = 82;
constexpr unsigned char SCAN_DELETE = 83;
constexpr unsigned char SCAN_SHIFT_TAB = 15;
constexpr unsigned char CTRL_SPACE_SCAN = 3;  // Ctrl-Space (a 0 byte from a terminal) is 0 then 3

// The mouse: 0, SCAN_MOUSE (a code no PC key has), what happened, then the
// column and the row of the cell (1-based; 255 for any beyond). Only the left
// button's presses and the wheel come through; releases, drags and the other
// buttons are dropped.
constexpr unsigned char SCAN_MOUSE = 255;
constexpr unsigned char MOUSE_CLICK = 1;
constexpr unsigned char MOUSE_DOUBLE_CLICK = 2;  // a second press on the same cell, soon after the first
constexpr unsigned char MOUSE_WHEEL_UP = 3;
constexpr unsigned char MOUSE_WHEEL_DOWN = 4;
constexpr std::int64_t DOUBLE_CLICK_MS = 500;

// A key as the terminal's description (terminfo) says the terminal sends it,
// and the PC's key bytes it stands for.
struct TerminalKey {
  std::string sequence;
  std::string keys;
};

// ESCAPE_ESCAPE: two Escapes, Alt+Esc, or Alt with a key whose own bytes begin with Escape.
enum class KeyParseState { GROUND, ESCAPE, ESCAPE_ESCAPE, CSI, CSI_BRACKET, SS3, MOUSE_X10 };

constexpr int KEY_PARAMETERS = 3;

struct KeyParser {
  KeyParseState state = KeyParseState::GROUND;
  // The numbers of a CSI sequence (the first three), and which one is being read.
  int parameters[KEY_PARAMETERS] = {};
  int parameter = 0;
  bool has_parameters = false;
  // "<", "=", ">" or "?" before the numbers (0: none): a report, not a key;
  // "<" the mouse's in SGR form.
  char private_marker = 0;
  // The sequence came after an Escape of its own: the key is Alt with it.
  bool alt = false;
  int x10_bytes = 0;            // of a mouse report in the old X10 form: its bytes read so far
  unsigned char x10[3] = {};
  // The bytes since the Escape, matched against `terminal_keys`.
  std::string pending;
  // Read from the terminal's description: matched before the fixed sequences.
  std::vector<TerminalKey> terminal_keys;
  // The mouse is reported because it was asked for; otherwise reports are dropped.
  bool mouse_reports = false;
  // The last press, for telling a double click.
  bool last_press_counts = false;
  int last_column = 0;
  int last_row = 0;
  std::int64_t last_press_ms = 0;
};

// Feeds one byte from the terminal, which arrived at `arrived_ms` (a
// monotonic clock); appends the key bytes it completes to `keys`.
void key_parser_feed(KeyParser& parser, unsigned char byte, std::string& keys, std::int64_t arrived_ms = 0);

// True in the middle of a sequence: the next byte should be awaited only briefly.
bool key_parser_waiting(const KeyParser& parser);

// The brief wait ran out: a lone Escape becomes the key 27, two Alt+Esc; an
// unfinished sequence is dropped.
void key_parser_timeout(KeyParser& parser, std::string& keys);
