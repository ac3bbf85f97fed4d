// The only file that speaks to curses: its headers define macros (KEY_UP,
// lines, columns, clear_screen) that clash with the rest of the program.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>
#undef cursor_visible  // a capability name in term.h, and a field of our Console

#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/console/colour_map.h"
#include "platform/console/console.h"
#include "platform/console/cp437.h"
#include "platform/console/terminal.h"

namespace {
constexpr const char* TOO_SMALL_NOTICE = "Please make the window at least 80 x 25";
constexpr int NO_PAIR = -1;

SCREEN* the_screen = nullptr;
FILE* tty_out = nullptr;
FILE* tty_in = nullptr;
bool unicode = false;
bool colours = false;
bool sixteen_colours = false;

// What the terminal shows now, so that a flush sends only the cells that changed.
Cell shown[SCREEN_ROWS][SCREEN_COLUMNS];
bool shown_valid = false;
unsigned char shown_clear_attr = 0;
bool showing_notice = false;

// Colour pairs are made as the program first uses each combination.
int pair_for[16][8];
int pairs_made = 0;

int tty_putc(int c) { return std::putc(c, tty_out); }

void send_capability(const char* name) {
  char* text = tigetstr(name);
  if (text != nullptr && text != reinterpret_cast<char*>(-1)) tputs(text, 1, tty_putc);
}

short colour_pair(int foreground, int background) {
  int& pair = pair_for[foreground][background];
  if (pair == NO_PAIR) {
    pair = 0;
    if (pairs_made + 1 < COLOR_PAIRS && init_pair(static_cast<short>(pairs_made + 1), static_cast<short>(foreground),
                                                  static_cast<short>(background)) == OK)
      pair = ++pairs_made;
  }
  return static_cast<short>(pair);
}

void draw_cell(int row, int column, Cell cell) {
  const TerminalColours tc = terminal_colours_of(cell.attr, sixteen_colours);
  attr_t attrs = A_NORMAL;
  short pair = 0;
  if (colours)
    pair = colour_pair(tc.foreground, tc.background);
  else if ((cell.attr & 0x70) != 0)
    attrs |= A_REVERSE;
  if (tc.bold || (!colours && (cell.attr & 0x08) != 0)) attrs |= A_BOLD;
  if (tc.blink) attrs |= A_BLINK;

  if (unicode) {
    const wchar_t glyph[2] = {static_cast<wchar_t>(cp437_to_unicode(cell.ch)), L'\0'};
    cchar_t wide;
    setcchar(&wide, glyph, attrs, pair, nullptr);
    mvadd_wch(row, column, &wide);
    return;
  }
  chtype ch = '?';
  switch (cell.ch) {
    case 0: ch = ' '; break;
    case 201: ch = ACS_ULCORNER; break;
    case 187: ch = ACS_URCORNER; break;
    case 200: ch = ACS_LLCORNER; break;
    case 188: ch = ACS_LRCORNER; break;
    case 205: ch = ACS_HLINE; break;
    case 186: ch = ACS_VLINE; break;
    default:
      if (cp437_is_plain_ascii(cell.ch)) ch = cell.ch;
  }
  mvaddch(row, column, ch | attrs | static_cast<chtype>(COLOR_PAIR(pair)));
}

void show_notice() {
  erase();
  attrset(A_NORMAL);
  mvaddnstr(0, 0, TOO_SMALL_NOTICE, COLS);
  curs_set(0);
  showing_notice = true;
  shown_valid = false;
}

// Beyond 80 x 25 the window shows the colours of the last clear.
void paint_outside(unsigned char attr) {
  const Cell blank{' ', attr};
  for (int row = 0; row < LINES; ++row)
    for (int column = row < SCREEN_ROWS ? SCREEN_COLUMNS : 0; column < COLS; ++column) draw_cell(row, column, blank);
}

void close_files() {
  if (tty_out != nullptr) std::fclose(tty_out);
  if (tty_in != nullptr) std::fclose(tty_in);
  tty_out = nullptr;
  tty_in = nullptr;
}
}  // namespace

void terminal_open() {
  if (the_screen != nullptr) return;
  std::setlocale(LC_ALL, "");
  unicode = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') return;
  tty_out = std::fopen("/dev/tty", "we");
  tty_in = std::fopen("/dev/tty", "re");
  if (tty_out == nullptr || tty_in == nullptr) {
    close_files();
    return;
  }
  the_screen = newterm(nullptr, tty_out, tty_in);
  if (the_screen == nullptr) {
    close_files();
    return;
  }
  raw();          // opening the terminal put it in cbreak mode, where Ctrl-C raises a signal
  typeahead(-1);  // every flush completes, even with keys waiting
  colours = has_colors() && start_color() == OK;
  sixteen_colours = colours && COLORS >= 16;
  for (auto& row : pair_for)
    for (int& pair : row) pair = NO_PAIR;
  pairs_made = 0;
  shown_valid = false;
  showing_notice = false;
}

void terminal_flush() {
  if (the_screen == nullptr) return;
  if (LINES < SCREEN_ROWS || COLS < SCREEN_COLUMNS) {
    show_notice();
    refresh();
    return;
  }
  const Console& model = console();
  if (showing_notice) {
    erase();
    showing_notice = false;
  }
  if (!shown_valid || shown_clear_attr != model.clear_attr) {
    paint_outside(model.clear_attr);
    shown_clear_attr = model.clear_attr;
  }
  for (int row = 0; row < SCREEN_ROWS; ++row)
    for (int column = 0; column < SCREEN_COLUMNS; ++column) {
      const Cell cell = model.cells[row][column];
      Cell& before = shown[row][column];
      if (shown_valid && before.ch == cell.ch && before.attr == cell.attr) continue;
      draw_cell(row, column, cell);
      before = cell;
    }
  shown_valid = true;
  if (model.cursor_visible) {
    curs_set(1);
    move(model.row - 1, model.column - 1);
  } else {
    curs_set(0);
  }
  refresh();
}

void terminal_resized() {
  if (the_screen == nullptr) return;
  winsize size{};
  if (ioctl(fileno(tty_out), TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
    resizeterm(size.ws_row, size.ws_col);
  clearok(curscr, TRUE);  // the terminal may have mangled what it showed: send it all again
  shown_valid = false;
}

void terminal_close() {
  if (the_screen == nullptr) return;
  endwin();
  // Back on the normal screen: default colours, cleared, the cursor visible at the top left.
  send_capability("sgr0");
  send_capability("cnorm");
  send_capability("clear");
  std::fflush(tty_out);
  delscreen(the_screen);
  the_screen = nullptr;
  close_files();
}

bool terminal_is_open() { return the_screen != nullptr; }
