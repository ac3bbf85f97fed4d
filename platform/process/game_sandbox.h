// The sandbox a DOS game runs in: bubblewrap's command line that gives DOSBox
// a file system of its own, made of the game's drive C: and what DOSBox needs
// to run, with no network and no way back to the player's session.
#pragma once

#include <string>
#include <vector>

#include "platform/dosfs/game_drive.h"

constexpr const char* SANDBOX_PROGRAM = "bwrap";      // looked up on PATH (Debian package bubblewrap)
constexpr const char* SANDBOX_DRIVE = "/eggsel/c";    // where DOSBox finds drive C: inside the sandbox
constexpr const char* SANDBOX_XAUTHORITY = "/eggsel/xauthority";  // the game's key to the display, inside

// What the player's session offers DOSBox, from the environment: where its
// home is (a private, empty one stands in for it, with the player's DOSBox
// settings read-only), the sound server, and, once the launch has given it
// (display_access.h), the X display.
struct SandboxHost {
  std::string home;         // $HOME
  std::string runtime_dir;  // $XDG_RUNTIME_DIR
  // The display the game is given: its name (":N", the game's DISPLAY), the
  // server's socket, and the key file, open for reading, bound read-only at
  // SANDBOX_XAUTHORITY (the game's XAUTHORITY). Empty and -1: no display, and
  // neither variable reaches the game.
  std::string display;
  std::string x_socket;
  int xauthority_fd = -1;
  std::vector<std::string> root_links;  // "lib=usr/lib": the names of / that are links, as the host has them
  std::vector<std::string> root_dirs;   // "lib32": those that are directories of their own
};

// The host as this process sees it, with no display.
SandboxHost sandbox_host();

// The bubblewrap argument vector (`sandbox` first) that runs `command` (its
// first element the program's absolute path, open as `program_fd`) in a new sandbox: every namespace
// unshared (no network, no other process, no way to make namespaces of its
// own), a new session (the terminal cannot be steered), ended when this
// process ends; its files the host's /usr, read-only, the few files of /etc a
// program needs, a new /proc and /dev, the sound devices, an empty home and
// /tmp, the display's socket and key, the sound server's socket, the program itself
// where it lies outside /usr, and the game's drive at SANDBOX_DRIVE; the program started in the start directory there. bubblewrap
// writes to `info_fd` once the sandbox's namespaces exist. A data file whose
// DOS path lies in the start directory, or through a name taken on the way,
// is left out: the game finds what its directory holds.
std::vector<std::string> sandbox_arguments(const std::string& sandbox, const GameDrive& drive,
                                           const SandboxHost& host, int info_fd, int program_fd,
                                           const std::vector<std::string>& command);

// The path inside the sandbox of a full DOS path ("C:\\GAMES" is SANDBOX_DRIVE/GAMES).
std::string sandbox_path(const std::string& dos_path);
