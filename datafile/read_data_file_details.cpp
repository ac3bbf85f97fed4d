// Finding a data file by its DOS path, holding it, and showing its details.
#include <string>

#include "datafile/data_file.h"
#include "platform/dosfs/dos_pin.h"

int read_data_file_details(DosView& view, const std::string& path, DosPin& pin) {
  pin = dos_pin_file(view, path);
  return show_held_file_details(path, pin);
}
