// The whole program: start-up, the key loop and shut-down.
#include <new>
#include <optional>
#include <string>

#include "browser/browser.h"
#include "flow/flow.h"
#include "platform/dosfs/command_line.h"
#include "platform/dosfs/dos_dir.h"
#include "platform/dosfs/dos_view.h"
#include "platform/process/process.h"
#include "screen/screen.h"
#include "selection/list_file.h"
#include "selection/selection.h"

namespace {
bool in_start_dir(DosView& view, const char* name) {
  const std::optional<DosLocation> location = dos_locate(view, name);
  return location && location->exists;
}

// Started where none of the game's own files lie (in the home directory, say):
// the screen goes on as ever, and once the program has ended one line on
// standard error says so, and where to start it.
void note_if_not_game_dir(DosView& view) {
  for (const char* name : {LIST_FILE_NAME, GAME_DIR_NAME, GAME_NAME})
    if (in_start_dir(view, name)) return;
  platform_exit_note("eggsel: " + dos_start_dir_shown(view) + " is not a game directory (no " + LIST_FILE_NAME + ", " +
                     GAME_DIR_NAME + " or " + GAME_NAME + "): start eggsel in the game's folder");
}

int run(int argc, char** argv) {
  // The DOS view of the game's drive, which everything below finds files
  // through. The start directory is kept by identity: it stays this directory
  // if renamed, whatever lies beside it.
  DosView view;
  std::string why;
  if (!dos_view_open(view, &why)) {
    platform_exit_note("eggsel: " + why);
    fatal_error("Can't get current directory");
  }
  // A Linux path on the command line means a file as seen from where the program started.
  const std::string offered = argc > 1 ? command_line_path(view, argv[1]) : "";

  draw_main_screen();
  Browser browser;
  Selection selection;
  browse_to(view, browser, ".");
  note_if_not_game_dir(view);
  load_list_file(view, LIST_FILE_NAME, browser, selection);
  browse_to(view, browser, GAME_DIR_NAME);
  draw_selection(selection, NO_HIGHLIGHT);
  if (argc > 1) {
    draw_file_panel(browser);
    add_path(view, browser, offered, selection, false);
    draw_selection(selection, NO_HIGHLIGHT);
  }

  run_browser(view, browser, selection);

  // Back to where the program started, so the list file and the game are taken
  // from there and from nowhere else.
  const bool in_start_dir = dos_return_to_start_dir(view);
  hand_over(view, selection, in_start_dir);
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
