#include "browser/browser.h"
#include "platform/process/launch.h"
#include "screen/screen.h"
#include "selection/list_file.h"
#include "selection/selection.h"

void hand_over(const Browser& browser, const Selection& selection, bool in_start_dir) {
  if (ask_yes_no("Save this list of data files to EGGS.INI?", browser)) {
    // Away from the start directory there is no list file to write: never one elsewhere.
    if (!in_start_dir) fatal_error("Can't open file for writing");
    save_list_file(LIST_FILE_NAME, selection);
  }
  const int run = ask_yes_no("Run VORBY.EXE now?", browser);
  reset_screen();
  if (!run) return;
  if (!in_start_dir) fatal_error("Couldn't launch VORBY.EXE");
  if (launch_program(GAME_NAME, game_files(selection)) == LaunchFailure::NOT_ENOUGH_MEMORY)
    fatal_error("Not enough memory to launch VORBY.EXE");
  fatal_error("Couldn't launch VORBY.EXE");
}
