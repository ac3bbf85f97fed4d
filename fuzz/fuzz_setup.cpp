/*
 * Sets up a fuzz target's working place: a fresh temporary directory made current, a DOS view of
 * it, and the main screen drawn in the console model. write_fuzz_input then replaces the input
 * file for each run, and seed_not_reached stops the run when the seed check fails.
 */
#include "fuzz/fuzz_setup.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>

#include "screen/screen.h"
#include "selection/list_file.h"

void enter_fuzz_directory(FuzzPlace& place) {
  std::random_device random;
  // An 8.3 name: the DOS path is the Linux one's names upper-cased, or their aliases.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("FZ" + std::to_string(random() % 1000000));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  const std::optional<std::string> dos_path = dos_view_open(place.view);
  if (!dos_path) {
    std::fprintf(stderr, "fuzz: %s has no DOS path; no input could be reached\n", dir.c_str());
    std::exit(1);
  }
  place.dir = *dos_path;
  draw_main_screen();
  // The targets compare this status text against the screen after every input.
  set_status_rest(place.dir);
}

void write_fuzz_input(const char* name, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void seed_not_reached(const char* target, const std::string& what) {
  std::fprintf(stderr, "%s: the known-good input %s: the target reaches nothing, so nothing is fuzzed\n", target,
               what.c_str());
  std::exit(1);
}
