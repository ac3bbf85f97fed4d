#include <new>
#include <optional>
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
bool in_start_dir(const char* name) {
  std::optional<DosLocation> location = dos_locate(name);
  const bool exists = location && location->exists;
  if (location) dos_release(*location);
  return exists;
}

// Started where none of the game's own files lie (in the home directory, say):
// the screen goes on as ever, and once the program has ended one line on
// standard error says so, and where to start it.
void note_if_not_game_dir() {
  for (const char* name : {LIST_FILE_NAME, GAME_DIR_NAME, GAME_NAME})
    if (in_start_dir(name)) return;
  platform_exit_note("eggsel: " + dos_start_dir_shown() + " is not a game directory (no " + LIST_FILE_NAME + ", " +
                     GAME_DIR_NAME + " or " + GAME_NAME + "): start eggsel in the game's folder");
}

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
  note_if_not_game_dir();
  load_list_file(LIST_FILE_NAME, browser, selection);
  browse_to(browser, GAME_DIR_NAME);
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
