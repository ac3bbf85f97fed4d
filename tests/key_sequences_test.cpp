#include "platform/console/key_sequences.h"

#include <gtest/gtest.h>

#include <string>

// The terminal library's macros (lines, columns) would clash with the test's names.
#define NCURSES_NOMACROS 1
#include <curses.h>
#include <term.h>

namespace {
// The key bytes a terminal's bytes turn into; `wait_runs_out` adds a pause at the end.
std::string keys_of(const std::string& bytes, bool wait_runs_out = false) {
  KeyParser parser;
  std::string keys;
  for (char b : bytes) key_parser_feed(parser, static_cast<unsigned char>(b), keys);
  if (wait_runs_out) key_parser_timeout(parser, keys);
  return keys;
}

std::string ext(unsigned char scan) { return std::string(1, '\0') + static_cast<char>(scan); }
}  // namespace

TEST(KeySequences, TerminalSequencesBecomeExtendedKeys) {
  const struct {
    const char* bytes;
    unsigned char scan;
  } cases[] = {
      {"\x1b[A", SCAN_UP},        {"\x1b[B", SCAN_DOWN},     {"\x1b[C", SCAN_RIGHT},     {"\x1b[D", SCAN_LEFT},
      {"\x1b[H", SCAN_HOME},      {"\x1b[F", SCAN_END},      {"\x1b[1;5A", SCAN_UP},     {"\x1b[1;2F", SCAN_END},
      {"\x1bOA", SCAN_UP},        {"\x1bOB", SCAN_DOWN},     {"\x1bOC", SCAN_RIGHT},     {"\x1bOD", SCAN_LEFT},
      {"\x1bOH", SCAN_HOME},      {"\x1bOF", SCAN_END},      {"\x1bOP", 59},             {"\x1bOS", 62},
      {"\x1b[1~", SCAN_HOME},     {"\x1b[2~", SCAN_INSERT},  {"\x1b[3~", SCAN_DELETE},   {"\x1b[4~", SCAN_END},
      {"\x1b[5~", SCAN_PAGE_UP},  {"\x1b[6~", SCAN_PAGE_DOWN}, {"\x1b[7~", SCAN_HOME},   {"\x1b[8~", SCAN_END},
      {"\x1b[11~", 59},           {"\x1b[15~", 63},          {"\x1b[17~", 64},           {"\x1b[21~", 68},
      {"\x1b[3;5~", SCAN_DELETE}, {"\x1b[[A", 59},           {"\x1b[[E", 63},
  };
  for (const auto& c : cases) EXPECT_EQ(keys_of(c.bytes), ext(c.scan)) << "sequence ESC" << (c.bytes + 1);
}

TEST(KeySequences, UnknownSequencesAreSwallowedWhole) {
  const char* unknown[] = {"\x1b[23~", "\x1b[200~", "\x1b[9~", "\x1b[Z", "\x1b[?1;2c", "\x1bOX", "\x1b[[F", "\x1b[999999999~"};
  for (const char* bytes : unknown) EXPECT_EQ(keys_of(std::string(bytes) + "q"), "q") << "sequence ESC" << (bytes + 1);
}

TEST(KeySequences, BytesBecomeKeys) {
  const struct {
    const char* what;
    std::string bytes;
    bool wait_runs_out;
    std::string keys;
  } cases[] = {
      {"ordinary keys", "qQ25\r", false, "qQ25\r"},
      {"Ctrl-C and Ctrl-Z are plain keys", "\x03\x1a", false, "\x03\x1a"},
      {"bytes above 127", "\xc9\xff", false, "\xc9\xff"},
      {"Backspace (DEL) is 8", "a\x7f", false, "a\x08"},
      // Alt with a key: Escape and the key at once, one extended key as the PC's,
      // never an Escape (which ends the main loop) nor the letter.
      {"Alt+X", "\x1bx", false, ext(45)},
      {"Alt+Shift+Q", "\x1bQ", false, ext(16)},
      {"Alt+M, Alt+1, Alt+0, Alt+=", "\x1bm\x1b" "1\x1b" "0\x1b=", false, ext(50) + ext(120) + ext(129) + ext(131)},
      {"Alt+Enter, Alt+Backspace", "\x1b\r\x1b\x7f", false, ext(28) + ext(14)},
      {"Alt with a key the PC has no Alt code for: the key alone", "\x1b\xc3\xa9\x1b\x03", false, "\xc3\xa9\x03"},
      // Alt with a key that sends a sequence: Escape, then the sequence (urxvt,
      // PuTTY); Alt+Escape is two Escapes. One key, the PC's Alt code for it, and
      // never an Escape.
      {"Alt+Esc: two Escapes and the pause", "\x1b\x1b", true, ext(1)},
      {"Alt+Up", "\x1b\x1b[A", false, ext(152)},
      {"Alt+Up in application mode", "\x1b\x1bOA", false, ext(152)},
      {"Alt+Ctrl+Up", "\x1b\x1b[1;5A", false, ext(152)},
      {"Alt+Down, Alt+PgDn, Alt+Del", "\x1b\x1b[B\x1b\x1b[6~\x1b\x1b[3~", false, ext(160) + ext(161) + ext(163)},
      {"Alt+F1 three ways", "\x1b\x1bOP\x1b\x1b[11~\x1b\x1b[[A", false, ext(104) + ext(104) + ext(104)},
      {"Alt with a sequence of no key is swallowed", "\x1b\x1b[Zq", false, "q"},
      {"Alt+Esc, then a key", "\x1b\x1bx", false, ext(1) + "x"},
      {"Alt+Esc, then a sequence", "\x1b\x1b\x1b[B", false, ext(1) + ext(SCAN_DOWN)},
      {"Alt+[ (the pause splits the sequence)", "\x1b[", true, ext(26)},
      {"Alt+O", "\x1bO", true, ext(24)},
      {"a sequence broken off by the pause gives nothing", "\x1b[1;", true, ""},
      {"a function-key sequence broken off by the pause", "\x1b[[", true, ""},
      {"a control byte breaks off a sequence", "\x1b[1\r", false, "\r"},
      {"Escape breaks off a sequence and starts the next", "\x1b[1\x1b[A", false, ext(SCAN_UP)},
      {"keys in a row stay in order", "\x1b[A\x1b[Bx\x1bOP", false, ext(SCAN_UP) + ext(SCAN_DOWN) + "x" + ext(59)},
      // The terminal sends a 0 byte for Ctrl-Space; the PC gives 0 and 3, and the next key stays whole.
      {"Ctrl-Space", std::string("\0y", 2), false, ext(CTRL_SPACE_SCAN) + "y"},
      {"Ctrl-Space twice, then a sequence", std::string("\0\0\x1b[B", 5), false,
       ext(CTRL_SPACE_SCAN) + ext(CTRL_SPACE_SCAN) + ext(SCAN_DOWN)},
      {"Ctrl-Space breaks off a sequence", std::string("\x1b[1\0n", 5), false, ext(CTRL_SPACE_SCAN) + "n"},
  };
  for (const auto& c : cases) EXPECT_EQ(keys_of(c.bytes, c.wait_runs_out), c.keys) << c.what;
}

TEST(KeySequences, LoneEscapeWaitsThenIsTwentySeven) {
  KeyParser parser;
  std::string keys;
  key_parser_feed(parser, 27, keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(key_parser_waiting(parser));
  key_parser_timeout(parser, keys);
  EXPECT_EQ(keys, "\x1b");
  EXPECT_FALSE(key_parser_waiting(parser));
}

// What the terminals' own descriptions say their keys send: each becomes its
// PC key, for the kinds of terminal a player is likely to run the program in.
TEST(KeySequences, KeysAsTerminfoDescribesThem) {
  const struct {
    const char* capability;
    unsigned char scan;
  } keys[] = {{"khome", SCAN_HOME}, {"kend", SCAN_END},   {"kpp", SCAN_PAGE_UP},
              {"knp", SCAN_PAGE_DOWN}, {"kcuu1", SCAN_UP}, {"kcud1", SCAN_DOWN}};
  const char* terms[] = {"xterm", "xterm-256color", "tmux-256color", "screen", "screen-256color",
                         "linux", "rxvt-unicode",   "vt220",         "vt100",  "Eterm"};
  TERMINAL* before = cur_term;
  int described = 0;
  for (const char* term : terms) {
    int error = 0;
    if (setupterm(term, -1, &error) != OK) continue;  // not installed here
    ++described;
    for (const auto& key : keys) {
      char* sent = tigetstr(key.capability);
      if (sent == nullptr || sent == reinterpret_cast<char*>(-1)) continue;  // the terminal has no such key
      EXPECT_EQ(keys_of(sent), ext(key.scan)) << term << " " << key.capability;
    }
    del_curterm(cur_term);
  }
  set_curterm(before);
  EXPECT_GE(described, 5) << "ncurses-base describes these terminals";
}

namespace {
std::string mouse(unsigned char what, unsigned char column, unsigned char row) {
  return ext(SCAN_MOUSE) + static_cast<char>(what) + static_cast<char>(column) + static_cast<char>(row);
}

// Bytes fed one at a time, all arriving at `at_ms`, to a parser that asked for mouse reports.
std::string reported(KeyParser& parser, const std::string& bytes, std::int64_t at_ms = 0) {
  std::string keys;
  for (char b : bytes) key_parser_feed(parser, static_cast<unsigned char>(b), keys, at_ms);
  return keys;
}
}  // namespace

// The keys a terminal's description names are matched first, so that a key
// only it knows comes through, and one the usual sequences would take for
// another key (Escape and A: Alt+Shift+A) is the key the description says.
TEST(KeySequences, TheTerminalsDescriptionComesFirst) {
  KeyParser parser;
  parser.terminal_keys = {{"\x1b[9~", ext(SCAN_END)}, {"\x1b" "A", ext(SCAN_UP)}, {"\x1b[[Z", ext(SCAN_F1 + 9)},
                          {"\x1bOM", "\r"}};
  const struct {
    const char* what;
    std::string bytes;
    std::string keys;
  } cases[] = {
      {"a key only the description names", "\x1b[9~", ext(SCAN_END)},
      {"the description's key, not Alt+Shift+A", "\x1b" "A", ext(SCAN_UP)},
      {"a key longer than the usual one it begins like", "\x1b[[Z", ext(SCAN_F1 + 9)},
      {"the keypad's Enter", "\x1bOM", "\r"},
      {"the usual sequences still", "\x1b[A\x1bOB\x1b[6~\x1b[[A", ext(SCAN_UP) + ext(SCAN_DOWN) + ext(SCAN_PAGE_DOWN) + ext(59)},
      {"Alt with another key still", "\x1bx", ext(45)},
      {"Alt with a key only the description names", "\x1b\x1b[9~", ext(159)},
      {"after a sequence broken off by a control byte", "\x1b[1\x1b[9~", ext(SCAN_END)},
  };
  for (const auto& c : cases) {
    std::string keys;
    for (char b : c.bytes) key_parser_feed(parser, static_cast<unsigned char>(b), keys);
    EXPECT_EQ(keys, c.keys) << c.what;
    EXPECT_FALSE(key_parser_waiting(parser)) << c.what;
  }
}

// Keypad transmit mode is on while the program runs: the numeric keypad then
// sends SS3 and a letter for Enter, the digits and the operators.
TEST(KeySequences, TheKeypadInApplicationMode) {
  EXPECT_EQ(keys_of("\x1bOM\x1bOr\x1bOu\x1bOp\x1bOy"), "\r2509");
  EXPECT_EQ(keys_of("\x1bOj\x1bOk\x1bOl\x1bOm\x1bOn\x1bOo"), "*+,-./");
}

TEST(KeySequences, MouseReports) {
  const struct {
    const char* what;
    std::string bytes;
    std::string keys;
  } cases[] = {
      {"a press of the left button (SGR form)", "\x1b[<0;5;12M", mouse(MOUSE_CLICK, 5, 12)},
      {"its release is nothing", "\x1b[<0;5;12m", ""},
      {"the wheel", "\x1b[<64;30;10M\x1b[<65;1;1M", mouse(MOUSE_WHEEL_UP, 30, 10) + mouse(MOUSE_WHEEL_DOWN, 1, 1)},
      {"with Shift, Meta or Ctrl held", "\x1b[<16;7;8M\x1b[<68;7;8M", mouse(MOUSE_CLICK, 7, 8) + mouse(MOUSE_WHEEL_UP, 7, 8)},
      {"the middle and right buttons, a drag, the wheel sideways", "\x1b[<1;5;5M\x1b[<2;5;5M\x1b[<32;6;5M\x1b[<66;5;5M", ""},
      {"a cell beyond 255", "\x1b[<0;300;2000M", mouse(MOUSE_CLICK, 255, 255)},
      {"the old X10 form: press, release", "\x1b[M !,\x1b[M#!,", mouse(MOUSE_CLICK, 1, 12)},
      {"X10, the wheel", "\x1b[Ma++", mouse(MOUSE_WHEEL_DOWN, 11, 11)},
      {"a report short of numbers is swallowed", "\x1b[<0;5Mq", "q"},
      {"column or row 0 is nothing", "\x1b[<0;0;5M\x1b[<0;5;0M", ""},
      {"keys around a report stay in order", "a\x1b[<0;2;3Mb\x1b[B", std::string("a").append(mouse(MOUSE_CLICK, 2, 3)).append("b").append(ext(SCAN_DOWN))},
  };
  for (const auto& c : cases) {
    KeyParser parser;
    parser.mouse_reports = true;
    EXPECT_EQ(reported(parser, c.bytes), c.keys) << c.what;
    EXPECT_FALSE(key_parser_waiting(parser)) << c.what;
    // Not asked for: each report is swallowed whole, nothing of it a key.
    KeyParser not_asked;
    std::string keys = reported(not_asked, c.bytes);
    std::string without_mouse = c.keys;
    for (std::size_t at; (at = without_mouse.find(ext(SCAN_MOUSE))) != std::string::npos;) without_mouse.erase(at, 5);
    EXPECT_EQ(keys, without_mouse) << c.what << ", reports not asked for";
  }
}

// A second press on the same cell within DOUBLE_CLICK_MS of the first is a double click;
// a third starts anew.
TEST(KeySequences, DoubleClicks) {
  const std::string AT_5_12 = "\x1b[<0;5;12M\x1b[<0;5;12m";
  const struct {
    const char* what;
    std::string second;
    std::int64_t after_ms;
    unsigned char second_is;
  } cases[] = {
      {"same cell, soon", AT_5_12, DOUBLE_CLICK_MS, MOUSE_DOUBLE_CLICK},
      {"same cell, too late", AT_5_12, DOUBLE_CLICK_MS + 1, MOUSE_CLICK},
      {"the next cell", "\x1b[<0;6;12M", 10, MOUSE_CLICK},
      {"the next row", "\x1b[<0;5;13M", 10, MOUSE_CLICK},
  };
  for (const auto& c : cases) {
    KeyParser parser;
    parser.mouse_reports = true;
    EXPECT_EQ(reported(parser, AT_5_12, 1000), mouse(MOUSE_CLICK, 5, 12)) << c.what;
    const std::string keys = reported(parser, c.second, 1000 + c.after_ms);
    ASSERT_EQ(keys.size(), 5u) << c.what;
    EXPECT_EQ(keys[2], static_cast<char>(c.second_is)) << c.what;
  }
  KeyParser parser;
  parser.mouse_reports = true;
  EXPECT_EQ(reported(parser, AT_5_12 + AT_5_12 + AT_5_12, 7),
            mouse(MOUSE_CLICK, 5, 12) + mouse(MOUSE_DOUBLE_CLICK, 5, 12) + mouse(MOUSE_CLICK, 5, 12));
  // The wheel between two presses parts them.
  EXPECT_EQ(reported(parser, "\x1b[<64;5;12M" + AT_5_12, 7), mouse(MOUSE_WHEEL_UP, 5, 12) + mouse(MOUSE_CLICK, 5, 12));
}

// A report split over reads is awaited briefly like any sequence; cut short
// by the pause, nothing of it becomes a key.
TEST(KeySequences, AMouseReportSplitOverReads) {
  for (const std::string& report : {std::string("\x1b[<0;5;12M"), std::string("\x1b[M !,")}) {
    for (std::size_t cut = 1; cut < report.size(); ++cut) {
      KeyParser parser;
      parser.mouse_reports = true;
      std::string keys = reported(parser, report.substr(0, cut));
      EXPECT_TRUE(keys.empty());
      EXPECT_TRUE(key_parser_waiting(parser)) << "cut after " << cut;
      keys = reported(parser, report.substr(cut));
      EXPECT_EQ(keys, mouse(MOUSE_CLICK, report[2] == 'M' ? 1 : 5, 12)) << "cut after " << cut;

      KeyParser paused;
      paused.mouse_reports = true;
      keys = reported(paused, report.substr(0, cut));
      key_parser_timeout(paused, keys);
      // Escape alone is the Escape key, and Escape "[" alone Alt+[, as ever.
      const std::string left = cut == 1 ? "\x1b" : cut == 2 ? ext(26) : "";
      EXPECT_EQ(keys, left) << "cut after " << cut << ", the pause ran out";
      EXPECT_FALSE(key_parser_waiting(paused));
      EXPECT_EQ(reported(paused, "q"), "q") << "cut after " << cut;
    }
  }
}
