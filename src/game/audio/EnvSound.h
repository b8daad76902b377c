// Placeholder of the environment sounds (placed loops, reverb zones, turbo
// gates, rushing water): the operations the game audio object calls, doing
// nothing. The environment-sound implementation replaces this file.
#pragma once

class SndEngine;
class AudioGame;

class EnvSound {
 public:
  void Init(SndEngine* engine) { pSE = engine; }
  void Reset() {}
  // Reads the level's environment file (empty name: none) and finds the
  // world's turbo gates.
  void Load(const char* /*fname*/, const AudioGame* /*game*/) {}
  void StartAllSounds() {}
  void StopAllSounds() {}
  void ProcessGame() {}
  void ProcessPreRace() {}

  SndEngine* pSE = nullptr;
};
