// Data files (*.EGG): reading the block directory and the information block,
// and showing a file's details in the info panel.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos_file.h"

struct Browser;

// Title and author bytes are stored as the character plus this, modulo 256.
constexpr int TEXT_OFFSET = 0x2A;

// Kind codes returned by read_data_file_details; any other type byte gives
// the type byte plus one (3 to 256).
constexpr int KIND_UNUSABLE = 0;
constexpr int KIND_SECONDARY = 1;
constexpr int KIND_PRIMARY = 2;

constexpr int DETAILS_LINES = 7;

// 256 * first byte + second byte in 16-bit two's complement, a byte past the
// end of the file counting as -1 (so two missing bytes give -257).
std::int16_t read_be16(DosFile& file);

// Opens the data file at the DOS path, shows its details in the info panel
// (or a recoverable error on the status line) and returns its kind. Leaves
// browser.currentDir on the status line.
int read_data_file_details(const Browser& browser, const std::string& path);
