#include "platform/console/notice_keys.h"

#include <string>

#include "platform/console/key_sequences.h"

namespace {
constexpr unsigned char CTRL_C = 3;
constexpr unsigned char CTRL_L = 12;
constexpr unsigned char ESCAPE = 27;
constexpr std::size_t MOUSE_BYTES = 3;  // after 0 and SCAN_MOUSE
}  // namespace

NoticeAnswer notice_answer_in(const std::string& keys) {
  NoticeAnswer answer = NoticeAnswer::NONE;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto key = static_cast<unsigned char>(keys[i]);
    if (key == 0) {
      // An extended key or the mouse: its bytes are no keys of their own.
      if (i + 1 < keys.size() && static_cast<unsigned char>(keys[i + 1]) == SCAN_MOUSE) i += MOUSE_BYTES;
      ++i;
      continue;
    }
    if (key == 'q' || key == 'Q' || key == ESCAPE || key == CTRL_C) return NoticeAnswer::LEAVE;
    if (key == CTRL_L) answer = NoticeAnswer::REDRAW;
  }
  return answer;
}
