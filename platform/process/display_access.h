// The game's way to the player's X display: a key of its own, which the X
// server marks untrusted (its SECURITY extension), so that the game's window
// is drawn and gets its own keys while the player's other windows can be
// neither read nor typed into; or, where the display cannot be given so, why.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/fd/unique_fd.h"

constexpr const char* XAUTH_PROGRAM = "xauth";          // looked up on PATH (Debian package xauth)
constexpr const char* X_SOCKET_DIR = "/tmp/.X11-unix";  // where a local X server's sockets lie
// How long the game's key outlives its last use: the X server revokes it once
// that many seconds have passed with no program connected by it (counted from
// its making until DOSBox first connects, and again after DOSBox leaves). Room
// for DOSBox to start on a busy machine; the game's own connection keeps it
// alive however long the game lasts.
constexpr int DISPLAY_KEY_TIMEOUT_SECONDS = 120;

// What the player's session says of its display, from the environment.
struct DisplayHost {
  std::string display;        // $DISPLAY
  std::string xauthority;     // $XAUTHORITY: the player's own keys (unset: ~/.Xauthority)
  std::string home;           // $HOME
  std::string runtime_dir;    // $XDG_RUNTIME_DIR: where the game's key is kept, when it is the player's
  std::string temporary_dir;  // $TMPDIR (else /tmp): where it is kept otherwise
  std::string search_path;    // $PATH: where xauth is found
  std::string socket_dir = X_SOCKET_DIR;
};

// The host as this process's environment gives it.
DisplayHost display_host();

// The display as the game gets it. `cookie` is the key file, open for reading:
// the sandbox binds it read-only from this handle, and a game run without a
// sandbox is told its path in XAUTHORITY. `folder` (mode 0700, eggsel's own)
// holds it and goes with remove_display_access.
struct DisplayAccess {
  std::string display;      // ":N", as the game's DISPLAY
  std::string socket_path;  // the X server's socket: X_SOCKET_DIR/XN
  UniqueFd cookie;
  std::string cookie_path;
  std::string folder;
};

// Why the display cannot be given.
enum class DisplayRefusal {
  NONE,
  NOT_SET,           // DISPLAY is not set
  NOT_LOCAL,         // a display over the network (host:N), which the game cannot reach
  UNREACHABLE,       // no X server answers on the display's socket
  OPEN_WITHOUT_KEY,  // the server lets the player's programs in with no key at all (xhost)
  NO_XAUTH,          // xauth is not installed
  NO_SECURITY,       // the server cannot make an untrusted key (no SECURITY extension)
  KEY_FAILED,        // the key could not be made for another reason
};

struct DisplayDecision {
  std::optional<DisplayAccess> access;  // the display, when it can be given
  DisplayRefusal refusal = DisplayRefusal::NONE;
  std::string reason;                   // else why not, in a player's words
};

// Decides whether the game can be given the display `host` names, and if so
// makes its key: the display must be a local one (":N", ":N.S", "unix:N"),
// answer on its socket, and refuse a program that brings no key (a server
// that lets the player's programs in without one, by xhost's SI:localuser or
// LOCAL: or with access control off, lets the game in as them, whatever key
// it is given); then xauth, run as a child with the player's keys, asks the
// server for an untrusted key that lapses DISPLAY_KEY_TIMEOUT_SECONDS after
// its last use, written into a new private folder in the runtime directory
// (or else the temporary one).
DisplayDecision give_display(const DisplayHost& host);

// Closes the key file and removes it with its folder.
void remove_display_access(DisplayAccess& access);

// The number N of a display on this machine (":N", ":N.S", "unix:N.S"); nothing for another.
std::optional<unsigned> local_display_number(std::string_view display);
