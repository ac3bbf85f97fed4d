// Entering a directory: the whole browse_to (change of directory, one read of
// the directory, both search passes, the listing) for 1,000 to 100,000
// entries, and for 1,000,000 when scripts/bench has made that directory
// (EGGSEL_BENCH_MILLION_DIR: it takes half a minute to make).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_scratch.h"
#include "browser/browser.h"
#include "platform/dosfs/dos_dir.h"
#include "support/stdin_keys.h"

namespace {
constexpr int MILLION = 1000000;

const char* million_dir() { return std::getenv("EGGSEL_BENCH_MILLION_DIR"); }

void BM_browse_to(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  std::string path = bench_scratch_dir() + "/D" + std::to_string(entries);
  if (entries == MILLION) {
    path = million_dir();
  } else if (!std::filesystem::exists(path)) {
    make_mixed_directory(path, entries);
  }
  std::filesystem::current_path(path);
  // The DOS view is made there, as the program makes its own in its start directory.
  DosView view;
  if (!dos_view_open(view)) {
    state.SkipWithError("the directory has no DOS path");
    return;
  }
  // Any prompt would wait for a key; with no keys left it ends the run loudly.
  keys_on_stdin("");

  Browser browser;
  for (auto _ : state) {
    browse_to(view, browser, ".");
    benchmark::DoNotOptimize(browser.entries.data());
  }
  // ".." and every subdirectory and data file.
  if (entry_count(browser) != entries + 1) state.SkipWithError("the listing does not hold every entry");
  state.SetComplexityN(entries);
  state.counters["entries"] = entry_count(browser);
}

const bool registered = [] {
  benchmark::internal::Benchmark* browse = benchmark::RegisterBenchmark("BM_browse_to", BM_browse_to);
  browse->Arg(1000)->Arg(10000)->Arg(100000);
  if (million_dir() != nullptr) browse->Arg(MILLION);
  browse->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);
  return true;
}();
}  // namespace
