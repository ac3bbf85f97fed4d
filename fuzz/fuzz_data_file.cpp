// libFuzzer target: any bytes as a data file. The reader must not misbehave
// (the sanitizers watch memory and undefined behaviour), must return a kind in
// 0..256 and must leave the directory on the status line. Before any fuzzing,
// a known-good data file must show its kind and title, so that a target that
// never reaches the parser fails the run.
#include <cstddef>
#include <cstdint>
#include <string>

#include "datafile/data_file.h"
#include "fuzz/fuzz_setup.h"
#include "platform/console/console.h"
#include "screen/screen.h"
#include "support/screen_text.h"
#include "support/stdin_keys.h"
#include "tools/egg_writer.h"

namespace {
const char* const DATA_FILE = "FUZZ.EGG";
constexpr int TITLE_INFO_LINE = 4;  // the info panel's rows: file, blank, type, blank, title

// The file's details read as a player's choice of it is: found by its DOS path
// in the current directory, held, read and shown. Returns the kind.
int read_input(FuzzPlace& place, const std::uint8_t* data, std::size_t size) {
  write_fuzz_input(DATA_FILE, data, size);
  // Enough keys for any error message; the terminal is never opened, so nothing is drawn.
  keys_on_stdin(std::string(16, 'x'));
  DosPin pin;
  return read_data_file_details(place.view, DATA_FILE, pin);
}

// The fuzzer's state between inputs (libFuzzer's calls carry none).
FuzzPlace place;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enter_fuzz_directory(place);
  EggDescription seed;
  seed.title = "THE KNOWN-GOOD SEED";
  seed.author = "FUZZ";
  seed.type = 1;
  seed.episodes = {3, 40};
  const std::string bytes = egg_bytes(seed);
  const int kind = read_input(place, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  const std::string title = info_line(TITLE_INFO_LINE);
  if (kind != KIND_PRIMARY || title != "Title:    THE KNOWN-GOOD SEED")
    seed_not_reached("fuzz_data_file", "(a primary data file) gave kind " + std::to_string(kind) + ", title line '" +
                                           title + "', status line '" + status_line() + "'");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int kind = read_input(place, data, size);
  if (kind < 0 || kind > 256) __builtin_trap();
  for (std::size_t i = 0; i < place.dir.size(); ++i) {
    if (console_char_at(STATUS_COLUMN + static_cast<int>(i), STATUS_ROW) != place.dir[i]) __builtin_trap();
  }
  return 0;
}
