#include <string>

#include "datafile/data_file.h"
#include "platform/dosfs/dos_pin.h"

int read_data_file_details(const Browser& browser, const std::string& path, DosPin& pin) {
  pin = dos_pin_file(path);
  return show_held_file_details(browser, path, pin);
}
