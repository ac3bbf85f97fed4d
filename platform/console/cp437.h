// The glyphs of the PC character set (code page 437), so that every byte of a
// text shows as the PC shows it and no byte reaches the terminal as a control.
#pragma once

// The Unicode code point of a byte's glyph. Byte 0 shows as a space; bytes
// 1-31 and 127 are the PC's pictures, never control characters.
char32_t cp437_to_unicode(unsigned char byte);

// Printable ASCII (32-126): the bytes a terminal without Unicode can show as they are.
bool cp437_is_plain_ascii(unsigned char byte);
