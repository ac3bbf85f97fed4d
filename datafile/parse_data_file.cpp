#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "datafile/data_file.h"
#include "platform/dosfs/dos_file.h"

namespace {
constexpr int LABEL_WIDTH = 10;
constexpr int TEXT_KEPT = 45;  // label plus text fills the 55-cell info panel exactly

constexpr char INFO_TAG = 'Z';
constexpr int INFO_IDENTIFIER = 1;
constexpr std::uint32_t NO_BLOCK = 0xFFFFFFFFu;
constexpr int ENTRY_SIZE = 7;
constexpr int HEADER_SIZE = 2;
constexpr int FIRST_VERSION = 4;
constexpr int LAST_VERSION = 6;
constexpr int BYTE_PAST_END = 255;  // what a missing byte counts as where it is stored as a character

// Each entry's offset is read over all ones: the bytes the file still holds
// fill it from its low end, so an entry cut short keeps ones in its high bytes.
std::uint32_t read_block_offset(DosFile& file) {
  unsigned char bytes[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  dos_read_block(file, bytes, 4);
  std::uint32_t offset = 0;
  for (int i = 0; i < 4; ++i) offset |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
  return offset;
}

// Only the first "Z" entry with identifier 1 counts, whatever offset it carries.
std::uint32_t find_information_block(DosFile& file, int entries) {
  for (int i = 0; i < entries; ++i) {
    const int tag = dos_read_byte(file);
    const int identifier = read_be16(file);
    const std::uint32_t offset = read_block_offset(file);
    if (tag == INFO_TAG && identifier == INFO_IDENTIFIER) return offset;
  }
  return NO_BLOCK;
}

// A byte unscrambling to 0 ends the shown text, but every stored byte is read.
void read_text(DosFile& file, char* line) {
  const int length = read_be16(file);
  for (int i = 0; i < length; ++i) {
    if (i == TEXT_KEPT) {
      dos_skip(file, length - TEXT_KEPT);
      break;
    }
    int stored = dos_read_byte(file);
    if (stored < 0) stored = BYTE_PAST_END;
    line[LABEL_WIDTH + i] = static_cast<char>((stored - TEXT_OFFSET) & 0xFF);
  }
}
}  // namespace

DataFileDetails parse_data_file(DosFile& file, const std::string& path) {
  DataFileDetails details;
  const int entries = read_be16(file);
  const std::uint32_t block = find_information_block(file, entries);
  if (block == NO_BLOCK) {
    details.error = "No information block";
    return details;
  }
  // Computed as the format's 32-bit arithmetic wraps, for any count and offset.
  const std::uint32_t position = static_cast<std::uint32_t>(HEADER_SIZE) +
                                 static_cast<std::uint32_t>(ENTRY_SIZE) * static_cast<std::uint32_t>(entries) + block;
  dos_seek(file, static_cast<std::int32_t>(position));
  const int version = dos_read_byte(file);
  if (version < FIRST_VERSION || version > LAST_VERSION) {
    details.error = "Not a data file for this version of Vorby";
    return details;
  }
  dos_read_byte(file);
  const int episodes = dos_read_byte(file);
  dos_read_byte(file);
  std::snprintf(details.file_line, sizeof details.file_line, "File:     %s", path.c_str());
  std::snprintf(details.episodes_line, sizeof details.episodes_line, "Episodes: %i", episodes);
  for (int i = 0; i < episodes; ++i) {
    const int length = read_be16(file);
    dos_skip(file, static_cast<std::uint16_t>(length + 2));
  }
  std::memcpy(details.title_line, "Title:    ", LABEL_WIDTH);
  std::memcpy(details.author_line, "Author:   ", LABEL_WIDTH);
  read_text(file, details.title_line);
  read_text(file, details.author_line);
  details.kind = dos_read_byte(file) + 1;
  std::snprintf(details.type_line, sizeof details.type_line, "Type:     %s data file",
                details.kind == KIND_PRIMARY ? "Primary" : "Secondary");
  return details;
}
