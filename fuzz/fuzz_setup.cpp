#include "fuzz/fuzz_setup.h"

#include <filesystem>
#include <fstream>
#include <random>

#include "screen/screen.h"

void enter_fuzz_directory() {
  std::random_device random;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("eggsel-fuzz-" + std::to_string(random()));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  draw_main_screen();
}

void write_fuzz_input(const char* name, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
