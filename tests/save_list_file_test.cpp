// The save as the user who runs the program meets it: what opening the list
// file for writing would refuse is refused with nothing changed, and a saved
// file stays the same file to everyone else (owner, group, mode, hard links,
// symbolic links). Each save runs in a child, as user nobody where permissions
// matter, with signal dispositions as a shell leaves them.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "selection/list_file.h"
#include "selection/selection.h"
#include "support/child_process.h"
#include "support/scratch_dir.h"
#include "support/stdin_keys.h"

namespace {

const std::string OLD = "This is the .ini file for Vorby\r\nold\r\n\r\n[EGGS]\r\nC:\\OLD.EGG\r\n";
constexpr rlim_t NO_LIMIT = RLIM_INFINITY;

Selection new_selection() {
  Selection s;
  s.paths[0] = "C:\\" + std::string(1000, 'N');  // more than the size limit below lets through
  s.count = 1;
  return s;
}

ChildResult save_in_child(bool as_nobody, rlim_t size_limit) {
  return run_in_child(
      [size_limit] {
        keys_on_stdin("k");
        if (size_limit != NO_LIMIT) {
          const rlimit limit{size_limit, size_limit};
          setrlimit(RLIMIT_FSIZE, &limit);
        }
        save_list_file(LIST_FILE_NAME, new_selection());
        return 0;
      },
      as_nobody);
}

struct stat status_of(const std::string& path) {
  struct stat status{};
  lstat(path.c_str(), &status);
  return status;
}

void own(const std::string& path, uid_t uid, gid_t gid, mode_t mode) {
  ASSERT_EQ(lchown(path.c_str(), uid, gid), 0) << path;
  if (!S_ISLNK(status_of(path).st_mode)) {
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
  }
}

// Every name in the directory tree, so that a temporary file left anywhere shows.
std::set<std::string> names_below(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
    names.insert(entry.path().lexically_relative(dir).string());
  return names;
}

TEST(SaveListFileAsAUser, KeepsWhatOpeningForWritingWouldKeep) {
  if (!running_as_root()) GTEST_SKIP() << "setting up files of two users needs root";
  const uid_t nobody = NOBODY_UID;
  const gid_t nogroup = NOGROUP_GID;
  const std::string saved = list_file_text(new_selection());
  enum Outcome { SAVED, CANT_OPEN, COULDNT_WRITE };
  struct Case {
    const char* what;
    std::function<void()> set_up;  // in the scratch directory, as root
    bool as_nobody;
    rlim_t size_limit;
    Outcome outcome;
    std::string written_to;  // the file holding the list afterwards (SAVED), or the one left as it was
    bool same_file;          // the list file's inode is the one it had (written in place)
    std::optional<uid_t> owner;
    std::optional<gid_t> group;
    mode_t mode;
  };
  const Case cases[] = {
      {"a read-only file of the user's own", [&] { make_file("EGGS.INI", OLD); own("EGGS.INI", nobody, nogroup, 0444); },
       true, NO_LIMIT, CANT_OPEN, "EGGS.INI", true, nobody, nogroup, 0444},
      {"another user's file the user may not write", [&] { make_file("EGGS.INI", OLD); own("EGGS.INI", 0, 0, 0644); },
       true, NO_LIMIT, CANT_OPEN, "EGGS.INI", true, 0, 0, 0644},
      {"another user's file the user may write",  // only in place can it stay theirs
       [&] { make_file("EGGS.INI", OLD); own("EGGS.INI", 0, 0, 0666); }, true, NO_LIMIT, SAVED, "EGGS.INI", true, 0, 0,
       0666},
      {"a directory that takes no new file",
       [&] {
         make_file("EGGS.INI", OLD);
         own("EGGS.INI", nobody, nogroup, 0640);
         own(".", 0, 0, 0755);
       },
       true, NO_LIMIT, SAVED, "EGGS.INI", true, nobody, nogroup, 0640},
      {"no list file, in a directory that takes no new file", [&] { own(".", 0, 0, 0755); }, true, NO_LIMIT, CANT_OPEN,
       "", false, std::nullopt, std::nullopt, 0},
      {"a file size limit, written in place: the old bytes go back",
       [&] {
         make_file("EGGS.INI", OLD);
         own("EGGS.INI", nobody, nogroup, 0644);
         own(".", 0, 0, 0755);
       },
       true, 200, COULDNT_WRITE, "EGGS.INI", true, nobody, nogroup, 0644},
      {"a file size limit, through a temporary file",
       [&] { make_file("EGGS.INI", OLD); own("EGGS.INI", nobody, nogroup, 0644); }, true, 200, COULDNT_WRITE,
       "EGGS.INI", true, nobody, nogroup, 0644},
      {"a hard link: both names stay one file",
       [&] {
         make_file("EGGS.INI", OLD);
         own("EGGS.INI", nobody, nogroup, 0644);
         std::filesystem::create_hard_link("EGGS.INI", "OTHER.INI");
       },
       true, NO_LIMIT, SAVED, "OTHER.INI", true, nobody, nogroup, 0644},
      {"a symbolic link: its target is written",
       [&] {
         make_dir("real");
         make_file("real/list", OLD);
         own("real", nobody, nogroup, 0755);
         own("real/list", nobody, nogroup, 0604);
         std::filesystem::create_symlink("real/list", "EGGS.INI");
         own("EGGS.INI", nobody, nogroup, 0);
       },
       true, NO_LIMIT, SAVED, "real/list", false, nobody, nogroup, 0604},
      {"a dangling symbolic link: its target is created",
       [&] {
         make_dir("real");
         own("real", nobody, nogroup, 0755);
         std::filesystem::create_symlink("real/list", "EGGS.INI");
         own("EGGS.INI", nobody, nogroup, 0);
       },
       true, NO_LIMIT, SAVED, "real/list", false, nobody, nogroup, 0644},
      {"another user's file, saved by root: owner, group and mode kept",
       [&] { make_file("EGGS.INI", OLD); own("EGGS.INI", nobody, nogroup, 0640); }, false, NO_LIMIT, SAVED, "EGGS.INI",
       false, nobody, nogroup, 0640},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    own(".", nobody, nogroup, 0755);
    c.set_up();
    const std::set<std::string> names_before = names_below(".");
    const struct stat before = status_of(c.written_to.empty() ? "." : c.written_to);
    const mode_t mask = umask(022);

    const ChildResult result = save_in_child(c.as_nobody, c.size_limit);
    umask(mask);

    ASSERT_TRUE(result.finished) << c.what;
    switch (c.outcome) {
      case SAVED:
        EXPECT_EQ(result.status, 0) << c.what << ": " << result.output;
        EXPECT_EQ(read_file_bytes(c.written_to), saved) << c.what;
        EXPECT_EQ(read_file_bytes("EGGS.INI"), saved) << c.what;
        break;
      case CANT_OPEN:
      case COULDNT_WRITE:
        EXPECT_EQ(result.status, 1) << c.what;
        EXPECT_NE(result.output.find(c.outcome == CANT_OPEN ? "Can't open file for writing" : "Couldn't write EGGS.INI"),
                  std::string::npos)
            << c.what << ": " << result.output;
        if (!c.written_to.empty()) {
          EXPECT_EQ(read_file_bytes(c.written_to), OLD) << c.what;
        }
        break;
    }
    std::set<std::string> names_after = names_below(".");
    if (c.outcome == SAVED && !names_before.count(c.written_to)) names_after.erase(c.written_to);
    EXPECT_EQ(names_after, names_before) << c.what << ": a name came or went";
    if (c.written_to.empty()) continue;
    const struct stat after = status_of(c.written_to);
    if (c.same_file) {
      EXPECT_EQ(after.st_ino, before.st_ino) << c.what;
    }
    if (c.owner) {
      EXPECT_EQ(after.st_uid, *c.owner) << c.what;
    }
    if (c.group) {
      EXPECT_EQ(after.st_gid, *c.group) << c.what;
    }
    EXPECT_EQ(after.st_mode & 07777, c.mode) << c.what;
    if (std::string(c.what).find("symbolic") != std::string::npos) {
      EXPECT_TRUE(std::filesystem::is_symlink("EGGS.INI")) << c.what << ": the link itself was replaced";
    }
  }
}

// A FIFO (no one at its other end) in the list file's place: refused at once,
// not waited on.
TEST(SaveListFileAsAUser, AFifoInPlaceOfTheListFileIsRefusedWithoutWaiting) {
  ScratchDir scratch;
  ASSERT_EQ(mkfifo("EGGS.INI", 0666), 0);
  const ChildResult result = save_in_child(false, NO_LIMIT);
  ASSERT_TRUE(result.finished) << "the save waited on the FIFO";
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.output.find("Can't open file for writing"), std::string::npos) << result.output;
  EXPECT_TRUE(S_ISFIFO(status_of("EGGS.INI").st_mode));
  EXPECT_EQ(names_below("."), std::set<std::string>{"EGGS.INI"});
}

// One of the system's protections for shared directories (fs.protected_NAME).
bool kernel_protects(const std::string& name) {
  std::ifstream setting("/proc/sys/fs/protected_" + name);
  int value = 0;
  return setting >> value && value != 0;
}

// Where the system keeps users from following each other's links in a shared
// (sticky, world-writable) directory, a link there that another user made
// leads the save nowhere, as it would lead an open nowhere: the user's own file
// it points at is neither replaced nor created.
TEST(SaveListFileAsAUser, AnotherUsersLinkInASharedDirectoryIsNotFollowed) {
  if (!running_as_root()) GTEST_SKIP() << "setting up files of three users needs root";
  if (!kernel_protects("symlinks")) GTEST_SKIP() << "fs.protected_symlinks is off here";
  constexpr uid_t THIRD_USER = 1;
  struct Case {
    const char* what;
    bool target_exists;
  };
  for (const Case& c : {Case{"to the user's own file", true}, Case{"to a name in the user's own directory", false}}) {
    ScratchDir scratch;
    own(".", 0, 0, 0755);
    make_dir("own");
    own("own", NOBODY_UID, NOGROUP_GID, 0755);
    if (c.target_exists) {
      make_file("own/file", OLD);
      own("own/file", NOBODY_UID, NOGROUP_GID, 0644);
    }
    make_dir("shared");
    own("shared", 0, 0, 01777);
    std::filesystem::create_symlink(std::filesystem::absolute("own/file"), "shared/EGGS.INI");
    own("shared/EGGS.INI", THIRD_USER, THIRD_USER, 0);
    ASSERT_EQ(chdir("shared"), 0);

    const ChildResult result = save_in_child(true, NO_LIMIT);
    ASSERT_EQ(chdir(".."), 0);

    ASSERT_TRUE(result.finished) << c.what;
    EXPECT_EQ(result.status, 1) << c.what;
    EXPECT_NE(result.output.find("Can't open file for writing"), std::string::npos) << c.what << ": " << result.output;
    if (c.target_exists) {
      EXPECT_EQ(read_file_bytes("own/file"), OLD) << c.what;
    }
    EXPECT_EQ(names_below("own"), c.target_exists ? std::set<std::string>{"file"} : std::set<std::string>{})
        << c.what;
    EXPECT_EQ(names_below("shared"), std::set<std::string>{"EGGS.INI"}) << c.what;
  }
}

// Where the system keeps users from opening, to create them, each other's files
// in a shared directory, another user's list file there is not written either,
// though its mode lets everyone write it.
TEST(SaveListFileAsAUser, AnotherUsersFileInASharedDirectoryIsNotWritten) {
  if (!running_as_root()) GTEST_SKIP() << "setting up files of three users needs root";
  if (!kernel_protects("regular")) GTEST_SKIP() << "fs.protected_regular is off here";
  ScratchDir scratch;
  own(".", 0, 0, 01777);
  make_file("EGGS.INI", OLD);
  own("EGGS.INI", 1, 1, 0666);
  const struct stat before = status_of("EGGS.INI");

  const ChildResult result = save_in_child(true, NO_LIMIT);

  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.output.find("Can't open file for writing"), std::string::npos) << result.output;
  EXPECT_EQ(read_file_bytes("EGGS.INI"), OLD);
  EXPECT_EQ(status_of("EGGS.INI").st_ino, before.st_ino);
  EXPECT_EQ(names_below("."), std::set<std::string>{"EGGS.INI"});
}

}  // namespace
