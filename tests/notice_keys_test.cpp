/*
 * Checks that notice_answer_in reads a string of key bytes and answers LEAVE for q, Q, Escape or
 * Ctrl-C, REDRAW for Ctrl-L and NONE for anything else. The helpers build the two-byte
 * extended-key form (a zero byte, then a scan code) and the five-byte mouse form, so the table can
 * show that bytes inside them equal to a leave key are not read as one.
 */
#include "platform/console/notice_keys.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console/key_sequences.h"

namespace {
std::string ext(unsigned char scan) { return std::string(1, '\0') + static_cast<char>(scan); }
std::string mouse(unsigned char what, unsigned char column, unsigned char row) {
  return std::string(1, '\0') + static_cast<char>(SCAN_MOUSE) + static_cast<char>(what) + static_cast<char>(column) +
         static_cast<char>(row);
}
}  // namespace

TEST(NoticeKeys, QEscapeAndCtrlCLeaveCtrlLMeasuresEverythingElseIsNothing) {
  const struct {
    std::string keys;
    NoticeAnswer answer;
    const char* what;
  } cases[] = {
      {"q", NoticeAnswer::LEAVE, "q"},
      {"Q", NoticeAnswer::LEAVE, "Q"},
      {"\x1b", NoticeAnswer::LEAVE, "Escape"},
      {"\x03", NoticeAnswer::LEAVE, "Ctrl-C"},
      {"ny\r 2", NoticeAnswer::NONE, "answers, Enter and digits"},
      {"", NoticeAnswer::NONE, "nothing"},
      {"\x0c", NoticeAnswer::REDRAW, "Ctrl-L"},
      {"\x0cq", NoticeAnswer::LEAVE, "Ctrl-L, then q"},
      // Scan codes and mouse bytes that equal q (113, Alt-F10), Escape or Ctrl-C are no keys.
      {ext(113) + ext(27) + ext(3) + ext(SCAN_DOWN), NoticeAnswer::NONE, "extended keys"},
      {mouse(MOUSE_CLICK, 'q', 27) + mouse(MOUSE_CLICK, 3, 12), NoticeAnswer::NONE, "mouse clicks"},
      {mouse(MOUSE_CLICK, 5, 5) + "Q", NoticeAnswer::LEAVE, "a click, then Q"},
  };
  // Each string is one answer, e.g. "\x0cq" gives LEAVE, so a leave key after a Ctrl-L wins over
  // the redraw.
  for (const auto& c : cases) EXPECT_EQ(notice_answer_in(c.keys), c.answer) << c.what;
}
