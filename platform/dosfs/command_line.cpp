// Turning a command-line argument into the DOS path of the file it names.
#include "platform/dosfs/command_line.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/dosfs/dos_dir.h"

namespace {
// A byte below 32 is in no name DOS takes, so no file is ever found by this path.
constexpr const char* NO_DOS_PATH = "C:\\\x01";
}  // namespace

std::string command_line_path(DosView& view, const std::string& argument) {
  if (argument.find('/') == std::string::npos) return argument;
  std::error_code error;
  const std::filesystem::path path = std::filesystem::absolute(argument, error);
  if (error || !path.has_filename()) return NO_DOS_PATH;
  // The browser reports directories as the kernel does, without links, so the
  // same file chosen there later compares equal; the file's own name stays.
  const std::filesystem::path directory = std::filesystem::canonical(path.parent_path(), error);
  if (error) return NO_DOS_PATH;
  const std::optional<std::string> dos_path = dos_path_of_linux_file(view, (directory / path.filename()).string());
  return dos_path ? *dos_path : NO_DOS_PATH;
}
