// The terminal writer: copies the console model to the real terminal.
// Output goes to the controlling terminal (/dev/tty), even when standard
// output is redirected; without one, the model runs and nothing is drawn.
#pragma once

// Takes the terminal into full-screen mode. Safe to call when there is no terminal.
void terminal_open();

// Sends the cells that changed since the last flush, the cursor and its shape.
// On a window smaller than 80 x 25 shows a short notice instead.
void terminal_flush();

// The window changed size: repaint everything at the next flush.
void terminal_resized();

// Leaves full-screen mode: the terminal back in its normal mode, cleared to its
// default colours, the cursor visible in the top-left corner. Idempotent.
void terminal_close();

bool terminal_is_open();
