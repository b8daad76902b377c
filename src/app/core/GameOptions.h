// The game options of the application object (HyApp::options): the sound
// switches and levels the pause and option screens read, set to their
// defaults when the framework starts (InitGameOptions).
#pragma once

#include <cstdint>

struct GameOptions {
  uint8_t sound;
  uint8_t surround;
  uint8_t playByPlay;
  uint8_t crowd;
  uint8_t sfx;
  uint8_t music;
  int8_t pad[2];
};
