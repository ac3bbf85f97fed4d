#include "platform/dosfs/dos_pin.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/dosfs/dos_dir.h"

DosPin dos_pin_file(std::string_view dos_path) {
  DosPin pin;
  DosReached reached = dos_reach_guarded(dos_path);
  pin.full_path = std::move(reached.full_path);
  UniqueFd held(reached.fd);
  struct stat status{};
  if (reached.refused) {
    pin.status = PinStatus::NOT_YOURS;
  } else if (held.fd >= 0 && fstat(held.fd, &status) == 0 && S_ISREG(status.st_mode)) {
    pin.status = PinStatus::HELD;
    pin.fd = std::move(held);
    pin.linux_name = std::move(reached.other_real_name);
  }
  return pin;
}
