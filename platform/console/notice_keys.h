// What the keys typed while the window is too small ask for. Only three things
// can be done then: leave (Q, Esc, Ctrl-C), measure the window again (Ctrl-L),
// or nothing; every key is dropped after this look.
#pragma once

#include <string>

enum class NoticeAnswer { NONE, REDRAW, LEAVE };

// `keys`: key bytes as the keyboard hands them out (an extended key is 0 and its
// scan code, the mouse 0, SCAN_MOUSE and three bytes). LEAVE wins over REDRAW.
NoticeAnswer notice_answer_in(const std::string& keys);
