// Writes data files (*.EGG) from a description, or byte by byte for damaged
// files: the demo's files, and those the tests and benchmarks read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct EggDescription {
  int version = 5;
  std::vector<int> episodes;  // each episode's stored length L; (L + 2) mod 65536 bytes follow it
  std::string title;
  std::string author;
  int type = 0;  // 1 primary, 0 secondary
  // Stored lengths that differ from the texts' own (e.g. negative ones).
  std::optional<int> title_length;
  std::optional<int> author_length;
};

// One block directory entry.
struct EggEntry {
  char tag;
  int identifier;
  std::uint32_t offset;  // from the first byte after the directory; 0xFFFFFFFF is "no block"
};

// Byte-level pieces, for files built by hand.
void append_be16(std::string& bytes, int value);
void append_le32(std::string& bytes, std::uint32_t value);
std::string scramble(const std::string& text);

// The information block alone: version, episodes, title, author, type.
std::string egg_information_block(const EggDescription& description);
// A header and directory, followed by the blocks as given.
std::string egg_file(const std::vector<EggEntry>& directory, const std::string& blocks);
// A whole data file: a directory of two entries (a picture block "P" of a few
// bytes, then "Z" 1 pointing at the information block after it).
std::string egg_bytes(const EggDescription& description);

// Writes bytes to a Linux path, replacing the file; false on failure.
bool write_file_bytes(const std::string& path, const std::string& bytes);
