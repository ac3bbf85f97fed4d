/*
 * Turns the command line into an Options value and supplies the texts for --help and --version.
 * parse_options reads the arguments left to right: the first one that is not an option becomes the
 * data file, "--" ends the options, and help, version or an unknown option returns at once. main
 * then acts on the result. The build must define EGGSEL_VERSION, or compiling stops here.
 */
#include "flow/options.h"

#include <string_view>

#ifndef EGGSEL_VERSION
#error "EGGSEL_VERSION must come from the build (the project's version)"
#endif

Options parse_options(int argc, const char* const* argv) {
  Options options;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // An option needs at least two bytes and a leading '-', and only before "--". So a lone "-" is
    // a file name, and after "--" even "--help" is one.
    const bool is_option = !options_ended && argument.size() > 1 && argument[0] == '-';
    if (!is_option) {
      // Only the first file name is kept. The loop still goes on, so "eggsel CAVE.EGG -x" still
      // ends in USAGE_ERROR.
      if (!options.data_file) options.data_file = std::string(argument);
      continue;
    }
    // The first "--" itself is not stored. A second "--" fails the is_option test and is taken as
    // a file name.
    if (argument == "--") {
      options_ended = true;
    } else if (argument == "--help" || argument == "-h") {
      options.action = OptionsAction::HELP;
      // Returning here leaves later arguments unread, so "--help -x" prints the help rather than
      // an error.
      return options;
    } else if (argument == "--version" || argument == "-V") {
      options.action = OptionsAction::VERSION;
      return options;
    } else {
      options.action = OptionsAction::USAGE_ERROR;
      // The message carries its own newline, because main writes it to standard error unchanged.
      options.error = "eggsel: unknown option '" + std::string(argument) + "' (try 'eggsel --help')\n";
      return options;
    }
  }
  // With no arguments this is RUN with no data_file.
  return options;
}

std::string usage_text() {
  return "Usage: eggsel [FILE]\n"
         "       eggsel --help | --version\n"
         "Choose the data files (*.EGG) the game Vorby loads, save the list to EGGS.INI\n"
         "and start VORBY.EXE: a full-screen selector for an 80 x 25 terminal.\n"
         "Start it in the game's directory; browsing begins in its EGGS directory.\n"
         "\n"
         "FILE, if given, is a data file offered for the list at start-up: a Linux path\n"
         "when it holds a '/' (eggs/cave.egg, /home/ann/vorby/eggs/cave.egg), otherwise\n"
         "a DOS path: relative to the EGGS directory (CAVE.EGG, ADDONS\\HEN.EGG) or\n"
         "whole (C:\\HOME\\ANN\\VORBY\\EGGS\\CAVE.EGG).\n"
         "Further arguments are ignored. Use '--' before a FILE that begins with '-';\n"
         "a lone '-' is a file name.\n"
         "\n"
         "Keys:\n"
         "  Up, Down     move the highlight\n"
         "  PgUp, PgDn   move it ten entries\n"
         "  Home, End    move it to the first, to the last entry\n"
         "  A to Z       move it to the next entry beginning with that letter (not Q)\n"
         "  Enter        enter a directory, or offer a data file for the list\n"
         "  2 to 5       offer the file in that slot for removal\n"
         "  Esc, Q       done: asks whether to save the list and whether to run the game\n"
         "  Ctrl-L       draw the whole screen again\n"
         "  Ctrl-Z       suspend (fg to come back)\n"
         "Mouse, where the terminal reports it: a click on an entry highlights it, a\n"
         "double click is Enter on it, the wheel moves the highlight three entries, and\n"
         "a click on slot 2 to 5 is that slot's key.\n"
         "\n"
         "Files, in the start directory: EGGS.INI (the list; read at start-up, rewritten\n"
         "only when you agree), EGGS\\MAIN.EGG (the list's entry when EGGS.INI is\n"
         "missing), VORBY.EXE (the game; a DOS program is run under DOSBox).\n"
         "\n"
         "Options:\n"
         "  -h, --help     show this text and exit\n"
         "  -V, --version  show the version and exit\n"
         "\n"
         "Exit status: 0 normal end, 1 fatal error, 2 wrong options; ended by a\n"
         "signal, it ends by that signal; the game's own once it has started.\n"
         "The whole manual: man eggsel\n";
}

// Literal concatenation pastes the version in, so EGGSEL_VERSION must expand to a string literal.
std::string version_text() { return "eggsel " EGGSEL_VERSION "\n"; }
