// What the game is given: the slots held at the hand-over and nothing else,
// each the very file its line led to when it was admitted, whatever is renamed
// or made beside it later; and never another user's file from a directory
// others may write.
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "browser/browser.h"
#include "datafile/data_file.h"
#include "platform/dosfs/dos_dir.h"
#include "screen/screen.h"
#include "selection/list_file.h"
#include "selection/selection.h"
#include "support/child_process.h"
#include "support/scratch_dir.h"
#include "support/screen_text.h"
#include "support/screens_at_keys.h"
#include "support/stdin_keys.h"
#include "tools/egg_writer.h"

namespace {

constexpr uid_t ANN_UID = 1001;  // another ordinary user of the machine

std::string dos_form(const std::string& linux_path) {
  std::string result = "C:";
  for (char c : linux_path) result += c == '/' ? '\\' : (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return result;
}

// A secondary data file, told apart from the others by its title.
std::string egg(const std::string& title) {
  EggDescription d;
  d.episodes = {3};
  d.title = title;
  d.author = "Ann";
  return egg_bytes(d);
}

void write_list(const std::string& path, const std::vector<std::string>& lines) {
  std::string text = "This is the .ini file for Vorby\r\nwritten by hand\r\n\r\n[EGGS]\r\n";
  for (const std::string& line : lines) text += line + "\r\n";
  write_file_bytes(path, text);
}

// What the game gets, as (DOS path, bytes read through its handle).
std::vector<std::pair<std::string, std::string>> given(const std::vector<GameFile>& files) {
  std::vector<std::pair<std::string, std::string>> result;
  for (const GameFile& file : files) result.emplace_back(file.dos_path, read_file_bytes("/proc/self/fd/" + std::to_string(file.fd)));
  return result;
}

// The player's own file is renamed away, and both a file in its place and a
// sibling DOS could take for it are made.
void replace_with_others(const std::string& dir, const std::string& name) {
  ASSERT_EQ(std::rename((dir + "/" + name).c_str(), (dir + "/moved").c_str()), 0);
  write_file_bytes(dir + "/" + name, egg("In its place"));
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  write_file_bytes(dir + "/" + lower, egg("Sibling"));
}

// A game directory "game" and the player's data files in "other", beside it.
struct TwoDirs {
  ScratchDir scratch;
  std::string other = scratch.path + "/other";
  std::string other_dos = dos_form(scratch.path) + "\\OTHER";
  TwoDirs() {
    make_dir("game");
    make_dir("other");
  }
};

TEST(GameFiles, ALineReadAtStartUpGivesTheFileItLedToThen) {
  TwoDirs dirs;
  write_file_bytes(dirs.other + "/CAVE.EGG", egg("Mine"));
  write_list("game/EGGS.INI", {dirs.other_dos + "\\CAVE.EGG"});
  ASSERT_TRUE(enter_directory("game"));
  DosView view = view_here();
  Selection s;
  load_list_file(view, LIST_FILE_NAME, browser_here(view), s);

  replace_with_others(dirs.other, "CAVE.EGG");

  const std::vector<std::pair<std::string, std::string>> expected = {{dirs.other_dos + "\\CAVE.EGG", egg("Mine")}};
  EXPECT_EQ(given(game_files(s)), expected);
}

TEST(GameFiles, AChosenFileIsTheOneWhoseDetailsWereShownThoughManyOthersAreViewedAfter) {
  TwoDirs dirs;
  write_file_bytes(dirs.other + "/CAVE.EGG", egg("Mine"));
  for (int i = 0; i < 40; ++i) write_file_bytes(dirs.other + "/V" + std::to_string(i) + ".EGG", egg("Viewed"));
  ASSERT_TRUE(enter_directory("game"));
  fresh_console();
  draw_main_screen();
  DosView view = view_here();
  Browser browser = browser_here(view);
  browse_to(view, browser, dirs.other_dos);
  Selection s;
  const KeysRun run = run_with_keys([&] { add_command(view, browser, "CAVE.EGG", s); }, "y");
  ASSERT_EQ(run.unread, 0u);
  ASSERT_EQ(s.count, 1);
  // More files looked at than any table of recent files would keep.
  for (int i = 0; i < 40; ++i) {
    DosPin viewed;
    EXPECT_EQ(read_data_file_details(view, dirs.other_dos + "\\V" + std::to_string(i) + ".EGG", viewed),
              KIND_SECONDARY);
  }

  replace_with_others(dirs.other, "CAVE.EGG");

  const std::vector<std::pair<std::string, std::string>> expected = {{dirs.other_dos + "\\CAVE.EGG", egg("Mine")}};
  EXPECT_EQ(given(game_files(s)), expected);
}

// Of a list file's lines, a removed one, the sixth, one naming no data file,
// and one the list file on disk gained after the start are not given.
TEST(GameFiles, OnlyTheDataFilesOfTheSlotsHeldNow) {
  TwoDirs dirs;
  for (const char* name : {"A.EGG", "B.EGG", "D.EGG", "E.EGG", "F.EGG", "G.EGG"})
    write_file_bytes(dirs.other + "/" + name, egg(name));
  write_file_bytes(dirs.other + "/NOTES.TXT", "not a data file");
  const std::string o = dirs.other_dos + "\\";
  write_list("game/EGGS.INI", {o + "A.EGG", o + "B.EGG", "..\\OTHER\\NOTES.TXT", o + "D.EGG", o + "E.EGG", o + "F.EGG"});
  ASSERT_TRUE(enter_directory("game"));
  DosView view = view_here();
  Selection s;
  keys_on_stdin("k");  // the sixth line: "All of the slots are full"
  fresh_console();
  load_list_file(view, LIST_FILE_NAME, browser_here(view), s);
  ASSERT_EQ(s.count, MAX_SLOTS);
  remove_from_selection(s, 1);
  // The list file changes on disk after the start (the game itself may write it).
  write_list("EGGS.INI", {o + "A.EGG", o + "B.EGG", o + "F.EGG", o + "G.EGG"});

  const std::vector<std::pair<std::string, std::string>> expected = {
      {o + "A.EGG", egg("A.EGG")}, {o + "D.EGG", egg("D.EGG")}, {o + "E.EGG", egg("E.EGG")}};
  EXPECT_EQ(given(game_files(s)), expected);
}

// The files of the shared-directory cases, made by root for their owners:
// "sticky" (1777) and "group" (0775, group-writable) are root's and shared,
// "plain" (0755) is not; ANNS is a directory of user ann in "sticky".
struct SharedDirs {
  ScratchDir scratch;
  std::string dos = dos_form(scratch.path);
  SharedDirs() {
    chmod(".", 0755);
    make_owned_dir("sticky", 0, 01777);
    make_owned_dir("group", 0, 0775);
    make_owned_dir("plain", 0, 0755);
    make_owned_dir("sticky/anns", ANN_UID, 0755);
    make_owned_file("sticky/ANN.EGG", ANN_UID);
    make_owned_file("sticky/MINE.EGG", NOBODY_UID);
    make_owned_file("sticky/ROOT.EGG", 0);
    make_owned_file("group/ANN.EGG", ANN_UID);
    make_owned_file("plain/ANN.EGG", ANN_UID);
    make_owned_file("sticky/anns/IN.EGG", ANN_UID);
    make_dir("game");
  }
  static void make_owned_dir(const std::string& path, uid_t owner, mode_t mode) {
    make_dir(path);
    EXPECT_EQ(chown(path.c_str(), owner, owner), 0);
    EXPECT_EQ(chmod(path.c_str(), mode), 0);
  }
  static void make_owned_file(const std::string& path, uid_t owner) {
    write_file_bytes(path, egg(path));
    EXPECT_EQ(chown(path.c_str(), owner, owner), 0);
    EXPECT_EQ(chmod(path.c_str(), 0644), 0);
  }
};

// The player (user nobody) chooses each file by its full DOS path, as the
// browser or the command line does.
TEST(SharedDirectories, AnotherUsersFileThereCannotBeOpenedWhenChosen) {
  if (!running_as_root()) GTEST_SKIP() << "setting up files of other users needs root";
  SharedDirs dirs;
  struct Case {
    const char* path;  // below the scratch directory
    bool taken;
  };
  const Case cases[] = {
      {"\\STICKY\\ANN.EGG", false},     {"\\STICKY\\MINE.EGG", true},     {"\\STICKY\\ROOT.EGG", true},
      {"\\GROUP\\ANN.EGG", false},      {"\\PLAIN\\ANN.EGG", true},
      {"\\STICKY\\ANNS\\IN.EGG", false},  // her directory on the way
  };
  for (const Case& c : cases) {
    const std::string path = dirs.dos + c.path;
    const ChildResult result = run_in_child(
        [&] {
          // Keys are typed as the code waits, which is seen in /proc: a process
          // that left root for the player may not look there unless made dumpable.
          prctl(PR_SET_DUMPABLE, 1);
          fresh_console();
          draw_main_screen();
          Selection s;
          DosView view = view_here();
          const Browser browser = browser_here(view);
          const KeysRun run = run_with_keys([&] { add_path(view, browser, path, s, false); }, c.taken ? "y" : "k");
          console() = run.screens.at(0);
          std::printf("%s\n%d\n", status_line().c_str(), s.count);
          return 0;
        },
        true);
    ASSERT_TRUE(result.finished) << c.path;
    EXPECT_EQ(result.status, 0) << c.path << ": " << result.output;
    const std::string status = c.taken ? "Add this data file to the list? Please press Y or N..."
                                       : "ERROR: Couldn't open file for reading! Hit a key...";
    EXPECT_EQ(result.output, status + "\n" + (c.taken ? "1" : "0") + "\n") << c.path;
  }
}

TEST(SharedDirectories, AnotherUsersFileListedAtStartUpIsNotGivenAndTheHandOverSaysSo) {
  if (!running_as_root()) GTEST_SKIP() << "setting up files of other users needs root";
  SharedDirs dirs;
  write_list("game/EGGS.INI", {dirs.dos + "\\STICKY\\ANN.EGG", dirs.dos + "\\STICKY\\MINE.EGG"});
  ASSERT_TRUE(enter_directory("game"));
  DosView view = view_here();
  const ChildResult result = run_in_child(
      [&] {
        Selection s;
        load_list_file(view, LIST_FILE_NAME, browser_here(view), s);
        for (const GameFile& file : game_files(s)) std::printf("given %s\n", file.dos_path.c_str());
        return s.count == 2 ? 0 : 1;
      },
      true);
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(result.output, "eggsel: " + dirs.dos +
                               "\\STICKY\\ANN.EGG is not yours and lies in a directory others can write: the game "
                               "does not get it\ngiven " +
                               dirs.dos + "\\STICKY\\MINE.EGG\n");
}

}  // namespace
