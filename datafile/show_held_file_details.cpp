// Showing the details of a data file held by handle.
#include <string>

#include "datafile/data_file.h"
#include "platform/dosfs/dos_file.h"
#include "screen/screen.h"

namespace {
// The file's own name, where DOS knows it by another, on the row the details
// leave blank below the path: its bytes as they stand, each shown as the
// screen shows every byte; the panel cuts it to its width, as the path.
std::string name_line(const DosPin& pin) { return pin.linux_name.empty() ? std::string() : "Name:     " + pin.linux_name; }
}  // namespace

int show_held_file_details(const std::string& path, const DosPin& pin) {
  DosFile file;
  const bool opened = dos_open_held(file, pin.status == PinStatus::HELD ? pin.fd.fd : -1);
  show_status("GETTING FILE DETAILS...", false);
  if (!opened) {
    show_error("Couldn't open file for reading");
    return KIND_UNUSABLE;
  }
  const DataFileDetails details = parse_data_file(file, path);
  // The details are drawn only for a file that passed every check; on an error
  // the info panel keeps what it showed and the file stays open until the key.
  if (!details.error.empty()) {
    show_error(details.error);
  } else {
    const char empty_line[1] = {};
    const std::string name = name_line(pin);
    const char* const lines[DETAILS_LINES] = {details.file_line,   name.c_str(),        details.type_line, empty_line,
                                               details.title_line, details.author_line, details.episodes_line};
    show_info_panel(lines, DETAILS_LINES);
  }
  dos_close(file);
  show_status_rest();
  return details.kind;
}
