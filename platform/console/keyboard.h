// The keyboard: delivers keys as the PC keyboard does, one byte at a time.
// An ordinary key is its character code; an extended key is a 0 byte followed
// by its scan code (Up 72, Down 80, Left 75, Right 77, Home 71, End 79,
// PgUp 73, PgDn 81, Insert 82, Delete 83, F1..F10 59..68).
//
// From a terminal: raw mode, so Ctrl-C arrives as 3 and only Ctrl-Z raises a signal (the stop);
// escape sequences (those the terminal's description names first, then the
// usual ones) and Alt with a key become extended keys, and mouse reports the
// mouse's (key_sequences.h); an Escape with nothing after it at once is 27, without a wait;
// keys typed while the window is too small for the screen are dropped, but
// for Q, Esc and Ctrl-C, which ask to leave, and Ctrl-L, which measures the
// window again (notice_keys.h).
// From anything else: standard input's bytes are the keys as they stand.
#pragma once

// Chooses the source (standard input) and, for a terminal, enters raw mode;
// the terminal's keys and mouse come from the terminal writer (terminal_open first).
void keyboard_open();

// Returned instead of a key when Q, Esc or Ctrl-C was typed while the window
// was too small for the screen: the player leaves without going on.
constexpr int KEYBOARD_LEAVE = -2;

// The next key byte, 0..255, -1 once the input has ended (end of standard
// input, a hung-up terminal), or KEYBOARD_LEAVE. Sends the screen to the
// terminal before it blocks.
int keyboard_read_byte();

// True once keyboard_read_byte has returned -1.
bool keyboard_ended();

// Back to the terminal's modes as they were found (idempotent); the next read enters raw mode again.
void keyboard_restore();

// For signal handlers (async-signal-safe): a signal becomes an event of the key
// wait, acted on there before it blocks again. SIGWINCH and SIGCONT: the window
// is measured again and the next flush repaints; other signals are not events of the wait.
void keyboard_signal_arrived(int signo);

// For signal handlers (async-signal-safe): the terminal's modes as found; and
// raw mode again, if it was on and the process is in the terminal's foreground.
void keyboard_release_for_signal();
void keyboard_retake_for_signal();
