// The status line: a text at rest (the browser's directory), and the messages
// and questions that take its place until a key answers them.
#include <cstdio>

#include "platform/console/console.h"
#include "platform/console/terminal.h"
#include "screen/screen.h"

namespace {
// Messages and questions are formatted into a fixed buffer, as the status
// line was designed for: whatever does not fit is cut.
std::string format_status(const char* format, const std::string& text) {
  char buffer[STATUS_BUFFER];
  std::snprintf(buffer, sizeof buffer, format, text.c_str());
  return buffer;
}

// What the status line shows when nothing else is up. It belongs to the one
// screen of the process, as the console's cells do.
std::string& resting_text() {
  static std::string text;
  return text;
}
}  // namespace

void show_status(const std::string& text, bool blink) {
  console_move_cursor(STATUS_COLUMN, STATUS_ROW);
  console_set_text_colour(blink ? WHITE + BLINK : WHITE);
  console_set_background(RED);
  put_padded(text, STATUS_WIDTH, ' ');
  terminal_flush();  // a note such as "GETTING FILE DETAILS..." must show before the slow work it announces
}

void set_status_rest(const std::string& text) {
  resting_text() = text;
  show_status_rest();
}

void show_status_rest() { show_status(resting_text(), false); }

void show_error(const std::string& message) {
  show_status(format_status("ERROR: %s! Hit a key...", message), true);
  read_key();
  show_status_rest();
}

int ask_yes_no(const std::string& question) {
  show_status(format_status("%s Please press Y or N...", question), true);
  int answer = -1;
  while (answer < 0) {
    const int key = read_key();
    if (key == 'Y' || key == 'y') answer = 1;
    if (key == 'N' || key == 'n') answer = 0;
  }
  show_status_rest();
  return answer;
}
