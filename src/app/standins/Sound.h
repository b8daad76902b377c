// Stand-in of the game's audio: the operations the application and the
// screens call. Init starts the sound driver and the sound engine (the real
// SndEngine), Process runs the engine's frame step; the other operations do
// nothing yet. The operations of Sound are virtual: the application's tests
// put a recording double derived from Sound in its place (through
// GameLinks::newSound), and the real audio keeps them so.
#pragma once

#include "common/SndEngine/SndEngine.h"

class HyBaseGame;

// Race speech.
class EventSound {
 public:
  // Keeps the game mode for the race's speech.
  void InitRace(HyBaseGame* g) { game = g; }
  void PlayCountDown(int) {}
  HyBaseGame* game = nullptr;
};

// The front end's menu sounds.
enum eFeSounds {
  cSndMenuChime = 0,         // select
  cSndMenuChshheu = 1,       // back
  cSndMenuSwif = 2,          // move
  cSndMenuWarp = 3,          // accept
  cSndMenuError = 4,         // refused
  cSndMenuThrottleShot = 5,  // craft chosen
};

// Plays one of the menu sounds (an eFeSounds) at once (here: nothing).
class FeSound {
 public:
  static void Play(int /*feSound*/, float /*volume*/, float /*pan*/, float /*pitchModifier*/, float /*pitchBend*/) {}
};

class Sound {
 public:
  virtual ~Sound() = default;
  // Loads the sound driver's IOP module from the disc and starts the sound
  // engine (150 bank emitters, 4 stream emitters, 2 listeners, from the
  // application heap) and its streaming; keeps the master volume scale
  // g_SampVolScale. Without the module the engine runs without a driver.
  virtual void Init();
  // The frame's sound step.
  virtual void Process();
  virtual void EnterFrontEnd() {}
  virtual void ExitFrontEnd() {}
  virtual void EnterPreRace() {}
  virtual void ExitPreRace() {}
  virtual void EnterRace() {}
  virtual void RaceRestart() {}
  virtual void EnterMovie() {}
  virtual void ExitMovie() {}
  virtual void Play(int /*id*/, float /*volume*/, float /*pan*/, float /*pitchModifier*/, float /*pitchBend*/) {}
  virtual void EnterPauseMenu() {}
  virtual void ExitPauseMenu() {}
  virtual void ExitPostRace() {}
  virtual void EnterPostRaceMenu() {}
  virtual void ExitGamePlay() {}

  SndEngine snd_engine;
  EventSound event;
  float masterVolume = 0.0f;
};
