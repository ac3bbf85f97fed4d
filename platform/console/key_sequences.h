// Turns the bytes a terminal sends for its keys into the PC's key bytes:
// an extended key becomes a 0 byte followed by its scan code.
// Pure: the keyboard feeds it bytes and tells it when a short wait ran out.
#pragma once

#include <string>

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
constexpr unsigned char CTRL_SPACE_SCAN = 3;  // Ctrl-Space (a 0 byte from a terminal) is 0 then 3

enum class KeyParseState { GROUND, ESCAPE, CSI, CSI_BRACKET, SS3 };

struct KeyParser {
  KeyParseState state = KeyParseState::GROUND;
  int first_parameter = 0;  // the first number of a CSI sequence
  bool in_first_parameter = true;
  bool has_parameters = false;
};

// Feeds one byte from the terminal; appends the key bytes it completes to `keys`.
void key_parser_feed(KeyParser& parser, unsigned char byte, std::string& keys);

// True in the middle of a sequence: the next byte should be awaited only briefly.
bool key_parser_waiting(const KeyParser& parser);

// The brief wait ran out: a lone Escape becomes the key 27; an unfinished sequence is dropped.
void key_parser_timeout(KeyParser& parser, std::string& keys);
