// make_entries DIRECTORY COUNT: fills DIRECTORY with COUNT names a DOS disk
// could hold, in shuffled order: even numbers are subdirectories ("E0000004"),
// odd ones empty data files ("E0000003.EGG"), every third name in lower case
// ("e0000003.egg"). Made with *at calls on one directory handle, so that a
// million entries take seconds, not minutes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_entries DIRECTORY COUNT\n");
    return 2;
  }
  const long count = std::strtol(argv[2], nullptr, 10);
  if (count < 0 || count > 10000000) {
    std::fprintf(stderr, "make_entries: COUNT must lie between 0 and 10,000,000\n");
    return 2;
  }
  if (mkdir(argv[1], 0755) != 0 && errno != EEXIST) {
    std::perror(argv[1]);
    return 1;
  }
  const int dir = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<long> order(static_cast<std::size_t>(count));
  std::iota(order.begin(), order.end(), 0L);
  std::shuffle(order.begin(), order.end(), std::mt19937(1));
  for (long number : order) {
    const bool lower = number % 3 == 0;
    char name[16];
    std::snprintf(name, sizeof name, "%c%07ld", lower ? 'e' : 'E', number);
    int result;
    if (number % 2 == 0) {
      result = mkdirat(dir, name, 0755);
    } else {
      std::strcat(name, lower ? ".egg" : ".EGG");
      result = openat(dir, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (result >= 0) result = close(result);
    }
    if (result != 0 && errno != EEXIST) {
      std::perror(name);
      return 1;
    }
  }
  close(dir);
  return 0;
}
