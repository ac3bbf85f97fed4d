/*
 * Builds the list of files the game gets from the selection's pins. A held pin whose handle reads
 * as a data file is passed on. A NOT_YOURS pin is only named on standard error.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "datafile/data_file.h"
#include "platform/dosfs/dos_pin.h"
#include "selection/list_file.h"
#include "selection/selection.h"

std::vector<GameFile> game_files(const Selection& selection) {
  std::vector<GameFile> files;
  for (int i = 0; i < selection.count; ++i) {
    const DosPin& pin = selection.pins[i];
    if (pin.status == PinStatus::NOT_YOURS) {
      // The pin's full path when it has one, else the path the slot was admitted by.
      const std::string& named = pin.full_path.empty() ? selection.paths[i] : pin.full_path;
      std::fprintf(stderr, "eggsel: %s is not yours and lies in a directory others can write: the game does not get it\n",
                   named.c_str());
    }
    // Any other pin, and a held file failing the data-file check, is left out without a message.
    if (pin.status == PinStatus::HELD && held_file_is_data_file(pin.fd.fd))
      files.push_back(GameFile{pin.full_path, pin.fd.fd});
  }
  std::fflush(stderr);
  return files;
}
