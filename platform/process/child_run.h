// Running a program as a child that has nothing of this process's but what
// it is given: no terminal, no handle, no variable of the environment, and
// waiting for it while it runs.
#pragma once

#include <linux/filter.h>

#include <string>
#include <vector>

// What the child is given, and what it does to itself before it starts the program.
struct ChildSetup {
  // Handles it keeps past the standard three, under the same numbers
  // (whatever their close-on-exec flag); every other handle is closed.
  std::vector<int> passed;
  // Its whole environment, "NAME=value" each.
  std::vector<std::string> environment;
  // Confinement the child puts on itself between fork and exec, in this
  // order; a step that fails fails the start (with its errno).
  bool private_network = false;  // a user and a network namespace of its own: no network, no abstract socket of others
  int landlock_ruleset = -1;  // Landlock rules entered, when not -1 (landlock_rules.h)
  bool drop_capabilities = false;
  const std::vector<sock_filter>* syscall_filter = nullptr;  // put on last (game_syscall_filter.h)
};

// How a run of a child program went.
struct ChildRun {
  int error = 0;       // errno of a failed start (fork, the set-up or exec); 0 when it started
  int status = 0;      // its wait status, when it started
  std::string output;  // the last of what it wrote on its standard output and error, as written
};

// At most this much of a child's output is kept (its end).
constexpr std::size_t CHILD_OUTPUT_KEPT = 16384;

// Starts `program` (an absolute path) with `arguments` as a child in a session
// of its own (no controlling terminal), with standard input from /dev/null and
// standard output and error into one pipe read here, ended when this process
// ends, and waits for it by a handle of the process (whatever SIGCHLD's
// disposition was). A signal that would end this process is passed on to the
// child instead and the wait goes on, so that the child ends first and this
// process then ends as it did.
ChildRun run_child(const std::string& program, const std::vector<std::string>& arguments, const ChildSetup& setup);

// Whether a child can have a network namespace of its own here (the system
// lets ordinary users make user namespaces); tried in a child of its own.
bool private_network_possible();

// The lines of a child's output fit to be shown on a terminal: every byte
// that is not printable ASCII taken out, lines left empty dropped, the last
// `count` of them.
std::vector<std::string> printable_lines(const std::string& output, std::size_t count);
