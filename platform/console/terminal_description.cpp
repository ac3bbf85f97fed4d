// The only file that speaks to the terminal library, and only to its terminfo
// part: the escape sequences come from the terminal's description, the
// drawing is the writer's own, so that one flush is one write of the fewest bytes.
// The library's headers define macros (lines, columns, cursor_visible) that
// clash with the rest of the program.
#define NCURSES_NOMACROS 1
#include <curses.h>
#include <term.h>
#undef cursor_visible
#undef lines
#undef columns

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/console/key_sequences.h"
#include "platform/console/terminal_description.h"

namespace {

bool set_in_environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}
// Padding marks ($<5>) are delays for hardware terminals, not text to send.
std::string without_padding(const char* text) {
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

std::string capability(const char* name) {
  char* text = tigetstr(name);
  if (text == nullptr || text == reinterpret_cast<char*>(-1)) return {};
  return without_padding(text);
}

// Keeps the terminal off descriptors 0 to 2: started with one of them closed,
// the terminal would otherwise take its place (and be read as keys, or closed as it).
UniqueFd above_standard_descriptors(int opened) {
  UniqueFd fd(opened);
  if (fd.fd < 0 || fd.fd > STDERR_FILENO) return fd;
  return UniqueFd(fcntl(fd.fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
}

// Opens the terminal to draw on. Sets `reason` when there is one that cannot be opened.
UniqueFd open_terminal(std::string& reason) {
  UniqueFd fd = above_standard_descriptors(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (fd.fd >= 0) return fd;
  const int cause = errno;
  if (!isatty(STDIN_FILENO)) {
    if (cause != ENXIO && cause != ENOENT) reason = std::string("cannot open the terminal: ") + std::strerror(cause);
    return {};
  }
  // No controlling terminal (started under setsid): standard input's terminal.
  const char* name = ttyname(STDIN_FILENO);
  UniqueFd own = name != nullptr ? above_standard_descriptors(open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC)) : UniqueFd();
  if (own.fd >= 0) return own;
  if ((fcntl(STDIN_FILENO, F_GETFL) & O_ACCMODE) != O_RDONLY)
    return UniqueFd(fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
  reason = std::string("cannot open the terminal: ") + std::strerror(errno);
  return {};
}

std::string refusal_line(const std::string& why, const char* term) {
  return "eggsel: cannot show the screen: " + why + " (TERM=" + (term != nullptr ? term : "") + ")";
}

// The texts the writer uses, each read from the capability of its name, or
// from a second one that does the same where the terminal lacks the first.
struct StringCapability {
  const char* name;
  const char* instead;
  std::string TerminalDescription::*text;
};

constexpr StringCapability STRING_CAPABILITIES[] = {
    {"cup", nullptr, &TerminalDescription::cup},     {"cuf", nullptr, &TerminalDescription::cuf},
    {"clear", nullptr, &TerminalDescription::clear}, {"sgr0", nullptr, &TerminalDescription::sgr0},
    {"setaf", nullptr, &TerminalDescription::setaf}, {"setab", nullptr, &TerminalDescription::setab},
    {"bold", nullptr, &TerminalDescription::bold},   {"blink", nullptr, &TerminalDescription::blink},
    {"rev", "smso", &TerminalDescription::rev},      {"smul", nullptr, &TerminalDescription::smul},
    {"civis", nullptr, &TerminalDescription::civis}, {"cnorm", nullptr, &TerminalDescription::cnorm},
    {"smacs", nullptr, &TerminalDescription::smacs}, {"rmacs", nullptr, &TerminalDescription::rmacs},
    {"acsc", nullptr, &TerminalDescription::acsc},   {"rep", nullptr, &TerminalDescription::rep},
};

void read_capabilities(TerminalDescription& d) {
  for (const StringCapability& c : STRING_CAPABILITIES) {
    d.*c.text = capability(c.name);
    if ((d.*c.text).empty() && c.instead != nullptr) d.*c.text = capability(c.instead);
  }
  // tmux and screen repeat only a one-byte character, yet their windows are
  // often given xterm's description, which has the repeat without that limit.
  d.rep_single_bytes_only = set_in_environment("TMUX") || set_in_environment("STY");
  d.bce = tigetflag("bce") > 0;
  d.last_cell_scrolls = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
  const int colours = tigetnum("colors");
  if (d.setaf.empty() || d.setab.empty() || colours < 8 || set_in_environment("NO_COLOR"))
    d.palette = Palette::MONOCHROME;
  else
    d.palette = colours >= 16 ? Palette::SIXTEEN : Palette::EIGHT;
  if (d.sgr0.empty()) d.bold = d.blink = d.rev = d.smul = std::string();
  d.rows = tigetnum("lines") > 0 ? tigetnum("lines") : 24;
  d.columns = tigetnum("cols") > 0 ? tigetnum("cols") : 80;
}

// The keys read from the description, each with the PC key it is: the
// cursor keys, Home, End, PgUp, PgDn, Insert, Delete, F1 to F10, Shift-Tab and
// the keypad's Enter, as the terminal sends them in keypad transmit mode.
struct KeyCapability {
  const char* name;
  unsigned char scan;  // an extended key; 0: the ordinary key `byte`
  char byte;
};

constexpr KeyCapability KEY_CAPABILITIES[] = {
    {"kcuu1", SCAN_UP, 0},        {"kcud1", SCAN_DOWN, 0},       {"kcub1", SCAN_LEFT, 0},
    {"kcuf1", SCAN_RIGHT, 0},     {"khome", SCAN_HOME, 0},       {"kend", SCAN_END, 0},
    {"kpp", SCAN_PAGE_UP, 0},     {"knp", SCAN_PAGE_DOWN, 0},    {"kich1", SCAN_INSERT, 0},
    {"kdch1", SCAN_DELETE, 0},    {"kcbt", SCAN_SHIFT_TAB, 0},   {"kent", 0, '\r'},
    {"kf1", SCAN_F1, 0},          {"kf2", SCAN_F1 + 1, 0},       {"kf3", SCAN_F1 + 2, 0},
    {"kf4", SCAN_F1 + 3, 0},      {"kf5", SCAN_F1 + 4, 0},       {"kf6", SCAN_F1 + 5, 0},
    {"kf7", SCAN_F1 + 6, 0},      {"kf8", SCAN_F1 + 7, 0},       {"kf9", SCAN_F1 + 8, 0},
    {"kf10", SCAN_F1 + 9, 0},
};

std::vector<TerminalKey> described_keys() {
  std::vector<TerminalKey> keys;
  for (const KeyCapability& c : KEY_CAPABILITIES) {
    const std::string sent = capability(c.name);
    // Escape sequences only: a key that sends one byte (Backspace) is that
    // byte; and Escape with "[" or "O" alone would take every sequence for it.
    if (sent.size() < 2 || sent[0] != '\x1b' || sent == "\x1b[" || sent == "\x1bO") continue;
    keys.push_back({sent, c.scan != 0 ? std::string{'\0', static_cast<char>(c.scan)} : std::string(1, c.byte)});
  }
  return keys;
}

// Mouse reports in SGR form (mode 1006: numbers in decimal, a release told
// apart), for presses and releases of the buttons and the wheel (mode 1000).
constexpr std::string_view MOUSE_ON = "\x1b[?1000h\x1b[?1006h";
constexpr std::string_view MOUSE_OFF = "\x1b[?1006l\x1b[?1000l";

// Whether the terminal sends SGR mouse reports when asked, decided
// conservatively: its description names a mouse (kmous) and says the reports
// come in SGR form (kmous "\E[<", or xterm's XM asking for 1006), or the
// terminal is of a family known to send them: xterm's, tmux's, and screen's
// description inside tmux. GNU screen itself, the Linux console and the rest
// get no mouse: a terminal that took the request for another would send
// reports of its own.
bool reports_sgr_mouse(std::string_view term) {
  const std::string kmous = capability("kmous");
  if (kmous.empty()) return false;
  if (kmous == "\x1b[<" || capability("XM").find("1006") != std::string::npos) return true;
  return term.starts_with("xterm") || term.starts_with("tmux") ||
         (term.starts_with("screen") && set_in_environment("TMUX"));
}

// The keys are read from the terminal drawn on: standard input is that very
// terminal. Otherwise keypad transmit mode and mouse reports would send their
// sequences to no one, to be read by the shell after the program. Opened as
// /dev/tty, the terminal has that file's device number, not its own: then both
// must be the controlling terminal of this session.
bool keys_come_from(int fd) {
  if (!isatty(STDIN_FILENO)) return false;
  const pid_t session = tcgetsid(STDIN_FILENO);
  if (session >= 0 && session == tcgetsid(fd)) return true;
  struct stat in{};
  struct stat out{};
  return fstat(STDIN_FILENO, &in) == 0 && fstat(fd, &out) == 0 && in.st_rdev == out.st_rdev;
}

void prepare_sequences(TerminalDescription& d, bool keys_here) {
  const std::string enter_alternate = capability("smcup");
  const std::string exit_alternate = capability("rmcup");
  const std::string keypad_on = keys_here ? capability("smkx") : std::string();
  const std::string keypad_off = keypad_on.empty() ? std::string() : capability("rmkx");
  d.enter = enter_alternate + keypad_on + std::string(d.mouse ? MOUSE_ON : "");
  d.leave = std::string(d.mouse ? MOUSE_OFF : "") + keypad_off + d.rmacs + d.sgr0 + d.cnorm;
  if (!exit_alternate.empty() && !enter_alternate.empty())
    d.leave += exit_alternate;
  else
    d.leave += d.clear;  // nothing to go back to: at least no red screen left behind
}
}  // namespace

UniqueFd terminal_describe(TerminalDescription& description, std::string& refusal) {
  std::string reason;
  const char* term = std::getenv("TERM");
  UniqueFd fd = open_terminal(reason);
  if (fd.fd < 0) {
    refusal = reason.empty() ? std::string() : refusal_line(reason, term);
    return {};
  }
  if (term == nullptr || *term == '\0') {
    refusal = refusal_line("TERM is not set", term);
    return {};
  }
  use_env(FALSE);  // the window's real size, whatever LINES and COLUMNS say
  int status = 0;
  if (setupterm(term, fd.fd, &status) != OK) {
    refusal = refusal_line(
        status < 0 ? "no terminal descriptions are installed" : "the terminal type is not known", term);
    return {};
  }
  TerminalDescription read;
  read_capabilities(read);
  if (read.cup.empty() || read.clear.empty() || tigetflag("hc") > 0 || tigetflag("gn") > 0) {
    refusal = refusal_line("the terminal cannot place the cursor", term);
    return {};
  }
  const bool keys_here = keys_come_from(fd.fd);
  if (keys_here) {
    read.keys = described_keys();
    read.mouse = reports_sgr_mouse(term);
  }
  prepare_sequences(read, keys_here);
  description = std::move(read);
  return fd;
}

std::string with_parameters(const std::string& text, long first, long second) {
  if (text.empty()) return {};
  const char* result = tiparm(text.c_str(), first, second);
  return result != nullptr ? without_padding(result) : std::string();
}
