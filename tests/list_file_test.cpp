/*
 * Tests reading and writing the EGGS.INI list file and the hand-over that saves it before
 * launching the game. Each test works in a fresh ScratchDir and builds a DosView and Browser on
 * it, so the browser's currentDir is the scratch directory. load_list_file fills a Selection from
 * the [EGGS] section, and save_list_file writes it back. Keys are queued on stdin in advance; a
 * trailing sentinel or the run's unread count shows how many keys the messages consumed. Cases
 * that must end the process run as death tests in "fast" style, so the child stays in the parent's
 * scratch directory and the parent can then check the files left there.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "browser/browser.h"
#include "platform/console/console.h"
#include "platform/dosfs/dos_dir.h"
#include "platform/dosfs/dos_dir.h"
#include "screen/screen.h"
#include "selection/list_file.h"
#include "selection/selection.h"
#include "support/scratch_dir.h"
#include "support/screen_text.h"
#include "support/screens_at_keys.h"
#include "support/stdin_keys.h"

namespace {

// Copies the first count entries of the fixed paths array, so slots beyond count never take part
// in a comparison.
std::vector<std::string> paths_of(const Selection& s) { return {s.paths, s.paths + s.count}; }


TEST(LoadListFile, ReadsTheEggsSectionAsDosDid) {
  struct Case {
    const char* what;
    std::optional<std::string> file;     // nothing: no list file at all
    std::vector<std::string> expected;   // "~" stands for the start directory
    std::string keys = "";               // acknowledgements of messages during the read
  };
  // Built with explicit lengths, because a literal holding these bytes would be cut short at a
  // NUL.
  const std::string z("\x1a", 1);
  const std::string nul(1, '\0');
  const std::vector<Case> cases = {
      {"no file gives the default entry", std::nullopt, {"~\\EGGS\\MAIN.EGG"}},
      {"empty file", "", {}},
      {"no header", "C:\\A.EGG\r\n", {}},
      {"header with trailing spaces", "[EGGS] \r\nC:\\A.EGG\r\n", {}},
      {"space before the header", " [EGGS]\r\nC:\\A.EGG\r\n", {}},
      {"lower case, slashes", "[eggs]\nc:/games/a.egg\n", {"C:\\GAMES\\A.EGG"}},
      {"sections close and reopen", "x\n[EGGS]\nC:\\A\n[OTHER]\nC:\\B\n[EGGS]\r\nC:\\C\r\n", {"C:\\A", "C:\\C"}},
      {"leading spaces kept, relative", "[EGGS]\n  x.egg\n", {"~\\  X.EGG"}},
      {"relative with a backslash", "[EGGS]\n\\X.EGG\n", {"~\\\\X.EGG"}},
      {"Ctrl-Z ends the file", "[EGGS]\nC:\\A\n" + z + "C:\\B\n", {"C:\\A"}},
      {"last line without line end", "[EGGS]\nC:\\A\nC:\\B", {"C:\\A", "C:\\B"}},
      {"short lines ignored", "[EGGS]\n\nX\nC:\\A\n", {"C:\\A"}},
      {"carriage returns dropped anywhere", "[EG\rGS]\nC:\\\rA\n", {"C:\\A"}},
      {"bytes above 127 unchanged", "[EGGS]\nC:\\\xe9z\n", {"C:\\\xe9Z"}},
      {"a line ends at its first NUL", "[EGGS]" + nul + "x\nC:\\A" + nul + "C:\\B\n" + nul + "C:\\C\n", {"C:\\A"}},
      {"a line of 254 characters", "[EGGS]\nC:\\" + std::string(251, 'A') + "\n", {"C:\\" + std::string(251, 'A')}},
      {"repeated path", "[EGGS]\nC:\\A\nC:\\A\nC:\\B\n", {"C:\\A", "C:\\B"}, "k"},
      {"sixth path", "[EGGS]\nC:\\1\nC:\\2\nC:\\3\nC:\\4\nC:\\5\nC:\\6\n",
       {"C:\\1", "C:\\2", "C:\\3", "C:\\4", "C:\\5"}, "k"},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    if (c.file) make_file("EGGS.INI", *c.file);
    fresh_console();
    // The "!" sentinel follows the acknowledgement keys; read_key must return it afterwards, which
    // shows each message consumed exactly one key and nothing more.
    keys_on_stdin(c.keys + "!");
    DosView view = view_here();
    const Browser b = browser_here(view);
    Selection s;
    load_list_file(view, LIST_FILE_NAME, b, s);
    std::vector<std::string> expected;
    for (std::string e : c.expected) {
      // Relative expectations are written with "~" so they do not depend on where the scratch
      // directory lies; "~\EGGS\MAIN.EGG" becomes currentDir followed by "\EGGS\MAIN.EGG".
      if (e[0] == '~') e = b.currentDir + e.substr(1);
      expected.push_back(e);
    }
    EXPECT_EQ(paths_of(s), expected) << c.what;
    EXPECT_EQ(read_key(), '!') << c.what << ": every message waits for exactly one key";
  }
}

TEST(LoadListFile, FindsTheListFileWhateverItsCase) {
  ScratchDir scratch;
  make_file("eggs.ini", "[EGGS]\nC:\\A\n");
  DosView view = view_here();
  const Browser b = browser_here(view);
  Selection s;
  load_list_file(view, LIST_FILE_NAME, b, s);
  EXPECT_EQ(paths_of(s), std::vector<std::string>{"C:\\A"});
}

// A path whose line in the list file would pass 254 characters is refused when
// it is admitted, as a file that cannot be opened, so that no save ever writes
// a list the next start refuses. A relative line is measured joined to the start
// directory, as it would be saved.
TEST(LoadListFile, APathTooLongForTheListFileIsRefusedWhenAdmitted) {
  ScratchDir scratch;
  // Read once before the cases, because the cut-off for relative lines depends on the length of
  // this directory.
  const std::string dir = browser_here(view_here()).currentDir;
  const std::string refused = "ERROR: Couldn't open file for reading! Hit a key...";
  struct Case {
    const char* what;
    std::string line;
    bool quiet;  // from the list file; otherwise from the command line
    bool admitted;
  };
  // With a currentDir of 10 characters, the second case's line is 254-10-1 = 243 characters, and
  // joined as dir + "\" + line it is exactly 254; the third case is one longer. The first case is
  // refused because the joined length is larger still.
  const Case cases[] = {
      {"a relative line of 254 characters", std::string(254, 'A'), true, false},
      {"a relative line that joins to 254 characters", std::string(254 - dir.size() - 1, 'A'), true, true},
      {"a relative line that joins to 255 characters", std::string(255 - dir.size() - 1, 'A'), true, false},
      {"a command-line path that joins to 255 characters", std::string(255 - dir.size() - 1, 'A'), false, false},
  };
  for (const Case& c : cases) {
    fresh_console();
    Selection s;
    // Only the list-file cases need EGGS.INI; the command-line case passes the line straight to
    // add_path.
    if (c.quiet) make_file("EGGS.INI", "[EGGS]\n" + c.line + "\n");
    DosView view = view_here();
    const KeysRun run = run_with_keys(
        [&] {
          if (c.quiet)
            load_list_file(view, LIST_FILE_NAME, browser_here(view), s);
          else
            add_path(view, browser_here(view), c.line, s, false);
        },
        c.admitted ? "" : "k");
    EXPECT_EQ(paths_of(s), c.admitted ? std::vector<std::string>{dir + "\\" + c.line} : std::vector<std::string>{})
        << c.what;
    EXPECT_EQ(run.unread, 0u) << c.what;
    if (!c.admitted) {
      ASSERT_FALSE(run.screens.empty()) << c.what;
      // The first screen captured is the one showing the refusal, so it is installed as the
      // console before its status line is read.
      console() = run.screens[0];
      EXPECT_EQ(status_line(), refused) << c.what;
    }
  }
}

TEST(LoadListFile, ADirectoryNamedLikeTheListFileCountsAsNoFile) {
  ScratchDir scratch;
  make_dir("EGGS.INI");
  DosView view = view_here();
  const Browser b = browser_here(view);
  Selection s;
  load_list_file(view, LIST_FILE_NAME, b, s);
  // A directory cannot be read as a list, so the result matches the no-file default entry.
  EXPECT_EQ(paths_of(s), std::vector<std::string>{b.currentDir + "\\EGGS\\MAIN.EGG"});
}

// "fast": a child that re-ran the test would make a scratch directory of its own and never remove it.
TEST(LoadListFileDeathTest, ALineOf255CharactersIsFatal) {
  GTEST_FLAG_SET(death_test_style, "fast");
  struct Case {
    const char* what;
    std::string file;
  };
  // "C:\" plus 252 letters is 255 characters, one more than the longest line that is accepted.
  const Case cases[] = {
      {"255 characters", "[EGGS]\nC:\\" + std::string(252, 'A') + "\n"},
      {"255 characters, a NUL among them", "[EGGS]\nC:\\A" + std::string(1, '\0') + std::string(250, 'B') + "\n"},
      {"line ends of carriage returns alone", "[EGGS]\r" + [] {
         std::string s;
         for (int i = 0; i < 70; ++i) s += "C:\\A\r";
         return s;
       }()},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    make_file("EGGS.INI", c.file);
    DosView view = view_here();
    EXPECT_EXIT(
        {
          dup2(2, 1);
          keys_on_stdin("k");
          Selection s;
          load_list_file(view, LIST_FILE_NAME, browser_here(view), s);
        },
        testing::ExitedWithCode(1), "Line too long in INI file")
        << c.what;
  }
}

TEST(SaveListFile, WritesTheHeaderAndOnePathPerSlotWithCrLf) {
  ScratchDir scratch;
  DosView view = view_here();
  Selection s;
  s.paths[0] = "C:\\VORBY\\EGGS\\MAIN.EGG";
  s.paths[1] = "C:\\X\\\xe9.EGG";
  s.count = 2;
  save_list_file(view, LIST_FILE_NAME, s);
  const std::string text = read_file_bytes("EGGS.INI");
  const std::string header = "This is the .ini file for Vorby\r\n";
  ASSERT_EQ(text.substr(0, header.size()), header);
  const std::size_t notice_end = text.find("\r\n", header.size());
  ASSERT_NE(notice_end, std::string::npos);
  // The line after the header is free text, not a section header that could open a section early.
  EXPECT_NE(text[header.size()], '[');
  EXPECT_EQ(text.substr(notice_end), "\r\n\r\n[EGGS]\r\nC:\\VORBY\\EGGS\\MAIN.EGG\r\nC:\\X\\\xe9.EGG\r\n");

  // What was written reads back as the same list.
  Selection again;
  load_list_file(view, LIST_FILE_NAME, browser_here(view), again);
  EXPECT_EQ(paths_of(again), paths_of(s));
}

TEST(SaveListFile, ReplacesAnExistingFileUnderItsOwnName) {
  ScratchDir scratch;
  make_file("eggs.ini", "old");
  // An unusual mode, so the check below proves the replacement carried the old file's permissions
  // over.
  chmod("eggs.ini", 0640);
  DosView view = view_here();
  Selection s;
  save_list_file(view, LIST_FILE_NAME, s);
  EXPECT_FALSE(std::filesystem::exists("EGGS.INI"));
  EXPECT_EQ(read_file_bytes("eggs.ini").substr(0, 7), "This is");
  EXPECT_EQ(std::filesystem::status("eggs.ini").permissions(), std::filesystem::perms(0640));
  // Nothing else is left beside it.
  int files = 0;
  // Counts regular files, so a temporary file left beside eggs.ini or a second file named EGGS.INI
  // would fail this.
  for (const auto& e : std::filesystem::directory_iterator(".")) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1);
}

// The write fails for real (a file size limit, or no descriptor left): the old
// list must survive whole and no temporary file may be left behind.
TEST(SaveListFileDeathTest, AFailedSaveLeavesTheOldListWhole) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child must work in this test's scratch directory
  struct Case {
    const char* what;
    int resource;
    rlim_t limit;
    const char* message;
  };
  const Case cases[] = {
      {"file size limit", RLIMIT_FSIZE, 200, "Couldn't write EGGS.INI"},
      {"no file descriptor left", RLIMIT_NOFILE, 3, "Can't open file for writing"},
  };
  // A complete, valid list file, so any partial overwrite would show up as a byte difference.
  const std::string old_text = "This is the .ini file for Vorby\r\nold\r\n\r\n[EGGS]\r\nC:\\OLD.EGG\r\n";
  for (const Case& c : cases) {
    ScratchDir scratch;
    make_file("EGGS.INI", old_text);
    DosView view = view_here();
    const auto save_under_limit = [&c, &view] {
      dup2(2, 1);
      keys_on_stdin("k");
      Selection s;
      // A path of 1003 characters makes the new file far larger than the 200-byte limit.
      s.paths[0] = "C:\\" + std::string(1000, 'N');
      s.count = 1;
      // The limit is set inside the child just before the save, so the test's own setup is
      // unaffected; with RLIMIT_NOFILE at 3 only descriptors 0 to 2 are allowed, so the save
      // cannot open any new file.
      const rlimit limit{c.limit, c.limit};
      setrlimit(c.resource, &limit);
      save_list_file(view, LIST_FILE_NAME, s);
    };
    EXPECT_EXIT(save_under_limit(), testing::ExitedWithCode(1), c.message)
        << c.what;
    EXPECT_EQ(read_file_bytes("EGGS.INI"), old_text) << c.what;
    int entries = 0;
    // Every entry counts, not only regular files, so any leftover of any kind is caught.
    for (const auto& e : std::filesystem::directory_iterator(".")) entries += e.exists() ? 1 : 0;
    EXPECT_EQ(entries, 1) << c.what << ": a temporary file was left behind";
  }
}

TEST(HandOver, AnsweringNoTwiceLeavesTheListFileUntouchedAndTheScreenReset) {
  ScratchDir scratch;
  make_file("EGGS.INI", "mine");
  DosView view = view_here();
  // The trailing "!" must still be waiting afterwards, showing hand_over read exactly the four
  // keys before it.
  keys_on_stdin("xnqn!");
  Selection s;
  s.count = 1;
  s.paths[0] = "C:\\NEW.EGG";
  hand_over(view, s);
  EXPECT_EQ(read_file_bytes("EGGS.INI"), "mine");
  EXPECT_EQ(read_key(), '!');
  // The console must be left with a visible cursor and a black background, as a plain screen would
  // have.
  EXPECT_TRUE(console().cursor_visible);
  EXPECT_EQ(console_background_at(1, 1), BLACK);
}

TEST(HandOverDeathTest, AMissingGameIsFatal) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child must work in this test's scratch directory
  ScratchDir scratch;
  DosView view = view_here();
  EXPECT_EXIT(
      {
        dup2(2, 1);
        keys_on_stdin("yyk");
        Selection s;
        hand_over(view, s);
      },
      testing::ExitedWithCode(1), "Couldn't launch VORBY.EXE");
  // The process died only at the launch, and the list file was written before that point.
  EXPECT_TRUE(std::filesystem::exists("EGGS.INI"));
}

// When the start directory could not be made current again (removed meanwhile),
// the list file is written nowhere and no game is started from anywhere else.
TEST(HandOverDeathTest, AwayFromTheStartDirectoryNothingIsWrittenOrStarted) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child must work in this test's scratch directory
  struct Case {
    const char* keys;
    const char* message;
  };
  const Case cases[] = {{"yk", "Can't open file for writing"}, {"nyk", "Couldn't launch VORBY.EXE"}};
  for (const Case& c : cases) {
    ScratchDir scratch;
    // A script that would create "ran" if it were ever executed, so the absence of "ran" proves
    // nothing was started.
    make_file("VORBY.EXE", "#!/bin/sh\ntouch ran\n");
    chmod("VORBY.EXE", 0755);
    DosView view = view_here();
    EXPECT_EXIT(
        {
          dup2(2, 1);
          keys_on_stdin(c.keys);
          Selection s;
          hand_over(view, s, false);
        },
        testing::ExitedWithCode(1), c.message);
    // Both key sequences must leave the directory without the list file and without the mark of a
    // run.
    EXPECT_FALSE(std::filesystem::exists("EGGS.INI")) << c.keys;
    EXPECT_FALSE(std::filesystem::exists("ran")) << c.keys;
  }
}

}  // namespace
