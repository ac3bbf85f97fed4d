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
      {"Escape then a letter", "\x1bq", false, "\x1bq"},
      {"two Escapes and the pause", "\x1b\x1b", true, "\x1b\x1b"},
      // Built left to right: a literal put before a temporary string makes GCC 12
      // at -O3 warn of an overlap that cannot happen (-Wrestrict).
      {"Escape then a sequence", "\x1b\x1b[B", false, std::string("\x1b").append(ext(SCAN_DOWN))},
      {"Escape then Backspace", "\x1b\x7f", false, "\x1b\x08"},
      {"Alt+[ (the pause splits the sequence)", "\x1b[", true, "\x1b["},
      {"Alt+O", "\x1bO", true, "\x1bO"},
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
