#include "platform/console/keyboard.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <time.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/console/key_sequences.h"
#include "platform/console/notice_keys.h"
#include "platform/console/terminal.h"

namespace {
enum class Source { UNOPENED, TERMINAL, STREAM };

constexpr int ESCAPE_WAIT_MS = 100;  // long enough for a sequence's bytes, short enough not to feel slow

Source source = Source::UNOPENED;
bool ended = false;
std::string keys;  // key bytes made but not yet handed out
std::size_t next_key = 0;
KeyParser parser;
termios saved_modes{};  // the terminal's modes as found, before anything changed them
termios raw_modes{};
// Also changed by signal handlers: raw mode is on; raw mode is wanted (between open and restore).
volatile sig_atomic_t raw_mode = 0;
volatile sig_atomic_t raw_wanted = 0;
bool restore_registered = false;
// Signals arrived and not yet acted on: set by their handlers, taken by the key wait.
volatile sig_atomic_t resize_arrived = 0;
// Q, Esc or Ctrl-C came while the window was too small.
bool leave_asked = false;

void enter_raw_mode() {
  raw_wanted = 1;
  if (raw_mode != 0) return;
  if (tcsetattr(STDIN_FILENO, TCSADRAIN, &raw_modes) == 0) raw_mode = 1;
}

void discard_keys() {
  keys.clear();
  next_key = 0;
}

void restore_at_exit() { keyboard_restore(); }

bool have_key() { return next_key < keys.size(); }

int take_key() {
  const auto byte = static_cast<unsigned char>(keys[next_key++]);
  if (next_key == keys.size()) {
    keys.clear();
    next_key = 0;
  }
  return byte;
}

int end_of_input() {
  ended = true;
  return -1;
}

// When a byte arrived, for telling a double click from two clicks.
std::int64_t monotonic_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Forgets the bytes of a sequence begun and not yet ended.
void forget_partial_sequence() {
  KeyParser fresh;
  fresh.terminal_keys = std::move(parser.terminal_keys);
  fresh.mouse_reports = parser.mouse_reports;
  parser = std::move(fresh);
}

// The events signals left for the key wait, acted on before it blocks again.
// A window that was too small drops even the start of a key typed then.
void take_signal_events() {
  if (resize_arrived != 0) {
    resize_arrived = 0;
    const bool was_too_small = terminal_too_small();
    terminal_resized();
    if (was_too_small) forget_partial_sequence();
  }
}

// Keys typed while the window is too small for the screen never act on it:
// they are dropped, once seen for the three things the notice offers.
void drop_keys_under_notice() {
  if (!terminal_too_small() || keys.empty()) return;
  const NoticeAnswer answer = notice_answer_in(keys.substr(next_key));
  discard_keys();
  if (answer == NoticeAnswer::LEAVE) leave_asked = true;
  if (answer == NoticeAnswer::REDRAW) terminal_redraw();
}

// Waits for standard input to be readable, with the resize and resume signals
// let through only for the wait, so that none is missed between a check and
// the wait. Returns poll's result (0 on timeout).
int wait_for_input(int timeout_ms) {
  sigset_t during_wait;
  sigprocmask(SIG_BLOCK, nullptr, &during_wait);
  for (int signo : {SIGWINCH, SIGCONT}) sigdelset(&during_wait, signo);
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  timespec timeout{timeout_ms / 1000, static_cast<long>(timeout_ms % 1000) * 1000000L};
  return ppoll(&fd, 1, timeout_ms < 0 ? nullptr : &timeout, &during_wait);
}

// Reads from standard input until at least one key byte is ready; false once input has ended.
bool fill_keys() {
  const bool from_terminal = source == Source::TERMINAL;
  if (from_terminal) enter_raw_mode();
  while (!have_key()) {
    take_signal_events();
    terminal_flush();
    // After an Escape, or within a sequence, the rest is awaited briefly: a
    // key's sequence, and Alt with a key, may reach us in more than one piece
    // (over a slow link); an Escape with nothing after it then is the Escape key.
    const bool brief = from_terminal && key_parser_waiting(parser);
    const int ready = wait_for_input(brief ? ESCAPE_WAIT_MS : -1);
    if (ready < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    if (ready == 0) {
      key_parser_timeout(parser, keys);
      drop_keys_under_notice();
      if (leave_asked) return false;
      continue;
    }
    // One byte at a time: keys typed ahead stay in the input for whatever runs next.
    unsigned char byte = 0;
    const ssize_t n = read(STDIN_FILENO, &byte, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      if (from_terminal) key_parser_timeout(parser, keys);
      return have_key();
    }
    if (from_terminal) {
      key_parser_feed(parser, byte, keys, monotonic_ms());
      drop_keys_under_notice();
      if (leave_asked) return false;
    } else {
      keys += static_cast<char>(byte);
    }
  }
  return true;
}
}  // namespace

void keyboard_open() {
  if (source != Source::UNOPENED) return;
  if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_modes) == 0) {
    source = Source::TERMINAL;
    // The keys as the terminal's description names them, and its mouse reports when it makes them.
    parser.terminal_keys = terminal_keys();
    parser.mouse_reports = terminal_reports_mouse();
    raw_modes = saved_modes;
    // Signals from keys stay on for Ctrl-Z alone, which stops the program as a
    // shell's job control expects; Ctrl-C and Ctrl-\ arrive as the keys 3 and 28.
    raw_modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    raw_modes.c_lflag |= ISIG;
    raw_modes.c_cc[VINTR] = _POSIX_VDISABLE;
    raw_modes.c_cc[VQUIT] = _POSIX_VDISABLE;
    raw_modes.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
    raw_modes.c_cc[VMIN] = 1;
    raw_modes.c_cc[VTIME] = 0;
    if (!restore_registered) {
      restore_registered = true;
      std::atexit(restore_at_exit);
    }
    enter_raw_mode();
  } else {
    source = Source::STREAM;
  }
}

int keyboard_read_byte() {
  if (ended) return -1;
  if (source == Source::UNOPENED) keyboard_open();
  if (source == Source::TERMINAL && terminal_too_small()) discard_keys();
  if (have_key()) return take_key();
  if (!fill_keys()) return leave_asked ? KEYBOARD_LEAVE : end_of_input();
  return take_key();
}

bool keyboard_ended() { return ended; }

void keyboard_restore() {
  raw_wanted = 0;
  if (raw_mode == 0) return;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_modes);
  raw_mode = 0;
}

void keyboard_signal_arrived(int signo) {
  // Resumed from a stop: the window may have changed meanwhile, unannounced.
  if (signo == SIGWINCH || signo == SIGCONT) resize_arrived = 1;
}

void keyboard_release_for_signal() {
  if (raw_mode == 0) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
  raw_mode = 0;
}

void keyboard_retake_for_signal() {
  if (raw_wanted == 0) return;  // set again even when on: a shell may have changed the modes during a stop
  if (tcgetpgrp(STDIN_FILENO) != getpgrp()) return;  // in the background: raw mode waits for the next read
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw_modes) == 0) raw_mode = 1;
}
