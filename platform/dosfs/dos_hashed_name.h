// The second short name DOSBox answers to for every entry of a directory,
// beside the one it lists: up to 4 characters of the name, "~" up to the
// fifth place, 3 characters of a 16-bit hash of the whole real name, and up
// to 3 characters of its extension ("Crystal Hen Caves.egg" is also
// "CRYS~MZA.EGG", "a b.egg" "A_B~~HCF.EGG"). DOSBox never lists it, but opens
// an entry by it when no short name is that name, and a real name shaped
// like it, read after the entry it belongs to, is taken and gets an alias.
// Pure text, no file system.
#pragma once

#include <string>
#include <string_view>

// The hashed name of a real name, as DOSBox makes it: the extension starts
// at the last dot that is neither the first nor the last character; of the
// part before it and of the extension, a to z are upper-cased and any of
// ' "*+,.;<=>?[]|~' and every byte above 127 becomes "_".
std::string dos_hashed_name(std::string_view real_name);

// True when a name (upper-cased, as DOS looks it up) could be a hashed name:
// a "~" at its fifth place, the characters before it a start and "~"s, three
// hash characters after it, then nothing or a dot and 1 to 3 characters.
bool dos_hashed_shape(std::string_view name);
