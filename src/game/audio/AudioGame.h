// What the game's audio reads of the running game above it: the front-end
// database's choices and sound options, the loaded world's racers (their
// craft, craft sounds, HUD sounds and craft names), the human players' chase
// cameras and the world's turbo gates. The program implements it over
// g_HyApp, g_HyAppFeDB and the world (src/app/AudioGameLinks.cpp) and hands
// it to Sound (Sound::game); the audio's tests use doubles. It is also what
// the environment sounds read of the course (EnvWorld: the humans' craft and
// last trigger crossed, the trigger regions with the turbo gates).
//
// Every operation is a plain read of the game's state; none fails. A racer
// index outside 0..NumRacers()-1 or a human index outside
// 0..NumHumans()-1 gives an empty record (null pointers).
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/Math/La.h"
#include "game/audio/EnvSound.h"

namespace OndelEngine {
class WaterCraft;
}
class CraftSound;
class UISound;

// The player's sound options: index 0 the front end's, index 1 in game.
struct SoundOptions {
  int preset[2] = {1, 1};  // SndPresetID
  int music[2] = {85, 85}, voices[2] = {100, 100}, announcer[2] = {100, 100}, sfx[2] = {85, 85},
      engines[2] = {85, 85};  // percent, 0 to 100
  int mode[2] = {1, 1};       // SndModeID
  int musicTrack = 0;         // SongID
};

// One racer of the loaded world (humans first).
struct AudioRacer {
  OndelEngine::WaterCraft* craft = nullptr;
  CraftSound* craftSound = nullptr;
  UISound* uiSound = nullptr;      // humans only
  const char* craftName = nullptr;  // the craft info's name: a nation, "Generic1" or "Generic2"
  bool cpu = false;
};

class AudioGame : public EnvWorld {
 public:
  virtual ~AudioGame() = default;

  // The front-end database's choices: mode (0 single race, 1 season, 2
  // rescue), race type (0 combo, 1 trick, 2 time), the track being played
  // (1 Lake .. 8 City, 0 none) and the rescue world (0 Jungle, 1 Arctic,
  // 2 Canyon).
  virtual int Mode() const = 0;
  virtual int RaceType() const = 0;
  virtual int Track() const = 0;
  virtual int Rescue() const = 0;

  // The player's sound options, read and written back whole.
  virtual SoundOptions GetSoundOptions() const = 0;
  virtual void SetSoundOptions(const SoundOptions& options) = 0;

  // The loaded world's racers (0 outside game play); NumHumans (EnvWorld)
  // counts its human players.
  virtual int NumRacers() const = 0;
  virtual AudioRacer Racer(int i) const = 0;
  // Human h's chase camera: its eye and the point it looks at; false when
  // that human has no camera.
  virtual bool HumanView(int h, KyrMath::Vector3* eye, KyrMath::Vector3* lookAt) const = 0;
  // The speech database the application loaded (0 announcer, 1 narrator,
  // 2 rider voices) and its size; false when there is none.
  virtual bool SpeechDatabase(int which, void** data, size_t* bytes) const = 0;
};
