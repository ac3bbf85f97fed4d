#include "platform/command_line.h"

#include <filesystem>
#include <system_error>

std::string command_line_path(const std::string& argument) {
  if (argument.find('/') == std::string::npos) return argument;
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(argument, error);
  if (error) return argument;
  // The browser reports directories as the kernel does, without links, so the
  // same file chosen there later compares equal.
  std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  if (error) canonical = path.lexically_normal();
  std::string dos = "C:";
  for (char c : canonical.string()) {
    if (c == '/') c = '\\';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    dos += c;
  }
  return dos;
}
