// Process-wide set-up and ways out.
#pragma once

// Opens the keyboard and the terminal and installs the handlers that restore the
// terminal when the process is ended by SIGTERM, SIGHUP, SIGINT or SIGQUIT
// (which then ends with status 128 plus the signal number, writing nothing).
void platform_start();

// Called by the keyboard while it waits: acts on a signal that arrived
// (a resize repaints; a terminating signal restores the terminal and exits).
void platform_handle_signals();

// Puts back the signal mask the process started with; called just before another program is started in its place.
void platform_unblock_signals();

// Standard output, as a text stream (used only by the fatal path).
void platform_write_stdout(const char* text);

[[noreturn]] void platform_exit(int status);
