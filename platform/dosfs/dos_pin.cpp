// Holding a listed data file by handle from the moment it is admitted.
#include "platform/dosfs/dos_pin.h"

#include <sys/stat.h>

#include "platform/dosfs/dos_dir.h"
#include "platform/fd/handle_identity.h"

DosPin dos_pin_file(DosView& view, std::string_view dos_path) {
  DosPin pin;
  DosReached reached = dos_reach_guarded(view, dos_path);
  pin.full_path = std::move(reached.full_path);
  struct stat status{};
  // A refused path is NOT_YOURS even when a handle was reached; the refusal is checked first.
  if (reached.refused) {
    pin.status = PinStatus::NOT_YOURS;
  } else if (reached.fd.fd >= 0 && fstat(reached.fd.fd, &status) == 0 && S_ISREG(status.st_mode)) {
    // Only a handle that fstat shows to be a plain file becomes HELD; a directory, a device or a
    // failed reach leaves NO_FILE.
    pin.status = PinStatus::HELD;
    pin.fd = std::move(reached.fd);
    pin.linux_name = std::move(reached.other_real_name);
  }
  return pin;
}

bool dos_pins_same_file(const DosPin& a, const DosPin& b) {
  // Both statuses are checked before the handles, so two pins that hold nothing never count as one
  // file.
  return a.status == PinStatus::HELD && b.status == PinStatus::HELD && same_file_fd(a.fd.fd, b.fd.fd);
}
