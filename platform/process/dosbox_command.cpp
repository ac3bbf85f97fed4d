// The DOSBox command line for a DOS program; pure text, no file system.
#include "platform/process/dosbox_command.h"

#include "platform/dosfs/dos_names.h"

namespace {

// DOSBox runs the -c commands as lines of a batch file, where "%" starts a
// variable; "%%" stands for one "%".
std::string escape_batch(std::string_view text) {
  std::string result;
  for (char c : text) {
    if (c == '%') result += '%';
    result += c;
  }
  return result;
}

}  // namespace

bool is_dos_program(std::string_view first_bytes) {
  const std::string_view magic = first_bytes.substr(0, 2);
  return magic == "MZ" || magic == "ZM";
}

std::optional<std::vector<std::string>> dosbox_arguments(std::string_view mount, std::string_view dos_dir,
                                                         std::string_view program) {
  if (dos_dir.substr(0, DOS_DRIVE_ROOT.size()) != DOS_DRIVE_ROOT || mount.empty() || mount[0] != '/' ||
      mount.find_first_of(" \t\"<>|") != std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view rest = dos_dir.substr(DOS_DRIVE_ROOT.size());
  if ((!rest.empty() && dos_make_name("", rest) != rest) || program.find('\\') != std::string_view::npos ||
      dos_make_name("", program) != program) {
    return std::nullopt;
  }
  // The user's own [autoexec] is skipped: a drive it mounts as C: would make ours fail.
  // Once C: is there, DOSBox's own commands that reach beyond it (MOUNT,
  // IMGMOUNT, BOOT, CONFIG's writing and setting) are closed to the game.
  return std::vector<std::string>{DOSBOX_PROGRAM,
                                  "-noautoexec",
                                  "-c",
                                  "MOUNT C " + escape_batch(mount),
                                  "-c",
                                  "C:",
                                  "-c",
                                  "CD " + escape_batch(dos_dir.substr(DOS_DRIVE_ROOT.size() - 1)),
                                  "-c",
                                  SECURE_MODE,
                                  "-c",
                                  escape_batch(program),
                                  "-c",
                                  "EXIT"};
}
