// A FIFO where the program expects a plain file: it is opened without waiting
// and refused, as a file that cannot be read. Each case runs in a watched child,
// so that a wait on the FIFO fails the test instead of hanging it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "browser/browser.h"
#include "datafile/data_file.h"
#include "platform/dosfs/command_line.h"
#include "platform/process/launch.h"
#include "screen/screen.h"
#include "selection/list_file.h"
#include "selection/selection.h"
#include "support/child_process.h"
#include "support/scratch_dir.h"
#include "support/screen_text.h"
#include "support/stdin_keys.h"

namespace {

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
         const Browser b = browser_here();
         return read_data_file_details(b, b.currentDir + "\\PIPE.EGG") == KIND_UNUSABLE &&
                read_key() == '!';  // one message was shown and acknowledged
       }},
      {"a data file on the command line", "pipe.egg",
       [] {
         keys_on_stdin("k!");
         fresh_console();
         const Browser b = browser_here();
         Selection s;
         add_path(b, command_line_path("./pipe.egg"), s, false);
         return s.count == 0 && read_key() == '!';  // one message, and no question asked
       }},
      {"the list file when it is read: counts as missing", "EGGS.INI",
       [] {
         const Browser b = browser_here();
         Selection s;
         load_list_file(LIST_FILE_NAME, b, s);
         return s.count == 1 && s.paths[0] == b.currentDir + "\\EGGS\\MAIN.EGG";
       }},
      {"the game", "VORBY.EXE", [] { return launch_program(GAME_NAME) == LaunchFailure::COULD_NOT_LAUNCH; }},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    ASSERT_EQ(mkfifo(c.fifo, 0666), 0) << c.what;
    const ChildResult result = run_in_child([&c] { return c.refused() ? 0 : 1; });
    EXPECT_TRUE(result.finished) << c.what << ": waited on the FIFO";
    EXPECT_EQ(result.status, 0) << c.what << ": " << result.output;
  }
}

}  // namespace
