/*
 * Maps each code page 437 byte to a Unicode code point. Bytes 0-31 come from the low table,
 * 128-255 from the high one, 127 from its own constant, and 32-126 unchanged. The static_asserts
 * check each table's length plus its terminating zero.
 */
#include "platform/console/cp437.h"

namespace {
constexpr char32_t LOW_GLYPHS[] = U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
constexpr char32_t HIGH_GLYPHS[] =
    U"ÇüéâäàåçêëèïîìÄÅ"
    U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    U"áíóúñÑªº¿⌐¬½¼¡«»"
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩"
    U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
static_assert(sizeof(LOW_GLYPHS) / sizeof(char32_t) == 32 + 1);
static_assert(sizeof(HIGH_GLYPHS) / sizeof(char32_t) == 128 + 1);
constexpr char32_t HOUSE = U'⌂';
}  // namespace

char32_t cp437_to_unicode(unsigned char byte) {
  if (byte < 32) return LOW_GLYPHS[byte];
  if (byte == 127) return HOUSE;
  if (byte < 128) return byte;
  return HIGH_GLYPHS[byte - 128];
}

bool cp437_is_plain_ascii(unsigned char byte) { return byte >= 32 && byte < 127; }
