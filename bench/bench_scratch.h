// Scratch trees for the benchmarks: made once under /tmp, removed at exit.
#pragma once

#include <string>

// A fresh directory under /tmp, removed when the process ends.
std::string bench_scratch_dir();

// Makes `path` a directory of `entries` names a DOS disk could hold, half of
// them subdirectories and half empty data files (*.EGG), in a shuffled order
// and mixed case, so the listing has real sorting and upper-casing to do.
void make_mixed_directory(const std::string& path, int entries);

// Makes `path` a directory of `entries` empty data files with long names,
// each needing an alias, in a shuffled order: all sharing one start
// ("vorby-episode-000001.egg" ...), or of random letters when `random_starts`.
void make_long_name_directory(const std::string& path, int entries, bool random_starts);
