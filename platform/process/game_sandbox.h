// The sandbox a DOS game runs in: bubblewrap's command line that gives DOSBox
// a file system of its own, made of the game's drive C: and what DOSBox needs
// to run, with no network and no way back to the player's session.
#pragma once

#include <string>
#include <vector>

#include "platform/dosfs/game_drive.h"

constexpr const char* SANDBOX_PROGRAM = "bwrap";      // looked up on PATH (Debian package bubblewrap)
constexpr const char* SANDBOX_DRIVE = "/eggsel/c";    // where DOSBox finds drive C: inside the sandbox
constexpr const char* SOUND_VARIABLE = "EGGSEL_SOUND";  // "1": the game gets the sound devices and server

// The files of /etc that a program linked with the C library, SDL and a sound
// library reads, and nothing of the player's: no passwd, no hosts, no home.
constexpr const char* GAME_ETC_FILES[] = {"/etc/ld.so.cache", "/etc/localtime", "/etc/machine-id",
                                          "/etc/alsa",        "/etc/asound.conf", "/etc/pulse"};

// The names a root directory of a Debian system may hold programs and libraries under.
constexpr const char* ROOT_PROGRAM_DIRS[] = {"bin", "sbin", "lib", "lib32", "lib64", "libx32"};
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
  bool sound = false;  // the player gave the game the sound devices and the sound server (EGGSEL_SOUND=1)
};

// A file bound read-only at a path inside the sandbox: the start directory's
// own VORBY.EXE and listed data files, wherever DOSBox reaches them there.
struct SandboxFile {
  int fd = -1;
  std::string path;
};

// The host as this process sees it, with no display.
SandboxHost sandbox_host();

// The names of the sandbox's own tree where nothing of the game's may be placed.
bool sandbox_path_is_system(const std::string& path);

// The bubblewrap argument vector (`sandbox` first) that runs `command` (its
// first element the program's absolute path, open as `program_fd`) in a new sandbox: every namespace
// unshared (no network, no other process, no way to make namespaces of its
// own), no capability, a new session (the terminal cannot be steered), ended
// when this process ends; its files the host's /usr, read-only, the few files
// of /etc a program needs, a new /proc and /dev, an empty home and /tmp, the
// display's socket and the game's key to it (display_access.h), the sound devices and server only when `host.sound`, the
// program itself where it lies outside /usr, and the game's drive at
// SANDBOX_DRIVE: the start directory, the data files outside it at their DOS
// paths and `placed` (the files DOSBox reaches through the start directory)
// read-only over themselves; the program started in the start directory
// there, under the system call filter bubblewrap reads from `seccomp_fd`
// (none when -1). bubblewrap writes to `info_fd` once the sandbox's namespaces exist.
std::vector<std::string> sandbox_arguments(const std::string& sandbox, const GameDrive& drive,
                                           const std::vector<SandboxFile>& placed, const SandboxHost& host,
                                           int info_fd, int program_fd, int seccomp_fd,
                                           const std::vector<std::string>& command);

// The path inside the sandbox of a full DOS path ("C:\\GAMES" is SANDBOX_DRIVE/GAMES).
std::string sandbox_path(const std::string& dos_path);
