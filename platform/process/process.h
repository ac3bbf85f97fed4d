// Process-wide set-up and ways out.
#pragma once

#include <signal.h>

#include <string>

// Installs the signal handlers, opens the terminal and the keyboard. A signal
// whose default ends the process (SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE,
// SIGUSR1, ...) gives the terminal back and then ends the process by its default
// action, wherever it comes, so that the parent sees it killed by that signal;
// SIGTSTP (Ctrl-Z, or kill from outside), SIGTTIN and SIGTTOU give it back
// before the process stops, and SIGCONT takes it again with a full repaint.
// SIGWINCH becomes an event of the key wait (keyboard_signal_arrived).
// SIGXFSZ is ignored, so a write past the file-size limit is an error.
// When the terminal cannot show the screen, says why on standard error and ends with status 1.
void platform_start();

// Puts back the signal mask and dispositions the process started with; called just before another program is started in its place.
void platform_unblock_signals();

// The signals that would end the process, held back for the few moments of
// work that must not be cut short (a save): every signal but those a fault
// raises and those of job control and of events; and SIGXFSZ ignored, so that
// a write past the file-size limit fails instead. platform_release_signals
// gives them back, whatever came meanwhile arriving then.
struct HeldSignals {
  sigset_t previous_mask;
  struct sigaction previous_file_size;
};
HeldSignals platform_hold_signals();
void platform_release_signals(const HeldSignals& held);

// Adds to `set` the signals whose default ends the process and that the
// program turns into its own ending (see platform_start).
void platform_add_ending_signals(sigset_t& set);

// Standard output, as a text stream (used only by the fatal path).
void platform_write_stdout(const char* text);

// A line for standard error, written by platform_exit once the terminal is
// given back (so after the fatal message, which stands at the top of the
// screen); several are written in the order given.
void platform_exit_note(const std::string& line);

[[noreturn]] void platform_exit(int status);
