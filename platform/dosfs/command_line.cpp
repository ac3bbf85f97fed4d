#include "platform/dosfs/command_line.h"

#include <filesystem>
#include <system_error>

#include "platform/dosfs/dos_dir.h"

std::string command_line_path(const std::string& argument) {
  if (argument.find('/') == std::string::npos) return argument;
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(argument, error);
  if (error) return argument;
  // The browser reports directories as the kernel does, without links, so the
  // same file chosen there later compares equal.
  std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  if (error) canonical = path.lexically_normal();
  return dos_form_of_linux_path(canonical.string());
}
