// A deliberately plain replay of how DOSBox 0.74-3 names a directory's entries,
// step by step, with its quadratic lists: the reference the program's naming
// is checked against. It shares no code with the program's naming.
#pragma once

#include <string>
#include <utility>
#include <vector>

// Every entry's short name, given the real names in the order the directory
// yields them: (short name, real name) pairs in the order DOSBox keeps its
// file list (by short name, then in the order read).
std::vector<std::pair<std::string, std::string>> dosbox_naming_replay(const std::vector<std::string>& read_order);

// The second short name DOSBox answers to for an entry (its first 4
// characters, "~", 3 characters of a hash of the whole name, the extension),
// made step by step.
std::string dosbox_hashed_name_replay(const std::string& real_name);
