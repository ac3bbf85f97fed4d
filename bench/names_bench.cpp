// Naming a directory whose names all need aliases: one read of the directory
// and every entry named as DOSBox names it (dos_listing_read), for 10,000 and
// 100,000 long names sharing one start ("vorby-episode-000001.egg" ...), with
// random starts, and with starts alike but for a letter (bench_scratch.h).
// DOSBox's own way is quadratic here; the listing's must grow as n log n does.
#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench_scratch.h"
#include "platform/dosfs/dos_listing.h"

namespace {

void name_directory(benchmark::State& state, LongNames kind) {
  const int entries = static_cast<int>(state.range(0));
  const std::string path = bench_scratch_dir() + "/long" + std::to_string(static_cast<int>(kind)) + "-" +
                           std::to_string(entries);
  if (!std::filesystem::exists(path)) make_long_name_directory(path, entries, kind);
  const int dir = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    state.SkipWithError("cannot open the directory");
    return;
  }
  DosListing listing;
  for (auto _ : state) {
    dos_listing_read(listing, dir);
    benchmark::DoNotOptimize(listing.names.data());
  }
  close(dir);
  // "." and ".." besides the names.
  if (listing.names.size() != static_cast<std::size_t>(entries) + 2) state.SkipWithError("not every entry was named");
  state.counters["entries"] = static_cast<double>(entries);
}

void BM_names_sharing_a_start(benchmark::State& state) { name_directory(state, LongNames::SHARING_A_START); }
void BM_names_with_random_starts(benchmark::State& state) { name_directory(state, LongNames::RANDOM_STARTS); }
void BM_names_with_alike_starts(benchmark::State& state) { name_directory(state, LongNames::ALIKE_STARTS); }

BENCHMARK(BM_names_sharing_a_start)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_names_with_random_starts)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_names_with_alike_starts)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
