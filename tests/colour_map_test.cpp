#include "platform/console/colour_map.h"

#include <gtest/gtest.h>

namespace {
constexpr int C_BLACK = 0, C_RED = 1, C_GREEN = 2, C_YELLOW = 3, C_BLUE = 4, C_MAGENTA = 5, C_CYAN = 6, C_WHITE = 7;
}

TEST(ColourMap, PcColoursToTerminalNumbers) {
  const int expected[8] = {C_BLACK, C_BLUE, C_GREEN, C_CYAN, C_RED, C_MAGENTA, C_YELLOW, C_WHITE};
  for (int pc = 0; pc < 8; ++pc) EXPECT_EQ(terminal_colour_of(pc), expected[pc]) << "PC colour " << pc;
}

TEST(ColourMap, WhiteOnRedAndBlinkingWhite) {
  // The layout's colours: white (15) on red (4), the blinking status text 143.
  const TerminalColours plain = terminal_colours_of(0x4F, Palette::SIXTEEN, 4);
  EXPECT_EQ(plain.foreground, 15);
  EXPECT_EQ(plain.background, C_RED);
  EXPECT_FALSE(plain.bold);
  EXPECT_FALSE(plain.blink);
  const TerminalColours blinking = terminal_colours_of(0xCF, Palette::SIXTEEN, 4);
  EXPECT_EQ(blinking.foreground, 15);
  EXPECT_EQ(blinking.background, C_RED);
  EXPECT_TRUE(blinking.blink);
}

TEST(ColourMap, CyanHighlightAndGreyOnBlack) {
  const TerminalColours highlight = terminal_colours_of(0x30, Palette::SIXTEEN, 4);  // black on cyan
  EXPECT_EQ(highlight.foreground, C_BLACK);
  EXPECT_EQ(highlight.background, C_CYAN);
  const TerminalColours reset = terminal_colours_of(0x07, Palette::SIXTEEN, 0);
  EXPECT_EQ(reset.foreground, C_WHITE);
  EXPECT_EQ(reset.background, C_BLACK);
  EXPECT_FALSE(reset.bold);
}

TEST(ColourMap, BrightColoursBecomeBoldOnAnEightColourTerminal) {
  const TerminalColours yellow = terminal_colours_of(0x4E, Palette::EIGHT, 4);  // PC 14 on red
  EXPECT_EQ(yellow.foreground, C_YELLOW);
  EXPECT_TRUE(yellow.bold);
  EXPECT_EQ(yellow.background, C_RED);
  const TerminalColours light_red = terminal_colours_of(0x0C, Palette::SIXTEEN, 0);  // PC 12
  EXPECT_EQ(light_red.foreground, C_RED + 8);
  EXPECT_FALSE(light_red.bold);
}

TEST(ColourMap, BrightOnItsOwnBaseColourIsTheFainterTextOnEightColours) {
  // Light red on red (a removal question's other rows): bold alone may not
  // brighten, and a red text would vanish; it shows as plain grey on red,
  // fainter than the bold white of the row in question.
  const TerminalColours removal = terminal_colours_of(0x4C, Palette::EIGHT, 4);
  EXPECT_EQ(removal.foreground, C_WHITE);
  EXPECT_FALSE(removal.bold);
  EXPECT_EQ(removal.background, C_RED);
  const TerminalColours white = terminal_colours_of(0x4F, Palette::EIGHT, 4);
  EXPECT_EQ(white.foreground, C_WHITE);
  EXPECT_TRUE(white.bold);
  EXPECT_EQ(white.background, C_RED);
  // White on light grey: grey text would vanish too; black instead.
  const TerminalColours on_grey = terminal_colours_of(0x7F, Palette::EIGHT, 4);
  EXPECT_EQ(on_grey.foreground, C_BLACK);
  EXPECT_FALSE(on_grey.bold);
  EXPECT_EQ(on_grey.background, C_WHITE);
  // Sixteen colours show light red itself, on red.
  const TerminalColours sixteen = terminal_colours_of(0x4C, Palette::SIXTEEN, 4);
  EXPECT_EQ(sixteen.foreground, C_RED + 8);
  EXPECT_EQ(sixteen.background, C_RED);
  // A dark colour on its own base colour is left alone: the program never draws one.
  EXPECT_EQ(terminal_colours_of(0x44, Palette::EIGHT, 4).background, C_RED);
}

TEST(ColourMap, MonochromeShowsOtherBackgroundsInReverse) {
  struct Case {
    unsigned char attr;
    int screen;
    bool reverse, bold, underline, blink;
    const char* what;
  };
  const Case cases[] = {
      {0x4F, 4, false, true, false, false, "white on the red screen"},
      {0xCF, 4, false, true, false, true, "the blinking question"},
      {0x30, 4, true, false, false, false, "the cyan highlight"},
      {0x3E, 4, true, true, true, false, "a highlighted directory (yellow on cyan)"},
      {0x4C, 4, false, false, false, false, "a light red row of a removal question: plain, fainter than bold white"},
      {0x4E, 4, false, true, true, false, "a directory on the red screen"},
      {0x07, 0, false, false, false, false, "grey on black after the reset"},
      {0x07, 4, true, false, false, false, "black background on a red screen"},
  };
  for (const Case& c : cases) {
    const TerminalColours m = terminal_colours_of(c.attr, Palette::MONOCHROME, c.screen);
    EXPECT_EQ(m.reverse, c.reverse) << c.what;
    EXPECT_EQ(m.bold, c.bold) << c.what;
    EXPECT_EQ(m.underline, c.underline) << c.what;
    EXPECT_EQ(m.blink, c.blink) << c.what;
  }
}
