#include "platform/console/colour_map.h"

#include <gtest/gtest.h>

namespace {
constexpr int C_BLACK = 0, C_RED = 1, C_GREEN = 2, C_YELLOW = 3, C_BLUE = 4, C_MAGENTA = 5, C_CYAN = 6, C_WHITE = 7;
}

TEST(ColourMap, PcColoursToCursesNumbers) {
  const int expected[8] = {C_BLACK, C_BLUE, C_GREEN, C_CYAN, C_RED, C_MAGENTA, C_YELLOW, C_WHITE};
  for (int pc = 0; pc < 8; ++pc) EXPECT_EQ(curses_colour_of(pc), expected[pc]) << "PC colour " << pc;
}

TEST(ColourMap, WhiteOnRedAndBlinkingWhite) {
  // The layout's colours: white (15) on red (4), the blinking status text 143.
  const TerminalColours plain = terminal_colours_of(0x4F, true);
  EXPECT_EQ(plain.foreground, 15);
  EXPECT_EQ(plain.background, C_RED);
  EXPECT_FALSE(plain.bold);
  EXPECT_FALSE(plain.blink);
  const TerminalColours blinking = terminal_colours_of(0xCF, true);
  EXPECT_EQ(blinking.foreground, 15);
  EXPECT_EQ(blinking.background, C_RED);
  EXPECT_TRUE(blinking.blink);
}

TEST(ColourMap, CyanHighlightAndGreyOnBlack) {
  const TerminalColours highlight = terminal_colours_of(0x30, true);  // black on cyan
  EXPECT_EQ(highlight.foreground, C_BLACK);
  EXPECT_EQ(highlight.background, C_CYAN);
  const TerminalColours reset = terminal_colours_of(0x07, true);
  EXPECT_EQ(reset.foreground, C_WHITE);
  EXPECT_EQ(reset.background, C_BLACK);
  EXPECT_FALSE(reset.bold);
}

TEST(ColourMap, BrightColoursBecomeBoldOnAnEightColourTerminal) {
  const TerminalColours yellow = terminal_colours_of(0x4E, false);  // PC 14 on red
  EXPECT_EQ(yellow.foreground, C_YELLOW);
  EXPECT_TRUE(yellow.bold);
  EXPECT_EQ(yellow.background, C_RED);
  const TerminalColours light_red = terminal_colours_of(0x0C, true);  // PC 12
  EXPECT_EQ(light_red.foreground, C_RED + 8);
  EXPECT_FALSE(light_red.bold);
}
