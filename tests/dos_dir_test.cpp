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
#include "platform/dosfs/dos_search.h"
#include "platform/dosfs/dos_view.h"

namespace {

std::string real_cwd() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

// The DOS path of a Linux path whose names are all 8.3 names of their own (the
// scratch directory's are): upper-cased, with backslashes.
std::string dos_form(const std::string& linux_path) {
  std::string result = "C:\\";
  for (std::size_t i = 1; i < linux_path.size(); ++i) {
    char c = linux_path[i];
    result += c == '/' ? '\\' : (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return result;
}

std::vector<std::string> search_all(DosView& view, std::string_view pattern, int attributes) {
  std::vector<std::string> names;
  DosSearch search;
  for (std::optional<std::string> name = dos_find_first(view, search, pattern, attributes); name;
       name = dos_find_next(view, search)) {
    names.push_back(*name);
  }
  return names;
}

// A scratch directory tree, with an 8.3 name, taken as the start directory; the
// previous directory comes back afterwards.
class DosDir : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_cwd_ = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    char name[] = "/tmp/edXXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    scratch_ = std::filesystem::canonical(name).string();
    ASSERT_EQ(chdir(scratch_.c_str()), 0);
    ASSERT_EQ(dos_remember_start_dir(view_), dos_form(scratch_));
  }

  void TearDown() override {
    ASSERT_EQ(fchdir(saved_cwd_), 0);
    close(saved_cwd_);
    std::error_code ignored;
    std::filesystem::remove_all(scratch_, ignored);
  }

  std::string path(const std::string& relative) const { return scratch_ + "/" + relative; }
  void make_dir(const std::string& relative) const { ASSERT_EQ(mkdir(path(relative).c_str(), 0755), 0) << relative; }
  void make_file(const std::string& relative, const std::string& content = "") const {
    std::ofstream out(path(relative));
    out << content;
    ASSERT_TRUE(out.good()) << relative;
  }
  void make_link(const std::string& target, const std::string& relative) const {
    ASSERT_EQ(symlink(target.c_str(), path(relative).c_str()), 0) << relative;
  }

  int saved_cwd_ = -1;
  std::string scratch_;
  DosView view_;
};

TEST_F(DosDir, TwoSearchPassesDirectoriesFirstThenFilesEachByName) {
  make_dir("sub");
  make_dir("D.EGG");
  make_dir("Long directory");
  make_dir("!first");  // sorts before "."
  make_file("readme");
  make_file("x.egg");
  make_file("b.egg");
  make_file("data.txt");
  make_file("vorby-community-pack.egg");
  ASSERT_EQ(mkfifo(path("pipe").c_str(), 0644), 0);  // a file to DOS, though never opened
  make_link("nowhere", "broken");                      // leads nowhere: not shown
  make_link("sub", "linkdir");
  make_link("x.egg", "linked.egg");
  ASSERT_TRUE(dos_change_dir(view_, "."));

  EXPECT_EQ(search_all(view_, "*", DOS_ATTR_DIRECTORY),
            (std::vector<std::string>{"!FIRST", ".", "..", "LINKDIR", "LONGDI~1", "SUB", "PIPE", "README"}));
  EXPECT_EQ(search_all(view_, "*.EGG", 0), (std::vector<std::string>{"B.EGG", "LINKED.EGG", "VORBY-~1.EGG", "X.EGG"}));
  // The attribute mask alone decides whether directories come.
  EXPECT_EQ(search_all(view_, "*", 0), (std::vector<std::string>{"PIPE", "README"}));
  EXPECT_EQ(search_all(view_, "*.EGG", DOS_ATTR_DIRECTORY),
            (std::vector<std::string>{"D.EGG", "B.EGG", "LINKED.EGG", "VORBY-~1.EGG", "X.EGG"}));
  EXPECT_EQ(search_all(view_, "*.TXT", 0), (std::vector<std::string>{"DATA.TXT"}));
}

// A name ending in two or more dots that needs no alias keeps a dot of them in
// its short name ("name.." is "NAME."). DOSBox looks each name up again before
// it reports it, without that dot: it reports such a name only when the
// lookup finds an entry, and then as what that entry is (each case as DOSBox
// 0.74-3 lists it).
TEST_F(DosDir, NamesEndingInTwoDotsAreListedOnlyWhereTheirLookupFindsAnEntry) {
  make_dir("sub..");
  for (const char* name : {"name..", "a.b..", "x...", "e..", "xyz..", "xyz.", "j..", "k"}) make_file(name);
  make_dir("j");
  make_dir("k..");
  ASSERT_TRUE(dos_change_dir(view_, "."));

  EXPECT_EQ(search_all(view_, "*", DOS_ATTR_DIRECTORY),
            (std::vector<std::string>{".", "..", "J", "K.", "J.", "K", "XYZ", "XYZ."}));
  for (const char* unreachable : {"SUB.", "NAME.", "A.B.", "SUB..", "NAME.."})
    EXPECT_FALSE(dos_change_dir(view_, unreachable)) << unreachable;
  ASSERT_TRUE(dos_change_dir(view_, "J."));
  EXPECT_EQ(real_cwd(), path("j"));
}

// Where its lookup finds no short name, DOSBox still lists such a name when
// a real name is that name without its last dot: "X.." for the file "X.",
// even though "X." is listed as "X" or "X~1" (checked against DOSBox 0.74-3).
TEST_F(DosDir, NamesEndingInTwoDotsAreListedWhereARealNameIsThatNameWithoutTheLastDot) {
  for (const char* name : {"X.", "x.", "x...", "x...."}) make_file(name);
  ASSERT_TRUE(dos_change_dir(view_, "."));
  EXPECT_EQ(search_all(view_, "*", DOS_ATTR_DIRECTORY), (std::vector<std::string>{".", "..", "X", "X..", "X...", "X~1"}));
}

TEST_F(DosDir, ChangesIntoDirectoriesByTheirDosNames) {
  make_dir("sub");
  make_dir("Long directory");
  make_file("readme");
  make_link("sub", "linkdir");
  make_link("nowhere", "broken");
  ASSERT_TRUE(dos_change_dir(view_, "."));

  for (const char* not_a_directory : {"README", "BROKEN", "MISSING", "LONG DIRECTORY", "D:\\", "A,B", "NUL"})
    EXPECT_FALSE(dos_change_dir(view_, not_a_directory)) << not_a_directory;
  EXPECT_EQ(real_cwd(), scratch_);
  EXPECT_EQ(dos_get_current_dir(view_), dos_form(scratch_));

  ASSERT_TRUE(dos_change_dir(view_, "LONGDI~1"));
  EXPECT_EQ(real_cwd(), path("Long directory"));
  EXPECT_EQ(dos_get_current_dir(view_), dos_form(scratch_) + "\\LONGDI~1");
  ASSERT_TRUE(dos_change_dir(view_, "..\\linkdir"));
  EXPECT_EQ(real_cwd(), path("sub"));
  EXPECT_EQ(dos_get_current_dir(view_), dos_form(scratch_) + "\\LINKDIR");
  // ".." goes up the DOS path, not the link's target's parent.
  ASSERT_TRUE(dos_change_dir(view_, ".."));
  EXPECT_EQ(dos_get_current_dir(view_), dos_form(scratch_));
  ASSERT_TRUE(dos_change_dir(view_, "C:\\"));
  EXPECT_EQ(real_cwd(), "/");
  EXPECT_EQ(dos_get_current_dir(view_), "C:\\");
}

TEST_F(DosDir, FindsFilesAsDosFindsThem) {
  make_dir("eggs");
  make_file("eggs/CAVE.EGG", "upper");
  make_file("eggs/vorby-co.egg", "short");
  make_file("eggs/bigcave.egg", "no space");
  make_file("eggs/NUL.EGG");
  make_file("eggs/br[x].egg");
  const std::string eggs = dos_form(scratch_) + "\\EGGS\\";
  struct Case {
    std::string dos_path;
    std::optional<std::string> linux_path;
  };
  const Case cases[] = {
      {"EGGS\\CAVE.EGG", path("eggs/CAVE.EGG")},
      {"eggs/cave.egg", path("eggs/CAVE.EGG")},
      {eggs + "CAVE.EGG", path("eggs/CAVE.EGG")},
      {"EGGS\\VORBY-COMMUNITY-PACK.EGG", path("eggs/vorby-co.egg")},  // cut to 8.3 as DOS cuts it
      {"EGGS\\BIG CAVE.EGG", path("eggs/bigcave.egg")},               // the space dropped
      {"EGGS\\NUL.EGG", std::nullopt},                                  // the device, never the file
      {"EGGS\\BR[X].EGG", std::nullopt},                                // a name DOS refuses
      {"EGGS\\MISSING.EGG", std::nullopt},
      {"MISSING\\CAVE.EGG", std::nullopt},
      {"EGGS\\CAVE.EGG\\X", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(dos_linux_path(view_, c.dos_path), c.linux_path) << "\"" << c.dos_path << "\"";
}

// The listing read at the change of directory may be older than the disk: a
// name not found in it is looked for once more, and a directory changed since
// is read again.
TEST_F(DosDir, TheDiskWinsOverTheListing) {
  make_file("CAVE.EGG");
  ASSERT_TRUE(dos_change_dir(view_, "."));
  EXPECT_EQ(search_all(view_, "*.EGG", 0), (std::vector<std::string>{"CAVE.EGG"}));
  ASSERT_EQ(rename(path("CAVE.EGG").c_str(), path("cave.egg").c_str()), 0);
  EXPECT_EQ(dos_linux_path(view_, "CAVE.EGG"), path("cave.egg"));
  make_file("new.egg");
  EXPECT_EQ(dos_linux_path(view_, "NEW.EGG"), path("new.egg"));
}

// Waits until the directory last changed whole seconds ago (by its times,
// which the listings compare with when they were read).
void wait_until_unchanged_for(const std::string& dir, long seconds) {
  for (;;) {
    struct stat status{};
    ASSERT_EQ(stat(dir.c_str(), &status), 0) << dir;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec - std::max(status.st_mtim.tv_sec, status.st_ctim.tv_sec) >= seconds) return;
    usleep(50 * 1000);
  }
}

// A change of directory shows the directory as it is now, but reads it again
// only when it may have changed since its listing was read: a directory read
// for a DOS path (a line of the list at start-up) is not read again on
// entering it, unless it changed since, or changed so near that reading that
// its times cannot tell (a file system's clock ticks in up to 2 seconds: the
// directory is left alone for longer first).
TEST_F(DosDir, EnteringADirectoryReadsItAgainOnlyWhenItMayHaveChanged) {
  make_dir("EGGS");
  make_file("EGGS/CAVE.EGG");
  wait_until_unchanged_for(path("EGGS"), 4);
  EXPECT_EQ(dos_linux_path(view_, "EGGS\\CAVE.EGG"), path("EGGS/CAVE.EGG"));
  const unsigned long readings = view_.listings.readings;
  ASSERT_TRUE(dos_change_dir(view_, "EGGS"));
  EXPECT_EQ(search_all(view_, "*.EGG", 0), (std::vector<std::string>{"CAVE.EGG"}));
  EXPECT_EQ(view_.listings.readings, readings) << "EGGS read again on entering it";

  // Changed since: read again when entered again.
  make_file("EGGS/NEW.EGG");
  ASSERT_TRUE(dos_change_dir(view_, ".."));
  ASSERT_TRUE(dos_change_dir(view_, "EGGS"));
  EXPECT_EQ(search_all(view_, "*.EGG", 0), (std::vector<std::string>{"CAVE.EGG", "NEW.EGG"}));
  ASSERT_EQ(chdir(scratch_.c_str()), 0);
}

// In a shared directory another user may make a sibling whose name DOS takes
// for the start directory's: a path through the current or the start
// directory still reaches that very directory, also once it is renamed, and
// nothing once it is removed.
TEST_F(DosDir, PathsThroughTheCurrentOrStartDirectoryReachThatVeryDirectory) {
  make_dir("game");
  make_dir("game/EGGS");
  make_file("game/EGGS/CAVE.EGG");
  make_file("game/VORBY.EXE");
  ASSERT_EQ(chdir(path("game").c_str()), 0);
  const std::optional<std::string> start = dos_remember_start_dir(view_);
  ASSERT_EQ(start, dos_form(path("game")));
  make_dir("game.");  // DOS would now take this for GAME... once read again
  make_dir("game./EGGS");
  make_file("game./EGGS/CAVE.EGG");
  const std::string cave = *start + "\\EGGS\\CAVE.EGG";
  EXPECT_EQ(dos_linux_path(view_, cave), path("game/EGGS/CAVE.EGG")) << "from the start directory";
  EXPECT_EQ(dos_linux_path(view_, "VORBY.EXE"), path("game/VORBY.EXE"));

  ASSERT_TRUE(dos_change_dir(view_, "EGGS"));
  EXPECT_EQ(dos_linux_path(view_, cave), path("game/EGGS/CAVE.EGG")) << "from the current directory";
  ASSERT_TRUE(dos_change_dir(view_, "..\\.."));
  EXPECT_EQ(dos_linux_path(view_, cave), path("game/EGGS/CAVE.EGG")) << "from elsewhere, through the start directory";

  ASSERT_EQ(rename(path("game").c_str(), path("moved").c_str()), 0);
  EXPECT_EQ(dos_linux_path(view_, cave), path("moved/EGGS/CAVE.EGG")) << "the start directory renamed";
  ASSERT_TRUE(dos_return_to_start_dir(view_));
  EXPECT_EQ(real_cwd(), path("moved"));
  EXPECT_EQ(dos_linux_path(view_, "VORBY.EXE"), path("moved/VORBY.EXE"));

  std::filesystem::remove_all(path("moved"));
  EXPECT_EQ(dos_linux_path(view_, cave), std::nullopt) << "the start directory removed";
  EXPECT_FALSE(dos_return_to_start_dir(view_));
  EXPECT_EQ(dos_linux_path(view_, "VORBY.EXE"), std::nullopt);
  ASSERT_EQ(chdir(scratch_.c_str()), 0);
}

// The start directory anywhere DOS reaches, by the names DOSBox gives; and
// nowhere DOS does not.
TEST_F(DosDir, StartDirectoryByTheNamesDosboxGives) {
  struct Case {
    std::string linux_name;
    std::optional<std::string> dos_name;
  };
  const Case cases[] = {
      {"Vorby Deluxe", "VORBYD~1"},
      {"vorby.deluxe.edition", "VORBY~1.EDI"},
      {".games", "GAMES~1"},
      {"caf\xc3\xa9", std::nullopt},  // DOS takes no such byte in a path
      {"br[x]", std::nullopt},
      {"new\nline", std::nullopt},
      {"a.b.c", std::nullopt},  // a short name of two dots: DOS cannot write it
      {"sub..", std::nullopt},  // DOSBox does not list it
      {"d\x9d", std::nullopt},  // DOSBox lists it, but takes no such byte in a path
  };
  for (const Case& c : cases) {
    make_dir(c.linux_name);
    ASSERT_EQ(chdir(path(c.linux_name).c_str()), 0);
    const std::optional<std::string> expected =
        c.dos_name ? std::optional<std::string>(dos_form(scratch_) + "\\" + *c.dos_name) : std::nullopt;
    EXPECT_EQ(dos_remember_start_dir(view_), expected) << c.linux_name;
    EXPECT_EQ(dos_get_current_dir(view_), expected) << c.linux_name;
    ASSERT_EQ(chdir(scratch_.c_str()), 0);
    std::filesystem::remove(path(c.linux_name));
  }
}

TEST_F(DosDir, ADirectoryOfSixtyFiveCharactersCanBeEnteredAndOneOfSixtySixCannot) {
  std::string relative_dos;
  std::string relative_linux;
  std::size_t length = dos_form(scratch_).size();
  while (65 - length > 10) {
    relative_linux += relative_linux.empty() ? "abcdefgh" : "/abcdefgh";
    relative_dos += relative_dos.empty() ? "ABCDEFGH" : "\\ABCDEFGH";
    make_dir(relative_linux);
    length += 9;
  }
  const std::string last(65 - length - 1, 'z');
  make_dir(relative_linux + "/" + last);
  make_dir(relative_linux + "/" + last + "z");

  ASSERT_TRUE(dos_change_dir(view_, relative_dos + "\\" + last));
  const std::optional<std::string> fits = dos_get_current_dir(view_);
  ASSERT_TRUE(fits.has_value());
  EXPECT_EQ(fits->size(), 65u);
  EXPECT_EQ(*fits, dos_form(real_cwd()));

  // As DOS refuses it: the change fails and the process stays where it was.
  const std::string before = real_cwd();
  EXPECT_FALSE(dos_change_dir(view_, "..\\" + last + "Z"));
  EXPECT_EQ(real_cwd(), before);
  EXPECT_EQ(dos_get_current_dir(view_), fits);
}

TEST_F(DosDir, RootListsItsDotEntriesAsDosboxShowsThem) {
  ASSERT_TRUE(dos_change_dir(view_, "C:\\"));
  const std::vector<std::string> names = search_all(view_, "*", DOS_ATTR_DIRECTORY);
  EXPECT_EQ(std::count(names.begin(), names.end(), "."), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), ".."), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "TMP"), 1);
  ASSERT_TRUE(dos_change_dir(view_, ".."));
  EXPECT_EQ(dos_get_current_dir(view_), "C:\\");
}

TEST_F(DosDir, TheDriveRootIsAStartDirectory) {
  ASSERT_EQ(chdir("/"), 0);
  EXPECT_EQ(dos_remember_start_dir(view_), "C:\\");
  EXPECT_EQ(dos_get_current_dir(view_), "C:\\");
  ASSERT_TRUE(dos_change_dir(view_, dos_form(scratch_)));
  EXPECT_EQ(real_cwd(), scratch_);
  ASSERT_TRUE(dos_return_to_start_dir(view_));
  EXPECT_EQ(real_cwd(), "/");
  EXPECT_EQ(dos_get_current_dir(view_), "C:\\");
  EXPECT_EQ(dos_linux_path(view_, "C:TMP"), "/tmp");
}

// One line saying why a start directory has no DOS path.
TEST_F(DosDir, AStartDirectoryDosCannotReachSaysWhy) {
  std::string deep;
  for (std::size_t length = dos_form(scratch_).size(); length <= 65; length += 9) {
    deep += deep.empty() ? "abcdefgh" : "/abcdefgh";
    make_dir(deep);
  }
  struct Case {
    std::string linux_name;
    std::string why;
  };
  const std::string place = scratch_ + "/";
  const Case cases[] = {
      {"caf\xc3\xa9", place + "caf\\xc3\\xa9 holds a byte DOS cannot hold in a path (\\xc3)"},
      {"d\x9d", place + "d\\x9d holds a byte DOS cannot hold in a path (\\x9d)"},
      {"new\nline", place + "new\\x0aline holds a byte DOS cannot hold in a path (\\x0a)"},
      {"a.b.c", "DOS cannot write " + place + "a.b.c's DOS name, A.B.C"},
      {"sub..", "DOSBox does not list " + place + "sub.. (nor any name of it)"},
      {deep, "the DOS path of the start directory, " + dos_form(path(deep)) + ", is longer than DOS's 65 characters"},
  };
  for (const Case& c : cases) {
    if (c.linux_name != deep) make_dir(c.linux_name);
    ASSERT_EQ(chdir(path(c.linux_name).c_str()), 0);
    std::string why;
    EXPECT_EQ(dos_remember_start_dir(view_, &why), std::nullopt) << c.linux_name;
    EXPECT_EQ(why, c.why);
    ASSERT_EQ(chdir(scratch_.c_str()), 0);
  }
}

// A real name shaped like an alias, read before the name whose alias it is:
// both have the short name, and DOSBox's lookup reaches one of them only.
// tmpfs lists the newest entry first.
TEST_F(DosDir, AStartDirectoryWhoseShortNameAnotherHasToo) {
  char shared[] = "/dev/shm/edXXXXXX";
  if (mkdtemp(shared) == nullptr) GTEST_SKIP() << "no /dev/shm";
  const std::string base = shared;
  ASSERT_EQ(mkdir((base + "/longname-01").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((base + "/LONGNA~1").c_str(), 0755), 0);
  std::vector<std::string> whys;
  for (const char* name : {"longname-01", "LONGNA~1"}) {
    ASSERT_EQ(chdir((base + "/" + name).c_str()), 0);
    std::string why;
    if (!dos_remember_start_dir(view_, &why)) whys.push_back(why);
  }
  ASSERT_EQ(chdir(scratch_.c_str()), 0);
  std::filesystem::remove_all(base);
  ASSERT_EQ(whys.size(), 1u);
  EXPECT_NE(whys[0].find("'s DOS name, LONGNA~1, to another entry beside it too"), std::string::npos) << whys[0];
}

TEST_F(DosDir, SearchesInterleaveOverOneListingAndEndWhenItIsReadAgain) {
  make_file("a.egg");
  make_file("b.egg");
  ASSERT_TRUE(dos_change_dir(view_, "."));
  DosSearch files;
  DosSearch dirs;
  EXPECT_EQ(dos_find_first(view_, files, "*.EGG", 0), "A.EGG");
  EXPECT_EQ(dos_find_first(view_, dirs, "*", DOS_ATTR_DIRECTORY), ".");
  EXPECT_EQ(dos_find_next(view_, files), "B.EGG");
  EXPECT_EQ(dos_find_next(view_, dirs), "..");
  EXPECT_EQ(dos_find_next(view_, files), std::nullopt);
  EXPECT_EQ(dos_find_next(view_, dirs), std::nullopt);

  EXPECT_EQ(dos_find_first(view_, files, "*.EGG", 0), "A.EGG");
  ASSERT_TRUE(dos_change_dir(view_, "."));
  EXPECT_EQ(search_all(view_, "*", DOS_ATTR_DIRECTORY).size(), 2u);  // a new reading
  EXPECT_EQ(dos_find_next(view_, files), std::nullopt);
  DosSearch never_started;
  EXPECT_EQ(dos_find_next(view_, never_started), std::nullopt);
}

TEST_F(DosDir, RemovedCurrentDirectoryListsOnlyTheWayBack) {
  make_dir("gone");
  ASSERT_TRUE(dos_change_dir(view_, "GONE"));
  ASSERT_EQ(rmdir(path("gone").c_str()), 0);
  EXPECT_EQ(search_all(view_, "*", DOS_ATTR_DIRECTORY), (std::vector<std::string>{".", ".."}));
  ASSERT_TRUE(dos_change_dir(view_, ".."));
  EXPECT_EQ(real_cwd(), scratch_);
}

// Root reads every directory, so as root the listing is made by a child that
// has given up root for an ordinary user.
TEST_F(DosDir, UnreadableDirectoryListsOnlyTheWayBackAndFindsOnlyExactNames) {
  make_dir("locked");
  make_file("locked/INSIDE.EGG");
  make_file("locked/lower.egg");
  ASSERT_EQ(chmod(path("locked").c_str(), 0311), 0);
  ASSERT_EQ(chmod(scratch_.c_str(), 0755), 0);
  const auto list_locked = [this] {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
      std::fprintf(stderr, "cannot become an ordinary user");
      std::exit(2);
    }
    const bool entered = dos_change_dir(view_, "LOCKED");
    const bool nothing = search_all(view_, "*", DOS_ATTR_DIRECTORY) == std::vector<std::string>{".", ".."} &&
                         search_all(view_, "*.EGG", 0).empty();
    const bool exact = dos_linux_path(view_, "INSIDE.EGG") == path("locked/INSIDE.EGG");
    const bool not_lower = !dos_linux_path(view_, "LOWER.EGG");
    std::fprintf(stderr, "entered %d, nothing %d, exact %d, not lower %d", entered, nothing, exact, not_lower);
    std::exit(entered && nothing && exact && not_lower ? 0 : 1);
  };
  GTEST_FLAG_SET(death_test_style, "fast");  // the child must see this test's scratch directory
  EXPECT_EXIT(list_locked(), testing::ExitedWithCode(0), "entered 1, nothing 1, exact 1, not lower 1");
  chmod(path("locked").c_str(), 0755);
}

TEST_F(DosDir, ALinuxPathNamesThatVeryFile) {
  make_dir("eggs");
  make_file("eggs/CAVE.EGG");
  make_file("eggs/cave.egg");
  make_file("eggs/big cave.egg");
  make_file("eggs/NUL.EGG");
  const std::optional<std::string> upper = dos_path_of_linux_file(view_, path("eggs/CAVE.EGG"));
  const std::optional<std::string> lower = dos_path_of_linux_file(view_, path("eggs/cave.egg"));
  ASSERT_TRUE(upper && lower);
  EXPECT_NE(*upper, *lower);  // one is CAVE.EGG, the other its alias
  EXPECT_EQ(dos_linux_path(view_, *upper), path("eggs/CAVE.EGG"));
  EXPECT_EQ(dos_linux_path(view_, *lower), path("eggs/cave.egg"));
  EXPECT_EQ(dos_path_of_linux_file(view_, path("eggs/big cave.egg")), dos_form(scratch_) + "\\EGGS\\BIGCAV~1.EGG");
  EXPECT_EQ(dos_path_of_linux_file(view_, path("eggs/NUL.EGG")), std::nullopt);
  make_link("big cave.egg", "eggs/link.egg");  // a link names the file it leads to, by the link's own name
  EXPECT_EQ(dos_path_of_linux_file(view_, path("eggs/link.egg")), dos_form(scratch_) + "\\EGGS\\LINK.EGG");
  EXPECT_EQ(dos_path_of_linux_file(view_, path("eggs/missing.egg")), std::nullopt);
}

}  // namespace
