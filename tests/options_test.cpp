/*
 * Tests parse_options against a table of argument lists, checking the chosen action, the data file
 * and whether an error message is set. Further tests check the exact text of a usage error and an
 * empty argument vector. The last two check the shape of usage_text and version_text.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "flow/options.h"

namespace {

struct OptionsCase {
  std::vector<const char*> arguments;  // after the program name
  OptionsAction action;
  std::optional<std::string> data_file;
};

// Puts the program name in front, so each case lists only its arguments, then passes the vector's
// size as argc and its data as argv.
Options parse(const std::vector<const char*>& arguments) {
  std::vector<const char*> argv{"eggsel"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return parse_options(static_cast<int>(argv.size()), argv.data());
}

TEST(ParseOptions, OptionsFileNamesAndTheEndOfOptions) {
  const OptionsCase cases[] = {
      {{}, OptionsAction::RUN, std::nullopt},
      {{"CAVE.EGG"}, OptionsAction::RUN, "CAVE.EGG"},
      {{"CAVE.EGG", "MAIN.EGG"}, OptionsAction::RUN, "CAVE.EGG"},  // a second file is ignored
      {{""}, OptionsAction::RUN, ""},
      {{"-"}, OptionsAction::RUN, "-"},  // a file name, as for most tools
      {{"--help"}, OptionsAction::HELP, std::nullopt},
      {{"-h"}, OptionsAction::HELP, std::nullopt},
      {{"CAVE.EGG", "--help"}, OptionsAction::HELP, "CAVE.EGG"},
      {{"--version"}, OptionsAction::VERSION, std::nullopt},
      {{"--help", "--version"}, OptionsAction::HELP, std::nullopt},  // the first decides
      {{"--version", "--bogus"}, OptionsAction::VERSION, std::nullopt},
      {{"--", "-CAVE.EGG"}, OptionsAction::RUN, "-CAVE.EGG"},
      {{"--", "--help"}, OptionsAction::RUN, "--help"},
      {{"--", "--"}, OptionsAction::RUN, "--"},
      {{"--"}, OptionsAction::RUN, std::nullopt},
      {{"CAVE.EGG", "--", "-x"}, OptionsAction::RUN, "CAVE.EGG"},
      {{"-x"}, OptionsAction::USAGE_ERROR, std::nullopt},
      {{"-CAVE.EGG"}, OptionsAction::USAGE_ERROR, std::nullopt},
      {{"--hel"}, OptionsAction::USAGE_ERROR, std::nullopt},  // no abbreviations
      {{"--help=all"}, OptionsAction::USAGE_ERROR, std::nullopt},
      {{"-hx"}, OptionsAction::USAGE_ERROR, std::nullopt},
      {{"-V"}, OptionsAction::VERSION, std::nullopt},  // as htop, ncdu and mc take it
      {{"-V", "--help"}, OptionsAction::VERSION, std::nullopt},
      {{"-Vx"}, OptionsAction::USAGE_ERROR, std::nullopt},
      {{"-v"}, OptionsAction::USAGE_ERROR, std::nullopt},
      {{"CAVE.EGG", "-x"}, OptionsAction::USAGE_ERROR, "CAVE.EGG"},
      {{"-x", "--help"}, OptionsAction::USAGE_ERROR, std::nullopt},
  };
  for (const OptionsCase& c : cases) {
    std::string shown;
    // Quotes every argument, e.g. {"--", "-x"} gives " '--' '-x'", so the trace names the failing
    // case even when an argument is empty.
    for (const char* argument : c.arguments) shown += std::string(" '") + argument + "'";
    SCOPED_TRACE("eggsel" + shown);
    const Options options = parse(c.arguments);
    EXPECT_EQ(options.action, c.action);
    EXPECT_EQ(options.data_file, c.data_file);
    // An error message is set exactly when the action is USAGE_ERROR, so no other action has one,
    // not even after a bad later argument as in --version --bogus.
    EXPECT_EQ(options.error.empty(), c.action != OptionsAction::USAGE_ERROR);
  }
}

TEST(ParseOptions, AUsageErrorIsOneLineNamingTheOption) {
  const Options options = parse({"--colour"});
  EXPECT_EQ(options.error, "eggsel: unknown option '--colour' (try 'eggsel --help')\n");
}

TEST(ParseOptions, NoArgumentsAtAll) {
  // A program may be started with an empty argument vector.
  const char* argv[] = {nullptr};
  // argc is 0, and argv holds only the terminating null pointer.
  const Options options = parse_options(0, argv);
  EXPECT_EQ(options.action, OptionsAction::RUN);
  EXPECT_FALSE(options.data_file);
}

TEST(UsageText, StartsWithUsageAndTellsWhereTheManualIs) {
  const std::string text = usage_text();
  // rfind from position 0 can match only at the very start, so this checks that the text begins
  // with the usage line.
  EXPECT_EQ(text.rfind("Usage: eggsel [FILE]\n", 0), 0u);
  EXPECT_NE(text.find("man eggsel"), std::string::npos);
  EXPECT_NE(text.find("EGGS.INI"), std::string::npos);
  // Every line fits an 80-column terminal.
  std::size_t start = 0;
  // Walks the text line by line: a last line with no newline fails the assertion, and end minus
  // start is a line's length without its newline, so 79 columns is the widest line allowed.
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    ASSERT_NE(end, std::string::npos) << "the text ends with a newline";
    EXPECT_LE(end - start, 79u) << text.substr(start, end - start);
    start = end + 1;
  }
}

TEST(VersionText, NameAndVersion) {
  const std::string text = version_text();
  EXPECT_EQ(text.rfind("eggsel ", 0), 0u);
  // The text must be longer than "eggsel " plus a newline, so something follows the name.
  EXPECT_GT(text.size(), std::string("eggsel \n").size());
  EXPECT_EQ(text.back(), '\n');
}

}  // namespace
