#include <cstdio>
#include <vector>

#include "flow/flow.h"
#include "flow/options.h"
#include "platform/process/process.h"

namespace {
// Prints text for --help or --version; a failed write (a full disk, a closed pipe) is an error.
int print_and_exit_status(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) == EOF || std::fflush(stdout) == EOF) {
    std::fputs("eggsel: cannot write to standard output\n", stderr);
    return 1;
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  // Options come first: --help, --version and a wrong option touch no terminal and no file.
  Options options = parse_options(argc, argv);
  switch (options.action) {
    case OptionsAction::HELP:
      return print_and_exit_status(usage_text());
    case OptionsAction::VERSION:
      return print_and_exit_status(version_text());
    case OptionsAction::USAGE_ERROR:
      std::fputs(options.error.c_str(), stderr);
      return 2;
    case OptionsAction::RUN:
      break;
  }
  // The program proper sees its name and the data file, the options taken out.
  static char program_name[] = "eggsel";
  std::vector<char*> arguments{argc > 0 ? argv[0] : program_name};
  if (options.data_file) arguments.push_back(options.data_file->data());
  arguments.push_back(nullptr);
  platform_start();
  platform_exit(eggsel_main(static_cast<int>(arguments.size()) - 1, arguments.data()));
}
