#include "browser/browser.h"
#include "platform/process/launch.h"
#include "screen/screen.h"
#include "selection/list_file.h"
#include "selection/selection.h"

void hand_over(const Browser& browser, const Selection& selection) {
  if (ask_yes_no("Save this list of data files to EGGS.INI?", browser)) save_list_file(LIST_FILE_NAME, selection);
  const int run = ask_yes_no("Run VORBY.EXE now?", browser);
  reset_screen();
  if (!run) return;
  if (launch_program(GAME_NAME) == LaunchFailure::NOT_ENOUGH_MEMORY)
    fatal_error("Not enough memory to launch VORBY.EXE");
  fatal_error("Couldn't launch VORBY.EXE");
}
