// Stand-in of the game's audio: the operations the application and the
// screens call, each doing nothing. The operations of Sound are virtual: the
// application's tests put a recording double derived from Sound in its
// place (through GameLinks::newSound), and the real audio keeps them so.
#pragma once

class HyBaseGame;

class SndEngine {
 public:
  // Stops all sounds and the sound driver.
  void Shutdown() {}
};

// Race speech.
class EventSound {
 public:
  // Keeps the game mode for the race's speech.
  void InitRace(HyBaseGame* g) { game = g; }
  void PlayCountDown(int) {}
  HyBaseGame* game = nullptr;
};

enum eSounds { cSndCountDownBeep = 7, cSndCountDownGo = 8 };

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
  // Starts the audio; reads the master volume scale g_SampVolScale.
  virtual void Init();
  virtual void Process() {}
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
