// Which entry of one directory a DOS name reaches, the directory known by its handle.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The real name, in the directory open as `dir_fd`, of the entry DOS reaches by `dos_name` (one name, no path), or nothing when DOS reaches none.
std::optional<std::string> dos_entry_name(int dir_fd, std::string_view dos_name);
