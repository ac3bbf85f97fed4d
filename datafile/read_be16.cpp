#include <cstdint>

#include "datafile/data_file.h"

std::int16_t read_be16(DosFile& file) {
  const int first = dos_read_byte(file);
  const int second = dos_read_byte(file);
  // Reduced modulo 65536 first, so the conversion to 16 bits is exact.
  const auto bits = static_cast<std::uint16_t>(256 * first + second);
  return static_cast<std::int16_t>(bits);
}
