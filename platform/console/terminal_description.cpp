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
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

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
int above_standard_descriptors(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  close(fd);
  return moved;
}

// Opens the terminal to draw on. Sets `reason` when there is one that cannot be opened.
int open_terminal(std::string& reason) {
  const int fd = above_standard_descriptors(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (fd >= 0) return fd;
  const int cause = errno;
  if (!isatty(STDIN_FILENO)) {
    if (cause != ENXIO && cause != ENOENT) reason = std::string("cannot open the terminal: ") + std::strerror(cause);
    return -1;
  }
  // No controlling terminal (started under setsid): standard input's terminal.
  const char* name = ttyname(STDIN_FILENO);
  const int own = name != nullptr ? above_standard_descriptors(open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC)) : -1;
  if (own >= 0) return own;
  if ((fcntl(STDIN_FILENO, F_GETFL) & O_ACCMODE) != O_RDONLY)
    return fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  reason = std::string("cannot open the terminal: ") + std::strerror(errno);
  return -1;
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

void prepare_sequences(TerminalDescription& d) {
  d.enter = capability("smcup");
  d.leave = d.rmacs + d.sgr0 + d.cnorm;
  const std::string exit_alternate = capability("rmcup");
  if (!exit_alternate.empty() && !d.enter.empty())
    d.leave += exit_alternate;
  else
    d.leave += d.clear;  // nothing to go back to: at least no red screen left behind
}
}  // namespace

int terminal_describe(TerminalDescription& description, std::string& refusal) {
  std::string reason;
  const char* term = std::getenv("TERM");
  const int fd = open_terminal(reason);
  if (fd < 0) {
    refusal = reason.empty() ? std::string() : refusal_line(reason, term);
    return -1;
  }
  if (term == nullptr || *term == '\0') {
    close(fd);
    refusal = refusal_line("TERM is not set", term);
    return -1;
  }
  use_env(FALSE);  // the window's real size, whatever LINES and COLUMNS say
  int status = 0;
  if (setupterm(term, fd, &status) != OK) {
    close(fd);
    refusal = refusal_line(
        status < 0 ? "no terminal descriptions are installed" : "the terminal type is not known", term);
    return -1;
  }
  TerminalDescription read;
  read_capabilities(read);
  if (read.cup.empty() || read.clear.empty() || tigetflag("hc") > 0 || tigetflag("gn") > 0) {
    close(fd);
    refusal = refusal_line("the terminal cannot place the cursor", term);
    return -1;
  }
  prepare_sequences(read);
  description = std::move(read);
  return fd;
}

std::string with_parameters(const std::string& text, long first, long second) {
  if (text.empty()) return {};
  const char* result = tiparm(text.c_str(), first, second);
  return result != nullptr ? without_padding(result) : std::string();
}
