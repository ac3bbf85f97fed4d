#include "fuzz/fuzz_setup.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>

#include "platform/dosfs/dos_dir.h"
#include "screen/screen.h"

std::string enter_fuzz_directory() {
  std::random_device random;
  // An 8.3 name: the DOS path is the Linux one's names upper-cased, or their aliases.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("FZ" + std::to_string(random() % 1000000));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  const std::optional<std::string> dos_path = dos_remember_start_dir();
  if (!dos_path) {
    std::fprintf(stderr, "fuzz: %s has no DOS path; no input could be reached\n", dir.c_str());
    std::exit(1);
  }
  draw_main_screen();
  return *dos_path;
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
