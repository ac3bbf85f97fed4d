// The game's drive C: where no sandbox can be made: the start directory
// through a handle, read-only copies of the listed data files outside it,
// and nothing else; and what either kind of drive keeps of a list.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/dosfs/dos_private_drive.h"
#include "platform/dosfs/game_drive.h"
#include "support/scratch_dir.h"

namespace {

// What the drive holds at a path below it, read through its links as DOSBox reads them.
std::optional<std::string> content_at(const DosPrivateDrive& drive, const std::string& below) {
  const std::string path = drive.mount + "/" + below;
  if (access(path.c_str(), F_OK) != 0) return std::nullopt;
  return read_file_bytes(path);
}

int open_path(const std::string& path) { return open(path.c_str(), O_PATH | O_CLOEXEC); }

TEST(PrivateDrive, HoldsTheStartDirectoryAndCopiesOfTheGivenFiles) {
  ScratchDir scratch;
  make_dir("game/EGGS");
  make_file("game/EGGS/CAVE.EGG", "inside");
  make_dir("other");
  make_file("other/OUT.EGG", "chosen");
  make_file("other/SECRET.EGG", "not listed");
  const int game = open_path(scratch.path + "/game");
  const int out = open_path(scratch.path + "/other/OUT.EGG");
  ASSERT_GE(game, 0);
  ASSERT_GE(out, 0);
  // The handle is what counts: someone else puts another file in its place.
  ASSERT_EQ(rename((scratch.path + "/other/OUT.EGG").c_str(), (scratch.path + "/other/moved").c_str()), 0);
  make_file(scratch.path + "/other/OUT.EGG", "replaced");

  std::optional<DosPrivateDrive> drive =
      dos_make_private_drive(GameDrive{{"C:\\S\\GAME", game}, {{"C:\\S\\OTHER\\OUT.EGG", out}}}, scratch.path);
  ASSERT_TRUE(drive.has_value());
  EXPECT_EQ(content_at(*drive, "S/GAME/EGGS/CAVE.EGG"), "inside");
  EXPECT_EQ(content_at(*drive, "S/OTHER/OUT.EGG"), "chosen");
  EXPECT_EQ(content_at(*drive, "S/OTHER/SECRET.EGG"), std::nullopt);

  // A copy, read-only, in directories that may be looked at, not written to.
  struct stat status{};
  ASSERT_EQ(lstat((drive->mount + "/S/OTHER/OUT.EGG").c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(status.st_mode & 0777, 0400u);
  for (const char* below : {"", "/S", "/S/OTHER"}) {
    ASSERT_EQ(stat((drive->mount + below).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0500u) << below;
  }

  const std::string made = drive->made;
  ASSERT_EQ(made.rfind(scratch.path + "/eggsel-", 0), 0u) << made;
  dos_remove_private_drive(*drive);
  EXPECT_FALSE(std::filesystem::exists(made));
  EXPECT_EQ(read_file_bytes(scratch.path + "/other/moved"), "chosen") << "removing the drive removes no file";
  close(game);
  close(out);
}

TEST(GameDrive, KeepsFilesThatCanStandBesideTheStartDirectoryAndEachOther) {
  const struct {
    const char* path;
    bool kept;
  } cases[] = {
      {"C:\\OTHER\\A.EGG", true},
      {"C:\\GAMES\\VORBY\\EGGS\\B.EGG", false},  // in the start directory: the game finds it there
      {"C:\\GAMES", false},                      // a directory the start directory lies in
      {"C:\\OTHER\\A.EGG", false},               // the same path again
      {"C:\\OTHER\\A.EGG\\C.EGG", false},        // through a name that is a file
      {"C:\\OTHER", false},                      // a directory a kept file lies in
      {"C:\\GAMES\\VORBY2.EGG", true},           // beside the start directory
      {"C:\\", false},
      {"GAMES\\X.EGG", false},                 // not a full path
  };
  GameDrive drive{{"C:\\GAMES\\VORBY", 3}, {}};
  for (const auto& c : cases) drive.files.push_back(GameFile{c.path, 4});
  drive.files.push_back(GameFile{"C:\\NOHANDLE.EGG", -1});
  std::vector<std::string> kept;
  for (const GameFile* file : drive_files_kept(drive)) kept.push_back(file->dos_path);
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    if (c.kept) expected.push_back(c.path);
  }
  EXPECT_EQ(kept, expected);
}

}  // namespace
