// Running a piece of a test in a child process: as an ordinary user when the
// case is about permissions (the tests may run as root), and watched, so that
// a child that would wait for ever fails the test instead of hanging it.
#pragma once

#include <functional>
#include <string>

struct ChildResult {
  bool finished = false;  // false: still running after the time allowed, and killed
  int status = -1;        // exit status, or 128 + the signal that ended it
  std::string output;     // what it wrote to standard output and standard error
};

// Runs `body` in a child and returns its status (the child exits with what
// `body` returns unless it ends on its own first). With `as_nobody`, a child of
// root first becomes user nobody, group nogroup, with no other groups.
ChildResult run_in_child(const std::function<int()>& body, bool as_nobody = false, int seconds = 10);

// True when the tests run as root, and so can set up files of other users.
bool running_as_root();

constexpr unsigned NOBODY_UID = 65534;
constexpr unsigned NOGROUP_GID = 65534;
