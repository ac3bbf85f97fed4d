// Scratch trees for the benchmarks: made once under /tmp, removed at exit.
#pragma once

#include <string>

// A fresh directory under /tmp, removed when the process ends.
std::string bench_scratch_dir();

// Makes `path` a directory of `entries` names a DOS disk could hold, half of
// them subdirectories and half empty data files (*.EGG), in a shuffled order
// and mixed case, so the listing has real sorting and upper-casing to do.
void make_mixed_directory(const std::string& path, int entries);

enum class LongNames {
  SHARING_A_START,  // "vorby-episode-000001.egg" ...
  RANDOM_STARTS,    // "kqzfjwmbtoxr-1.egg" ...
  ALIKE_STARTS,     // a third each of "vorby-episode-000001.egg", "vorbyx-000002.egg", "vorby 0031.egg":
                    // their aliases' starts differ in one letter, so that no count of starts tells
                    // a name's number and DOSBox's search is followed for every one
};

// Makes `path` a directory of `entries` empty data files with long names,
// each needing an alias, in a shuffled order.
void make_long_name_directory(const std::string& path, int entries, LongNames kind);
