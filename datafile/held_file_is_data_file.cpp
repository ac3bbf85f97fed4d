/*
 * Tells whether a held file parses without error, and closes it afterwards.
 */
#include "datafile/data_file.h"
#include "platform/dosfs/dos_file.h"

bool held_file_is_data_file(int path_fd) {
  DosFile file;
  if (!dos_open_held(file, path_fd)) return false;
  const bool parsed = parse_data_file(file, "").error.empty();
  dos_close(file);
  return parsed;
}
