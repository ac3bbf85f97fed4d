// libFuzzer target: any bytes as the list file "EGGS.INI". The reader must not
// misbehave (the sanitizers watch memory and undefined behaviour) and must
// leave a selection the rest of the program can trust: at most five paths, each
// complete, converted (no lower-case letter, no "/"), without a line end, and
// none twice; and the directory back on the status line. Before any fuzzing, a
// known-good list file must give its lines, so that a target that never reaches
// the reader (the file not found: the default entry alone) fails the run.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_setup.h"
#include "platform/console/console.h"
#include "screen/screen.h"
#include "selection/list_file.h"
#include "selection/selection.h"
#include "support/screen_text.h"
#include "support/stdin_keys.h"

namespace {
// A line of 255 characters ends the process through fatal_error (exit status 1),
// which libFuzzer would report as a finding. That path has its own unit test, so
// inputs that could reach it are passed over: no run of this many bytes without a
// line feed (carriage returns are dropped, so they only make lines shorter).
constexpr std::size_t LONGEST_RUN = 249;

bool has_long_line(const std::uint8_t* data, std::size_t size) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < size; ++i) {
    run = data[i] == '\n' ? 0 : run + 1;
    if (run > LONGEST_RUN) return true;
  }
  return false;
}

// Complete (a relative entry was joined to the directory), converted, and free of
// the bytes the reader ends a line or the file at, or drops.
bool is_trusted_path(const std::string& path) {
  if (path.size() < 2 || path[1] != ':') return false;
  for (const char c : path) {
    if ((c >= 'a' && c <= 'z') || c == '/' || c == '\n' || c == '\r' || c == '\x1a') return false;
  }
  return true;
}

// The list file read as at start-up, from the start directory, into `selection`.
void read_input(FuzzPlace& place, const std::uint8_t* data, std::size_t size, Selection& selection) {
  write_fuzz_input(LIST_FILE_NAME, data, size);
  // Every refused entry (a repeat, a sixth one) waits for a key; a line of at
  // least two bytes and its line feed come before each, so this is plenty. Running
  // out would end the process through the fatal path.
  keys_on_stdin(std::string(size + 16, 'x'));
  Browser browser;
  browser.currentDir = place.dir;
  // Whatever the reader shows, the directory must be back on the status line, steady, when it is done.
  set_status_rest(place.dir);
  load_list_file(place.view, LIST_FILE_NAME, browser, selection);
}

// The fuzzer's state between inputs (libFuzzer's calls carry none).
FuzzPlace place;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enter_fuzz_directory(place);
  // A header, a section the reader passes over, then the list's own section:
  // a line relative to the start directory and one in lower case with slashes.
  const std::string seed =
      "Written by hand\r\n\r\n[OTHER]\r\nNOT.EGG\r\n[EGGS]\r\nEGGS\\ONE.EGG\r\nc:/games/two.egg\r\n";
  Selection selection;
  read_input(place, reinterpret_cast<const std::uint8_t*>(seed.data()), seed.size(), selection);
  const std::string one = place.dir + "\\EGGS\\ONE.EGG";
  const std::string two = "C:\\GAMES\\TWO.EGG";
  if (selection.count != 2 || selection.paths[0] != one || selection.paths[1] != two) {
    std::string got;
    for (int i = 0; i < selection.count; ++i) got += " '" + selection.paths[i] + "'";
    seed_not_reached("fuzz_list_file", "(lines '" + one + "' and '" + two + "') gave " +
                                           std::to_string(selection.count) + " paths:" + got);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (has_long_line(data, size)) return -1;  // -1: not added to the corpus
  Selection selection;
  read_input(place, data, size, selection);

  if (selection.count < 0 || selection.count > MAX_SLOTS) __builtin_trap();
  for (int i = 0; i < selection.count; ++i) {
    if (!is_trusted_path(selection.paths[i])) __builtin_trap();
    for (int j = 0; j < i; ++j) {
      if (selection.paths[i] == selection.paths[j]) __builtin_trap();
    }
  }
  for (int i = selection.count; i < MAX_SLOTS; ++i) {
    if (!selection.paths[i].empty()) __builtin_trap();
  }
  for (std::size_t i = 0; i < place.dir.size(); ++i) {
    if (console_char_at(STATUS_COLUMN + static_cast<int>(i), STATUS_ROW) != place.dir[i]) __builtin_trap();
  }
  if (console_text_colour_at(STATUS_COLUMN, STATUS_ROW) != WHITE) __builtin_trap();
  return 0;
}
