// Showing a data file's details: a file of 255 episodes of 65,535 bytes each
// against a file of one short episode. Skipping episodes must not read them.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench_scratch.h"
#include "datafile/data_file.h"
#include "platform/dosfs/dos_view.h"
#include "support/stdin_keys.h"
#include "tools/egg_writer.h"

namespace {
constexpr int MAX_EPISODES = 255;
// A stored length L is followed by (L + 2) bytes: with its own two, each episode is 65,535 bytes.
constexpr int LONGEST_EPISODE_LENGTH = 65535 - 4;

std::string data_file_in_scratch(const std::string& name, const std::vector<int>& episodes) {
  const std::string directory = bench_scratch_dir() + "/details";
  std::filesystem::create_directories(directory);
  std::filesystem::current_path(directory);
  if (!std::filesystem::exists(name)) {
    EggDescription description;
    description.episodes = episodes;
    description.title = "A Benchmark of Many Episodes";
    description.author = "Bench";
    description.type = 1;
    write_file_bytes(directory + "/" + name, egg_bytes(description));
  }
  return name;
}

void show_details(benchmark::State& state, const std::string& name) {
  keys_on_stdin("");  // an error message would wait for a key: none comes, the run ends
  // The DOS view is made where the file lies, as the program makes its own in its start directory.
  DosView view;
  dos_view_open(view);
  int kind = 0;
  for (auto _ : state) {
    DosPin pin;
    kind = read_data_file_details(view, name, pin);
    benchmark::DoNotOptimize(kind);
  }
  if (kind != KIND_PRIMARY) state.SkipWithError("the data file was not read as a primary data file");
}

void BM_details_one_short_episode(benchmark::State& state) {
  show_details(state, data_file_in_scratch("SHORT.EGG", {10}));
}

void BM_details_255_longest_episodes(benchmark::State& state) {
  show_details(state, data_file_in_scratch("LONG.EGG", std::vector<int>(MAX_EPISODES, LONGEST_EPISODE_LENGTH)));
}

BENCHMARK(BM_details_one_short_episode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_details_255_longest_episodes)->Unit(benchmark::kMicrosecond);
}  // namespace
