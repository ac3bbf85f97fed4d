// make_entries DIRECTORY COUNT [KIND]: fills DIRECTORY with COUNT entries, in
// shuffled order, of one kind:
//   short   (the default) names a DOS disk could hold: even numbers are
//           subdirectories ("E0000004"), odd ones empty data files
//           ("E0000003.EGG"), every third name in lower case ("e0000003.egg");
//   long    data files with long names sharing one start
//           ("vorby-episode-000001.egg"), each needing an alias;
//   random  data files with long names of random letters ("kqzfjwmbtoxr.egg");
//   early   data files with long names that differ early: nine of the letters
//           a to j in random order and a number ("hgbjdaiec-000123.egg"):
//           half share their first six characters with no other name, most
//           others with one or two;
//   mixed   a third subdirectories ("E0000003"), a third data files
//           ("E0000004.EGG"), a third long names sharing one start
//           ("vorby-episode-0000005.egg").
// Made with *at calls on one directory handle, so that a million entries take
// seconds, not minutes.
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
#include <string>
#include <vector>

namespace {

enum class Kind { SHORT, LONG, RANDOM, EARLY, MIXED };

// The name of entry `number`, and whether it is a subdirectory.
std::string entry_name(Kind kind, long number, std::mt19937& random, bool& directory) {
  char name[64];
  directory = false;
  switch (kind) {
    case Kind::SHORT: {
      const bool lower = number % 3 == 0;
      std::snprintf(name, sizeof name, "%c%07ld", lower ? 'e' : 'E', number);
      directory = number % 2 == 0;
      if (!directory) std::strcat(name, lower ? ".egg" : ".EGG");
      break;
    }
    case Kind::LONG:
      std::snprintf(name, sizeof name, "vorby-episode-%06ld.egg", number + 1);
      break;
    case Kind::RANDOM: {
      std::size_t length = 0;
      for (; length < 12; ++length) name[length] = static_cast<char>('a' + random() % 26);
      std::snprintf(name + length, sizeof name - length, ".egg");
      break;
    }
    case Kind::EARLY: {
      char letters[] = "abcdefghij";
      std::shuffle(letters, letters + 10, random);
      letters[9] = '\0';
      std::snprintf(name, sizeof name, "%s-%06ld.egg", letters, number + 1);
      break;
    }
    case Kind::MIXED:
      if (number % 3 == 0) {
        std::snprintf(name, sizeof name, "E%07ld", number);
        directory = true;
      } else if (number % 3 == 1) {
        std::snprintf(name, sizeof name, "E%07ld.EGG", number);
      } else {
        std::snprintf(name, sizeof name, "vorby-episode-%07ld.egg", number);
      }
      break;
  }
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: make_entries DIRECTORY COUNT [short|long|random|early|mixed]\n");
    return 2;
  }
  const std::string kind_name = argc == 4 ? argv[3] : "short";
  Kind kind;
  if (kind_name == "short") {
    kind = Kind::SHORT;
  } else if (kind_name == "long") {
    kind = Kind::LONG;
  } else if (kind_name == "random") {
    kind = Kind::RANDOM;
  } else if (kind_name == "early") {
    kind = Kind::EARLY;
  } else if (kind_name == "mixed") {
    kind = Kind::MIXED;
  } else {
    std::fprintf(stderr, "make_entries: no kind of entries called %s\n", kind_name.c_str());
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
  std::mt19937 random(2);
  for (long number : order) {
    bool directory;
    const std::string name = entry_name(kind, number, random, directory);
    int result;
    if (directory) {
      result = mkdirat(dir, name.c_str(), 0755);
    } else {
      result = openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (result >= 0) result = close(result);
    }
    if (result != 0 && errno != EEXIST) {
      std::perror(name.c_str());
      return 1;
    }
  }
  close(dir);
  return 0;
}
