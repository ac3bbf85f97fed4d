// Finding a system program by name on the command search path.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The path of the first executable regular file called `name` in the
// colon-separated directory list `search_path`. Only absolute directories
// count: an empty or relative entry would mean the current directory, the
// game's, whose files must not stand in for a system program.
std::optional<std::string> find_program_in(std::string_view name, std::string_view search_path);

// find_program_in over the PATH of the environment ("/usr/bin:/bin" when unset).
std::optional<std::string> find_program_on_path(std::string_view name);
