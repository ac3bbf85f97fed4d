#include "platform/console/keyboard.h"

#include <gtest/gtest.h>

#include <string>

TEST(Keyboard, BufferedBytesAreTheKeysAsTheyStand) {
  // Not a terminal: no escape parsing, an extended key is 0 then its scan code.
  keyboard_use_bytes(std::string("q\0H\x1b[A\x7f", 7));
  const int expected[] = {'q', 0, 72, 27, '[', 'A', 127};
  for (int key : expected) EXPECT_EQ(keyboard_read_byte(), key);
  EXPECT_FALSE(keyboard_ended());
}

TEST(Keyboard, EndedInputStaysEnded) {
  keyboard_use_bytes("\xff");
  EXPECT_EQ(keyboard_read_byte(), 255);
  EXPECT_EQ(keyboard_read_byte(), -1);
  EXPECT_TRUE(keyboard_ended());
  EXPECT_EQ(keyboard_read_byte(), -1);
  EXPECT_TRUE(keyboard_ended());
}

TEST(Keyboard, NewBytesStartAFreshInput) {
  keyboard_use_bytes("");
  EXPECT_EQ(keyboard_read_byte(), -1);
  keyboard_use_bytes("a");
  EXPECT_FALSE(keyboard_ended());
  EXPECT_EQ(keyboard_read_byte(), 'a');
}
