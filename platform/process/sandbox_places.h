// Where, inside the game's sandbox, DOSBox reaches a file of the start
// directory: the start directory is there at its DOS path, as it is on the
// disk, so a name of it leads where it leads on the disk, but a symbolic link
// on the way is followed inside the sandbox, where a target outside the start
// directory is not there unless it is put there.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dosfs/dos_view.h"
#include "platform/dosfs/game_drive.h"

// Where the entry that the DOS names `below` lead to from the start directory
// (`start`, at `start_place` inside the sandbox) is reached inside the
// sandbox, as that very file (`held`, a handle of it): a path below
// `start_place` where it lies there itself, or the place a link on the way
// leads to, which the sandbox then makes. Nothing, with `why` set, when the
// names no longer lead to the held file or a link leads where the sandbox can
// hold nothing of the game's.
std::optional<std::string> sandbox_place(DosView& view, const GameFile& start, const std::string& start_place,
                                         const std::vector<std::string_view>& below, int held, std::string& why);

// `path` (absolute) with ".", ".." and repeated slashes resolved by the names alone.
std::string normal_path(std::string_view path);
