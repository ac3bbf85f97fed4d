/*
 * Looks up a bare program name in a colon-separated directory list, trying each absolute entry in
 * order and returning the first candidate that is an executable regular file.
 */
#include "platform/process/program_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

std::optional<std::string> find_program_in(std::string_view name, std::string_view search_path) {
  if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  for (;;) {
    const std::size_t colon = search_path.find(':');
    const std::string_view directory = search_path.substr(0, colon);
    // Empty or relative entries are passed over: in "::bin:/usr/bin" only /usr/bin is tried.
    if (!directory.empty() && directory[0] == '/') {
      std::string candidate(directory);
      if (candidate.back() != '/') candidate += '/';
      candidate += name;
      struct stat status{};
      // access checks execute permission for the real user.
      if (stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    search_path.remove_prefix(colon + 1);
  }
}

std::optional<std::string> find_program_on_path(std::string_view name) {
  const char* search_path = std::getenv("PATH");
  return find_program_in(name, search_path != nullptr ? search_path : "/usr/bin:/bin");
}
