#include "platform/process/process.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/console/keyboard.h"
#include "platform/console/terminal.h"

namespace {
// Signals whose default ends the process, sent from outside or by the system:
// each gives the terminal back first, then ends the process by that same signal,
// so that a calling shell sees it killed by the signal and stops its loop.
constexpr int ENDING_SIGNALS[] = {SIGTERM, SIGHUP, SIGINT,  SIGQUIT, SIGPIPE, SIGUSR1,   SIGUSR2,
                                  SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPWR,  SIGSTKFLT, SIGIO};
// A fault of the program itself: the terminal is given back and the signal
// ends the process as it would have (a core dump where one is made).
constexpr int FAULT_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr int STOP_SIGNALS[] = {SIGTSTP, SIGTTIN, SIGTTOU};

sigset_t mask_at_start;
bool signals_blocked = false;
bool file_size_signal_ignored = false;

void give_terminal_back() {
  terminal_release_for_signal();
  keyboard_release_for_signal();
}

void take_terminal_again() {
  keyboard_retake_for_signal();
  terminal_retake_for_signal();
}

void act_by_default(int signo) {
  struct sigaction action{};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signo, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signo);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signo);
}

void on_ending_signal(int signo) {
  give_terminal_back();
  act_by_default(signo);
  _exit(128 + signo);  // not reached: the default action has ended the process
}

void on_fault_signal(int signo) {
  give_terminal_back();
  act_by_default(signo);
}

void on_stop_signal(int signo);

void install(int signo, void (*handler)(int)) {
  struct sigaction action{};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Interrupted reads and opens go on: the key wait ends on its own (ppoll is never restarted).
  action.sa_flags = SA_RESTART;
  sigaction(signo, &action, nullptr);
}

// A stop may come while the key read waits in read(): not restarted, so the
// read ends and the screen is drawn again at once on resuming, not at the next
// key. The other stop signals wait meanwhile: giving the terminal back from
// the background raises SIGTTOU, which must not stop the process a second time
// inside the first stop's handler.
void install_stop_handler(int signo, void (*handler)(int)) {
  struct sigaction action{};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (int stop : STOP_SIGNALS) sigaddset(&action.sa_mask, stop);
  action.sa_flags = 0;
  sigaction(signo, &action, nullptr);
}

// Stopped from outside: the terminal as the user had it while stopped, ours again after.
void on_stop_signal(int signo) {
  const int saved_errno = errno;
  give_terminal_back();
  act_by_default(signo);  // stops here until continued
  install_stop_handler(signo, on_stop_signal);
  take_terminal_again();
  errno = saved_errno;
}

void on_resize(int signo) { keyboard_signal_arrived(signo); }

void on_continue(int) {
  // After any stop, SIGSTOP included, the shell may have changed the modes and the screen.
  const int saved_errno = errno;
  if (!terminal_in_foreground()) {
    // Continued from outside while the shell keeps the terminal: stopped again,
    // as for output to a terminal that is not ours. The shell's fg then
    // continues the job it knows as stopped, and the terminal is ours again;
    // a job it believed running would get the terminal without any signal.
    act_by_default(SIGTTOU);
    install_stop_handler(SIGTTOU, on_stop_signal);
  }
  take_terminal_again();
  keyboard_signal_arrived(SIGCONT);
  errno = saved_errno;
}

// A signal the process was started with ignored stays ignored (nohup, a shell's background job).
bool ignored_at_start(int signo) {
  struct sigaction current{};
  return sigaction(signo, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

bool left_at_default(int signo) {
  struct sigaction current{};
  return sigaction(signo, nullptr, &current) == 0 && current.sa_handler == SIG_DFL;
}

void install_handlers() {
  for (int signo : ENDING_SIGNALS)
    if (!ignored_at_start(signo)) install(signo, on_ending_signal);
  for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo)
    if (!ignored_at_start(signo)) install(signo, on_ending_signal);
  // A sanitizer's own handler stays in place.
  for (int signo : FAULT_SIGNALS)
    if (left_at_default(signo)) install(signo, on_fault_signal);
  for (int signo : STOP_SIGNALS)
    if (!ignored_at_start(signo)) install_stop_handler(signo, on_stop_signal);
  // A write past the file-size limit fails as an error instead of ending the process.
  if (!ignored_at_start(SIGXFSZ)) {
    signal(SIGXFSZ, SIG_IGN);
    file_size_signal_ignored = true;
  }
  install(SIGWINCH, on_resize);
  install(SIGCONT, on_continue);
}
}  // namespace

void platform_start() {
  // Resize and resume are acted on only while the keyboard waits, so that none
  // is lost between a check and the wait.
  sigset_t ours;
  sigemptyset(&ours);
  sigaddset(&ours, SIGWINCH);
  sigaddset(&ours, SIGCONT);
  sigprocmask(SIG_BLOCK, &ours, &mask_at_start);
  signals_blocked = true;
  install_handlers();
  const std::string refusal = terminal_open();
  if (!refusal.empty()) {
    std::fprintf(stderr, "%s\n", refusal.c_str());
    std::exit(1);
  }
  keyboard_open();
}

void platform_unblock_signals() {
  if (file_size_signal_ignored) {
    signal(SIGXFSZ, SIG_DFL);  // an ignored signal would stay ignored in the next program
    file_size_signal_ignored = false;
  }
  if (!signals_blocked) return;
  sigprocmask(SIG_SETMASK, &mask_at_start, nullptr);
  signals_blocked = false;
}

HeldSignals platform_hold_signals() {
  HeldSignals held{};
  sigset_t set;
  sigfillset(&set);
  for (int signo : FAULT_SIGNALS) sigdelset(&set, signo);
  for (int signo : STOP_SIGNALS) sigdelset(&set, signo);
  for (int signo : {SIGXFSZ, SIGCHLD, SIGCONT, SIGWINCH, SIGURG}) sigdelset(&set, signo);
  sigprocmask(SIG_BLOCK, &set, &held.previous_mask);
  struct sigaction ignore{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &held.previous_file_size);
  return held;
}

void platform_release_signals(const HeldSignals& held) {
  sigaction(SIGXFSZ, &held.previous_file_size, nullptr);
  sigprocmask(SIG_SETMASK, &held.previous_mask, nullptr);
}

void platform_add_ending_signals(sigset_t& set) {
  for (int signo : ENDING_SIGNALS) sigaddset(&set, signo);
}

void platform_write_stdout(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

std::string& exit_notes() {
  static std::string notes;
  return notes;
}

void platform_exit_note(const std::string& line) { exit_notes() += line + "\n"; }

void platform_exit(int status) {
  std::fflush(stdout);
  terminal_close();
  keyboard_restore();
  std::fputs(exit_notes().c_str(), stderr);
  std::exit(status);
}
