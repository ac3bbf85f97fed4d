// Data files (*.EGG): reading the block directory and the information block,
// and showing a file's details in the info panel. Each operation is
// implemented by the file of its name.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dosfs/dos_file.h"
#include "platform/dosfs/dos_pin.h"
#include "platform/dosfs/dos_view.h"

// Title and author bytes are stored as the character plus this, modulo 256.
constexpr int TEXT_OFFSET = 0x2A;

// Kind codes returned by read_data_file_details; any other type byte gives
// the type byte plus one (3 to 256).
constexpr int KIND_UNUSABLE = 0;
constexpr int KIND_SECONDARY = 1;
constexpr int KIND_PRIMARY = 2;

constexpr int DETAILS_LINES = 7;
constexpr int PATH_LINE_BUFFER = 160;  // "File:     " and the path, cut to 159 characters
constexpr int LINE_BUFFER = 60;

// What a data file's directory and information block say, as the info panel
// shows it: each line zero-terminated within its buffer.
struct DataFileDetails {
  int kind = KIND_UNUSABLE;
  std::string error;  // the recoverable message; empty when the lines are to be shown
  char file_line[PATH_LINE_BUFFER] = {};
  char type_line[LINE_BUFFER] = {};
  char title_line[LINE_BUFFER] = {};
  char author_line[LINE_BUFFER] = {};
  char episodes_line[LINE_BUFFER] = {};
};

// 256 * first byte + second byte in 16-bit two's complement, a byte past the
// end of the file counting as -1 (so two missing bytes give -257).
std::int16_t read_be16(DosFile& file);

// Reads an open data file from its start: walks the block directory to the
// information block, checks the version and formats the details. A byte past
// the end counts as the format says; nothing is ever read out of bounds.
DataFileDetails parse_data_file(DosFile& file, const std::string& path);

// Finds the data file at the DOS path and holds it by `pin` (dos_pin.h, under
// the rule of shared directories), then shows its details read through that
// very handle, as show_held_file_details does, and returns its kind.
int read_data_file_details(DosView& view, const std::string& path, DosPin& pin);

// Opens the file a pin holds (none: a file that cannot be opened), shows its
// details in the info panel, `path` on their first line and, when DOS reached
// the file by a name that is not its own, its Linux name on the line below
// (or a recoverable error on the status line), and returns its kind. Leaves
// the status line at rest (screen.h).
int show_held_file_details(const std::string& path, const DosPin& pin);

// Whether the file an O_PATH handle holds is a data file: its information block
// read through that handle without an error (nothing is shown).
bool held_file_is_data_file(int path_fd);
