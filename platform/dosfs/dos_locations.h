// Inside the DOS view: where the current and the start directory really are.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The Linux path of the current directory, or nothing when it has none (removed,
// or outside the process's root).
std::optional<std::string> linux_current_dir();

// True when a directory's DOS form ("C:\..." as dos_form_of_linux_path gives it,
// from a Linux path holding no backslash in a name) fits DOS: at most DOS_DIR_MAX
// characters and no byte below 32.
bool dos_dir_form_fits(std::string_view linux_path);

// A directory known both by its DOS form and by where it is now.
struct DosPlace {
  std::string dos_form;
  std::string linux_path;
};

// The start directory kept by dos_remember_start_dir, wherever it has moved to
// since (an empty linux_path once it was removed); nothing when none is kept.
std::optional<DosPlace> start_dir_place();
