// Faults where the screen model is enough to show that nothing is lost: the
// list file replaced by a directory, keyboard input that ends while the program
// waits, and directories removed under the browser. The terminal side of these
// (and signals, permissions, a full disk) is in e2e/faults_e2e.sh.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "browser/browser.h"
#include "platform/dosfs/dos_dir.h"
#include "platform/dosfs/dos_dir.h"
#include "screen/screen.h"
#include "selection/list_file.h"
#include "selection/selection.h"
#include "support/scratch_dir.h"
#include "support/screen_text.h"
#include "support/stdin_keys.h"

namespace {

const std::string OLD_LIST = "This is the .ini file for Vorby\r\nold\r\n\r\n[EGGS]\r\nC:\\OLD.EGG\r\n";


int entries_in(const std::string& dir) {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

TEST(FaultsDeathTest, AListFileThatIsADirectoryCannotBeOpenedForWriting) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child must work in this test's scratch directory
  ScratchDir scratch;
  DosView view = view_here();
  make_dir("EGGS.INI");
  make_file("EGGS.INI/inside", "keep");
  EXPECT_EXIT(
      {
        dup2(2, 1);
        keys_on_stdin("k");
        Selection s;
        s.paths[0] = "C:\\NEW.EGG";
        s.count = 1;
        save_list_file(view, LIST_FILE_NAME, s);
      },
      testing::ExitedWithCode(1), "Can't open file for writing");
  EXPECT_TRUE(std::filesystem::is_directory("EGGS.INI"));
  EXPECT_EQ(read_file_bytes("EGGS.INI/inside"), "keep");
  EXPECT_EQ(entries_in("."), 1) << "a temporary file was left behind";
}

// Every wait for a key meets the end of the input: the process ends through the
// fatal path, whatever was waiting, and the list file is as it was.
TEST(FaultsDeathTest, InputThatEndsWhileAKeyIsAwaitedIsFatalAndSavesNothing) {
  GTEST_FLAG_SET(death_test_style, "fast");
  struct Case {
    const char* what;
    std::string keys;
    bool start_up;  // read the list file first (its repeated entry waits for a key)
  };
  const Case cases[] = {
      {"the save question", "", false},
      {"the save question after other keys", "x\x1b", false},
      {"the run question", "n", false},
      {"half an extended key in the run question", std::string("n\0", 2), false},
      {"a message while the list file is read", "", true},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    make_file("EGGS.INI", OLD_LIST + "C:\\OLD.EGG\r\n");
    EXPECT_EXIT(
        {
          dup2(2, 1);
          keys_on_stdin(c.keys);
          DosView view = view_here();
          const Browser b = browser_here(view);
          Selection s;
          if (c.start_up) load_list_file(view, LIST_FILE_NAME, b, s);
          s.paths[0] = "C:\\NEW.EGG";
          s.count = 1;
          hand_over(view, s);
        },
        testing::ExitedWithCode(1), "EGG SELECTOR FATAL ERROR:\nKeyboard input ended\n")
        << c.what;
    EXPECT_EQ(read_file_bytes("EGGS.INI"), OLD_LIST + "C:\\OLD.EGG\r\n") << c.what;
    EXPECT_EQ(entries_in("."), 1) << c.what;
  }
}

TEST(Faults, TheCurrentDirectoryRemovedTheBrowserGoesBackUp) {
  ScratchDir scratch;
  make_dir("EGGS/ADDONS");
  make_file("EGGS/A.EGG");
  DosView view = view_here();
  Browser b = browser_here(view);
  const std::string start = b.currentDir;
  keys_on_stdin("k!");
  fresh_console();
  browse_to(view, b, "EGGS");
  browse_to(view, b, "ADDONS");
  ASSERT_EQ(b.currentDir, start + "\\EGGS\\ADDONS");
  ASSERT_TRUE(std::filesystem::remove(scratch.path + "/EGGS/ADDONS"));

  // The stale listing still offers the way back, and it works.
  ASSERT_STREQ(b.entries.at(0).name, "..");
  browse_to(view, b, b.entries[0].name);
  EXPECT_EQ(b.currentDir, start + "\\EGGS");
  ASSERT_EQ(entry_count(b), 2);
  EXPECT_STREQ(b.entries[1].name, "A.EGG");
  EXPECT_EQ(status_line(), start + "\\EGGS");

  // An entry that went away since the listing: a message, and the browser as it was.
  ASSERT_TRUE(std::filesystem::remove(scratch.path + "/EGGS/A.EGG"));
  make_dir(scratch.path + "/EGGS/GONE");
  browse_to(view, b, ".");
  ASSERT_TRUE(std::filesystem::remove(scratch.path + "/EGGS/GONE"));
  const std::string before = b.currentDir;
  browse_to(view, b, "GONE");
  EXPECT_EQ(b.currentDir, before);
  EXPECT_STREQ(b.entries.at(1).name, "GONE");
  EXPECT_EQ(status_line(), before);
  EXPECT_EQ(read_key(), '!') << "the message waits for exactly one key";
}

// The directory and the one above it both removed: the way back by its DOS
// path is gone too, so going up is refused with the message and the browser
// stays where it was (quitting still works).
TEST(Faults, TheWholeTreeRemovedGoingUpIsRefused) {
  ScratchDir scratch;
  make_dir("GAME/EGGS");
  const std::string game = scratch.path + "/GAME";
  keys_on_stdin("k!");
  fresh_console();
  DosView view = view_here();
  Browser b = browser_here(view);
  browse_to(view, b, "GAME");
  browse_to(view, b, "EGGS");
  const std::string before = b.currentDir;
  std::filesystem::remove_all(game);
  browse_to(view, b, "..");
  EXPECT_EQ(b.currentDir, before);
  EXPECT_EQ(status_line(), before);
  EXPECT_EQ(read_key(), '!') << "the message waits for exactly one key";
}

}  // namespace
