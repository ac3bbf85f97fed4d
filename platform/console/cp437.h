// The glyphs of the PC character set (code page 437), so that every byte of a
// text shows as the PC shows it and no byte reaches the terminal as a control.
#pragma once

// The Unicode code point of a byte's glyph. Byte 0 shows as a space; bytes
// 1-31 and 127 are the PC's pictures, never control characters.
char32_t cp437_to_unicode(unsigned char byte);

// The double-line box bytes the screen's frames are drawn with.
constexpr char FRAME_TOP_LEFT = static_cast<char>(201);
constexpr char FRAME_TOP_RIGHT = static_cast<char>(187);
constexpr char FRAME_BOTTOM_LEFT = static_cast<char>(200);
constexpr char FRAME_BOTTOM_RIGHT = static_cast<char>(188);
constexpr char FRAME_HORIZONTAL = static_cast<char>(205);
constexpr char FRAME_VERTICAL = static_cast<char>(186);

// Printable ASCII (32-126): the bytes a terminal without Unicode can show as they are.
bool cp437_is_plain_ascii(unsigned char byte);
