#include "platform/console/key_sequences.h"

#include <array>
#include <string_view>

namespace {
constexpr unsigned char ESC = 27;
constexpr int PARAMETER_LIMIT = 10000;  // far above any key number; stops overflow

void extended(std::string& keys, unsigned char scan) {
  keys += '\0';
  keys += static_cast<char>(scan);
}

void ordinary(std::string& keys, unsigned char byte) {
  // The terminal's Backspace sends DEL; the PC's sends 8.
  keys += static_cast<char>(byte == 127 ? 8 : byte);
}

void start_sequence(KeyParser& p, KeyParseState state) {
  p.state = state;
  p.first_parameter = 0;
  p.in_first_parameter = true;
  p.has_parameters = false;
}

// The scan code of a letter that ends a CSI or SS3 sequence, or 0.
unsigned char scan_of_final(unsigned char final, bool ss3) {
  switch (final) {
    case 'A': return SCAN_UP;
    case 'B': return SCAN_DOWN;
    case 'C': return SCAN_RIGHT;
    case 'D': return SCAN_LEFT;
    case 'H': return SCAN_HOME;
    case 'F': return SCAN_END;
    case 'P': case 'Q': case 'R': case 'S':
      return ss3 ? static_cast<unsigned char>(SCAN_F1 + (final - 'P')) : 0;
    default: return 0;
  }
}

// The scan code of CSI n ~, or 0.
unsigned char scan_of_tilde(int n) {
  switch (n) {
    case 1: case 7: return SCAN_HOME;
    case 2: return SCAN_INSERT;
    case 3: return SCAN_DELETE;
    case 4: case 8: return SCAN_END;
    case 5: return SCAN_PAGE_UP;
    case 6: return SCAN_PAGE_DOWN;
    default: break;
  }
  if (n >= 11 && n <= 15) return static_cast<unsigned char>(SCAN_F1 + (n - 11));
  if (n >= 17 && n <= 21) return static_cast<unsigned char>(SCAN_F1 + 5 + (n - 17));
  return 0;
}

// The PC's scan codes for Alt with a key: a terminal sends Escape and the key's
// byte at once for it. 0 for a byte with none.
constexpr std::array<unsigned char, 128> alt_scans() {
  std::array<unsigned char, 128> scans{};
  constexpr std::string_view ROWS[] = {"qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
  constexpr unsigned char ROW_STARTS[] = {16, 30, 43};
  constexpr std::string_view SHIFTED_ROWS[] = {"QWERTYUIOP{}", "ASDFGHJKL:\"~", "|ZXCVBNM<>?"};
  for (std::size_t row = 0; row < 3; ++row) {
    for (std::size_t i = 0; i < ROWS[row].size(); ++i) {
      scans[static_cast<unsigned char>(ROWS[row][i])] = static_cast<unsigned char>(ROW_STARTS[row] + i);
      scans[static_cast<unsigned char>(SHIFTED_ROWS[row][i])] = static_cast<unsigned char>(ROW_STARTS[row] + i);
    }
  }
  // The top row: Alt+1 to Alt+0, "-" and "=" are 120 to 131.
  constexpr std::string_view TOP = "1234567890-=";
  constexpr std::string_view SHIFTED_TOP = "!@#$%^&*()_+";
  for (std::size_t i = 0; i < TOP.size(); ++i) {
    scans[static_cast<unsigned char>(TOP[i])] = static_cast<unsigned char>(120 + i);
    scans[static_cast<unsigned char>(SHIFTED_TOP[i])] = static_cast<unsigned char>(120 + i);
  }
  scans['\r'] = 28;   // Alt+Enter
  scans['\t'] = 165;  // Alt+Tab
  scans[127] = 14;    // Alt+Backspace (the terminal's DEL)
  scans[8] = 14;
  return scans;
}
constexpr std::array<unsigned char, 128> ALT_SCANS = alt_scans();

unsigned char alt_scan(unsigned char byte) { return byte < ALT_SCANS.size() ? ALT_SCANS[byte] : 0; }

void feed_ground(KeyParser& p, unsigned char byte, std::string& keys) {
  if (byte == ESC)
    p.state = KeyParseState::ESCAPE;
  else if (byte == 0)
    extended(keys, CTRL_SPACE_SCAN);  // the terminal's Ctrl-Space: the PC's 0 and 3, a key of its own
  else
    ordinary(keys, byte);
}

// Inside CSI or SS3: parameters and intermediates go on until a final byte.
void feed_sequence(KeyParser& p, unsigned char byte, std::string& keys) {
  const bool ss3 = p.state == KeyParseState::SS3;
  if (byte == '[' && p.state == KeyParseState::CSI && !p.has_parameters) {
    p.state = KeyParseState::CSI_BRACKET;  // the Linux console's F1-F5
    return;
  }
  if (byte >= 0x30 && byte <= 0x3F) {
    p.has_parameters = true;
    if (byte >= '0' && byte <= '9' && p.in_first_parameter) {
      if (p.first_parameter < PARAMETER_LIMIT) p.first_parameter = p.first_parameter * 10 + (byte - '0');
    } else {
      p.in_first_parameter = false;
    }
    return;
  }
  if (byte >= 0x20 && byte <= 0x2F) {
    p.has_parameters = true;
    p.in_first_parameter = false;
    return;
  }
  p.state = KeyParseState::GROUND;
  if (byte >= 0x40 && byte <= 0x7E) {
    const unsigned char scan = byte == '~' && !ss3 ? scan_of_tilde(p.first_parameter) : scan_of_final(byte, ss3);
    if (scan != 0) extended(keys, scan);
    return;
  }
  // A control byte breaks the sequence off: what came before is dropped, the byte itself counts.
  feed_ground(p, byte, keys);
}
}  // namespace

void key_parser_feed(KeyParser& p, unsigned char byte, std::string& keys) {
  switch (p.state) {
    case KeyParseState::GROUND:
      feed_ground(p, byte, keys);
      return;
    case KeyParseState::ESCAPE:
      if (byte == '[') {
        start_sequence(p, KeyParseState::CSI);
      } else if (byte == 'O') {
        start_sequence(p, KeyParseState::SS3);
      } else if (byte == ESC) {
        keys += static_cast<char>(ESC);  // Escape twice: the first is the key, the second may start a sequence
      } else if (const unsigned char scan = alt_scan(byte); scan != 0) {
        extended(keys, scan);  // Alt with a key: one extended key, as the PC gives it
        p.state = KeyParseState::GROUND;
      } else {
        p.state = KeyParseState::GROUND;  // Alt with a key the PC has no Alt code for: the key alone
        feed_ground(p, byte, keys);
      }
      return;
    case KeyParseState::CSI_BRACKET:
      p.state = KeyParseState::GROUND;
      if (byte >= 'A' && byte <= 'E')
        extended(keys, static_cast<unsigned char>(SCAN_F1 + (byte - 'A')));
      else if (byte < 0x20 || byte > 0x7E)
        feed_ground(p, byte, keys);
      return;
    case KeyParseState::CSI:
    case KeyParseState::SS3:
      feed_sequence(p, byte, keys);
      return;
  }
}

bool key_parser_waiting(const KeyParser& p) { return p.state != KeyParseState::GROUND; }

void key_parser_timeout(KeyParser& p, std::string& keys) {
  // Alt+[ and Alt+O send these two bytes alone: the Alt keys they were typed as.
  if (p.state == KeyParseState::ESCAPE) {
    keys += static_cast<char>(ESC);
  } else if ((p.state == KeyParseState::CSI || p.state == KeyParseState::SS3) && !p.has_parameters) {
    extended(keys, alt_scan(p.state == KeyParseState::CSI ? '[' : 'O'));
  }
  p.state = KeyParseState::GROUND;
}
