// DOSBox's hashed short names.
#include "platform/dosfs/dos_hashed_name.h"

#include <cstdint>

#include "platform/dosfs/dos_names.h"

namespace {

// The hash is 16 bits, of which the name shows 15: 5 bits a character.
constexpr std::string_view HASH_CHARACTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
constexpr std::size_t HASHED_START_MAX = 4;
constexpr std::size_t HASHED_TILDE = 4;  // where the "~" padding ends
constexpr std::size_t HASH_LENGTH = 3;

// A byte as the hash takes it: A to Z as a to z, and 255 as 0xFFFF (as if
// it were the end-of-file mark -1 in 16 bits); every other byte as it is.
std::uint32_t hashed_byte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte == 0xFF) return 0xFFFF;
  if (byte >= 'A' && byte <= 'Z') return byte - 'A' + 'a';
  return byte;
}

// Each byte shifts the hash left by 3 and right by 5, and is mixed in with
// the next byte above it.
std::uint32_t name_hash(std::string_view name) {
  std::uint32_t hash = 0xBEEF;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const std::uint32_t next = i + 1 < name.size() ? hashed_byte(name[i + 1]) << 8 : 0;
    hash = ((hash << 3) ^ (hash >> 5) ^ hashed_byte(name[i]) ^ next) & 0xFFFF;
  }
  return hash;
}

char hashed_character(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte > 127 || std::string_view(" \"*+,.;<=>?[]|~").find(c) != std::string_view::npos) return '_';
  return dos_upper(c);
}

}  // namespace

std::string dos_hashed_name(std::string_view real_name) {
  std::size_t dot = real_name.empty() ? std::string_view::npos : real_name.substr(0, real_name.size() - 1).rfind('.');
  if (dot == 0) dot = std::string_view::npos;
  const std::string_view start = real_name.substr(0, std::min(dot, HASHED_START_MAX));
  std::string hashed;
  for (char c : start) hashed += hashed_character(c);
  hashed.append(HASHED_TILDE + 1 - hashed.size(), '~');
  const std::uint32_t hash = name_hash(real_name);
  for (int shift : {10, 5, 0}) hashed += HASH_CHARACTERS[(hash >> shift) & 31];
  if (dot != std::string_view::npos) {
    hashed += '.';
    for (char c : real_name.substr(dot + 1, DOS_EXTENSION_MAX)) hashed += hashed_character(c);
  }
  return hashed;
}

bool dos_hashed_shape(std::string_view name) {
  constexpr std::size_t BASE = HASHED_TILDE + 1 + HASH_LENGTH;
  if (name.size() < BASE || name[HASHED_TILDE] != '~' || name[0] == '~') return false;
  if (name.size() != BASE && (name[BASE] != '.' || name.size() < BASE + 2 || name.size() > BASE + 1 + DOS_EXTENSION_MAX))
    return false;
  const std::size_t tilde = name.find('~');
  if (name.substr(tilde, HASHED_TILDE + 1 - tilde).find_first_not_of('~') != std::string_view::npos) return false;
  for (std::size_t i = HASHED_TILDE + 1; i < BASE; ++i)
    if (HASH_CHARACTERS.find(name[i]) == std::string_view::npos) return false;
  return true;
}
