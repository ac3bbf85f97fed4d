// The environment DOSBox starts with: a list chosen here, never the player's
// whole environment, which holds what the game has no business reading
// (tokens, the paths of the player's sessions).
#pragma once

#include <string>
#include <vector>

// What the player's session gives the game, from eggsel's environment.
struct GameEnvironment {
  std::string home;        // HOME as DOSBox sees it (its settings live below)
  std::string display;     // DISPLAY, when the game is given the display; else empty
  std::string xauthority;  // the X cookie's file as DOSBox sees it, with the display
  bool sound = false;      // the sound server is given (XDG_RUNTIME_DIR passed on)
};

// The variables passed on as they stand, when set: the locale, and SDL's
// choice of drivers (which a player may set to play without a window or sound).
constexpr const char* GAME_PASSED_VARIABLES[] = {"LANG", "LC_ALL", "LC_CTYPE", "LC_MESSAGES",
                                                 "SDL_VIDEODRIVER", "SDL_AUDIODRIVER"};
constexpr const char* GAME_PATH = "PATH=/usr/local/bin:/usr/bin:/bin";

// "NAME=value" for each variable DOSBox gets.
std::vector<std::string> game_environment(const GameEnvironment& given);
