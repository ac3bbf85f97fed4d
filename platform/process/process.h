// Process-wide set-up and ways out.
#pragma once

#include <string>

// Installs the signal handlers, opens the terminal and the keyboard. A signal
// whose default ends the process (SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE,
// SIGUSR1, ...) gives the terminal back and ends it with status 128 plus the
// signal number, wherever it comes; SIGTSTP, SIGTTIN and SIGTTOU give it back
// before the process stops, and SIGCONT takes it again with a full repaint.
// SIGXFSZ is ignored, so a write past the file-size limit is an error.
// When the terminal cannot show the screen, says why on standard error and ends with status 1.
void platform_start();

// Called by the keyboard before it waits: acts on a resize that arrived.
void platform_handle_signals();

// Puts back the signal mask and dispositions the process started with; called just before another program is started in its place.
void platform_unblock_signals();

// Standard output, as a text stream (used only by the fatal path).
void platform_write_stdout(const char* text);

// A line for standard error, written by platform_exit once the terminal is
// given back (so after the fatal message, which stands at the top of the screen).
void platform_exit_note(const std::string& line);

[[noreturn]] void platform_exit(int status);
