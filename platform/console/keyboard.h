// The keyboard: delivers keys as the PC keyboard does, one byte at a time.
// An ordinary key is its character code; an extended key is a 0 byte followed
// by its scan code (Up 72, Down 80, Left 75, Right 77, Home 71, End 79,
// PgUp 73, PgDn 81, Insert 82, Delete 83, F1..F10 59..68).
//
// From a terminal: raw mode, so Ctrl-C arrives as 3 and no key raises a signal;
// escape sequences become extended keys; a lone Escape is 27 after a short wait;
// keys typed while the window is too small for the screen are dropped.
// From anything else: standard input's bytes are the keys as they stand.
#pragma once

#include <string>
#include <vector>

#include "platform/console/console.h"

// Chooses the source (standard input) and, for a terminal, enters raw mode.
void keyboard_open();

// Tests: the keys come from this buffer instead; when it is used up the input has ended.
void keyboard_use_bytes(const std::string& bytes);
// Tests: what the screen showed each time a key was read from the buffer, in
// order (what a user would have seen on pressing it).
const std::vector<Console>& keyboard_screens_at_keys();

// The next key byte, 0..255, or -1 once the input has ended (end of standard
// input, a hung-up terminal). Sends the screen to the terminal before it blocks.
int keyboard_read_byte();

// True once keyboard_read_byte has returned -1.
bool keyboard_ended();

// Back to the terminal's modes as they were found (idempotent); the next read enters raw mode again.
void keyboard_restore();

// For signal handlers (async-signal-safe): the terminal's modes as found; and
// raw mode again, if it was on and the process is in the terminal's foreground.
void keyboard_release_for_signal();
void keyboard_retake_for_signal();
