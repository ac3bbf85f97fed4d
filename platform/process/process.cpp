#include "platform/process/process.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/console/keyboard.h"
#include "platform/console/terminal.h"

namespace {
constexpr int TERMINATING_SIGNALS[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

volatile sig_atomic_t terminating_signal = 0;
volatile sig_atomic_t window_resized = 0;
sigset_t mask_at_start;
bool signals_blocked = false;

void on_terminating_signal(int signo) { terminating_signal = signo; }
void on_resize(int) { window_resized = 1; }

void install(int signo, void (*handler)(int)) {
  struct sigaction action{};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: the keyboard's wait must end so the signal is acted on
  sigaction(signo, &action, nullptr);
}
}  // namespace

void platform_start() {
  // The signals stay blocked except while the keyboard waits, so each one is
  // acted on at a known point and none is lost between a check and the wait.
  sigset_t ours;
  sigemptyset(&ours);
  for (int signo : TERMINATING_SIGNALS) sigaddset(&ours, signo);
  sigaddset(&ours, SIGWINCH);
  sigprocmask(SIG_BLOCK, &ours, &mask_at_start);
  signals_blocked = true;
  // Installed before the terminal opens, so the curses library keeps its own hands off them.
  for (int signo : TERMINATING_SIGNALS) install(signo, on_terminating_signal);
  install(SIGWINCH, on_resize);
  keyboard_open();
  terminal_open();
}

void platform_handle_signals() {
  if (terminating_signal != 0) {
    terminal_close();
    keyboard_restore();
    _exit(128 + terminating_signal);
  }
  if (window_resized != 0) {
    window_resized = 0;
    terminal_resized();
    terminal_flush();
  }
}

void platform_unblock_signals() {
  if (!signals_blocked) return;
  sigprocmask(SIG_SETMASK, &mask_at_start, nullptr);
  signals_blocked = false;
}

void platform_write_stdout(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

void platform_exit(int status) {
  std::fflush(stdout);
  terminal_close();
  keyboard_restore();
  std::exit(status);
}
