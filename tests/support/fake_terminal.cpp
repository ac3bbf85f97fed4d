/*
 * Bytes fed in are split into made-up sequences (ESC "{" to "}"), control bytes and UTF-8
 * characters. Each sequence is read by perform as a name and up to two numbers, and each character
 * is drawn at the cursor with the pen's attributes. Wrapping follows auto_margins and wrap_waits,
 * and scrolling drops the top row. Anything not understood goes into faults and feeding goes on,
 * except an unfinished sequence, which ends it.
 */
#include "support/fake_terminal.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {
// A blank in default colours, or with the pen's background when use_background is set, as a
// terminal with bce clears.
FakeCell blank_in(const FakeTerminal& t, bool use_background) {
  FakeCell cell;
  if (use_background) cell.background = t.pen.background;
  return cell;
}

void scroll(FakeTerminal& t) {
  t.cells.erase(t.cells.begin());
  t.cells.emplace_back(static_cast<std::size_t>(t.columns), blank_in(t, t.clears_in_background));
  ++t.scrolls;
}

// After a scroll the cursor stays on the last row.
void next_line(FakeTerminal& t) {
  t.column = 0;
  if (++t.row >= t.rows) {
    scroll(t);
    t.row = t.rows - 1;
  }
}

void put_glyph(FakeTerminal& t, const std::string& glyph) {
  if (t.wrap_pending) {
    t.wrap_pending = false;
    next_line(t);
  }
  FakeCell cell = t.pen;
  // Only a single-byte character becomes a line-drawing cell.
  cell.glyph = t.line_drawing && glyph.size() == 1 ? "acs:" + glyph : glyph;
  t.cells[static_cast<std::size_t>(t.row)][static_cast<std::size_t>(t.column)] = cell;
  t.last_glyph = glyph;
  ++t.glyphs_written;
  // With 80 columns, a glyph at column 79 leaves the cursor there with a wrap pending when
  // wrap_waits is set. Without auto_margins the cursor stays and the next glyph overwrites that
  // cell.
  if (t.column < t.columns - 1) {
    ++t.column;
  } else if (t.auto_margins) {
    if (t.wrap_waits)
      t.wrap_pending = true;
    else
      next_line(t);
  }
}

void perform(FakeTerminal& t, const std::string& sequence) {
  std::istringstream in(sequence);
  std::string name;
  in >> name;
  // Numbers a sequence lacks stay 0, as for "clear".
  int first = 0;
  int second = 0;
  in >> first >> second;
  const bool moves = name == "cup" || name == "cuf";
  // Only cursor moves and clear cancel a pending wrap.
  if (moves) t.wrap_pending = false;
  if (name == "cup") {
    // As a real terminal: a place beyond the window is its last row or column.
    t.row = std::min(first, t.rows - 1);
    t.column = std::min(second, t.columns - 1);
  } else if (name == "cuf") {
    t.column = std::min(t.column + first, t.columns - 1);
  } else if (name == "clear") {
    for (auto& row : t.cells)
      for (FakeCell& cell : row) cell = blank_in(t, t.clears_in_background);
    t.row = t.column = 0;
    t.wrap_pending = false;
  } else if (name == "sgr0") {
    const bool drawing = t.line_drawing;
    t.pen = FakeCell{};
    t.line_drawing = drawing;  // as some terminals do: the line-drawing set stays
  } else if (name == "fg") {
    t.pen.foreground = first;
  } else if (name == "bg") {
    t.pen.background = first;
  } else if (name == "bold") {
    t.pen.bold = true;
  } else if (name == "blink") {
    t.pen.blink = true;
  } else if (name == "rev") {
    t.pen.reverse = true;
  } else if (name == "smul") {
    t.pen.underline = true;
  } else if (name == "civis") {
    t.cursor_visible = false;
  } else if (name == "cnorm") {
    t.cursor_visible = true;
  } else if (name == "smacs") {
    t.line_drawing = true;
  } else if (name == "rmacs") {
    t.line_drawing = false;
  } else if (name == "rep") {
    if (t.repeats_single_bytes_only && t.last_glyph.size() > 1) {
      t.faults.push_back("a repeat after the character " + t.last_glyph);
      return;
    }
    const std::string glyph = t.last_glyph;
    // "rep 3" writes three more copies of the last glyph, wrapping as ordinary glyphs do.
    for (int i = 0; i < first; ++i) put_glyph(t, glyph);
  } else {
    t.faults.push_back("unknown sequence {" + sequence + "}");
  }
}

// Continuation bytes and ASCII both count as one.
std::size_t utf8_length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}
}  // namespace

FakeTerminal fake_terminal(int rows, int columns) {
  FakeTerminal t;
  t.rows = rows;
  t.columns = columns;
  t.cells.assign(static_cast<std::size_t>(rows), std::vector<FakeCell>(static_cast<std::size_t>(columns)));
  return t;
}

void fake_terminal_feed(FakeTerminal& t, const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    // An ESC not followed by "{" falls through to the control-byte fault.
    if (byte == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '{') {
      const std::size_t end = bytes.find('}', i);
      if (end == std::string::npos) {
        t.faults.push_back("an unfinished sequence");
        return;
      }
      perform(t, bytes.substr(i + 2, end - i - 2));
      i = end + 1;
    } else if (byte < 32 || byte == 127) {
      t.faults.push_back("the control byte " + std::to_string(byte));
      ++i;
    } else {
      // A character cut off at the end keeps only the bytes present, and i then passes the end,
      // which stops the loop.
      const std::size_t length = utf8_length(byte);
      put_glyph(t, bytes.substr(i, length));
      i += length;
    }
  }
}

TerminalDescription made_up_description(Palette palette) {
  TerminalDescription d;
  // The %p codes are terminfo parameters, so the program's own expansion writes the numbers that
  // perform reads back.
  d.cup = "\x1b{cup %p1%d %p2%d}";
  d.cuf = "\x1b{cuf %p1%d}";
  d.clear = "\x1b{clear}";
  d.sgr0 = "\x1b{sgr0}";
  // MONOCHROME leaves setaf and setab empty.
  if (palette != Palette::MONOCHROME) {
    d.setaf = "\x1b{fg %p1%d}";
    d.setab = "\x1b{bg %p1%d}";
  }
  d.bold = "\x1b{bold}";
  d.blink = "\x1b{blink}";
  d.rev = "\x1b{rev}";
  d.smul = "\x1b{smul}";
  d.civis = "\x1b{civis}";
  d.cnorm = "\x1b{cnorm}";
  d.smacs = "\x1b{smacs}";
  d.rmacs = "\x1b{rmacs}";
  // Each line-drawing letter is paired with itself, so a cell shows "acs:" and the letter the
  // program sent.
  d.acsc = "llkkmmjjqqxx";
  d.palette = palette;
  return d;
}
