#include <new>
#include <optional>
#include <string>

#include "browser/browser.h"
#include "flow/flow.h"
#include "platform/dos_dir.h"
#include "screen/screen.h"

namespace {
int run(int argc, char** argv) {
  (void)argc;
  (void)argv;
  std::optional<std::string> start_dir = dos_get_current_dir();
  if (!start_dir) fatal_error("Can't get current directory");

  draw_main_screen();
  Browser browser;
  browse_to(browser, ".");
  browse_to(browser, "EGGS");

  run_browser(browser);

  // Back to where the program started; a failure here is not reported.
  dos_change_dir(*start_dir);
  reset_screen();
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
