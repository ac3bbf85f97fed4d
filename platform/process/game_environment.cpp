/*
 * Builds DOSBox's environment as "NAME=value" strings: the fixed PATH first, then HOME, DISPLAY
 * with its key file, and passed variables read from this process's own environment.
 */
#include "platform/process/game_environment.h"

#include <cstdlib>

std::vector<std::string> game_environment(const GameEnvironment& given) {
  std::vector<std::string> environment{GAME_PATH};
  if (!given.home.empty()) environment.push_back("HOME=" + given.home);
  if (!given.display.empty()) {
    environment.push_back("DISPLAY=" + given.display);
    // XAUTHORITY is passed only together with a display; without one, the key file path is
    // dropped.
    if (!given.xauthority.empty()) environment.push_back("XAUTHORITY=" + given.xauthority);
  }
  if (given.sound) {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) environment.push_back(std::string("XDG_RUNTIME_DIR=") + runtime);
  }
  for (const char* name : GAME_PASSED_VARIABLES) {
    if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
  }
  return environment;
}
