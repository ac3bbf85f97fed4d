#include "platform/console/frame_builder.h"

#include <string>

#include "platform/console/colour_map.h"
#include "platform/console/console.h"
#include "platform/console/cp437.h"
#include "platform/console/terminal_description.h"

namespace {
constexpr int SHORT_GAP = 3;  // cells; a cursor move costs at least four bytes

// One frame being built: the terminal it is for, what that terminal shows, and the bytes so far.
struct Build {
  TerminalScreen& screen;
  const FrameTarget& target;
  const TerminalDescription& caps;
  std::string frame;
};

// The glyph of a byte as this terminal can show it; `line_drawing` tells
// whether it needs the terminal's line-drawing set.
std::string glyph_of(const Build& b, unsigned char byte, bool& line_drawing) {
  line_drawing = false;
  std::string text;
  if (b.target.unicode) {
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
  switch (static_cast<char>(byte)) {
    case FRAME_TOP_LEFT: drawing = 'l'; plain = '+'; break;
    case FRAME_TOP_RIGHT: drawing = 'k'; plain = '+'; break;
    case FRAME_BOTTOM_LEFT: drawing = 'm'; plain = '+'; break;
    case FRAME_BOTTOM_RIGHT: drawing = 'j'; plain = '+'; break;
    case FRAME_HORIZONTAL: drawing = 'q'; plain = '-'; break;
    case FRAME_VERTICAL: drawing = 'x'; plain = '|'; break;
    default: break;
  }
  const char* pairs = b.caps.acsc.c_str();
  if (drawing != 0 && !b.caps.smacs.empty() && !b.caps.rmacs.empty()) {
    for (std::size_t i = 0; pairs[i] != '\0' && pairs[i + 1] != '\0'; i += 2)
      if (pairs[i] == drawing) {
        line_drawing = true;
        return std::string(1, pairs[i + 1]);
      }
  }
  return std::string(1, plain);
}

Pen pen_of(const Build& b, Cell cell, unsigned char screen_attr) {
  const TerminalColours tc = terminal_colours_of(cell.attr, b.caps.palette, (screen_attr >> 4) & 7);
  Pen p;
  if (b.caps.palette != Palette::MONOCHROME) {
    p.foreground = tc.foreground;
    p.background = tc.background;
  }
  p.bold = tc.bold && !b.caps.bold.empty();
  p.blink = tc.blink && !b.caps.blink.empty();
  p.reverse = tc.reverse && !b.caps.rev.empty();
  p.underline = tc.underline && !b.caps.smul.empty() && !cell_is_blank(cell);
  return p;
}

void set_pen(Build& b, Pen want) {
  Pen& pen = b.screen.pen;
  if (b.screen.pen_known && pen == want) return;
  if (b.screen.pen_known && pen.line_drawing && !want.line_drawing) {
    b.frame += b.caps.rmacs;
    pen.line_drawing = false;
  }
  const bool turn_off = (pen.bold && !want.bold) || (pen.blink && !want.blink) || (pen.reverse && !want.reverse) ||
                        (pen.underline && !want.underline);
  if (!b.screen.pen_known || turn_off) {
    b.frame += b.caps.sgr0;
    pen = Pen{};  // some terminals leave the line-drawing set with the attributes: it is chosen again
  }
  if (want.bold && !pen.bold) b.frame += b.caps.bold;
  if (want.blink && !pen.blink) b.frame += b.caps.blink;
  if (want.reverse && !pen.reverse) b.frame += b.caps.rev;
  if (want.underline && !pen.underline) b.frame += b.caps.smul;
  if (want.foreground != NO_COLOUR && want.foreground != pen.foreground)
    b.frame += with_parameters(b.caps.setaf, want.foreground);
  if (want.background != NO_COLOUR && want.background != pen.background)
    b.frame += with_parameters(b.caps.setab, want.background);
  if (want.line_drawing && !pen.line_drawing) b.frame += b.caps.smacs;
  pen = want;
  b.screen.pen_known = true;
}

void move_to(Build& b, int row, int column) {
  if (row == b.screen.at_row && column == b.screen.at_column) return;
  std::string jump = with_parameters(b.caps.cup, row, column);
  if (row == b.screen.at_row && column > b.screen.at_column && !b.caps.cuf.empty()) {
    std::string right = with_parameters(b.caps.cuf, column - b.screen.at_column);
    if (!right.empty() && right.size() < jump.size()) jump = right;
  }
  b.frame += jump;
  b.screen.at_row = row;
  b.screen.at_column = column;
}

// The text that repeats the character just written `count` more times, or
// nothing when the terminal cannot. The terminal's repeat takes the character
// as its first parameter; a character of several bytes is written first and
// only the rest of the sequence follows.
std::string repeat_tail(const Build& b, int count) {
  if (b.caps.rep.empty() || count < 1) return {};
  const std::string with_x = with_parameters(b.caps.rep, 'x', count + 1);
  const std::string with_y = with_parameters(b.caps.rep, 'y', count + 1);
  if (with_x.size() < 2 || with_x[0] != 'x' || with_y[0] != 'y' || with_x.substr(1) != with_y.substr(1)) return {};
  return with_x.substr(1);
}

// Writes `glyph` `count` times from where the cursor stands: repeated by the
// terminal where that is shorter and the terminal can repeat that glyph.
void write_run(Build& b, const std::string& glyph, int count) {
  b.frame += glyph;
  const bool repeatable = glyph.size() == 1 || !b.caps.rep_single_bytes_only;
  const std::string tail = repeatable ? repeat_tail(b, count - 1) : std::string();
  if (!tail.empty() && tail.size() < glyph.size() * static_cast<std::size_t>(count - 1)) {
    b.frame += tail;
  } else {
    for (int i = 1; i < count; ++i) b.frame += glyph;
  }
  b.screen.at_column += count;
  // At the right edge the terminal's cursor waits to wrap: its place is not sure.
  if (b.screen.at_column >= b.target.columns) b.screen.at_row = b.screen.at_column = -1;
}

// Writes the run of cells that need drawing from `column` on in `row`.
int draw_run(Build& b, int row, int column, const Cell* cells, const bool* needed, unsigned char screen_attr) {
  const Cell first = cells[column];
  int end = column + 1;
  while (end < SCREEN_COLUMNS && needed[end] && cells_look_same(cells[end], first)) ++end;
  if (row == b.target.rows - 1 && end == b.target.columns && b.caps.last_cell_scrolls) --end;
  const int count = end - column;
  if (count <= 0) return column + 1;
  bool line_drawing = false;
  const std::string glyph = glyph_of(b, first.ch, line_drawing);
  Pen want = pen_of(b, first, screen_attr);
  want.line_drawing = line_drawing;
  // A blank needs only its background: the pen in use does when that matches.
  const Pen& pen = b.screen.pen;
  const bool pen_fits = b.screen.pen_known && cell_is_blank(first) && pen.background == want.background &&
                        pen.reverse == want.reverse && !pen.underline && !pen.line_drawing;
  move_to(b, row, column);
  if (!pen_fits) set_pen(b, want);
  write_run(b, glyph, count);
  return end;
}

void draw_rows(Build& b, const Console& model, const bool (&rows)[SCREEN_ROWS]) {
  TerminalScreen& screen = b.screen;
  // A window of fewer rows than the screen shows those it has (row 25 is always blank).
  for (int row = 0; row < SCREEN_ROWS && row < b.target.rows; ++row) {
    if (!rows[row]) continue;
    bool needed[SCREEN_COLUMNS];
    for (int column = 0; column < SCREEN_COLUMNS; ++column)
      needed[column] = !screen.known[row][column] || !cells_look_same(screen.cells[row][column], model.cells[row][column]);
    // A short gap between two changes is written again: cheaper than moving the cursor over it.
    for (int column = 1, gap_start = -1; column < SCREEN_COLUMNS; ++column) {
      if (!needed[column]) {
        if (needed[column - 1]) gap_start = column;
        continue;
      }
      if (gap_start > 0 && column - gap_start <= SHORT_GAP) {
        bool plain = true;
        const Cell before = model.cells[row][gap_start - 1];
        for (int c = gap_start; c < column; ++c) plain = plain && cell_shows_in(model.cells[row][c], before.attr);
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
      const int end = draw_run(b, row, column, model.cells[row], needed, model.clear_attr);
      for (int c = column; c < end; ++c) {
        screen.cells[row][c] = model.cells[row][c];
        screen.known[row][c] = true;
      }
      column = end;
    }
  }
}

// Beyond 80 x 25 the window shows the colours of the last clear.
void paint_outside(Build& b, unsigned char screen_attr) {
  const Cell cell{' ', screen_attr};
  set_pen(b, pen_of(b, cell, screen_attr));
  for (int row = 0; row < b.target.rows; ++row) {
    const int from = row < SCREEN_ROWS ? SCREEN_COLUMNS : 0;
    int count = b.target.columns - from;
    if (row == b.target.rows - 1 && b.caps.last_cell_scrolls) --count;
    if (count <= 0) continue;
    move_to(b, row, from);
    write_run(b, " ", count);
  }
}

// The whole window anew: cleared in the screen's colours, then every cell that differs from that.
void repaint(Build& b, const Console& model) {
  TerminalScreen& screen = b.screen;
  screen.pen_known = false;
  const Cell background{' ', model.clear_attr};
  const Pen screen_pen = pen_of(b, background, model.clear_attr);
  // Only a terminal that clears in the current background leaves the screen's colour behind.
  const bool clear_shows_background = b.caps.palette == Palette::MONOCHROME || b.caps.bce;
  set_pen(b, clear_shows_background ? screen_pen : Pen{});
  b.frame += b.caps.clear;
  screen.at_row = screen.at_column = 0;
  for (int row = 0; row < SCREEN_ROWS; ++row)
    for (int column = 0; column < SCREEN_COLUMNS; ++column) {
      screen.cells[row][column] = background;
      screen.known[row][column] = clear_shows_background && !screen_pen.reverse;
    }
  if (!clear_shows_background) paint_outside(b, model.clear_attr);
  screen.cursor_row = screen.cursor_column = -2;  // not known: sent again
}

void show_cursor(Build& b, const Console& model) {
  TerminalScreen& screen = b.screen;
  const bool shown = model.cursor_visible && model.row - 1 < b.target.rows;  // hidden beyond a shorter window
  const int row = shown ? model.row - 1 : -1;
  const int column = shown ? model.column - 1 : -1;
  if (row == screen.cursor_row && column == screen.cursor_column && screen.at_row == row && screen.at_column == column)
    return;
  if (row < 0) {
    if (screen.cursor_row != -1) b.frame += b.caps.civis;
  } else {
    move_to(b, row, column);
    if (screen.cursor_row < 0) b.frame += b.caps.cnorm;
  }
  screen.cursor_row = row;
  screen.cursor_column = column;
}
}  // namespace

std::string build_frame(TerminalScreen& screen, const Console& model, const bool (&rows)[SCREEN_ROWS], bool repaint_all,
                        const FrameTarget& target) {
  Build b{screen, target, *target.description, {}};
  bool drawn[SCREEN_ROWS];
  bool changed = false;
  for (int row = 0; row < SCREEN_ROWS; ++row) {
    drawn[row] = rows[row];
    changed = changed || rows[row];
  }
  if (repaint_all || screen.showing_notice) {
    screen.showing_notice = false;
    repaint(b, model);
    for (bool& row : drawn) row = true;
  } else if (!changed) {
    const bool shown = model.cursor_visible && model.row - 1 < target.rows;
    const int row = shown ? model.row - 1 : -1;
    const int column = shown ? model.column - 1 : -1;
    if (row == screen.cursor_row && column == screen.cursor_column) return {};
  }
  draw_rows(b, model, drawn);
  show_cursor(b, model);
  return b.frame;
}

std::string build_notice_frame(TerminalScreen& screen, const FrameTarget& target) {
  Build b{screen, target, *target.description, {}};
  const std::string text = "Please make the window at least " + std::to_string(SCREEN_COLUMNS) + " x " +
                           std::to_string(WINDOW_ROWS_NEEDED) + " (now " + std::to_string(target.columns) + " x " +
                           std::to_string(target.rows) + "), or press Q to leave";
  screen.pen_known = false;
  set_pen(b, Pen{});
  b.frame += b.caps.clear;
  b.frame += b.caps.civis;
  // Wrapped by hand at the window's width, so that the whole notice shows.
  for (std::size_t from = 0, row = 0; from < text.size() && static_cast<int>(row) < target.rows; ++row) {
    const std::size_t width = static_cast<std::size_t>(target.columns > 1 ? target.columns - 1 : 1);
    b.frame += with_parameters(b.caps.cup, static_cast<long>(row), 0);
    b.frame += text.substr(from, width);
    from += width;
  }
  screen.at_row = screen.at_column = -1;
  screen.showing_notice = true;
  return b.frame;
}
