// Reading the list file, and noting which file was read.
#include "platform/dosfs/dos_list_file.h"

#include <fcntl.h>

#include <optional>
#include <string>

#include "platform/dosfs/dos_dir.h"
#include "platform/dosfs/dos_file_note.h"
#include "platform/dosfs/regular_file.h"

bool dos_open_list_file(DosView& view, DosTextFile& file, std::string_view name) {
  file = DosTextFile{};
  view.list_file_name = std::string(name);
  view.list_file = DosFileNote{};
  const int dir = view.start.fd.fd;
  if (dir < 0) return false;
  const std::optional<std::string> entry = dos_entry_name(view, dir, name);
  UniqueFd fd = entry ? open_regular_file_at(dir, entry->c_str(), O_RDONLY) : UniqueFd();
  // The note is of the very file opened; of what the name leads to, when none could be.
  view.list_file = fd.fd >= 0 ? dos_note_open_file(fd.fd) : dos_note_entry(dir, entry ? entry->c_str() : nullptr);
  return dos_open_text(file, std::move(fd));
}
