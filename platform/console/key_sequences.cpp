#include "platform/console/key_sequences.h"

#include <array>
#include <string_view>

namespace {
constexpr unsigned char ESC = 27;
constexpr int PARAMETER_LIMIT = 10000;  // far above any key number; stops overflow
constexpr std::size_t PENDING_LIMIT = 32;  // longer than any key a terminal describes
constexpr int X10_OFFSET = 32;           // the old mouse reports add 32 to each number
constexpr int MOUSE_MOTION = 32;         // report bits: a drag, not a press
constexpr int MOUSE_MODIFIERS = 4 | 8 | 16;  // Shift, Meta, Ctrl held
constexpr int MOUSE_WHEEL = 64;
constexpr int MOUSE_LEFT = 0;
constexpr int X10_RELEASE = 3;
constexpr int CELL_LIMIT = 255;

void extended(std::string& keys, unsigned char scan) {
  keys += '\0';
  keys += static_cast<char>(scan);
}

// The PC's scan codes for Alt with an extended key: Alt+Esc; Alt+F1 to Alt+F10;
// Alt with Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins and Del, whose own
// codes 71 to 83 they are 80 above. 0 for a key with none.
constexpr unsigned char ALT_ESCAPE_SCAN = 1;
constexpr unsigned char ALT_F1_SCAN = 104;
constexpr int FUNCTION_KEYS = 10;
constexpr unsigned char ALT_ARROWS_ABOVE = 80;

unsigned char alt_extended_scan(unsigned char scan) {
  if (scan >= SCAN_F1 && scan < SCAN_F1 + FUNCTION_KEYS) return static_cast<unsigned char>(ALT_F1_SCAN + (scan - SCAN_F1));
  if (scan >= SCAN_HOME && scan <= SCAN_DELETE) return static_cast<unsigned char>(scan + ALT_ARROWS_ABOVE);
  return 0;
}

// The extended key a sequence stands for, or Alt with it when an Escape came
// first: the PC's Alt code, or nothing for a key without one.
void sequence_key(const KeyParser& p, std::string& keys, unsigned char scan) {
  if (p.alt) scan = alt_extended_scan(scan);
  if (scan != 0) extended(keys, scan);
}

void ordinary(std::string& keys, unsigned char byte) {
  // The terminal's Backspace sends DEL; the PC's sends 8.
  keys += static_cast<char>(byte == 127 ? 8 : byte);
}

void start_sequence(KeyParser& p, KeyParseState state) {
  p.state = state;
  for (int& n : p.parameters) n = 0;
  p.parameter = 0;
  p.has_parameters = false;
  p.private_marker = 0;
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

// The byte of a key of the numeric keypad in application mode (SS3 and a
// letter: Enter, the digits, the operators), which keypad transmit mode turns
// on; 0 for none.
unsigned char keypad_byte(unsigned char final) {
  if (final >= 'p' && final <= 'y') return static_cast<unsigned char>('0' + (final - 'p'));
  switch (final) {
    case 'M': return '\r';
    case 'j': return '*';
    case 'k': return '+';
    case 'l': return ',';
    case 'm': return '-';
    case 'n': return '.';
    case 'o': return '/';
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
  if (byte == ESC) {
    p.state = KeyParseState::ESCAPE;
    p.alt = false;
  } else if (byte == 0) {
    extended(keys, CTRL_SPACE_SCAN);  // the terminal's Ctrl-Space: the PC's 0 and 3, a key of its own
  } else {
    ordinary(keys, byte);
  }
}

// A report of the mouse: `button` as the terminal numbers it, at a 1-based
// cell. Only a press of the left button (a click, or the second of a double
// click) and a turn of the wheel become keys, and only when reports were asked for.
void mouse_report(KeyParser& p, int button, int column, int row, bool release, std::int64_t arrived_ms,
                  std::string& keys) {
  if (!p.mouse_reports || release || (button & MOUSE_MOTION) != 0 || column < 1 || row < 1) return;
  const int pressed = button & ~MOUSE_MODIFIERS;
  unsigned char what = 0;
  if (pressed == MOUSE_WHEEL) {
    what = MOUSE_WHEEL_UP;
  } else if (pressed == MOUSE_WHEEL + 1) {
    what = MOUSE_WHEEL_DOWN;
  } else if (pressed == MOUSE_LEFT) {
    const bool second = p.last_press_counts && p.last_column == column && p.last_row == row &&
                        arrived_ms >= p.last_press_ms && arrived_ms - p.last_press_ms <= DOUBLE_CLICK_MS;
    what = second ? MOUSE_DOUBLE_CLICK : MOUSE_CLICK;
    p.last_column = column;
    p.last_row = row;
    p.last_press_ms = arrived_ms;
  } else {
    return;  // the other buttons, the wheel sideways
  }
  // A third press starts a new click; so does one after the wheel.
  p.last_press_counts = what == MOUSE_CLICK;
  extended(keys, SCAN_MOUSE);
  keys += static_cast<char>(what);
  keys += static_cast<char>(column < CELL_LIMIT ? column : CELL_LIMIT);
  keys += static_cast<char>(row < CELL_LIMIT ? row : CELL_LIMIT);
}

// Inside CSI or SS3: parameters and intermediates go on until a final byte.
void feed_sequence(KeyParser& p, unsigned char byte, std::string& keys, std::int64_t arrived_ms) {
  const bool ss3 = p.state == KeyParseState::SS3;
  if (byte == '[' && p.state == KeyParseState::CSI && !p.has_parameters) {
    p.state = KeyParseState::CSI_BRACKET;  // the Linux console's F1-F5
    return;
  }
  if (byte >= 0x30 && byte <= 0x3F) {
    if (byte >= '0' && byte <= '9') {
      if (p.parameter < KEY_PARAMETERS && p.parameters[p.parameter] < PARAMETER_LIMIT)
        p.parameters[p.parameter] = p.parameters[p.parameter] * 10 + (byte - '0');
    } else if (byte >= '<' && !p.has_parameters) {
      p.private_marker = static_cast<char>(byte);  // "<", "=", ">" or "?" first: a report, or one in SGR form
    } else {
      p.parameter = p.parameter < KEY_PARAMETERS ? p.parameter + 1 : KEY_PARAMETERS;  // ";" and ":" part the numbers
    }
    p.has_parameters = true;
    return;
  }
  if (byte >= 0x20 && byte <= 0x2F) {
    p.has_parameters = true;
    p.parameter = KEY_PARAMETERS;
    return;
  }
  p.state = KeyParseState::GROUND;
  if (byte >= 0x40 && byte <= 0x7E) {
    if (ss3) {
      if (const unsigned char pad = keypad_byte(byte); pad != 0) {
        if (!p.alt) ordinary(keys, pad);  // Alt with a key of the keypad: nothing
        return;
      }
    } else if ((byte == 'M' || byte == 'm') && p.private_marker == '<') {
      // SGR form: CSI < button ; column ; row, then M for a press or m for a release.
      if (p.parameter == 2)
        mouse_report(p, p.parameters[0], p.parameters[1], p.parameters[2], byte == 'm', arrived_ms, keys);
      return;
    } else if (byte == 'M' && !p.has_parameters) {
      p.state = KeyParseState::MOUSE_X10;  // X10 form: three bytes follow, whatever they are
      p.x10_bytes = 0;
      return;
    }
    if (p.private_marker != 0) return;  // a report or an answer, never a key
    const unsigned char scan = byte == '~' && !ss3 ? scan_of_tilde(p.parameters[0]) : scan_of_final(byte, ss3);
    if (scan != 0) sequence_key(p, keys, scan);
    return;
  }
  // A control byte breaks the sequence off: what came before is dropped, the byte itself counts.
  feed_ground(p, byte, keys);
}

void feed_x10(KeyParser& p, unsigned char byte, std::int64_t arrived_ms, std::string& keys) {
  p.x10[p.x10_bytes++] = byte;
  if (p.x10_bytes < 3) return;
  p.state = KeyParseState::GROUND;
  const int button = p.x10[0] - X10_OFFSET;
  mouse_report(p, button, p.x10[1] - X10_OFFSET, p.x10[2] - X10_OFFSET, (button & 3) == X10_RELEASE, arrived_ms,
               keys);
}

// The key the terminal's description gives the bytes since the Escape, if any.
const TerminalKey* described_key(const KeyParser& p) {
  for (const TerminalKey& key : p.terminal_keys)
    if (key.sequence == p.pending) return &key;
  return nullptr;
}

// A described key, or Alt with it when an Escape came first.
void described_keys(const KeyParser& p, const TerminalKey& key, std::string& keys) {
  if (!p.alt)
    keys += key.keys;
  else if (key.keys.size() == 2 && key.keys[0] == '\0')
    sequence_key(p, keys, static_cast<unsigned char>(key.keys[1]));
}
}  // namespace

void key_parser_feed(KeyParser& p, unsigned char byte, std::string& keys, std::int64_t arrived_ms) {
  if (p.state == KeyParseState::MOUSE_X10) {
    feed_x10(p, byte, arrived_ms, keys);
    p.pending.clear();
    return;
  }
  // The terminal's own description first: a sequence it names is its key.
  if (p.state != KeyParseState::GROUND) {
    if (p.pending.size() < PENDING_LIMIT) p.pending += static_cast<char>(byte);
    if (const TerminalKey* key = described_key(p)) {
      described_keys(p, *key, keys);
      p.state = KeyParseState::GROUND;
      p.pending.clear();
      return;
    }
  }
  switch (p.state) {
    case KeyParseState::GROUND:
      feed_ground(p, byte, keys);
      break;
    case KeyParseState::ESCAPE:
      if (byte == '[') {
        start_sequence(p, KeyParseState::CSI);
      } else if (byte == 'O') {
        start_sequence(p, KeyParseState::SS3);
      } else if (byte == ESC) {
        // Escape twice: Alt+Esc, or Alt with a key whose bytes the second begins.
        p.state = KeyParseState::ESCAPE_ESCAPE;
        p.alt = true;
      } else if (const unsigned char scan = alt_scan(byte); scan != 0) {
        extended(keys, scan);  // Alt with a key: one extended key, as the PC gives it
        p.state = KeyParseState::GROUND;
      } else {
        p.state = KeyParseState::GROUND;  // Alt with a key the PC has no Alt code for: the key alone
        feed_ground(p, byte, keys);
      }
      break;
    case KeyParseState::ESCAPE_ESCAPE:
      if (byte == '[') {
        start_sequence(p, KeyParseState::CSI);
      } else if (byte == 'O') {
        start_sequence(p, KeyParseState::SS3);
      } else {
        extended(keys, ALT_ESCAPE_SCAN);  // Alt+Esc; the byte after it is read afresh
        p.state = KeyParseState::GROUND;
        feed_ground(p, byte, keys);
      }
      break;
    case KeyParseState::CSI_BRACKET:
      p.state = KeyParseState::GROUND;
      if (byte >= 'A' && byte <= 'E')
        sequence_key(p, keys, static_cast<unsigned char>(SCAN_F1 + (byte - 'A')));
      else if (byte < 0x20 || byte > 0x7E)
        feed_ground(p, byte, keys);
      break;
    case KeyParseState::CSI:
    case KeyParseState::SS3:
      feed_sequence(p, byte, keys, arrived_ms);
      break;
    case KeyParseState::MOUSE_X10:
      break;
  }
  // After two Escapes the description is matched from the second: Alt with its key.
  if (p.state == KeyParseState::ESCAPE || p.state == KeyParseState::ESCAPE_ESCAPE)
    p.pending.assign(1, static_cast<char>(ESC));
  else if (p.state == KeyParseState::GROUND)
    p.pending.clear();
}

bool key_parser_waiting(const KeyParser& p) { return p.state != KeyParseState::GROUND; }

void key_parser_timeout(KeyParser& p, std::string& keys) {
  // Alt+[ and Alt+O send these two bytes alone: the Alt keys they were typed as.
  if (p.state == KeyParseState::ESCAPE) {
    keys += static_cast<char>(ESC);
  } else if (p.state == KeyParseState::ESCAPE_ESCAPE) {
    extended(keys, ALT_ESCAPE_SCAN);
  } else if ((p.state == KeyParseState::CSI || p.state == KeyParseState::SS3) && !p.has_parameters) {
    extended(keys, alt_scan(p.state == KeyParseState::CSI ? '[' : 'O'));
  }
  p.state = KeyParseState::GROUND;
  p.pending.clear();
}
