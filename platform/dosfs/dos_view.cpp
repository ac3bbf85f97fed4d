// Making a DOS view: its directories and the note of its list file, in one step.
#include "platform/dosfs/dos_view.h"

#include "platform/dosfs/dos_dir.h"
#include "platform/dosfs/dos_replace_file.h"

std::optional<std::string> dos_view_open(DosView& view, std::string_view list_file, std::string* why) {
  view = DosView{};
  std::optional<std::string> start = dos_remember_start_dir(view, why);
  if (start) dos_note_list_file(view, list_file);
  return start;
}
