#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/dosfs/dos_dir.h"
#include "platform/dosfs/dos_start_dir.h"

namespace {

std::string real_cwd() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

// The DOS form of a Linux path under "/", as the current directory is reported.
std::string dos_form(const std::string& linux_path) {
  std::string result = "C:\\";
  for (std::size_t i = 1; i < linux_path.size(); ++i) {
    char c = linux_path[i];
    result += c == '/' ? '\\' : (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return result;
}

std::vector<std::string> search_all(std::string_view pattern, int attributes) {
  std::vector<std::string> names;
  DosSearch search;
  for (std::optional<std::string> name = dos_find_first(search, pattern, attributes); name;
       name = dos_find_next(search)) {
    names.push_back(*name);
  }
  return names;
}

// A scratch directory tree the test runs in; the previous directory comes back afterwards.
class DosDir : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_cwd_ = real_cwd();
    char name[] = "/tmp/eggsel-dos-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    scratch_ = std::filesystem::canonical(name).string();
    ASSERT_EQ(chdir(scratch_.c_str()), 0);
    // The program moves only through dos_change_dir, which starts a fresh listing.
    ASSERT_TRUE(dos_change_dir("."));
  }

  void TearDown() override {
    ASSERT_EQ(chdir(saved_cwd_.c_str()), 0);
    std::error_code ignored;
    std::filesystem::remove_all(scratch_, ignored);
    dos_change_dir(".");
  }

  std::string path(const std::string& relative) const { return scratch_ + "/" + relative; }
  void make_dir(const std::string& relative) const { ASSERT_EQ(mkdir(path(relative).c_str(), 0755), 0) << relative; }
  void make_file(const std::string& relative) const {
    std::ofstream out(path(relative));
    ASSERT_TRUE(out.good()) << relative;
  }
  void make_link(const std::string& target, const std::string& relative) const {
    ASSERT_EQ(symlink(target.c_str(), path(relative).c_str()), 0) << relative;
  }

  std::string saved_cwd_;
  std::string scratch_;
};

TEST_F(DosDir, FindsNamesIgnoringCaseWithAnExactMatchWinning) {
  make_dir("Games");
  make_dir("GAMES");
  make_dir("games");
  make_dir("eGGs");
  make_dir("Eggs");
  make_dir("Downloads");
  make_file("Eggs/Cave.Egg");

  EXPECT_EQ(dos_resolve("GAMES"), path("GAMES"));
  EXPECT_EQ(dos_resolve("Games"), path("Games"));
  EXPECT_EQ(dos_resolve("games"), path("games"));
  EXPECT_EQ(dos_resolve("gAMES"), path("GAMES"));  // no exact match: first in byte order
  EXPECT_EQ(dos_resolve("EGGS"), path("Eggs"));
  EXPECT_EQ(dos_resolve("EGGS\\CAVE.EGG"), path("Eggs/Cave.Egg"));
  EXPECT_EQ(dos_resolve(dos_form(scratch_) + "\\EGGS\\CAVE.EGG"), path("Eggs/Cave.Egg"));
  EXPECT_EQ(dos_resolve("DOWNLOADS"), path("Downloads"));  // not limited to 8.3 names
  EXPECT_EQ(dos_resolve("MISSING"), std::nullopt);
  EXPECT_EQ(dos_resolve("EGGS\\MISSING.EGG"), std::nullopt);

  ASSERT_TRUE(dos_change_dir("EGGS"));
  EXPECT_EQ(real_cwd(), path("Eggs"));
  EXPECT_EQ(dos_get_current_dir(), dos_form(path("Eggs")));
  EXPECT_EQ(dos_resolve("..\\gAmEs"), path("Eggs/../GAMES"));
  ASSERT_TRUE(dos_change_dir(".."));
  EXPECT_EQ(real_cwd(), scratch_);
}

TEST_F(DosDir, ChangesOnlyIntoDirectoriesFollowingLinks) {
  make_dir("sub");
  make_file("readme");
  make_link("sub", "linkdir");
  make_link("nowhere", "broken");

  EXPECT_FALSE(dos_change_dir("README"));
  EXPECT_FALSE(dos_change_dir("BROKEN"));
  EXPECT_FALSE(dos_change_dir("MISSING"));
  EXPECT_EQ(real_cwd(), scratch_);
  EXPECT_EQ(dos_resolve("BROKEN"), std::nullopt);

  ASSERT_TRUE(dos_change_dir("LINKDIR"));
  EXPECT_EQ(real_cwd(), path("sub"));
}

TEST_F(DosDir, PathFormsAndWhatIsNotFound) {
  make_dir("a");
  make_dir("a/b");
  make_file("a/b/f.egg");
  // Names that exist, though no DOS path can name them.
  make_file("a/b\nx");
  make_file("a/\x01");
  make_file(std::string(66, 'a'));
  const std::string absolute = dos_form(scratch_);
  const std::string absolute_without_drive = absolute.substr(2);

  struct Case {
    std::string dos_path;
    std::optional<std::string> linux_path;
  };
  const Case cases[] = {
      {"A\\B\\F.EGG", path("a/b/f.egg")},
      {"C:A\\B", path("a/b")},  // a drive without a backslash stays relative
      {"c:a", path("a")},
      {absolute + "\\A\\B", scratch_ + "/a/b"},
      {absolute_without_drive + "\\A", scratch_ + "/a"},  // a leading backslash is the root of C:
      {"C:\\", "/"},
      {"\\", "/"},
      {".", path(".")},
      {"A\\B\\..\\..\\A", path("a/b/../../a")},
      {"D:\\", std::nullopt},
      {"D:A", std::nullopt},
      {"A\\\\B", std::nullopt},
      {"A\\B\\", std::nullopt},
      {"A\\", std::nullopt},
      {"C:\\\\", std::nullopt},
      {"\\\\", std::nullopt},
      {absolute + "\\\\A", std::nullopt},
      {"", std::nullopt},
      {"A/B", std::nullopt},  // only the backslash separates
      {"A\\B\nX", std::nullopt},  // no DOS path holds a byte below 32
      {"A\\\x01", std::nullopt},
      {std::string(66, 'A'), std::nullopt},  // a name longer than a whole directory path
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dos_resolve(c.dos_path), c.linux_path) << "\"" << c.dos_path << "\"";
  }

  EXPECT_FALSE(dos_change_dir("D:\\"));
  EXPECT_FALSE(dos_change_dir("A\\\\B"));
  EXPECT_FALSE(dos_change_dir("A\\"));
  EXPECT_EQ(real_cwd(), scratch_);
  ASSERT_TRUE(dos_change_dir(absolute + "\\A\\B"));
  EXPECT_EQ(real_cwd(), path("a/b"));
}

// In a shared directory another user may make a sibling whose name differs
// only in case: a path through the current or the start directory still
// reaches that very directory, also once it is renamed, and nothing once it
// is removed.
TEST_F(DosDir, PathsThroughTheCurrentOrStartDirectoryReachThatVeryDirectory) {
  for (const char* game : {"game", "GAME"}) {
    make_dir(game);
    make_dir(std::string(game) + "/EGGS");
    make_file(std::string(game) + "/EGGS/CAVE.EGG");
    make_file(std::string(game) + "/VORBY.EXE");
  }
  ASSERT_EQ(chdir(path("game").c_str()), 0);
  const std::optional<std::string> start = dos_remember_start_dir();
  ASSERT_EQ(start, dos_form(path("game")));
  const std::string cave = *start + "\\EGGS\\CAVE.EGG";
  EXPECT_EQ(dos_resolve(cave), path("game/EGGS/CAVE.EGG")) << "from the start directory";
  EXPECT_EQ(dos_resolve("VORBY.EXE"), path("game/VORBY.EXE"));

  ASSERT_TRUE(dos_change_dir("EGGS"));
  EXPECT_EQ(dos_resolve(cave), path("game/EGGS/CAVE.EGG")) << "from the current directory";
  ASSERT_TRUE(dos_change_dir("..\\.."));
  EXPECT_EQ(dos_resolve(cave), path("game/EGGS/CAVE.EGG")) << "from elsewhere, through the start directory";

  ASSERT_EQ(rename(path("game").c_str(), path("moved").c_str()), 0);
  EXPECT_EQ(dos_resolve(cave), path("moved/EGGS/CAVE.EGG")) << "the start directory renamed";
  ASSERT_TRUE(dos_return_to_start_dir());
  EXPECT_EQ(real_cwd(), path("moved"));
  EXPECT_EQ(dos_resolve("VORBY.EXE"), path("moved/VORBY.EXE"));

  std::filesystem::remove_all(path("moved"));
  EXPECT_EQ(dos_resolve(cave), std::nullopt) << "the start directory removed";
  EXPECT_FALSE(dos_return_to_start_dir());
  EXPECT_EQ(dos_resolve("VORBY.EXE"), std::nullopt);
  ASSERT_EQ(chdir(scratch_.c_str()), 0);
}

// A directory whose DOS path cannot be written: a byte below 32 or a backslash
// in a name.
TEST_F(DosDir, ADirectoryWithoutADosFormIsNoCurrentDirectory) {
  for (const char* name : {"new\nline", "back\\slash"}) {
    make_dir(name);
    ASSERT_EQ(chdir(path(name).c_str()), 0) << name;
    EXPECT_EQ(dos_get_current_dir(), std::nullopt) << name;
    EXPECT_EQ(dos_remember_start_dir(), std::nullopt) << name;
    ASSERT_EQ(chdir(scratch_.c_str()), 0);
  }
  // Nor can the browser enter one, by a link of an ordinary name.
  make_link("new\nline", "link");
  EXPECT_FALSE(dos_change_dir("LINK"));
  EXPECT_EQ(real_cwd(), scratch_);
}

TEST_F(DosDir, TwoSearchPassesOverAMixedDirectory) {
  make_dir("sub");
  make_dir("D.EGG");
  make_dir("Longdirectory");
  make_file("readme");
  make_file("x.egg");
  make_file("Y.EGG");
  make_file("b.egg");
  make_file("dup.egg");
  make_file("DUP.EGG");
  make_file("data.txt");
  make_file(".hidden.egg");
  make_file(".profile");
  make_file("long name.egg");
  make_file("toolongname.egg");
  make_file("two.dots.egg");
  make_file("caf\xc3\xa9.egg");
  ASSERT_EQ(mkfifo(path("pipe").c_str(), 0644), 0);
  make_link("nowhere", "broken");
  make_link("nowhere.egg", "gone.egg");
  make_link("sub", "linkdir");
  make_link("x.egg", "linked.egg");
  ASSERT_TRUE(dos_change_dir("."));

  EXPECT_EQ(search_all("*", DOS_ATTR_DIRECTORY),
            (std::vector<std::string>{".", "..", "LINKDIR", "README", "SUB"}));
  EXPECT_EQ(search_all("*.EGG", 0), (std::vector<std::string>{"B.EGG", "DUP.EGG", "LINKED.EGG", "X.EGG", "Y.EGG"}));
  // The attribute mask alone decides whether directories come.
  EXPECT_EQ(search_all("*", 0), (std::vector<std::string>{"README"}));
  EXPECT_EQ(search_all("*.EGG", DOS_ATTR_DIRECTORY),
            (std::vector<std::string>{"B.EGG", "D.EGG", "DUP.EGG", "LINKED.EGG", "X.EGG", "Y.EGG"}));
  EXPECT_EQ(search_all("*.TXT", 0), (std::vector<std::string>{"DATA.TXT"}));
  EXPECT_EQ(search_all("*.COM", DOS_ATTR_DIRECTORY), std::vector<std::string>{});
}

TEST_F(DosDir, ListsByDosNameInByteOrder) {
  make_file("zeta");
  make_file("Alpha");
  make_file("_under");
  make_file("1two");
  make_file("~tilde");
  make_file("beta");
  ASSERT_TRUE(dos_change_dir("."));
  // Byte order of the upper-cased names: digits, letters, "_" (0x5F), "~" (0x7E).
  EXPECT_EQ(search_all("*", DOS_ATTR_DIRECTORY),
            (std::vector<std::string>{".", "..", "1TWO", "ALPHA", "BETA", "ZETA", "_UNDER", "~TILDE"}));
}

TEST_F(DosDir, ListedDuplicateTakesTheKindOfTheNameFindingReaches) {
  // "NAME" (a file) is the exact match for the listed "NAME"; the directory "name" loses.
  make_dir("name");
  make_file("NAME");
  ASSERT_TRUE(dos_change_dir("."));
  EXPECT_EQ(search_all("*", 0), (std::vector<std::string>{"NAME"}));
  EXPECT_EQ(search_all("*", DOS_ATTR_DIRECTORY), (std::vector<std::string>{".", "..", "NAME"}));
  EXPECT_FALSE(dos_change_dir("NAME"));
}

// Names that differ only in case: the listing shows one DOS name for each, and
// a DOS name reaches the same real name whether it is found in the listing
// already read or on the disk (no listing read since the last change of directory).
TEST_F(DosDir, CaseVariantNamesListedOnceAndFoundTheSameWayEitherWay) {
  make_dir("games");
  make_dir("Games");
  make_dir("gAMES");
  make_file("readme");
  make_dir("README");      // exact upper case: first in byte order, so its kind is the one listed
  make_file("cave.egg");
  make_file("Cave.EGG");
  make_dir("sub.egg");
  make_file("SUB.egg");    // a file; the directory "sub.egg" sorts after it
  ASSERT_EQ(mkfifo(path("Pipe").c_str(), 0644), 0);  // never listed, yet found first by name
  make_dir("pipe");
  make_dir("Long Name");   // no DOS name: found on the disk only
  make_link("nowhere", "LOSt");  // never listed; first by name, and leads nowhere
  make_dir("Lost");

  struct Case {
    std::string dos_name;
    std::optional<std::string> real_name;
  };
  const Case cases[] = {
      {"GAMES", "Games"}, {"games", "games"}, {"Games", "Games"}, {"gAMES", "gAMES"}, {"GaMeS", "Games"},
      {"README", "README"}, {"readme", "readme"}, {"ReadMe", "README"},
      {"CAVE.EGG", "Cave.EGG"}, {"cave.egg", "cave.egg"}, {"CAVE.egg", "Cave.EGG"},
      {"SUB.EGG", "SUB.egg"}, {"sub.egg", "sub.egg"},
      {"PIPE", "Pipe"}, {"pipe", "pipe"},
      {"LOST", std::nullopt}, {"Lost", "Lost"},
      {"LONG NAME", "Long Name"},
      {"MISSING", std::nullopt}, {"GAME", std::nullopt},
  };
  const auto check_lookups = [&](const char* how) {
    for (const Case& c : cases) {
      const std::optional<std::string> expected =
          c.real_name ? std::optional<std::string>(path(*c.real_name)) : std::nullopt;
      EXPECT_EQ(dos_resolve(c.dos_name), expected) << how << ": \"" << c.dos_name << "\"";
      // The same name at the end of an absolute path, as a data file's full path is opened.
      EXPECT_EQ(dos_resolve(dos_form(scratch_) + "\\" + c.dos_name), expected) << how << ", absolute: \"" << c.dos_name << "\"";
    }
  };

  ASSERT_TRUE(dos_change_dir("."));
  check_lookups("on the disk");

  EXPECT_EQ(search_all("*", DOS_ATTR_DIRECTORY),
            (std::vector<std::string>{".", "..", "GAMES", "LOST", "PIPE", "README"}));
  EXPECT_EQ(search_all("*", 0), std::vector<std::string>{});  // README is the directory
  EXPECT_EQ(search_all("*.EGG", 0), (std::vector<std::string>{"CAVE.EGG", "SUB.EGG"}));
  check_lookups("in the listing");

  // Entering goes where the lookup leads: a listed directory, or the FIFO that wins by name.
  ASSERT_TRUE(dos_change_dir("GAMES"));
  EXPECT_EQ(real_cwd(), path("Games"));
  ASSERT_TRUE(dos_change_dir(".."));
  search_all("*", DOS_ATTR_DIRECTORY);
  EXPECT_FALSE(dos_change_dir("PIPE"));
  ASSERT_TRUE(dos_change_dir("pipe"));
  EXPECT_EQ(real_cwd(), path("pipe"));
  ASSERT_TRUE(dos_change_dir(".."));

  // A name made after the listing was read is found only once the directory is
  // read again: lookups use the listing, not a second read.
  search_all("*", DOS_ATTR_DIRECTORY);
  make_dir("GAMES");
  EXPECT_EQ(dos_resolve("GAMES"), path("Games"));
  ASSERT_TRUE(dos_change_dir("."));
  EXPECT_EQ(dos_resolve("GAMES"), path("GAMES"));
  search_all("*", DOS_ATTR_DIRECTORY);
  EXPECT_EQ(dos_resolve("GAMES"), path("GAMES"));
}

TEST_F(DosDir, ReadsTheDirectoryOncePerChangeOfDirectory) {
  make_file("first.egg");
  ASSERT_TRUE(dos_change_dir("."));
  EXPECT_EQ(search_all("*.EGG", 0), (std::vector<std::string>{"FIRST.EGG"}));

  make_file("second.egg");
  EXPECT_EQ(search_all("*.EGG", 0), (std::vector<std::string>{"FIRST.EGG"}));

  ASSERT_TRUE(dos_change_dir("."));
  EXPECT_EQ(search_all("*.EGG", 0), (std::vector<std::string>{"FIRST.EGG", "SECOND.EGG"}));
}

TEST_F(DosDir, SearchesInterleaveOverOneListing) {
  make_file("a.egg");
  make_file("b.egg");
  ASSERT_TRUE(dos_change_dir("."));
  DosSearch files;
  DosSearch dirs;
  EXPECT_EQ(dos_find_first(files, "*.EGG", 0), "A.EGG");
  EXPECT_EQ(dos_find_first(dirs, "*", DOS_ATTR_DIRECTORY), ".");
  EXPECT_EQ(dos_find_next(files), "B.EGG");
  EXPECT_EQ(dos_find_next(dirs), "..");
  EXPECT_EQ(dos_find_next(files), std::nullopt);
  EXPECT_EQ(dos_find_next(files), std::nullopt);
  EXPECT_EQ(dos_find_next(dirs), std::nullopt);

  DosSearch never_started;
  EXPECT_EQ(dos_find_next(never_started), std::nullopt);
}

TEST_F(DosDir, RootIsCWithoutDotEntries) {
  ASSERT_TRUE(dos_change_dir("C:\\"));
  EXPECT_EQ(real_cwd(), "/");
  EXPECT_EQ(dos_get_current_dir(), "C:\\");
  std::vector<std::string> names = search_all("*", DOS_ATTR_DIRECTORY);
  EXPECT_EQ(std::count(names.begin(), names.end(), "."), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), ".."), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "TMP"), 1);
  ASSERT_TRUE(dos_change_dir("TMP"));
  EXPECT_EQ(dos_get_current_dir(), "C:\\TMP");
  EXPECT_EQ(search_all("*", DOS_ATTR_DIRECTORY).at(1), "..");
}

TEST_F(DosDir, CurrentDirectoryUpperCasesOnlyAsciiLetters) {
  make_dir("MiXed-1_x");
  make_dir("MiXed-1_x/caf\xc3\xa9 long name");
  ASSERT_TRUE(dos_change_dir("MIXED-1_X\\CAF\xc3\xa9 LONG NAME"));
  const std::string expected = dos_form(scratch_) + "\\MIXED-1_X\\CAF\xc3\xa9 LONG NAME";
  if (expected.size() > static_cast<std::size_t>(DOS_DIR_MAX)) GTEST_SKIP() << "scratch path too long";
  EXPECT_EQ(dos_get_current_dir(), expected);
}

TEST_F(DosDir, ADirectoryOfSixtyFiveCharactersCanBeEnteredAndOneOfSixtySixCannot) {
  // Nested directories to make the DOS form exactly 65 characters ("C:" + the Linux path).
  std::string relative_dos;
  std::string relative_linux;
  std::size_t length = 2 + scratch_.size();
  ASSERT_LT(length + 2, 65u);
  while (65 - length > 10) {
    relative_linux += relative_linux.empty() ? "abcdefgh" : "/abcdefgh";
    relative_dos += relative_dos.empty() ? "ABCDEFGH" : "\\ABCDEFGH";
    make_dir(relative_linux);
    length += 9;
  }
  const std::string parent_linux = relative_linux;
  const std::string parent_dos = relative_dos;
  const std::string last(65 - length - 1, 'z');
  make_dir(parent_linux + (parent_linux.empty() ? "" : "/") + last);
  make_dir(parent_linux + (parent_linux.empty() ? "" : "/") + last + "z");
  const std::string prefix_dos = parent_dos.empty() ? "" : parent_dos + "\\";

  ASSERT_TRUE(dos_change_dir(prefix_dos + last));
  std::optional<std::string> fits = dos_get_current_dir();
  ASSERT_TRUE(fits.has_value());
  EXPECT_EQ(fits->size(), 65u);
  EXPECT_EQ(*fits, dos_form(real_cwd()));

  // As DOS refuses it: the change fails and the process stays where it was.
  const std::string before = real_cwd();
  EXPECT_FALSE(dos_change_dir("..\\" + last + "Z"));
  EXPECT_EQ(real_cwd(), before);
  EXPECT_EQ(dos_get_current_dir(), fits);

  // A file in that directory cannot be named either, and no longer name is taken.
  make_file(parent_linux + (parent_linux.empty() ? "" : "/") + last + "z/f.egg");
  EXPECT_EQ(dos_resolve("..\\" + last + "Z\\F.EGG"), std::nullopt);
  EXPECT_EQ(dos_resolve(*fits + "Z\\F.EGG"), std::nullopt);
  // Only the directory holding the last name counts: that name may be a longer directory.
  EXPECT_EQ(dos_resolve(*fits + "\\..\\" + last + "Z"), real_cwd() + "/../" + last + "z");
}

TEST_F(DosDir, RemovedCurrentDirectoryListsOnlyTheWayBack) {
  make_dir("gone");
  ASSERT_TRUE(dos_change_dir("GONE"));
  ASSERT_EQ(rmdir(path("gone").c_str()), 0);
  EXPECT_EQ(dos_get_current_dir(), std::nullopt);
  EXPECT_EQ(search_all("*", DOS_ATTR_DIRECTORY), (std::vector<std::string>{".", ".."}));
  ASSERT_TRUE(dos_change_dir(".."));
  EXPECT_EQ(real_cwd(), scratch_);
}

// Root reads every directory, so as root the listing is made by a child that
// has given up root for an ordinary user.
TEST_F(DosDir, UnreadableDirectoryListsOnlyTheWayBack) {
  make_dir("locked");
  make_file("locked/inside.egg");
  ASSERT_EQ(chmod(path("locked").c_str(), 0311), 0);
  ASSERT_EQ(chmod(scratch_.c_str(), 0755), 0);
  const auto list_locked = [] {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
      std::fprintf(stderr, "cannot become an ordinary user");
      std::exit(2);
    }
    const bool entered = dos_change_dir("LOCKED");
    const bool only_way_back = search_all("*", DOS_ATTR_DIRECTORY) == std::vector<std::string>{".", ".."} &&
                               search_all("*.EGG", 0).empty();
    const bool back_up = dos_change_dir("..");
    std::fprintf(stderr, "entered %d, only the way back %d, back up %d", entered, only_way_back, back_up);
    std::exit(entered && only_way_back && back_up ? 0 : 1);
  };
  GTEST_FLAG_SET(death_test_style, "fast");  // the child must see this test's scratch directory
  EXPECT_EXIT(list_locked(), testing::ExitedWithCode(0), "entered 1, only the way back 1, back up 1");
  chmod(path("locked").c_str(), 0755);
}

}  // namespace
