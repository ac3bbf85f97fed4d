// The text screen: layout, status line, messages, questions, keys and the fatal
// path. Each operation is implemented by the file of its name, the layout
// (draw_main_screen, show_info_panel, HELP_TEXT) by layout.cpp and the status
// line's messages and questions by status_line.cpp. The screen is one per
// process, as the console model it draws on: what it shows is its own state,
// and no caller passes it around.
#pragma once

#include <string>

#include "platform/console/cp437.h"
#include "screen/geometry.h"

// Colours (PC text-mode numbers).
constexpr int BLACK = 0;
constexpr int CYAN = 3;
constexpr int RED = 4;
constexpr int LIGHT_GREY = 7;
constexpr int LIGHT_RED = 12;
constexpr int YELLOW = 14;
constexpr int WHITE = 15;

// The file panel's text colours.
constexpr int DIRECTORY_COLOUR = YELLOW;
constexpr int DATA_FILE_COLOUR = WHITE;

// Key codes returned by read_key.
constexpr int KEY_ENTER_CODE = 13;
constexpr int KEY_ESCAPE = 27;
constexpr int KEY_EXTENDED = 256;
constexpr int KEY_UP = KEY_EXTENDED + 72;
constexpr int KEY_DOWN = KEY_EXTENDED + 80;
constexpr int KEY_REDRAW = 12;  // Ctrl-L: the whole screen drawn anew, wherever a key is awaited

// What the player did with the mouse (PlayerInput): nothing, a click, the
// second press of a double click, a turn of the wheel.
enum class MouseAction { NONE, CLICK, DOUBLE_CLICK, WHEEL_UP, WHEEL_DOWN };

// A key, or the mouse at a cell (1-based column and row).
struct PlayerInput {
  int key = 0;  // read_key's code, when `mouse` is NONE
  MouseAction mouse = MouseAction::NONE;
  int column = 0;
  int row = 0;
};

constexpr int HELP_LINES = 9;
extern const char* const HELP_TEXT[HELP_LINES];

constexpr int STATUS_BUFFER = 80;  // formatted messages and questions hold at most 79 characters

void put_padded(const std::string& text, int width, char fill);
void draw_box(int x1, int y1, int x2, int y2);
void show_status(const std::string& text, bool blink);
// The status line's resting text (the browser's directory): set_status_rest
// keeps `text` as the text the status line comes back to when a message,
// question or note is done, and shows it, not blinking; show_status_rest
// shows it again.
void set_status_rest(const std::string& text);
void show_status_rest();
// A message or question takes the status line, blinking, until a key answers
// it; then the status line's resting text (show_status_rest) comes back.
void show_error(const std::string& message);
int ask_yes_no(const std::string& question);
void show_info_panel(const char* const* lines, int n);
void draw_main_screen();

// The next key; the mouse is passed over (a click is no answer) and Ctrl-L
// redraws the screen and waits on.
int read_key();
// The next key or use of the mouse, Ctrl-L redrawing the screen and waiting on.
PlayerInput read_input();
void reset_screen();
[[noreturn]] void fatal_error(const std::string& message);
