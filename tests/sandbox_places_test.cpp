// Where DOSBox reaches, inside the sandbox, the files of the start directory:
// the place each held file is bound read-only, links on the way followed as
// the sandbox follows them.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/dosfs/dos_dir.h"
#include "platform/process/sandbox_places.h"
#include "support/scratch_dir.h"

namespace {

TEST(SandboxPlaces, NormalPathsByTheNamesAlone) {
  EXPECT_EQ(normal_path("/a/./b//c/../d"), "/a/b/d");
  EXPECT_EQ(normal_path("/../.."), "/");
  EXPECT_EQ(normal_path("/eggsel/c/G/../../x"), "/eggsel/x");
}

TEST(SandboxPlaces, EachHeldFileWhereTheSandboxShowsIt) {
  ScratchDir scratch;
  make_dir("elsewhere");
  make_file("elsewhere/main.egg", "main");
  make_dir("game/eggs2");
  make_file("game/eggs2/cave.egg", "cave");
  make_file("game/eggs2/old.egg", "old");
  ASSERT_EQ(symlink((scratch.path + "/elsewhere").c_str(), "game/EGGS"), 0);  // a link out, absolute
  ASSERT_EQ(symlink("eggs2", "game/rel"), 0);                                // a link within, relative
  ASSERT_EQ(symlink("/usr/share", "game/sys"), 0);                           // a link to the system's files
  ASSERT_EQ(symlink("../elsewhere", "game/up"), 0);                          // a link out, relative
  const int held_main = open("elsewhere/main.egg", O_PATH | O_CLOEXEC);
  const int held_cave = open("game/eggs2/cave.egg", O_PATH | O_CLOEXEC);
  const int held_old = open("game/eggs2/old.egg", O_PATH | O_CLOEXEC);
  ASSERT_TRUE(enter_directory(scratch.path + "/game"));
  DosView view = view_here();
  const GameFile start = dos_start_dir_for_game(view);
  const std::string start_place = "/eggsel/c/START";
  make_file("eggs2/new.egg", "new");
  ASSERT_EQ(rename("eggs2/new.egg", "eggs2/old.egg"), 0);  // the held file replaced by the player

  const struct {
    std::vector<std::string_view> below;
    int held;
    std::optional<std::string> place;
  } cases[] = {
      {{"EGGS2", "CAVE.EGG"}, held_cave, start_place + "/eggs2/cave.egg"},
      {{"REL", "CAVE.EGG"}, held_cave, start_place + "/eggs2/cave.egg"},
      {{"EGGS", "MAIN.EGG"}, held_main, scratch.path + "/elsewhere/MAIN.EGG"},
      {{"UP", "MAIN.EGG"}, held_main, "/eggsel/c/elsewhere/MAIN.EGG"},
      {{"EGGS2", "OLD.EGG"}, held_old, std::nullopt},
      {{"EGGS2", "CAVE.EGG"}, held_old, std::nullopt},
      {{"SYS", "X.EGG"}, held_main, std::nullopt},
      {{"EGGS2", "NONE.EGG"}, held_cave, std::nullopt},
  };
  for (const auto& c : cases) {
    std::string why;
    const std::optional<std::string> place = sandbox_place(view, start, start_place, c.below, c.held, why);
    EXPECT_EQ(place, c.place) << c.below[0] << "\\" << c.below[1] << ": " << why;
    EXPECT_EQ(why.empty(), c.place.has_value()) << c.below[0] << "\\" << c.below[1];
  }
  close(held_main);
  close(held_cave);
  close(held_old);
}

}  // namespace
