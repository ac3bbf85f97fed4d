// The list file "EGGS.INI" (in the start directory) and the hand-over to the game.
#pragma once

#include <string>
#include <vector>

#include "browser/browser_record.h"
#include "platform/dosfs/dos_view.h"
#include "platform/dosfs/game_drive.h"
#include "selection/selection.h"

constexpr const char* LIST_FILE_NAME = "EGGS.INI";
constexpr const char* DEFAULT_ENTRY = "EGGS\\MAIN.EGG";
constexpr const char* GAME_NAME = "VORBY.EXE";
constexpr const char* GAME_DIR_NAME = "EGGS";  // where browsing begins, in the start directory
constexpr int LIST_LINE_BUFFER = 256;  // a line holds at most 254 characters before its line end
constexpr int LIST_LINE_MAX = LIST_LINE_BUFFER - 2;

// Reads the "[EGGS]" section into the selection, each path admitted quietly;
// without a list file, the default entry is admitted instead.
void load_list_file(DosView& view, const std::string& name, const Browser& browser, Selection& selection);

// The text of the list file for a selection: four header lines, then one path
// per used slot, every line ending with a carriage return and a line feed.
std::string list_file_text(const Selection& selection);

// Replaces the list file of the view's start directory with the selection,
// without ever losing the old one.
void save_list_file(DosView& view, const std::string& name, const Selection& selection);

// The files the game gets: the slots held now and nothing else, each one's own
// file (dos_pin.h) when it is a data file whose information block reads
// through its handle. A line of the list file refused at start-up as another
// user's file in a shared directory is named on standard error, one line each,
// where the player sees it after the game. The handles stay the selection's.
std::vector<GameFile> game_files(const Selection& selection);

// The two closing questions (save the list? run the game?), the screen reset,
// and the launch of the game when asked, in the view's start directory with
// the files of game_files. Returns when the game is not to be run.
// `in_start_dir` false: the start directory could not be made current again
// (removed, or no longer enterable), so a save fails with "Can't open file for
// writing" and a launch with "Couldn't launch VORBY.EXE".
void hand_over(DosView& view, const Selection& selection, bool in_start_dir = true);
