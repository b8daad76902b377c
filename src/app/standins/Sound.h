// Stand-in of the game's audio: the operations the shell and the front end
// call, each doing nothing.
#pragma once

class HyBaseGame;

class SndEngine {
 public:
  // Stops all sounds and the sound driver.
  void Shutdown() { running = false; }
  bool running = false;
};

// Race speech.
class EventSound {
 public:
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

// Plays one of the menu sounds at once (here: nothing).
class FeSound {
 public:
  static void Play(eFeSounds, float /*volume*/, float /*pan*/ = 0.0f, float /*pitchModifier*/ = 0.0f,
                   float /*pitchBend*/ = 0.0f) {}
};

class Sound {
 public:
  // Starts the audio; reads the master volume scale g_SampVolScale.
  void Init();
  void Process() { ++processCount; }
  void EnterFrontEnd() {}
  void ExitFrontEnd() {}
  void EnterPreRace() {}
  void ExitPreRace() {}
  void EnterRace() {}
  void RaceRestart() {}
  void EnterMovie() {}
  void ExitMovie() {}
  void Play(int, float, float, float, float) {}
  void EnterPauseMenu() {}
  void ExitPauseMenu() {}
  void ExitPostRace() {}
  void EnterPostRaceMenu() {}
  void ExitGamePlay() {}

  SndEngine snd_engine;
  EventSound event;
  float masterVolume = 0.0f;
  unsigned processCount = 0;
};
