// Keys for the code under test come as a user's keys do: from standard input.
#pragma once

#include <string>

// Standard input becomes a file holding `keys`, the bytes as the program reads
// them from anything but a terminal (an extended key is 0 and its scan code).
// Once they are all read the input has ended, and a further key read takes the
// fatal path, which ends the process.
void keys_on_stdin(const std::string& keys);
