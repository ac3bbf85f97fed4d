// Entering a directory: the whole browse_to (change of directory, one read of
// the directory, both search passes, the listing) for 1,000 to 100,000 entries.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench_scratch.h"
#include "browser/browser.h"
#include "platform/console/keyboard.h"

namespace {
void BM_browse_to(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  const std::string path = bench_scratch_dir() + "/D" + std::to_string(entries);
  if (!std::filesystem::exists(path)) make_mixed_directory(path, entries);
  std::filesystem::current_path(path);
  // Any prompt would wait for a key; with no keys left it ends the run loudly.
  keyboard_use_bytes("");

  Browser browser;
  for (auto _ : state) {
    browse_to(browser, ".");
    benchmark::DoNotOptimize(browser.entries.data());
  }
  // ".." and every subdirectory and data file.
  if (browser.count != entries + 1) state.SkipWithError("the listing does not hold every entry");
  state.SetComplexityN(entries);
  state.counters["entries"] = browser.count;
}
BENCHMARK(BM_browse_to)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);
}  // namespace
