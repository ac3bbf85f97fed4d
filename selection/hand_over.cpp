// Shut-down: the closing questions, the save and the launch of the game.
#include "platform/dosfs/dos_dir.h"
#include "platform/process/launch.h"
#include "screen/screen.h"
#include "selection/list_file.h"
#include "selection/selection.h"

void hand_over(DosView& view, const Selection& selection, bool in_start_dir) {
  if (ask_yes_no("Save this list of data files to EGGS.INI?")) {
    // Away from the start directory there is no list file to write: never one elsewhere.
    if (!in_start_dir) fatal_error("Can't open file for writing");
    save_list_file(view, LIST_FILE_NAME, selection);
  }
  const int run = ask_yes_no("Run VORBY.EXE now?");
  reset_screen();
  if (!run) return;
  if (!in_start_dir) fatal_error("Couldn't launch VORBY.EXE");
  // The game gets its start directory and the files of the list held now, and nothing else.
  const GameDrive drive{dos_start_dir_for_game(view), game_files(selection)};
  if (launch_program(view, GAME_NAME, drive) == LaunchFailure::NOT_ENOUGH_MEMORY)
    fatal_error("Not enough memory to launch VORBY.EXE");
  fatal_error("Couldn't launch VORBY.EXE");
}
