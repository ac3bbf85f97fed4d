// Keeping a game's DOSBox to its own files where no sandbox can be made:
// Landlock rules, which a process puts on itself and on everything it starts
// afterwards. What the rules do not grant is refused: every kind of access
// the running kernel's Landlock knows is ruled (from its version 4, TCP
// binds and connections too; from version 6, abstract Unix sockets and
// signals that leave the game's processes).
#pragma once

#include <string>
#include <vector>

#include "platform/fd/unique_fd.h"

// What the game may reach.
struct GameRules {
  std::vector<std::string> read_only_paths;  // system files (read, list, run); a missing one is skipped
  std::vector<int> read_only_fds;            // files and folders given read-only (read, list; nothing is run)
  std::vector<int> read_write_fds;           // folders the game works in (read, list, write, truncate, make
                                             // and remove files and folders; nothing is run)
  std::vector<std::string> device_paths;     // devices such as /dev/null (read, write, and their requests)
  // Abstract Unix sockets outside the rules refused (from version 6). Off only
  // where the process has a network namespace of its own, whose abstract
  // sockets are its own: the X library tries the display's abstract socket
  // first and gives up on any answer but "not there".
  bool scope_abstract_sockets = true;
};

// The version of Landlock this kernel offers; 0 when it offers none.
int landlock_abi();

// The rules, made here (before the fork). The handle is close-on-exec, as
// Landlock makes it: the child enters it before it closes what it does not
// pass on and before exec. An empty handle when the rules cannot be had,
// with the reason in a player's words in `why` (Landlock missing, or too old
// to keep the game from emptying the files it may only read: version 3 is
// needed).
UniqueFd make_game_ruleset(const GameRules& rules, std::string& why);

// Sets no_new_privs and puts the rules on this process (and what it starts
// from now on); false when the system does not take them. Meant for a child
// between fork and exec: it allocates nothing.
bool enter_ruleset(int ruleset_fd);
