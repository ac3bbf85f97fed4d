/*
 * Checks how each CP437 byte becomes a Unicode character for the terminal. The tests cover the
 * double-line frame glyphs, the first and last bytes of each range, and that no byte comes out as
 * a control character. They also check that each byte has its own glyph and which bytes count as
 * plain ASCII.
 */
#include "platform/console/cp437.h"

#include <gtest/gtest.h>

#include <set>

TEST(Cp437, FrameBytesAreDoubleLineBoxGlyphs) {
  EXPECT_EQ(cp437_to_unicode(201), U'╔');
  EXPECT_EQ(cp437_to_unicode(187), U'╗');
  EXPECT_EQ(cp437_to_unicode(200), U'╚');
  EXPECT_EQ(cp437_to_unicode(188), U'╝');
  EXPECT_EQ(cp437_to_unicode(205), U'═');
  EXPECT_EQ(cp437_to_unicode(186), U'║');
}

// Byte 0 and byte 32 both give a space, and 255 gives a no-break space, as the table below
// expects.
TEST(Cp437, PicturesAndLettersAtTheEdgesOfEachRange) {
  const struct {
    unsigned char byte;
    char32_t glyph;
  } cases[] = {
      {0, U' '},   {1, U'☺'},   {7, U'•'},   {8, U'◘'},   {10, U'◙'}, {13, U'♪'}, {27, U'←'},
      {31, U'▼'},  {32, U' '},  {65, U'A'},  {126, U'~'}, {127, U'⌂'}, {128, U'Ç'}, {158, U'₧'},
      {176, U'░'}, {219, U'█'}, {224, U'α'}, {225, U'ß'}, {251, U'√'}, {254, U'■'}, {255, U'\u00A0'},
  };
  for (const auto& c : cases) EXPECT_EQ(cp437_to_unicode(c.byte), c.glyph) << "byte " << int(c.byte);
}

TEST(Cp437, NoByteReachesTheTerminalAsAControlCharacter) {
  // Control characters are below 32, 127, and 0x80 to 0x9F.
  for (int b = 0; b < 256; ++b) {
    const char32_t glyph = cp437_to_unicode(static_cast<unsigned char>(b));
    EXPECT_GE(glyph, U' ') << "byte " << b;
    EXPECT_NE(glyph, U'\x7F') << "byte " << b;
    EXPECT_FALSE(glyph >= 0x80 && glyph < 0xA0) << "byte " << b;  // C1 controls
  }
}

TEST(Cp437, EveryByteButZeroHasItsOwnGlyph) {
  std::set<char32_t> seen;
  // Byte 0 is left out because its space is the same glyph as byte 32's.
  for (int b = 1; b < 256; ++b) EXPECT_TRUE(seen.insert(cp437_to_unicode(static_cast<unsigned char>(b))).second) << b;
}

TEST(Cp437, PlainAsciiIsThePrintableRangeOnly) {
  // Only bytes 32 to 126 count as plain ASCII, so 127 and the frame byte 201 do not.
  EXPECT_FALSE(cp437_is_plain_ascii(0));
  EXPECT_FALSE(cp437_is_plain_ascii(27));
  EXPECT_FALSE(cp437_is_plain_ascii(31));
  EXPECT_TRUE(cp437_is_plain_ascii(32));
  EXPECT_TRUE(cp437_is_plain_ascii(126));
  EXPECT_FALSE(cp437_is_plain_ascii(127));
  EXPECT_FALSE(cp437_is_plain_ascii(201));
}
