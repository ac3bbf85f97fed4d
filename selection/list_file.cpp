// Reading and saving the list file.
#include "selection/list_file.h"

#include <optional>

#include "platform/dosfs/dos_list_file.h"
#include "platform/dosfs/dos_names.h"
#include "platform/dosfs/dos_replace_file.h"
#include "platform/dosfs/dos_text_file.h"
#include "platform/process/process.h"
#include "screen/screen.h"
#include "selection/selection.h"

namespace {
constexpr char LINE_FEED = '\n';

char convert(int byte) {
  char c = dos_upper(static_cast<char>(byte));
  if (c == '/') c = '\\';
  return c;
}

// One line, converted as it is read. The end-of-file indication is set only by
// a read that finds nothing, so a file ending with a line feed yields one more,
// empty line; a failed read never sets it and the line runs into the limit.
// The line is a zero-terminated text: it ends at its first NUL byte, though
// the bytes after it up to the line end count towards the limit.
std::string read_line(DosTextFile& file) {
  std::string line;
  for (int position = 0;; ++position) {
    if (position == LIST_LINE_BUFFER - 1) fatal_error("Line too long in INI file");
    const char c = convert(dos_text_read_byte(file));
    if (c == LINE_FEED || dos_text_at_end(file)) return line.substr(0, line.find('\0'));
    line += c;
  }
}

// The lines of the "[EGGS]" section, one at a time, as they are read.
struct ListFileReader {
  DosTextFile file;
  bool in_section = false;
};

std::optional<std::string> next_path(ListFileReader& reader) {
  while (!dos_text_at_end(reader.file)) {
    std::string line = read_line(reader.file);
    if (!line.empty() && line[0] == '[')
      reader.in_section = line == "[EGGS]";
    else if (reader.in_section)
      return line;
  }
  return std::nullopt;
}
}  // namespace

void load_list_file(DosView& view, const std::string& name, const Browser& browser, Selection& selection) {
  ListFileReader reader;
  if (!dos_open_list_file(view, reader.file, name)) {
    add_path(view, browser, DEFAULT_ENTRY, selection, true);
    return;
  }
  while (const std::optional<std::string> path = next_path(reader)) add_path(view, browser, *path, selection, true);
  dos_text_close(reader.file);
}

std::string list_file_text(const Selection& selection) {
  std::string text =
      "This is the .ini file for Vorby\r\n"
      "Written by the Vorby Egg Selector for Linux, 2026\r\n"
      "\r\n"
      "[EGGS]\r\n";
  for (int i = 0; i < selection.count; ++i) text += selection.paths[i] + "\r\n";
  return text;
}

namespace {
// The signals that would end the process wait while the file is replaced, so
// that no save is left half done; whatever came meanwhile arrives after it.
ReplaceResult replace_holding_signals(DosView& view, const std::string& name, const std::string& text) {
  const HeldSignals held = platform_hold_signals();
  try {
    const ReplaceResult result = dos_replace_file(view, name, text);
    platform_release_signals(held);
    return result;
  } catch (...) {
    platform_release_signals(held);
    throw;
  }
}
}  // namespace

void save_list_file(DosView& view, const std::string& name, const Selection& selection) {
  switch (replace_holding_signals(view, name, list_file_text(selection))) {
    case ReplaceResult::DONE:
      return;
    case ReplaceResult::CANT_CREATE:
      fatal_error("Can't open file for writing");
    case ReplaceResult::WRITE_FAILED:
      fatal_error("Couldn't write " + name);
  }
}
