// The terminal writer: copies the console model to the real terminal.
// Output goes to the controlling terminal (/dev/tty), even when standard
// output is redirected, or to standard input's terminal when there is no
// controlling one; with no terminal at all the model runs and nothing is drawn.
#pragma once

#include <string>
#include <vector>

#include "platform/console/key_sequences.h"

// Takes the terminal into full-screen mode (the alternate screen where the
// terminal has one), with keypad transmit mode and, where the terminal reports
// it, the mouse on, when the keys come from this terminal. Returns an empty text when the screen is shown, or when
// there is no terminal at all; otherwise one line saying why this terminal
// cannot show it (no TERM, an unknown TERM, no cursor addressing, a terminal
// that cannot be opened), and nothing was changed.
std::string terminal_open();

// Sends what changed since the last flush, in one write: the cells, the cursor
// and its shape. Sends nothing, and looks at no cell, when nothing changed.
// On a window smaller than 80 x 24 shows a notice with the size needed and the size now.
void terminal_flush();

// The keys as the terminal's description names them, and whether it reports
// the mouse; none and false while no terminal is open.
const std::vector<TerminalKey>& terminal_keys();
bool terminal_reports_mouse();

// Everything drawn anew at the next flush, the terminal's modes sent again
// first (Ctrl-L: as after a stop and a continue).
void terminal_redraw();

// The window may have changed size: measure it, repaint everything at the next flush.
void terminal_resized();

// True while the window is too small to show the screen (keys typed then must not act).
bool terminal_too_small();

// Leaves full-screen mode: what the terminal showed before comes back (or, on a
// terminal without an alternate screen, it is cleared), in its default colours
// with the cursor visible, keypad transmit mode and mouse reports off. Idempotent.
void terminal_close();

// For signal handlers (async-signal-safe). Gives the terminal back as it was
// before full-screen mode; and takes it again, when the process is in the
// terminal's foreground, with everything repainted at the next flush.
void terminal_release_for_signal();
void terminal_retake_for_signal();
// False while another process group has the terminal (async-signal-safe);
// true without a terminal.
bool terminal_in_foreground();
