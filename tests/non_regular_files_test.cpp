// A FIFO where the program expects a plain file: it is opened without waiting
// and refused, as a file that cannot be read. Each case runs in a watched child,
// so that a wait on the FIFO fails the test instead of hanging it.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "browser/browser.h"
#include "datafile/data_file.h"
#include "platform/dosfs/command_line.h"
#include "platform/dosfs/dos_dir.h"
#include "platform/process/launch.h"
#include "screen/screen.h"
#include "selection/list_file.h"
#include "selection/selection.h"
#include "support/child_process.h"
#include "support/scratch_dir.h"
#include "support/screen_text.h"
#include "support/stdin_keys.h"

namespace {

// The game started from the current directory, as the hand-over starts it.
LaunchFailure launch_here() {
  DosView view = view_here();
  return launch_program(view, GAME_NAME, GameDrive{dos_start_dir_for_game(view), {}});
}

TEST(SpecialFiles, AFifoInAnyPlaceOfAFileIsRefusedWithoutWaiting) {
  struct Case {
    const char* what;
    const char* fifo;              // made in the scratch directory
    std::function<bool()> refused;  // runs in the child: true when the FIFO was treated as the case expects
  };
  const Case cases[] = {
      {"a data file chosen in the browser", "PIPE.EGG",
       [] {
         keys_on_stdin("k!");
         fresh_console();
         DosView view = view_here();
         const Browser b = browser_here(view);
         DosPin pin;
         return read_data_file_details(view, b.currentDir + "\\PIPE.EGG", pin) == KIND_UNUSABLE &&
                read_key() == '!';  // one message was shown and acknowledged
       }},
      {"a data file on the command line", "pipe.egg",
       [] {
         keys_on_stdin("k!");
         fresh_console();
         DosView view = view_here();
         const Browser b = browser_here(view);
         Selection s;
         add_path(view, b, command_line_path(view, "./pipe.egg"), s, false);
         return s.count == 0 && read_key() == '!';  // one message, and no question asked
       }},
      {"the list file when it is read: counts as missing", "EGGS.INI",
       [] {
         DosView view = view_here();
         const Browser b = browser_here(view);
         Selection s;
         load_list_file(view, LIST_FILE_NAME, b, s);
         return s.count == 1 && s.paths[0] == b.currentDir + "\\EGGS\\MAIN.EGG";
       }},
      {"the game", "VORBY.EXE", [] { return launch_here() == LaunchFailure::COULD_NOT_LAUNCH; }},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    ASSERT_EQ(mkfifo(c.fifo, 0666), 0) << c.what;
    const ChildResult result = run_in_child([&c] { return c.refused() ? 0 : 1; });
    EXPECT_TRUE(result.finished) << c.what << ": waited on the FIFO";
    EXPECT_EQ(result.status, 0) << c.what << ": " << result.output;
  }
}

// A device or a FIFO reached through a link where a plain file is expected: its
// kind is known before anything opens it, so that no device's driver and no
// FIFO's other end ever sees an open, not even one that is at once undone.
// inotify tells every open of the node, whoever makes it.
TEST(SpecialFiles, ADeviceOrAFifoBehindALinkIsNeverOpened) {
  struct Target {
    const char* what;
    int (*make)();  // makes "target" in the current directory; 0 on success
  };
  std::vector<Target> targets = {{"a FIFO", [] { return mkfifo("target", 0666); }}};
  if (running_as_root())  // the null device, as /dev/null is
    targets.push_back({"a null device", [] { return mknod("target", S_IFCHR | 0666, makedev(1, 3)); }});
  struct Case {
    const char* what;
    const char* link;  // the name the program looks for, a link to "target"
    std::function<int()> body;  // in the child: its exit status
    int status;
  };
  const Case cases[] = {
      {"the list file when it is read: counts as missing", "EGGS.INI",
       [] {
         DosView view = view_here();
         const Browser b = browser_here(view);
         Selection s;
         load_list_file(view, LIST_FILE_NAME, b, s);
         return s.count == 1 && s.paths[0] == b.currentDir + "\\EGGS\\MAIN.EGG" ? 0 : 1;
       },
       0},
      {"the list file when it is saved: refused", "EGGS.INI",
       [] {
         keys_on_stdin("k");
         DosView view = view_here();
         Selection s;
         load_list_file(view, LIST_FILE_NAME, browser_here(view), s);
         save_list_file(view, LIST_FILE_NAME, s);
         return 0;
       },
       1},
      {"the game", "VORBY.EXE", [] { return launch_here() == LaunchFailure::COULD_NOT_LAUNCH ? 0 : 1; }, 0},
      {"a data file", "LINK.EGG",
       [] {
         keys_on_stdin("k");
         fresh_console();
         DosView view = view_here();
         const Browser b = browser_here(view);
         DosPin pin;
         return read_data_file_details(view, b.currentDir + "\\LINK.EGG", pin) == KIND_UNUSABLE ? 0 : 1;
       },
       0},
  };
  for (const Target& t : targets) {
    for (const Case& c : cases) {
      ScratchDir scratch;
      ASSERT_EQ(t.make(), 0) << t.what;
      std::filesystem::create_symlink("target", c.link);
      const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      ASSERT_GE(watch, 0);
      ASSERT_GE(inotify_add_watch(watch, "target", IN_OPEN), 0);

      const ChildResult result = run_in_child(c.body);

      EXPECT_TRUE(result.finished) << t.what << ", " << c.what << ": waited";
      EXPECT_EQ(result.status, c.status) << t.what << ", " << c.what << ": " << result.output;
      char events[4096];
      EXPECT_EQ(read(watch, events, sizeof events), -1) << t.what << ", " << c.what << ": opened";
      close(watch);
    }
  }
}

}  // namespace
