// Writes the demo game's data files into the directory given as the only argument.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/egg_writer.h"

namespace {
struct DemoFile {
  std::string name;
  std::string bytes;
};

EggDescription egg(int type, const std::string& title, const std::string& author, std::vector<int> episodes) {
  EggDescription d;
  d.type = type;
  d.title = title;
  d.author = author;
  d.episodes = std::move(episodes);
  return d;
}

std::vector<DemoFile> demo_files() {
  // The version is set after egg() because that helper leaves the description's default of 5, so
  // this file is stored as version 3.
  EggDescription old = egg(1, "The First Vorby Adventure", "Vorby Team", {400, 380});
  old.version = 3;
  // A directory of picture blocks only: the information block is missing.
  const std::string broken = egg_file({{'P', 1, 0}, {'P', 2, 4}}, "PICTPICT");
  return {
      {"MAIN.EGG", egg_bytes(egg(1, "Vorby and the Great Egg Hunt", "Vorby Team", {1200, 1500, 900, 2048, 1750}))},
      {"CAVE.EGG", egg_bytes(egg(0, "Caves of the Crystal Hen", "M. Tunnelly", {800, 950, 1020}))},
      {"CASTLE.EGG", egg_bytes(egg(0, "Castle Cluckenstein: A Tale of Ramparts and Yolks", "Sir Omelette", {3000}))},
      {"OLD.EGG", egg_bytes(old)},
      {"BROKEN.EGG", broken},
  };
}
}  // namespace

// Exits with 2 on a wrong argument count, and with 1 at the first file that cannot be written,
// leaving any files written before it in place. Exits with 0 once all five files are written.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_eggs DIRECTORY\n");
    return 2;
  }
  const std::string directory = argv[1];
  for (const DemoFile& file : demo_files()) {
    const std::string path = directory + "/" + file.name;
    if (!write_file_bytes(path, file.bytes)) {
      std::fprintf(stderr, "make_demo_eggs: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
