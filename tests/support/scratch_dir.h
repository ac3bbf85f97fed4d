// A scratch directory for tests that touch the file system: made fresh under
// /tmp, entered on creation, and left (and removed) when it goes out of scope.
#pragma once

#include <string>

#include "browser/browser_record.h"
#include "platform/dosfs/dos_view.h"

struct ScratchDir {
  std::string path;       // the Linux path of the scratch directory
  std::string previous;   // the working directory before it was entered
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
};

// Changes to a directory by its Linux path, as the tests move; false when it
// cannot. A DOS view made before the move stays where it was: make a new one.
bool enter_directory(const std::string& linux_path);

// A DOS view made in the current directory as the program's start-up makes it
// (its list file EGGS.INI noted as it is now); where the directory has no DOS
// path, a view in which nothing is found.
DosView view_here();

// Helpers for building trees below the current directory.
void make_dir(const std::string& path);
void make_file(const std::string& path, const std::string& content = "");
std::string read_file_bytes(const std::string& path);

// A browser whose directory is the view's current one, as the start-up leaves it.
Browser browser_here(const DosView& view);
