// Making a DOS view.
#include "platform/dosfs/dos_view.h"

#include "platform/dosfs/dos_dir.h"

std::optional<std::string> dos_view_open(DosView& view, std::string* why) {
  // The reset comes first, so nothing of an earlier view survives a failed open.
  view = DosView{};
  return dos_remember_start_dir(view, why);
}
