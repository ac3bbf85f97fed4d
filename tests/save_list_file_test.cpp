// The save as the user who runs the program meets it: what opening the list
// file for writing would refuse is refused with nothing changed, and a saved
// file stays the same file to everyone else (owner, group, mode, hard links,
// symbolic links, ACLs and extended attributes). Each save runs in a child
// after the program's start-up (the start directory kept, the list file read),
// as user nobody where permissions matter, with signal dispositions as a shell
// leaves them. The attacks of another user run as user nobody against root.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "browser/browser.h"
#include "platform/dosfs/dos_dir.h"
#include "selection/list_file.h"
#include "selection/selection.h"
#include "support/child_process.h"
#include "support/scratch_dir.h"
#include "support/stdin_keys.h"

// The address sanitizer's shadow memory needs more address space than any limit
// a test of memory use would set.
#if defined(__SANITIZE_ADDRESS__)
#define EGGSEL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EGGSEL_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

const std::string OLD = "This is the .ini file for Vorby\r\nold\r\n\r\n[EGGS]\r\nC:\\OLD.EGG\r\n";
constexpr rlim_t NO_LIMIT = RLIM_INFINITY;

Selection new_selection() {
  Selection s;
  s.paths[0] = "C:\\" + std::string(1000, 'N');  // more than the size limit below lets through
  s.count = 1;
  return s;
}

// What the program's start-up does before the save can come: the current
// directory kept as the start directory, and the list file read from it.
DosView start_up_here() {
  DosView view = view_here();
  Selection read;
  load_list_file(view, LIST_FILE_NAME, browser_here(view), read);
  return view;
}

ChildResult save_in_child(bool as_nobody, rlim_t size_limit) {
  return run_in_child(
      [size_limit] {
        keys_on_stdin("k");
        DosView view = start_up_here();
        if (size_limit != NO_LIMIT) {
          const rlimit limit{size_limit, size_limit};
          setrlimit(RLIMIT_FSIZE, &limit);
        }
        save_list_file(view, LIST_FILE_NAME, new_selection());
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
      {"a dangling symbolic link: a new list file is made in the start directory only",
       [&] {
         make_dir("real");
         own("real", nobody, nogroup, 0755);
         std::filesystem::create_symlink("real/list", "EGGS.INI");
         own("EGGS.INI", nobody, nogroup, 0);
       },
       true, NO_LIMIT, CANT_OPEN, "", false, std::nullopt, std::nullopt, 0},
      {"a file the user may write but not read, in place under a size limit: refused, as it could not be put back",
       [&] {
         make_file("EGGS.INI", OLD);
         own("EGGS.INI", nobody, nogroup, 0200);
         own(".", 0, 0, 0755);
       },
       true, 200, CANT_OPEN, "EGGS.INI", true, nobody, nogroup, 0200},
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
    ASSERT_TRUE(enter_directory("shared"));

    const ChildResult result = save_in_child(true, NO_LIMIT);
    ASSERT_TRUE(enter_directory(".."));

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

// Between start-up and the save the list file changes under the program. Through
// a symbolic link, or into a file with other hard links, only the file read at
// start-up is written; a plain file of the start directory's own is replaced
// whatever it is now (as after an editor saved it anew).
TEST(SaveAttacks, ThroughALinkOnlyTheFileReadAtStartUpIsWritten) {
  struct Case {
    const char* what;
    std::function<void()> before_start_up;
    std::function<void()> before_save;
    bool saved;
    std::string left_alone;  // a file that keeps its old bytes
  };
  const auto relink = [](const char* target) {
    std::filesystem::remove("EGGS.INI");
    std::filesystem::create_symlink(target, "EGGS.INI");
  };
  const Case cases[] = {
      {"a link pointed at another file since start-up",
       [&] {
         make_file("list", OLD);
         make_file("other", OLD);
         relink("list");
       },
       [&] { relink("other"); }, false, "other"},
      {"a link to the file read at start-up", [&] { make_file("list", OLD); relink("list"); }, [] {}, true, ""},
      {"the list file made another file's hard link since start-up",
       [] {
         make_file("EGGS.INI", OLD);
         make_file("other", OLD);
       },
       [] {
         std::filesystem::remove("EGGS.INI");
         std::filesystem::create_hard_link("other", "EGGS.INI");
       },
       false, "other"},
      // Saved meanwhile by someone else (another eggsel started here): their
      // list stays, and this save is refused rather than thrown over it.
      {"the list file replaced by a new one since start-up", [] { make_file("EGGS.INI", "first"); },
       [] {
         make_file("new", OLD);
         std::filesystem::rename("new", "EGGS.INI");
       },
       false, "EGGS.INI"},
      {"the list file written in place since start-up", [] { make_file("EGGS.INI", "first"); },
       [] { make_file("EGGS.INI", OLD); }, false, "EGGS.INI"},
      {"a list file made since start-up, where there was none", [] {}, [] { make_file("EGGS.INI", OLD); }, false,
       "EGGS.INI"},
      {"a list file read at start-up and left alone", [] { make_file("EGGS.INI", OLD); }, [] {}, true, ""},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    c.before_start_up();
    const std::function<void()> before_save = c.before_save;
    const ChildResult result = run_in_child([&before_save] {
      keys_on_stdin("k");
      DosView view = start_up_here();
      before_save();
      save_list_file(view, LIST_FILE_NAME, new_selection());
      return 0;
    });
    ASSERT_TRUE(result.finished) << c.what;
    if (c.saved) {
      EXPECT_EQ(result.status, 0) << c.what << ": " << result.output;
      EXPECT_EQ(read_file_bytes("EGGS.INI"), list_file_text(new_selection())) << c.what;
    } else {
      EXPECT_EQ(result.status, 1) << c.what;
      EXPECT_NE(result.output.find("Can't open file for writing"), std::string::npos) << c.what << ": " << result.output;
      EXPECT_EQ(read_file_bytes(c.left_alone), OLD) << c.what;
    }
  }
}

// Every extended attribute of a file, ACLs included (system.posix_acl_*), by name.
std::map<std::string, std::string> attributes_of(const std::string& path) {
  std::map<std::string, std::string> attributes;
  std::string names(65536, '\0');
  const ssize_t length = llistxattr(path.c_str(), names.data(), names.size());
  for (ssize_t at = 0; at < length; at += static_cast<ssize_t>(std::strlen(names.data() + at)) + 1) {
    const char* name = names.data() + at;
    std::string value(65536, '\0');
    const ssize_t size = lgetxattr(path.c_str(), name, value.data(), value.size());
    value.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    attributes[name] = value;
  }
  return attributes;
}

void run_command(const std::string& command) {
  ASSERT_EQ(std::system(command.c_str()), 0) << command << " (setfacl comes with the package acl)";
}

// The old file's ACL and extended attributes are the saved file's, exactly: no
// one loses access, no one gains it (not even from the directory's default ACL).
TEST(SaveAttacks, AclsAndExtendedAttributesSurviveTheSave) {
  if (!running_as_root()) GTEST_SKIP() << "setting up files of two users needs root";
  struct Case {
    const char* what;
    std::function<void()> set_up;  // in the game directory, as root; EGGS.INI is nobody's, mode 0644
  };
  const Case cases[] = {
      {"an ACL letting another user write, and a user attribute",
       [] {
         run_command("setfacl -m u:1:rw EGGS.INI");
         ASSERT_EQ(setxattr("EGGS.INI", "user.eggsel-test", "kept", 4, 0), 0) << "user attributes on /tmp";
       }},
      {"a directory with a default ACL the list file does not have", [] { run_command("setfacl -d -m u:1:rwx ."); }},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    own(".", NOBODY_UID, NOGROUP_GID, 0755);
    make_file("EGGS.INI", OLD);
    own("EGGS.INI", NOBODY_UID, NOGROUP_GID, 0644);
    c.set_up();
    const std::map<std::string, std::string> before = attributes_of("EGGS.INI");
    const mode_t mode_before = status_of("EGGS.INI").st_mode;

    const ChildResult result = save_in_child(true, NO_LIMIT);

    ASSERT_TRUE(result.finished) << c.what;
    EXPECT_EQ(result.status, 0) << c.what << ": " << result.output;
    EXPECT_EQ(read_file_bytes("EGGS.INI"), list_file_text(new_selection())) << c.what;
    EXPECT_EQ(attributes_of("EGGS.INI"), before) << c.what;
    EXPECT_EQ(status_of("EGGS.INI").st_mode, mode_before) << c.what;
    EXPECT_EQ(names_below("."), std::set<std::string>{"EGGS.INI"}) << c.what;
  }
}

// A list file of 3 GB (sparse, its list ended by a Ctrl-Z) with a second hard
// link, so that it is written in place: the save needs memory for the new list,
// not for the old file, and the signals it held come through again afterwards.
TEST(SaveAttacks, AHugeListFileIsSavedInBoundedMemoryAndSignalsComeBack) {
  ScratchDir scratch;
  make_file("EGGS.INI", OLD + "\x1a");
  ASSERT_EQ(truncate("EGGS.INI", off_t{3} << 30), 0);
  std::filesystem::create_hard_link("EGGS.INI", "OTHER.INI");
  const struct stat before = status_of("EGGS.INI");

  const ChildResult result = run_in_child([] {
    keys_on_stdin("k");
    DosView view = start_up_here();
#ifndef EGGSEL_ADDRESS_SANITIZER
    const rlimit memory{rlim_t{1} << 30, rlim_t{1} << 30};
    setrlimit(RLIMIT_AS, &memory);
#endif
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const long resident_before = usage.ru_maxrss;
    try {
      save_list_file(view, LIST_FILE_NAME, new_selection());
    } catch (const std::bad_alloc&) {
      std::puts("out of memory");
    }
    getrusage(RUSAGE_SELF, &usage);
    std::printf("grew by %ld KiB\n", usage.ru_maxrss - resident_before);
    sigset_t blocked;
    sigprocmask(SIG_BLOCK, nullptr, &blocked);
    if (sigismember(&blocked, SIGTERM) || sigismember(&blocked, SIGINT) || sigismember(&blocked, SIGHUP)) {
      std::puts("signals still blocked");
      return 3;
    }
    return usage.ru_maxrss - resident_before < 64 * 1024 ? 0 : 2;
  }, false, 60);

  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(read_file_bytes("OTHER.INI"), list_file_text(new_selection()));
  EXPECT_EQ(status_of("EGGS.INI").st_ino, before.st_ino);
  EXPECT_EQ(status_of("EGGS.INI").st_nlink, 2u);
}

// Runs as user nobody, exchanging two names of the directory `dir` for ever.
pid_t start_swapping(const std::string& dir, const char* a, const char* b) {
  std::fflush(nullptr);
  const pid_t swapper = fork();
  if (swapper != 0) return swapper;
  if (setgroups(0, nullptr) != 0 || setgid(NOGROUP_GID) != 0 || setuid(NOBODY_UID) != 0) _exit(125);
  const int fd = open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  for (;;) syscall(SYS_renameat2, fd, a, fd, b, 2 /* RENAME_EXCHANGE */);
}

// Stops the swapper and waits until it is stopped, whether it ran or not.
void stop_swapping(pid_t swapper) {
  kill(swapper, SIGSTOP);
  for (;;) {
    std::ifstream stat("/proc/" + std::to_string(swapper) + "/stat");
    std::string pid, name, state;
    if (!(stat >> pid >> name >> state) || state == "T") return;
  }
}

struct Swapper {
  pid_t pid;
  ~Swapper() {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
};

// Root saves in a game directory user nobody owns. Its EGGS.INI is her link to
// x/list, and x is, in turns as fast as she can exchange them, her directory
// holding that list and a link to a directory of root's holding a file of the
// same name. The save may write her list file, which is what the program read
// at start-up, or refuse; it never writes root's file, never gives it away or
// changes its mode, and leaves no temporary file in either directory.
TEST(SaveAttacks, RootSavingWhileAnotherUserSwapsDirectoriesWritesOnlyTheFileItRead) {
  if (!running_as_root()) GTEST_SKIP() << "the attack is another user's against root";
  constexpr int TRIES = 300;
  const std::string root_text = "root's own file\n";
  ScratchDir scratch;
  own(".", 0, 0, 0755);
  make_dir("root");
  make_file("root/list", root_text);
  own("root/list", 0, 0, 0644);
  make_dir("game/x");
  make_file("game/x/list", OLD);
  own("game", NOBODY_UID, NOGROUP_GID, 0755);
  own("game/x", NOBODY_UID, NOGROUP_GID, 0755);
  own("game/x/list", NOBODY_UID, NOGROUP_GID, 0644);
  std::filesystem::create_symlink(scratch.path + "/root", "game/y");
  std::filesystem::create_symlink("x/list", "game/EGGS.INI");
  own("game/y", NOBODY_UID, NOGROUP_GID, 0);
  own("game/EGGS.INI", NOBODY_UID, NOGROUP_GID, 0);
  const struct stat root_before = status_of("root/list");
  const std::string saved = list_file_text(new_selection());

  Swapper swapper{start_swapping(scratch.path + "/game", "x", "y")};
  int saves = 0;
  for (int attempt = 1; attempt <= TRIES; ++attempt) {
    stop_swapping(swapper.pid);  // until the child's start-up is done
    // At start-up her directory is x: EGGS.INI leads to her list file.
    if (std::filesystem::is_symlink("game/x")) {
      ASSERT_EQ(syscall(SYS_renameat2, AT_FDCWD, "game/x", AT_FDCWD, "game/y", 2), 0);
    }
    // Her list as at first (a saved one's long line would end the next start).
    std::ofstream("game/x/list", std::ios::binary | std::ios::trunc) << OLD;
    const pid_t pid = swapper.pid;
    const ChildResult result = run_in_child([pid] {
      keys_on_stdin("k");
      if (chdir("game") != 0) return 125;
      DosView view = start_up_here();
      kill(pid, SIGCONT);
      save_list_file(view, LIST_FILE_NAME, new_selection());
      return 0;
    });
    stop_swapping(swapper.pid);  // while the outcome is looked at

    const std::string her_list = std::filesystem::is_symlink("game/x") ? "game/y/list" : "game/x/list";
    const std::string context = "try " + std::to_string(attempt) + ": " + result.output;
    ASSERT_TRUE(result.finished) << context;
    const struct stat root_after = status_of("root/list");
    ASSERT_EQ(read_file_bytes("root/list"), root_text) << context;
    ASSERT_EQ(root_after.st_ino, root_before.st_ino) << context;
    ASSERT_EQ(root_after.st_uid, 0u) << context;
    ASSERT_EQ(root_after.st_mode, root_before.st_mode) << context;
    ASSERT_EQ(names_below("root"), std::set<std::string>{"list"}) << context;
    ASSERT_EQ(names_below("game").size(), 4u) << context << ": a name came or went";
    const struct stat her_after = status_of(her_list);
    ASSERT_EQ(her_after.st_uid, NOBODY_UID) << context;
    ASSERT_EQ(her_after.st_mode & 07777, 0644u) << context;
    if (result.status == 0) {
      ++saves;
      ASSERT_EQ(read_file_bytes(her_list), saved) << context;
    } else {
      ASSERT_EQ(result.status, 1) << context;
      ASSERT_NE(result.output.find("Can't open file for writing"), std::string::npos) << context;
      ASSERT_EQ(read_file_bytes(her_list), OLD) << context;
    }
  }
  // Through her link, whenever it led to the file read at start-up, the list was saved.
  EXPECT_GT(saves, 0);
}


// Her game directory, in which root saves, as the rule is put to the test:
// nobody's own, or one of root's that everyone may change.
struct Directory {
  uid_t owner;
  gid_t group;
  mode_t mode;
};
constexpr Directory HERS{NOBODY_UID, NOGROUP_GID, 0755};
constexpr Directory ROOTS_OPEN_TO_ALL{0, 0, 0777};
constexpr Directory ROOTS{0, 0, 0755};

// In a start directory another user may change, a file is written in place
// (through a symbolic link, or with other hard links) only when everyone who
// may change that directory could write it, by its mode bits, themselves: so
// no link of theirs makes the save write what they could not. Where the
// directory is the player's own (or root's, closed to others) nothing changes.
TEST(SaveAttacks, InADirectoryOthersMayChangeOnlyWhatTheyCouldWriteIsWrittenInPlace) {
  if (!running_as_root()) GTEST_SKIP() << "setting up files of two users needs root";
  struct Case {
    const char* what;
    bool as_nobody;           // the player; root otherwise
    Directory game;           // the start directory "game"
    std::function<void()> set_up;  // as root; "target" is the file EGGS.INI leads to
    bool saved;
    bool same_file;  // the target keeps its inode (written in place, or left alone)
    uid_t owner;
    gid_t group;
    mode_t mode;
  };
  const auto target = [](uid_t uid, gid_t gid, mode_t mode) {
    make_file("target", OLD);
    own("target", uid, gid, mode);
  };
  const auto link_to_target = [] {
    std::filesystem::create_symlink(std::filesystem::absolute("target"), "game/EGGS.INI");
    own("game/EGGS.INI", NOBODY_UID, NOGROUP_GID, 0);
  };
  const Case cases[] = {
      {"her link to root's file", false, HERS, [&] { target(0, 0, 0644); link_to_target(); }, false, true, 0, 0, 0644},
      {"a hard link of root's file in her directory", false, HERS,
       [&] {
         target(0, 0, 0644);
         std::filesystem::create_hard_link("target", "game/EGGS.INI");
       },
       false, true, 0, 0, 0644},
      {"her link to root's file of a group of hers that may not write it, though others may", false, HERS,
       [&] { target(0, NOGROUP_GID, 0646); link_to_target(); }, false, true, 0, NOGROUP_GID, 0646},
      {"her link to root's file that everyone may write", false, HERS, [&] { target(0, 0, 0666); link_to_target(); },
       true, true, 0, 0, 0666},
      {"her link to root's file that a group of hers may write", false, HERS,
       [&] { target(0, NOGROUP_GID, 0664); link_to_target(); }, true, true, 0, NOGROUP_GID, 0664},
      {"her link to her own file", false, HERS, [&] { target(NOBODY_UID, NOGROUP_GID, 0644); link_to_target(); }, true,
       true, NOBODY_UID, NOGROUP_GID, 0644},
      {"root's own file with one link in her directory: replaced by root's new one", false, HERS,
       [&] {
         make_file("game/EGGS.INI", OLD);
         own("game/EGGS.INI", 0, 0, 0640);
         std::filesystem::create_symlink("game/EGGS.INI", "target");
       },
       true, false, 0, 0, 0640},
      {"a link in root's directory that everyone may change, to root's file", false, ROOTS_OPEN_TO_ALL,
       [&] { target(0, 0, 0644); link_to_target(); }, false, true, 0, 0, 0644},
      {"a link in root's directory that everyone may change, to a file everyone may write", false, ROOTS_OPEN_TO_ALL,
       [&] { target(0, 0, 0666); link_to_target(); }, true, true, 0, 0, 0666},
      {"a link in root's closed directory, to root's private file", false, ROOTS,
       [&] { target(0, 0, 0600); link_to_target(); }, true, true, 0, 0, 0600},
      {"another user's link to the player's private file", true, Directory{1, 1, 0755},
       [&] {
         target(NOBODY_UID, NOGROUP_GID, 0600);
         link_to_target();
         own("game/EGGS.INI", 1, 1, 0);
       },
       false, true, NOBODY_UID, NOGROUP_GID, 0600},
      // Where no new file can be made, even a file with one link is written in place.
      {"the player's file in another user's directory that takes no new file", true, Directory{1, 1, 0755},
       [&] {
         make_file("game/EGGS.INI", OLD);
         own("game/EGGS.INI", NOBODY_UID, NOGROUP_GID, 0644);
         std::filesystem::create_symlink("game/EGGS.INI", "target");
       },
       false, true, NOBODY_UID, NOGROUP_GID, 0644},
      {"the player's file that everyone may write, in another user's directory that takes no new file", true,
       Directory{1, 1, 0755},
       [&] {
         make_file("game/EGGS.INI", OLD);
         own("game/EGGS.INI", NOBODY_UID, NOGROUP_GID, 0666);
         std::filesystem::create_symlink("game/EGGS.INI", "target");
       },
       true, true, NOBODY_UID, NOGROUP_GID, 0666},
  };
  const std::string saved = list_file_text(new_selection());
  for (const Case& c : cases) {
    ScratchDir scratch;
    own(".", 0, 0, 0755);
    make_dir("game");
    own("game", c.game.owner, c.game.group, c.game.mode);
    c.set_up();
    const struct stat before = status_of(std::filesystem::canonical("target").string());
    const std::set<std::string> names_before = names_below("game");

    ASSERT_TRUE(enter_directory("game"));
    const ChildResult result = save_in_child(c.as_nobody, NO_LIMIT);
    ASSERT_TRUE(enter_directory(".."));

    ASSERT_TRUE(result.finished) << c.what;
    if (c.saved) {
      EXPECT_EQ(result.status, 0) << c.what << ": " << result.output;
      EXPECT_EQ(read_file_bytes("target"), saved) << c.what;
    } else {
      EXPECT_EQ(result.status, 1) << c.what;
      EXPECT_NE(result.output.find("Can't open file for writing"), std::string::npos) << c.what << ": " << result.output;
      EXPECT_EQ(read_file_bytes("target"), OLD) << c.what;
    }
    const struct stat after = status_of(std::filesystem::canonical("target").string());
    EXPECT_EQ(after.st_ino == before.st_ino, c.same_file) << c.what;
    EXPECT_EQ(after.st_uid, c.owner) << c.what;
    EXPECT_EQ(after.st_gid, c.group) << c.what;
    EXPECT_EQ(after.st_mode & 07777, c.mode) << c.what;
    EXPECT_EQ(names_below("game"), names_before) << c.what << ": a name came or went";
  }
}

// The attack of the directory's owner that begins before the program starts:
// she exchanges EGGS.INI and a link to root's file as fast as she can, so that
// the list may be read at start-up from root's file and saved there. Root's
// file is never written, given away or changed in mode, across many tries; each
// save writes her list file or is refused.
TEST(SaveAttacks, RootSavingWhileSheSwapsTheListFileFromBeforeStartUpNeverWritesRootsFile) {
  if (!running_as_root()) GTEST_SKIP() << "the attack is another user's against root";
  constexpr int TRIES = 150;
  const std::string root_text = "root's own file\n";
  struct Case {
    const char* what;
    std::function<void()> make_names;  // EGGS.INI (hers) and bait (root's file), in game
  };
  const Case cases[] = {
      {"her link to her list file and her link to root's file",
       [] {
         std::filesystem::create_symlink("her", "game/EGGS.INI");
         std::filesystem::create_symlink(std::filesystem::absolute("root/list"), "game/bait");
         own("game/EGGS.INI", NOBODY_UID, NOGROUP_GID, 0);
         own("game/bait", NOBODY_UID, NOGROUP_GID, 0);
       }},
      {"her list file and a hard link of root's file",
       [] {
         std::filesystem::create_hard_link("game/her", "game/EGGS.INI");
         std::filesystem::remove("game/her");
         std::filesystem::create_hard_link("root/list", "game/bait");
       }},
  };
  const std::string saved = list_file_text(new_selection());
  for (const Case& c : cases) {
    ScratchDir scratch;
    own(".", 0, 0, 0755);
    make_dir("root");
    make_file("root/list", root_text);
    own("root/list", 0, 0, 0644);
    make_dir("game");
    own("game", NOBODY_UID, NOGROUP_GID, 0755);
    const struct stat root_before = status_of("root/list");
    Swapper swapper{start_swapping(scratch.path + "/game", "EGGS.INI", "bait")};
    int saves = 0;
    int refusals = 0;
    for (int attempt = 1; attempt <= TRIES; ++attempt) {
      // Her names as at first, while she waits; then she swaps on, from before start-up.
      stop_swapping(swapper.pid);
      for (const char* name : {"game/EGGS.INI", "game/bait", "game/her"}) std::filesystem::remove(name);
      make_file("game/her", OLD);
      own("game/her", NOBODY_UID, NOGROUP_GID, 0644);
      c.make_names();
      const std::set<std::string> names_before = names_below("game");
      kill(swapper.pid, SIGCONT);
      const ChildResult result = run_in_child([] {
        keys_on_stdin("k");
        if (chdir("game") != 0) return 125;
        DosView view = start_up_here();
        save_list_file(view, LIST_FILE_NAME, new_selection());
        return 0;
      });
      stop_swapping(swapper.pid);

      const std::string context = std::string(c.what) + ", try " + std::to_string(attempt) + ": " + result.output;
      ASSERT_TRUE(result.finished) << context;
      const struct stat root_after = status_of("root/list");
      ASSERT_EQ(read_file_bytes("root/list"), root_text) << context;
      ASSERT_EQ(root_after.st_ino, root_before.st_ino) << context;
      ASSERT_EQ(root_after.st_uid, 0u) << context;
      ASSERT_EQ(root_after.st_gid, 0u) << context;
      ASSERT_EQ(root_after.st_mode, root_before.st_mode) << context;
      ASSERT_EQ(names_below("root"), std::set<std::string>{"list"}) << context;
      ASSERT_EQ(names_below("game"), names_before) << context << ": a name came or went";
      // Her files: every plain file of the game directory but root's.
      std::vector<std::string> hers;
      for (const std::string& name : names_before) {
        const struct stat status = status_of("game/" + name);
        if (S_ISREG(status.st_mode) && status.st_ino != root_before.st_ino) hers.push_back("game/" + name);
      }
      ASSERT_FALSE(hers.empty()) << context;
      for (const std::string& name : hers) {
        ASSERT_EQ(status_of(name).st_uid, NOBODY_UID) << context << ": " << name;
        ASSERT_EQ(status_of(name).st_mode & 07777, 0644u) << context << ": " << name;
      }
      if (result.status == 0) {
        ++saves;
        ASSERT_TRUE(std::any_of(hers.begin(), hers.end(), [&](const std::string& name) {
          return read_file_bytes(name) == saved;
        })) << context;
      } else {
        ++refusals;
        ASSERT_EQ(result.status, 1) << context;
        ASSERT_NE(result.output.find("Can't open file for writing"), std::string::npos) << context;
        for (const std::string& name : hers) ASSERT_EQ(read_file_bytes(name), OLD) << context << ": " << name;
      }
    }
    // Each try either saved over her list file or was refused: a list file
    // swapped since start-up is another file, which the save refuses, so how
    // many of each depends on the timing alone (seen from 0 to about 70 saves
    // in 150). That a save goes through when nothing changed, the other tests show.
    std::printf("%s: %d saved, %d refused\n", c.what, saves, refusals);
  }
}


// A file's flags as chattr sets them, or the error that getting or setting them met.
struct Flags {
  int value = 0;
  int error = 0;
};

Flags flags_of(const std::string& path) {
  Flags flags;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 || ioctl(fd, FS_IOC_GETFLAGS, &flags.value) != 0) flags.error = errno;
  if (fd >= 0) close(fd);
  return flags;
}

int add_flags(const std::string& path, int added) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  int flags = 0;
  const bool done = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                    (flags |= added, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
  const int error = done ? 0 : errno;
  if (fd >= 0) close(fd);
  return error;
}

// The list file's flags (chattr) are the saved file's, exactly: those the user
// gave it stay, and none comes from the directory that it did not have.
TEST(SaveAttacks, ChattrFlagsSurviveTheSave) {
  struct Case {
    const char* what;
    const char* path;  // where the flags are set, before the save
    int flags;
  };
  const Case cases[] = {
      {"no dump, no access times and synchronous writes on the list file", "EGGS.INI",
       FS_NODUMP_FL | FS_NOATIME_FL | FS_SYNC_FL},
      {"a directory whose new files get no dump and no access times, the list file without them", ".",
       FS_NODUMP_FL | FS_NOATIME_FL},
  };
  // As the user who owns the game; as nobody when the tests run as root.
  const bool as_nobody = running_as_root();
  for (const Case& c : cases) {
    ScratchDir scratch;
    make_file("EGGS.INI", OLD);
    if (as_nobody) {
      own(".", NOBODY_UID, NOGROUP_GID, 0755);
      own("EGGS.INI", NOBODY_UID, NOGROUP_GID, 0644);
    }
    if (const int error = add_flags(c.path, c.flags); error != 0)
      GTEST_SKIP() << "the file system of " << scratch.path << " keeps no such flags (FS_IOC_SETFLAGS: "
                   << std::strerror(error) << ")";
    const Flags before = flags_of("EGGS.INI");
    ASSERT_EQ(before.error, 0) << std::strerror(before.error);
    const ino_t inode_before = status_of("EGGS.INI").st_ino;

    const ChildResult result = save_in_child(as_nobody, NO_LIMIT);

    ASSERT_TRUE(result.finished) << c.what;
    EXPECT_EQ(result.status, 0) << c.what << ": " << result.output;
    EXPECT_EQ(read_file_bytes("EGGS.INI"), list_file_text(new_selection())) << c.what;
    EXPECT_NE(status_of("EGGS.INI").st_ino, inode_before) << c.what << ": not replaced by a new file";
    const Flags after = flags_of("EGGS.INI");
    EXPECT_EQ(after.error, 0) << c.what;
    EXPECT_EQ(after.value, before.value) << c.what << std::hex << ": flags 0x" << after.value << ", were 0x"
                                         << before.value;
    EXPECT_EQ(names_below("."), std::set<std::string>{"EGGS.INI"}) << c.what;
  }
}

}  // namespace
