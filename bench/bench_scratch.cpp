/*
 * Makes scratch trees for the benchmarks. bench_scratch_dir creates one randomly numbered
 * directory under /tmp on its first call and keeps it in a function-local static, whose destructor
 * removes the whole tree when the program exits. The two make_ functions fill a given path with
 * empty files, or subdirectories, in an order shuffled from fixed seeds, so every run makes the
 * same names in the same order.
 */
#include "bench_scratch.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {
struct ScratchRoot {
  std::filesystem::path path;
  ~ScratchRoot() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

ScratchRoot& scratch_root() {
  static ScratchRoot root;
  return root;
}

// 8.3 names: a letter, seven digits, and for a data file the extension.
std::string entry_name(int number, bool data_file, bool lower_case) {
  char name[16];
  std::snprintf(name, sizeof name, "%c%07d%s", lower_case ? 'e' : 'E', number, data_file ? ".EGG" : "");
  std::string result = name;
  // snprintf writes ".EGG" in upper case, so a lower-case data file gets its extension swapped
  // afterwards: number 3 gives "e0000003.EGG", then "e0000003.egg".
  if (lower_case && data_file) result.replace(result.size() - 4, 4, ".egg");
  return result;
}
}  // namespace

std::string bench_scratch_dir() {
  ScratchRoot& root = scratch_root();
  if (root.path.empty()) {
    std::random_device random;
    for (;;) {
      std::filesystem::path candidate = "/tmp/eggsel-bench-" + std::to_string(random() % 1000000);
      // create_directory returns false when the candidate already exists, so the loop keeps
      // drawing numbers until it makes a directory of its own.
      if (std::filesystem::create_directory(candidate)) {
        root.path = candidate;
        break;
      }
    }
  }
  return root.path.string();
}

void make_mixed_directory(const std::string& path, int entries) {
  std::filesystem::create_directories(path);
  std::vector<int> order(static_cast<std::size_t>(entries));
  for (int i = 0; i < entries; ++i) order[static_cast<std::size_t>(i)] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(12345));
  for (int number : order) {
    // Odd numbers become data files and even ones subdirectories, and every multiple of three is
    // lower case.
    const bool data_file = number % 2 == 1;
    const std::string name = path + "/" + entry_name(number, data_file, number % 3 == 0);
    if (data_file)
      std::ofstream{name};
    else
      std::filesystem::create_directory(name);
  }
}

void make_long_name_directory(const std::string& path, int entries, LongNames kind) {
  std::filesystem::create_directories(path);
  std::mt19937 random(4321);
  std::vector<std::string> names;
  for (int i = 1; i <= entries; ++i) {
    char name[32];
    if (kind == LongNames::RANDOM_STARTS) {
      for (int c = 0; c < 12; ++c) name[c] = static_cast<char>('a' + random() % 26);
      std::snprintf(name + 12, sizeof name - 12, "-%d.egg", i);  // the number keeps the names apart
    } else if (kind == LongNames::ALIKE_STARTS && i % 3 == 1) {
      std::snprintf(name, sizeof name, "vorbyx-%06d.egg", i);
    } else if (kind == LongNames::ALIKE_STARTS && i % 3 == 2) {
      std::snprintf(name, sizeof name, "vorby %03d%d.egg", i % 1000, i / 1000);
    } else {
      std::snprintf(name, sizeof name, "vorby-episode-%06d.egg", i);
    }
    names.emplace_back(name);
  }
  std::shuffle(names.begin(), names.end(), random);
  for (const std::string& name : names) std::ofstream{path + "/" + name};
}
