/*
 * Builds the bytes of EGG data files and writes them to disk. egg_bytes puts a fixed picture block
 * before the block from egg_information_block and hands both to egg_file, which prefixes the entry
 * count and the directory. append_be16, append_le32 and scramble encode the numbers and texts
 * along the way.
 */
#include "tools/egg_writer.h"

#include <fstream>

namespace {
constexpr int TEXT_OFFSET_BYTE = 0x2A;  // the format's scrambling of titles and authors
const std::string PICTURE_BLOCK = "PIC\x01\x02\x03";

// The stored length defaults to the text's size but can be overridden, while the whole scrambled
// text is always appended, so a length that disagrees with the text can be written on purpose.
void append_text(std::string& bytes, const std::string& text, const std::optional<int>& stored_length) {
  append_be16(bytes, stored_length.value_or(static_cast<int>(text.size())));
  bytes += scramble(text);
}
}  // namespace

void append_be16(std::string& bytes, int value) {
  // Casting to uint16_t keeps the value mod 65536, so -1 is written as 0xFF 0xFF and 1200 as 0x04
  // 0xB0.
  const auto bits = static_cast<std::uint16_t>(value);
  bytes += static_cast<char>(bits >> 8);
  bytes += static_cast<char>(bits & 0xFF);
}

void append_le32(std::string& bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string scramble(const std::string& text) {
  std::string stored;
  // Each byte is shifted by the offset with wraparound, so 'A' (0x41) becomes 0x6B and 0xE0
  // becomes 0x0A.
  for (char c : text) stored += static_cast<char>((static_cast<unsigned char>(c) + TEXT_OFFSET_BYTE) & 0xFF);
  return stored;
}

std::string egg_information_block(const EggDescription& description) {
  std::string block;
  block += static_cast<char>(description.version);
  block += '\0';
  block += static_cast<char>(description.episodes.size());
  block += '\0';
  for (std::size_t i = 0; i < description.episodes.size(); ++i) {
    const int length = description.episodes[i];
    append_be16(block, length);
    // Filler of (L + 2) mod 65536 bytes: for the first episode, 400 gives 402 'a' bytes and -2
    // gives none.
    const auto count = static_cast<std::uint16_t>(length + 2);
    block += std::string(count, static_cast<char>('a' + i % 26));
  }
  append_text(block, description.title, description.title_length);
  append_text(block, description.author, description.author_length);
  block += static_cast<char>(description.type);
  return block;
}

std::string egg_file(const std::vector<EggEntry>& directory, const std::string& blocks) {
  std::string bytes;
  append_be16(bytes, static_cast<int>(directory.size()));
  for (const EggEntry& entry : directory) {
    bytes += entry.tag;
    append_be16(bytes, entry.identifier);
    append_le32(bytes, entry.offset);
  }
  return bytes + blocks;
}

std::string egg_bytes(const EggDescription& description) {
  const auto info_offset = static_cast<std::uint32_t>(PICTURE_BLOCK.size());
  return egg_file({{'P', 1, 0}, {'Z', 1, info_offset}}, PICTURE_BLOCK + egg_information_block(description));
}

bool write_file_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}
