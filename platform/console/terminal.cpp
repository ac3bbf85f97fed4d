// The terminal writer: sends the frames the frame builder makes
// (frame_builder.h) to the terminal, in one write each; and, for signal
// handlers, leaves and enters full-screen mode with sequences copied
// beforehand into static buffers.
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <string>
#include <utility>

#include "platform/console/console.h"
#include "platform/console/frame_builder.h"
#include "platform/console/terminal.h"
#include "platform/console/terminal_description.h"

namespace {
constexpr std::size_t SEQUENCE_LIMIT = 256;

volatile sig_atomic_t is_open = 0;
int tty_fd = -1;
TerminalDescription caps;
FrameTarget target{&caps, false, 0, 0};
TerminalScreen shown;  // what the terminal shows now, so that a flush sends only what changed

// Written by signal handlers: full-screen mode is on; everything must be repainted.
volatile sig_atomic_t in_full_screen = 0;
volatile sig_atomic_t repaint_pending = 1;
char leave_sequence[SEQUENCE_LIMIT];
std::size_t leave_length = 0;
char enter_sequence[SEQUENCE_LIMIT];
std::size_t enter_length = 0;

void copy_sequence(const std::string& text, char* to, std::size_t& length) {
  length = text.size() < SEQUENCE_LIMIT ? text.size() : 0;
  std::memcpy(to, text.data(), length);
}

// Writes everything, whatever a signal or a non-blocking terminal does; async-signal-safe.
void write_all(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(tty_fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      pollfd fd{tty_fd, POLLOUT, 0};
      poll(&fd, 1, 1000);
    } else if (n == 0 || errno != EINTR) {
      return;  // a hung-up terminal, or one that takes nothing: nothing more can be shown
    }
  }
}

void write_frame(const std::string& frame) { write_all(frame.data(), frame.size()); }

void measure_window() {
  winsize size{};
  if (ioctl(tty_fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    target.rows = size.ws_row;
    target.columns = size.ws_col;
    return;
  }
  target.rows = caps.rows;
  target.columns = caps.columns;
}

bool too_small() { return target.rows < WINDOW_ROWS_NEEDED || target.columns < SCREEN_COLUMNS; }
}  // namespace

std::string terminal_open() {
  if (is_open) return {};
  std::setlocale(LC_ALL, "");
  target.unicode = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  std::string refusal;
  TerminalDescription described;
  UniqueFd fd = terminal_describe(described, refusal);
  if (fd.fd < 0) return refusal;
  caps = std::move(described);
  // Kept as a plain number from here on, for the signal handlers; terminal_close closes it.
  tty_fd = release_fd(fd);
  copy_sequence(caps.enter, enter_sequence, enter_length);
  copy_sequence(caps.leave, leave_sequence, leave_length);
  measure_window();
  is_open = 1;
  shown = TerminalScreen{};
  repaint_pending = 1;
  write_all(enter_sequence, enter_length);
  in_full_screen = 1;
  return {};
}

void terminal_flush() {
  if (!is_open || in_full_screen == 0) return;
  if (too_small()) {
    if (!shown.showing_notice || repaint_pending != 0) {
      repaint_pending = 0;
      write_frame(build_notice_frame(shown, target));
    }
    repaint_pending = 1;
    return;
  }
  bool rows[SCREEN_ROWS];
  console_take_changes(rows);
  const bool repaint = repaint_pending != 0;
  repaint_pending = 0;
  write_frame(build_frame(shown, console(), rows, repaint, target));
}

const std::vector<TerminalKey>& terminal_keys() {
  static const std::vector<TerminalKey> none;
  return is_open ? caps.keys : none;
}

bool terminal_reports_mouse() { return is_open != 0 && caps.mouse; }

void terminal_redraw() {
  if (!is_open || in_full_screen == 0) return;
  write_all(enter_sequence, enter_length);
  measure_window();
  repaint_pending = 1;
}

void terminal_resized() {
  if (!is_open) return;
  measure_window();
  repaint_pending = 1;
}

bool terminal_too_small() { return is_open != 0 && too_small(); }

void terminal_close() {
  if (!is_open) return;
  terminal_release_for_signal();
  is_open = 0;
  close(tty_fd);
  tty_fd = -1;
}


// What signal handlers call: the sequences prepared at open, the flags and
// write_all, nothing that allocates or locks.
void terminal_release_for_signal() {
  if (in_full_screen == 0) return;
  in_full_screen = 0;
  write_all(leave_sequence, leave_length);
}

bool terminal_in_foreground() { return is_open == 0 || tcgetpgrp(tty_fd) == getpgrp(); }

void terminal_retake_for_signal() {
  if (!is_open) return;
  if (!terminal_in_foreground()) return;  // in the background: the terminal is someone else's now
  write_all(enter_sequence, enter_length);
  repaint_pending = 1;
  in_full_screen = 1;
}
