// A scratch directory for tests that touch the file system: made fresh under
// /tmp, entered on creation, and left (and removed) when it goes out of scope.
#pragma once

#include <string>

struct ScratchDir {
  std::string path;       // the Linux path of the scratch directory
  std::string previous;   // the working directory before it was entered
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
};

// Changes to a directory by its Linux path, as the tests move; false when it
// cannot. The DOS view starts afresh there, as after the program's own moves.
bool enter_directory(const std::string& linux_path);

// Helpers for building trees below the current directory.
void make_dir(const std::string& path);
void make_file(const std::string& path, const std::string& content = "");
std::string read_file_bytes(const std::string& path);

struct Browser;
// A browser whose directory is the current one, as the start-up leaves it.
Browser browser_here();
