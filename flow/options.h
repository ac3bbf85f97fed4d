// The command line's options, read before anything else happens.
#pragma once

#include <optional>
#include <string>

enum class OptionsAction { RUN, HELP, VERSION, USAGE_ERROR };

struct Options {
  OptionsAction action = OptionsAction::RUN;
  // The data file to offer at start-up: the first argument that is not an
  // option (everything after "--" counts as one; a lone "-" is a file name).
  std::optional<std::string> data_file;
  // For USAGE_ERROR: the one line for standard error, newline included.
  std::string error;
};

// Reads argv[1] to argv[argc - 1]. The first of "--help"/"-h", "--version"/"-V" or an
// unknown option decides; a second file name is ignored, as the game's own
// selector always did.
Options parse_options(int argc, const char* const* argv);

// What "--help" prints.
std::string usage_text();

// What "--version" prints.
std::string version_text();
