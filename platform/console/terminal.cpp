// The terminal writer: builds each frame from the console model in the escape
// sequences of the terminal's description (terminal_description.h) and sends
// it in one write; for signal handlers, leaves and enters full-screen mode with
// sequences copied beforehand into static buffers.
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <string>
#include <utility>

#include "platform/console/colour_map.h"
#include "platform/console/console.h"
#include "platform/console/cp437.h"
#include "platform/console/terminal.h"
#include "platform/console/terminal_description.h"

namespace {
constexpr int NO_COLOUR = -1;
constexpr std::size_t SEQUENCE_LIMIT = 256;
constexpr int SHORT_GAP = 3;  // cells; a cursor move costs at least four bytes

// The terminal's pen: what the next character is written with.
struct Pen {
  int foreground = NO_COLOUR;
  int background = NO_COLOUR;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool underline = false;
  bool line_drawing = false;
  bool operator==(const Pen&) const = default;
};

volatile sig_atomic_t is_open = 0;
int tty_fd = -1;
TerminalDescription caps;
bool unicode = false;
int window_rows = 0;
int window_columns = 0;

// Written by signal handlers: full-screen mode is on; everything must be repainted.
volatile sig_atomic_t in_full_screen = 0;
volatile sig_atomic_t repaint_pending = 1;
char leave_sequence[SEQUENCE_LIMIT];
std::size_t leave_length = 0;
char enter_sequence[SEQUENCE_LIMIT];
std::size_t enter_length = 0;

// What the terminal shows now, so that a flush sends only the cells that changed.
Cell shown[SCREEN_ROWS][SCREEN_COLUMNS];
bool shown_known[SCREEN_ROWS][SCREEN_COLUMNS];
bool showing_notice = false;
int shown_cursor_row = -1;  // the cursor as the model last had it; row -1: hidden
int shown_cursor_column = -1;

// Where the terminal's cursor is and what its pen is while a frame is built.
std::string frame;
int at_row = -1;
int at_column = -1;
bool pen_known = false;
Pen pen;

void append(std::string& to, const std::string& text) { to += text; }

void copy_sequence(const std::string& text, char* to, std::size_t& length) {
  length = text.size() < SEQUENCE_LIMIT ? text.size() : 0;
  std::memcpy(to, text.data(), length);
}

// Writes everything, whatever a signal or a non-blocking terminal does; async-signal-safe.
void write_all(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(tty_fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      pollfd fd{tty_fd, POLLOUT, 0};
      poll(&fd, 1, 1000);
    } else if (n < 0 && errno != EINTR) {
      return;  // a hung-up terminal: nothing more can be shown
    }
  }
}

void measure_window() {
  winsize size{};
  if (ioctl(tty_fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    window_rows = size.ws_row;
    window_columns = size.ws_col;
    return;
  }
  window_rows = caps.rows;
  window_columns = caps.columns;
}

bool too_small() { return window_rows < SCREEN_ROWS || window_columns < SCREEN_COLUMNS; }

bool blank(unsigned char byte) { return byte == ' ' || byte == 0; }

// Two cells look the same: the same glyph in the same colours, or both blank on the same background.
bool same_look(Cell a, Cell b) {
  if (a.ch == b.ch && a.attr == b.attr) return true;
  return blank(a.ch) && blank(b.ch) && (a.attr & 0x70) == (b.attr & 0x70);
}

// The glyph of a byte as this terminal can show it; `line_drawing` tells
// whether it needs the terminal's line-drawing set.
std::string glyph_of(unsigned char byte, bool& line_drawing) {
  line_drawing = false;
  std::string text;
  if (unicode) {
    const char32_t c = cp437_to_unicode(byte);
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else if (c < 0x800) {
      text += static_cast<char>(0xC0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      text += static_cast<char>(0xE0 | (c >> 12));
      text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
    return text;
  }
  if (byte == 0) return " ";
  if (cp437_is_plain_ascii(byte)) return std::string(1, static_cast<char>(byte));
  // The frames: the terminal's single lines where it has them, else + - |.
  char drawing = 0;
  char plain = '?';
  switch (byte) {
    case 201: drawing = 'l'; plain = '+'; break;
    case 187: drawing = 'k'; plain = '+'; break;
    case 200: drawing = 'm'; plain = '+'; break;
    case 188: drawing = 'j'; plain = '+'; break;
    case 205: drawing = 'q'; plain = '-'; break;
    case 186: drawing = 'x'; plain = '|'; break;
    default: break;
  }
  const char* pairs = caps.acsc.c_str();
  if (drawing != 0 && !caps.smacs.empty() && !caps.rmacs.empty()) {
    for (std::size_t i = 0; pairs[i] != '\0' && pairs[i + 1] != '\0'; i += 2)
      if (pairs[i] == drawing) {
        line_drawing = true;
        return std::string(1, pairs[i + 1]);
      }
  }
  return std::string(1, plain);
}


Pen pen_of(Cell cell, unsigned char screen_attr) {
  const TerminalColours tc = terminal_colours_of(cell.attr, caps.palette, (screen_attr >> 4) & 7);
  Pen p;
  if (caps.palette != Palette::MONOCHROME) {
    p.foreground = tc.foreground;
    p.background = tc.background;
  }
  p.bold = tc.bold && !caps.bold.empty();
  p.blink = tc.blink && !caps.blink.empty();
  p.reverse = tc.reverse && !caps.rev.empty();
  p.underline = tc.underline && !caps.smul.empty() && !blank(cell.ch);
  return p;
}

void set_pen(Pen want) {
  if (pen_known && pen == want) return;
  if (pen_known && pen.line_drawing && !want.line_drawing) {
    append(frame, caps.rmacs);
    pen.line_drawing = false;
  }
  const bool turn_off = (pen.bold && !want.bold) || (pen.blink && !want.blink) || (pen.reverse && !want.reverse) ||
                        (pen.underline && !want.underline);
  if (!pen_known || turn_off) {
    append(frame, caps.sgr0);
    pen = Pen{};  // some terminals leave the line-drawing set with the attributes: it is chosen again
  }
  if (want.bold && !pen.bold) append(frame, caps.bold);
  if (want.blink && !pen.blink) append(frame, caps.blink);
  if (want.reverse && !pen.reverse) append(frame, caps.rev);
  if (want.underline && !pen.underline) append(frame, caps.smul);
  if (want.foreground != NO_COLOUR && want.foreground != pen.foreground)
    frame += with_parameters(caps.setaf, want.foreground);
  if (want.background != NO_COLOUR && want.background != pen.background)
    frame += with_parameters(caps.setab, want.background);
  if (want.line_drawing && !pen.line_drawing) append(frame, caps.smacs);
  pen = want;
  pen_known = true;
}

void move_to(int row, int column) {
  if (row == at_row && column == at_column) return;
  std::string jump = with_parameters(caps.cup, row, column);
  if (row == at_row && column > at_column && !caps.cuf.empty()) {
    std::string right = with_parameters(caps.cuf, column - at_column);
    if (!right.empty() && right.size() < jump.size()) jump = right;
  }
  frame += jump;
  at_row = row;
  at_column = column;
}

// The text that repeats the character just written `count` more times, or
// nothing when the terminal cannot. The terminal's repeat takes the character
// as its first parameter; a character of several bytes is written first and
// only the rest of the sequence follows.
std::string repeat_tail(int count) {
  if (caps.rep.empty() || count < 1) return {};
  const std::string with_x = with_parameters(caps.rep, 'x', count + 1);
  const std::string with_y = with_parameters(caps.rep, 'y', count + 1);
  if (with_x.size() < 2 || with_x[0] != 'x' || with_y[0] != 'y' || with_x.substr(1) != with_y.substr(1)) return {};
  return with_x.substr(1);
}

void after_writing(int cells) {
  at_column += cells;
  // At the right edge the terminal's cursor waits to wrap: its place is not sure.
  if (at_column >= window_columns) at_row = at_column = -1;
}

// Writes the run of cells that need drawing from `column` on in `row`.
int draw_run(int row, int column, const Cell* cells, const bool* needed, unsigned char screen_attr) {
  const Cell first = cells[column];
  int end = column + 1;
  while (end < SCREEN_COLUMNS && needed[end] && same_look(cells[end], first)) ++end;
  if (row == window_rows - 1 && end == window_columns && caps.last_cell_scrolls) --end;
  const int count = end - column;
  if (count <= 0) return column + 1;
  bool line_drawing = false;
  const std::string glyph = glyph_of(first.ch, line_drawing);
  Pen want = pen_of(first, screen_attr);
  want.line_drawing = line_drawing;
  // A blank needs only its background: the pen in use does when that matches.
  const bool pen_fits = pen_known && blank(first.ch) && pen.background == want.background &&
                        pen.reverse == want.reverse && !pen.underline && !pen.line_drawing;
  move_to(row, column);
  if (!pen_fits) set_pen(want);
  frame += glyph;
  const bool repeatable = glyph.size() == 1 || !caps.rep_single_bytes_only;
  const std::string tail = repeatable ? repeat_tail(count - 1) : std::string();
  if (!tail.empty() && tail.size() < glyph.size() * static_cast<std::size_t>(count - 1)) {
    frame += tail;
  } else {
    for (int i = 1; i < count; ++i) frame += glyph;
  }
  after_writing(count);
  return end;
}

void draw_rows(const Console& model, const bool (&rows)[SCREEN_ROWS]) {
  for (int row = 0; row < SCREEN_ROWS; ++row) {
    if (!rows[row]) continue;
    bool needed[SCREEN_COLUMNS];
    for (int column = 0; column < SCREEN_COLUMNS; ++column) {
      const Cell cell = model.cells[row][column];
      const Cell before = shown[row][column];
      needed[column] = !shown_known[row][column] || !same_look(before, cell);
    }
    // A short gap between two changes is written again: cheaper than moving the cursor over it.
    for (int column = 1, gap_start = -1; column < SCREEN_COLUMNS; ++column) {
      if (!needed[column]) {
        if (needed[column - 1]) gap_start = column;
        continue;
      }
      if (gap_start > 0 && column - gap_start <= SHORT_GAP) {
        bool plain = true;
        const Cell before = model.cells[row][gap_start - 1];
        for (int c = gap_start; c < column; ++c) {
          const Cell cell = model.cells[row][c];
          plain = plain && (cell.attr == before.attr || (blank(cell.ch) && (cell.attr & 0x70) == (before.attr & 0x70)));
        }
        for (int c = gap_start; plain && c < column; ++c) needed[c] = true;
      }
      gap_start = -1;
    }
    int column = 0;
    while (column < SCREEN_COLUMNS) {
      if (!needed[column]) {
        ++column;
        continue;
      }
      const int end = draw_run(row, column, model.cells[row], needed, model.clear_attr);
      for (int c = column; c < end; ++c) {
        shown[row][c] = model.cells[row][c];
        shown_known[row][c] = true;
      }
      column = end;
    }
  }
}

// Beyond 80 x 25 the window shows the colours of the last clear.
void paint_outside(unsigned char screen_attr) {
  const Cell cell{' ', screen_attr};
  set_pen(pen_of(cell, screen_attr));
  for (int row = 0; row < window_rows; ++row) {
    const int from = row < SCREEN_ROWS ? SCREEN_COLUMNS : 0;
    int count = window_columns - from;
    if (row == window_rows - 1 && caps.last_cell_scrolls) --count;
    if (count <= 0) continue;
    move_to(row, from);
    frame += ' ';
    const std::string tail = repeat_tail(count - 1);
    frame += !tail.empty() && tail.size() < static_cast<std::size_t>(count - 1) ? tail : std::string(count - 1, ' ');
    after_writing(count);
  }
}

// The whole window anew: cleared in the screen's colours, then every cell that differs from that.
void repaint(const Console& model) {
  pen_known = false;
  const Cell background{' ', model.clear_attr};
  const Pen screen_pen = pen_of(background, model.clear_attr);
  // Only a terminal that clears in the current background leaves the screen's colour behind.
  const bool clear_shows_background = caps.palette == Palette::MONOCHROME || caps.bce;
  set_pen(clear_shows_background ? screen_pen : Pen{});
  append(frame, caps.clear);
  at_row = at_column = 0;
  for (int row = 0; row < SCREEN_ROWS; ++row)
    for (int column = 0; column < SCREEN_COLUMNS; ++column) {
      shown[row][column] = background;
      shown_known[row][column] = clear_shows_background && !screen_pen.reverse;
    }
  if (!clear_shows_background) paint_outside(model.clear_attr);
  shown_cursor_row = shown_cursor_column = -2;  // unknown: sent again
}

void show_cursor(const Console& model) {
  const int row = model.cursor_visible ? model.row - 1 : -1;
  const int column = model.cursor_visible ? model.column - 1 : -1;
  if (row == shown_cursor_row && column == shown_cursor_column && at_row == row && at_column == column) return;
  if (row < 0) {
    if (shown_cursor_row != -1) append(frame, caps.civis);
  } else {
    move_to(row, column);
    if (shown_cursor_row < 0) append(frame, caps.cnorm);
  }
  shown_cursor_row = row;
  shown_cursor_column = column;
}

void show_notice() {
  const std::string text = "Please make the window at least 80 x 25 (now " + std::to_string(window_columns) + " x " +
                           std::to_string(window_rows) + ")";
  pen_known = false;
  set_pen(Pen{});
  append(frame, caps.clear);
  append(frame, caps.civis);
  // Wrapped by hand at the window's width, so that the whole notice shows.
  for (std::size_t from = 0, row = 0; from < text.size() && static_cast<int>(row) < window_rows; ++row) {
    const std::size_t width = static_cast<std::size_t>(window_columns > 1 ? window_columns - 1 : 1);
    frame += with_parameters(caps.cup, static_cast<long>(row), 0);
    frame += text.substr(from, width);
    from += width;
  }
  at_row = at_column = -1;
  showing_notice = true;
}
}  // namespace

std::string terminal_open() {
  if (is_open) return {};
  std::setlocale(LC_ALL, "");
  unicode = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  std::string refusal;
  TerminalDescription described;
  const int fd = terminal_describe(described, refusal);
  if (fd < 0) return refusal;
  caps = std::move(described);
  tty_fd = fd;
  copy_sequence(caps.enter, enter_sequence, enter_length);
  copy_sequence(caps.leave, leave_sequence, leave_length);
  measure_window();
  is_open = 1;
  showing_notice = false;
  repaint_pending = 1;
  write_all(enter_sequence, enter_length);
  in_full_screen = 1;
  return {};
}

void terminal_flush() {
  if (!is_open || in_full_screen == 0) return;
  frame.clear();
  if (too_small()) {
    if (!showing_notice || repaint_pending != 0) {
      repaint_pending = 0;
      show_notice();
      write_all(frame.data(), frame.size());
    }
    repaint_pending = 1;
    return;
  }
  const Console& model = console();
  bool rows[SCREEN_ROWS];
  const bool changed = console_take_changes(rows);
  const bool everything = repaint_pending != 0 || showing_notice;
  if (everything) {
    repaint_pending = 0;
    showing_notice = false;
    repaint(model);
    for (bool& row : rows) row = true;
  } else if (!changed) {
    const int row = model.cursor_visible ? model.row - 1 : -1;
    const int column = model.cursor_visible ? model.column - 1 : -1;
    if (row == shown_cursor_row && column == shown_cursor_column) return;
  }
  draw_rows(model, rows);
  show_cursor(model);
  write_all(frame.data(), frame.size());
}

void terminal_resized() {
  if (!is_open) return;
  measure_window();
  repaint_pending = 1;
}

bool terminal_too_small() { return is_open != 0 && too_small(); }

void terminal_close() {
  if (!is_open) return;
  terminal_release_for_signal();
  is_open = 0;
  close(tty_fd);
  tty_fd = -1;
}

bool terminal_is_open() { return is_open != 0; }

void terminal_release_for_signal() {
  if (in_full_screen == 0) return;
  in_full_screen = 0;
  write_all(leave_sequence, leave_length);
}

bool terminal_in_foreground() { return is_open == 0 || tcgetpgrp(tty_fd) == getpgrp(); }

void terminal_retake_for_signal() {
  if (!is_open) return;
  if (!terminal_in_foreground()) return;  // in the background: the terminal is someone else's now
  write_all(enter_sequence, enter_length);
  repaint_pending = 1;
  in_full_screen = 1;
}
