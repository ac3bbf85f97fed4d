#include <new>
#include <string>

#include "browser/browser.h"
#include "flow/flow.h"
#include "platform/dosfs/command_line.h"
#include "platform/dosfs/dos_dir.h"
#include "platform/process/process.h"
#include "screen/screen.h"
#include "selection/list_file.h"
#include "selection/selection.h"

namespace {
int run(int argc, char** argv) {
  Selection selection;
  // Kept by identity: it stays this directory if renamed, whatever lies beside it.
  std::string why;
  if (!dos_remember_start_dir(&why)) {
    platform_exit_note("eggsel: " + why);
    fatal_error("Can't get current directory");
  }
  // A Linux path on the command line means a file as seen from where the program started.
  const std::string offered = argc > 1 ? command_line_path(argv[1]) : "";

  draw_main_screen();
  Browser browser;
  browse_to(browser, ".");
  load_list_file(LIST_FILE_NAME, browser, selection);
  browse_to(browser, "EGGS");
  draw_selection(selection, NO_HIGHLIGHT);
  if (argc > 1) {
    draw_file_panel(browser);
    add_path(browser, offered, selection, false);
    draw_selection(selection, NO_HIGHLIGHT);
  }

  run_browser(browser, selection);

  // Back to where the program started, so the list file and the game are taken
  // from there and from nowhere else.
  const bool in_start_dir = dos_return_to_start_dir();
  hand_over(browser, selection, in_start_dir);
  return 0;
}
}  // namespace

int eggsel_main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    fatal_error("Out of memory");
  }
}
