// libFuzzer target: any bytes as a data file. The reader must not misbehave
// (the sanitizers watch memory and undefined behaviour), must return a kind in
// 0..256 and must leave the directory on the status line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "browser/browser.h"
#include "fuzz/fuzz_setup.h"
#include "datafile/data_file.h"
#include "platform/console/console.h"
#include "support/stdin_keys.h"
#include "screen/screen.h"

namespace {
const char* const DATA_FILE = "FUZZ.EGG";
const std::string CURRENT_DIR = "C:\\FUZZ";
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enter_fuzz_directory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  write_fuzz_input(DATA_FILE, data, size);
  // Enough keys for any error message; the terminal is never opened, so nothing is drawn.
  keys_on_stdin(std::string(16, 'x'));
  Browser browser;
  browser.currentDir = CURRENT_DIR;
  DosPin pin;
  const int kind = read_data_file_details(browser, DATA_FILE, pin);
  if (kind < 0 || kind > 256) __builtin_trap();
  for (std::size_t i = 0; i < CURRENT_DIR.size(); ++i) {
    if (console_char_at(STATUS_COLUMN + static_cast<int>(i), STATUS_ROW) != CURRENT_DIR[i]) __builtin_trap();
  }
  return 0;
}
