// The program's short names against a plain replay of DOSBox's own method
// (support/dosbox_naming_replay), over thousands of generated directories whose
// names collide on purpose: long names sharing a start, case variants, names
// shaped like aliases, dots, spaces, bytes above 127. Each directory is named
// in the two read orders the file systems give: ext4's (hashed: "." and ".."
// first, then no order of making) and tmpfs's (newest first); and a share of
// them is made on disk and read back through the program's own directory read.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/dosfs/dos_hashed_name.h"
#include "platform/dosfs/dos_listing.h"
#include "support/dosbox_naming_replay.h"

namespace {

using Names = std::vector<std::pair<std::string, std::string>>;  // (short name, real name) in listing order

// Starts many names share, chosen so that aliases meet: long and short starts,
// starts one letter apart, starts holding "~", dots, spaces and high bytes.
const char* const STARTS[] = {
    "vorby-episode-", "vorby",  "vorbyx",    "vorby-",  "vorb",      "game",     "GAME",   "ab",       "a b",
    "abcdefgh",       "abcdefghi", "longname", "longnb", "x",         "~",        "~~",     "ab~1",     "abcdef~1",
    "vorby-~1",       "vorby~10", ".hidden",  "..",     "...",       "caf\xc3\xa9", "\xe5", "zz\x7f",   "q\xff",
    "a.b",            "v1.2",     " lead",    "e0000",  "LONGNA~1",  "game~1",   "GAME~10", "ab~1xy",  "1",
};
const char* const ENDINGS[] = {"", ".egg", ".EGG", ".eggs", ".e", ".", "..", ".a.egg", ".txt", ".egg.", ".ab",
                               ".abcd", " .egg", ".e g", "~1.egg", ".~1"};

// A number below `bound`.
unsigned below(std::mt19937& random, std::size_t bound) { return static_cast<unsigned>(random() % bound); }

std::string random_letters(std::mt19937& random, std::size_t count) {
  static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789-_~!";
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += LETTERS[below(random, sizeof LETTERS - 1)];
  return text;
}

std::string flip_case(std::mt19937& random, std::string name, unsigned percent) {
  for (char& c : name) {
    if (below(random, 100) >= percent) continue;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

// One directory's real names in the order they were made; with `hashed_forms`,
// some are the hashed name of a name made before (as it is or in other case).
std::vector<std::string> random_directory(std::mt19937& random, bool hashed_forms = false) {
  const unsigned size_roll = below(random, 100);
  const std::size_t count = size_roll < 70 ? 2 + below(random, 40) : size_roll < 96 ? 40 + below(random, 160) : 200 + below(random, 1100);
  std::vector<std::string> starts;
  for (unsigned i = 0, n = 1 + below(random, 4); i < n; ++i) starts.push_back(STARTS[below(random, std::size(STARTS))]);
  const unsigned case_percent = below(random, 3) == 0 ? 30 : 0;
  std::vector<std::string> made;
  std::set<std::string> taken{".", ".."};
  unsigned sequence = below(random, 5);
  while (made.size() < count) {
    std::string name;
    const bool hashed_form = hashed_forms && !made.empty() && below(random, 100) < 15;
    const unsigned kind = hashed_form ? 100 : below(random, 100);
    if (hashed_form) {
      name = dosbox_hashed_name_replay(flip_case(random, made[below(random, made.size())], case_percent));
    } else if (kind < 12 && !made.empty()) {
      name = flip_case(random, made[below(random, made.size())], 50);  // a case variant of a name made already
    } else if (kind < 20) {
      // Shaped like an alias of one of the starts.
      std::string start = flip_case(random, starts[below(random, starts.size())], 100);
      start.resize(std::min<std::size_t>(start.size(), 1 + below(random, 6)));
      name = start + "~" + std::to_string(1 + below(random, 120)) + ENDINGS[below(random, 4)];
    } else {
      name = starts[below(random, starts.size())];
      const unsigned middle = below(random, 6);
      if (middle == 0) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%06u", ++sequence);  // numbered in turn, as episodes are
        name += digits;
      } else if (middle == 1) {
        name += std::to_string(below(random, 1000));
      } else if (middle == 2) {
        name += random_letters(random, 1 + below(random, 8));
      } else if (middle == 3) {
        name += " " + random_letters(random, 1 + below(random, 3));
      }
      name += ENDINGS[below(random, std::size(ENDINGS))];
      name = flip_case(random, name, case_percent);
    }
    if (name.empty() || name.size() > 255 || !taken.insert(name).second) continue;
    made.push_back(name);
  }
  return made;
}

// ext4 hands "." and ".." out first, the rest in the order of a hash of the
// name; tmpfs "." and "..", then the newest first.
std::vector<std::string> ext4_order(std::mt19937& random, std::vector<std::string> made) {
  std::shuffle(made.begin(), made.end(), random);
  made.insert(made.begin(), {".", ".."});
  return made;
}

std::vector<std::string> tmpfs_order(std::vector<std::string> made) {
  std::reverse(made.begin(), made.end());
  made.insert(made.begin(), {".", ".."});
  return made;
}

Names listed_names(const DosListing& listing) {
  Names names;
  for (std::size_t i = 0; i < listing.names.size(); ++i)
    names.emplace_back(dos_listing_short_name(listing, i), dos_listing_real_name(listing, i));
  return names;
}

Names program_names(const std::vector<std::string>& read_order) {
  std::vector<std::pair<std::string, DosEntryKind>> entries;
  for (std::size_t i = 0; i < read_order.size(); ++i)
    entries.emplace_back(read_order[i], i % 3 == 0 ? DosEntryKind::DIRECTORY : DosEntryKind::PLAIN);
  return listed_names(dos_listing_of(entries));
}

// The first difference, and the read order that led to it.
std::string difference(const Names& expected, const Names& got, const std::vector<std::string>& read_order) {
  std::ostringstream out;
  std::size_t i = 0;
  while (i < expected.size() && i < got.size() && expected[i] == got[i]) ++i;
  out << "at listing position " << i << " of " << expected.size() << ": DOSBox ";
  if (i < expected.size()) out << "\"" << expected[i].first << "\" for \"" << expected[i].second << "\"";
  out << ", eggsel ";
  if (i < got.size()) out << "\"" << got[i].first << "\" for \"" << got[i].second << "\"";
  out << "\nread order (" << read_order.size() << " names):";
  for (std::size_t n = 0; n < read_order.size() && n < 60; ++n) out << " \"" << read_order[n] << "\"";
  return out.str();
}

TEST(DosNamesDifferential, EveryNameAndNumberAsDosboxGivesThemInBothReadOrders) {
  std::mt19937 random(23);
  std::size_t names = 0;
  std::size_t aliases = 0;
  for (int directory = 0; directory < 3000; ++directory) {
    const std::vector<std::string> made = random_directory(random);
    for (const std::vector<std::string>& order : {ext4_order(random, made), tmpfs_order(made)}) {
      const Names expected = dosbox_naming_replay(order);
      const Names got = program_names(order);
      ASSERT_EQ(got, expected) << "directory " << directory << ", " << difference(expected, got, order);
      names += expected.size();
      aliases += static_cast<std::size_t>(std::count_if(expected.begin(), expected.end(), [](const auto& name) {
        return name.first.find('~') != std::string::npos;
      }));
    }
  }
  // The generator must make what it is meant to: many aliases, numbers past 9 and past 99.
  EXPECT_GT(aliases, names / 3) << names << " names";
  std::cout << names << " names compared, " << aliases << " of them aliases or shaped like one\n";
}

// The same with real names shaped like the hashed names of others, which
// take them from names read after; and every hashed name looked up as DOSBox
// looks it up: a short name first, else the first entry in the listing's
// order whose hashed name it is.
TEST(DosNamesDifferential, HashedNamesTakeNamesAndFindEntriesAsInDosboxInBothReadOrders) {
  std::mt19937 random(31);
  std::size_t taken = 0;
  std::size_t found_by_hash = 0;
  for (int directory = 0; directory < 1500; ++directory) {
    const std::vector<std::string> made = random_directory(random, true);
    for (const std::vector<std::string>& order : {ext4_order(random, made), tmpfs_order(made)}) {
      const Names expected = dosbox_naming_replay(order);
      std::vector<std::pair<std::string, DosEntryKind>> entries;
      for (const std::string& name : order) entries.emplace_back(name, DosEntryKind::PLAIN);
      const DosListing listing = dos_listing_of(entries);
      const Names got = listed_names(listing);
      ASSERT_EQ(got, expected) << "directory " << directory << ", " << difference(expected, got, order);
      for (const auto& [short_name, real] : expected)
        if (dos_hashed_shape(real) && short_name != real) ++taken;  // given an alias
      // What DOSBox opens by a name: the entry whose short name it is, else the
      // first in the listing's order whose hashed name it is (each made once).
      std::unordered_map<std::string, std::string> by_short;
      std::unordered_map<std::string, std::string> by_hash;
      for (const auto& [short_name, other] : expected) {
        by_short.emplace(short_name, other);
        by_hash.emplace(dosbox_hashed_name_replay(other), other);
      }
      for (const std::string& real : made) {
        const std::string hashed = dosbox_hashed_name_replay(real);
        std::optional<std::string> want;
        if (const auto named = by_short.find(hashed); named != by_short.end()) {
          want = named->second;
        } else if (const auto hashed_entry = by_hash.find(hashed); hashed_entry != by_hash.end()) {
          want = hashed_entry->second;
          ++found_by_hash;
        }
        const std::optional<std::size_t> index = dos_listing_find(listing, hashed);
        const std::optional<std::string> got_real =
            index ? std::optional<std::string>(dos_listing_real_name(listing, *index)) : std::nullopt;
        ASSERT_EQ(got_real, want) << "directory " << directory << ", looking up " << hashed;
      }
    }
  }
  // The generator must make what it is meant to: names taken by hashed names, entries found by them.
  EXPECT_GT(taken, 1000u);
  EXPECT_GT(found_by_hash, 10000u);
  std::cout << taken << " hashed-shaped names given an alias, " << found_by_hash << " entries found by their hashed names\n";
}

// Long names sharing a start, many at once: numbers of two, three and four
// digits, where the alias loses letters of its start.
TEST(DosNamesDifferential, ThousandsOfLongNamesSharingAStart) {
  std::mt19937 random(13);
  std::vector<std::string> made;
  for (int i = 1; i <= 2500; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "vorby-episode-%06d.egg", i);
    made.push_back(name);
    if (i % 7 == 0) made.push_back("vorbyx-" + random_letters(random, 5) + ".egg");  // a start one letter apart
    if (i % 11 == 0) made.push_back("Vorby Episode " + std::to_string(i));
  }
  for (const std::vector<std::string>& order : {ext4_order(random, made), tmpfs_order(made)}) {
    const Names expected = dosbox_naming_replay(order);
    const Names got = program_names(order);
    ASSERT_EQ(got, expected) << difference(expected, got, order);
  }
}

// Long names that differ early ("dacbad-xqz-000123.egg"), most of their
// first six characters shared by no other name and the rest by twos and
// threes; among them one start many names share, so that its aliases reach
// two digits and lose a letter ("ABCDA~10.EGG"), beside names whose first six
// characters have aliases of their own.
TEST(DosNamesDifferential, ThousandsOfLongNamesThatDifferEarly) {
  std::mt19937 random(41);
  std::vector<std::string> made;
  for (int i = 1; i <= 3000; ++i) {
    std::string start = i % 40 == 0 ? "abcdab" : "";
    while (start.size() < 6) start += "abcd"[below(random, 4)];
    char number[16];
    std::snprintf(number, sizeof number, "-%06d.egg", i);
    made.push_back(start + random_letters(random, 3) + number);
  }
  for (const std::vector<std::string>& order : {ext4_order(random, made), tmpfs_order(made)}) {
    const Names expected = dosbox_naming_replay(order);
    const Names got = program_names(order);
    ASSERT_EQ(got, expected) << difference(expected, got, order);
  }
}

// Made on disk, in ext4's /tmp and in tmpfs's /dev/shm, and read back by the
// program's directory read; the replay gets the order the directory gives.
TEST(DosNamesDifferential, DirectoriesReadFromDiskAsDosboxNamesThem) {
  std::vector<std::string> roots = {"/tmp"};
  if (access("/dev/shm", W_OK) == 0) roots.push_back("/dev/shm");
  for (const std::string& root : roots) {
    std::string scratch = root + "/ddXXXXXX";
    ASSERT_NE(mkdtemp(scratch.data()), nullptr) << root;
    const std::unique_ptr<const std::string, void (*)(const std::string*)> removed(
        &scratch, [](const std::string* made) { std::filesystem::remove_all(*made); });
    std::mt19937 random(31);
    for (int directory = 0; directory < 120; ++directory) {
      const std::string path = scratch + "/" + std::to_string(directory);
      ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
      const std::vector<std::string> made = random_directory(random);
      for (std::size_t i = 0; i < made.size(); ++i) {
        const std::string entry = path + "/" + made[i];
        if (i % 3 == 0) {
          ASSERT_EQ(mkdir(entry.c_str(), 0755), 0) << entry;
        } else {
          const int fd = open(entry.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
          ASSERT_GE(fd, 0) << entry;
          close(fd);
        }
      }
      std::vector<std::string> read_order;
      DIR* listing_dir = opendir(path.c_str());
      ASSERT_NE(listing_dir, nullptr);
      while (const dirent* entry = readdir(listing_dir)) read_order.emplace_back(entry->d_name);
      closedir(listing_dir);

      const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      DosListing listing;
      const bool whole = dos_listing_read(listing, fd);
      close(fd);
      ASSERT_TRUE(whole) << path;
      const Names expected = dosbox_naming_replay(read_order);
      const Names got = listed_names(listing);
      ASSERT_EQ(got, expected) << path << ": " << difference(expected, got, read_order);
    }
  }
}

}  // namespace
