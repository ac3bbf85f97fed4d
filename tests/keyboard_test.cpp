/*
 * Tests reading keys from standard input when it is not a terminal: the bytes come back one by one
 * exactly as sent, with no escape parsing, and once the input ends each read gives -1 and the
 * ended flag stays set.
 */
#include "platform/console/keyboard.h"

#include <gtest/gtest.h>

#include <string>

#include "support/child_process.h"
#include "support/stdin_keys.h"

TEST(Keyboard, FromAStreamTheBytesAreTheKeysAsTheyStand) {
  // Not a terminal: no escape parsing, an extended key is 0 then its scan code.
  keys_on_stdin(std::string("q\0H\x1b[A\x7f", 7));
  const int expected[] = {'q', 0, 72, 27, '[', 'A', 127};
  for (int key : expected) EXPECT_EQ(keyboard_read_byte(), key);
  EXPECT_FALSE(keyboard_ended());
}

TEST(Keyboard, EndedInputStaysEnded) {
  const ChildResult result = run_in_child([] {
    keys_on_stdin("\xff");
    // The byte 255 must come back as 255 and not -1, so a high byte is never taken for the end of
    // input.
    const bool ok = keyboard_read_byte() == 255 && keyboard_read_byte() == -1 && keyboard_ended() &&
                    keyboard_read_byte() == -1 && keyboard_ended();
    return ok ? 0 : 1;
  });
  EXPECT_TRUE(result.finished);
  EXPECT_EQ(result.status, 0) << result.output;
}
