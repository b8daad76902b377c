// Stand-in of the game's audio: the operations the application, the screens
// and the race gameplay call. Init starts the sound driver and the sound
// engine (the real SndEngine), Process runs the engine's frame step; the
// other operations do nothing yet, except that the race speech remembers the
// last mega-boost event it was given. The operations of Sound are virtual:
// the application's tests put a recording double derived from Sound in its
// place (through GameLinks::newSound), and the real audio keeps them so.
// This library sits below the race gameplay (the players play and reset
// sounds through it) and below the application.
#pragma once

#include <cstdint>

#include "common/SndEngine/SndEngine.h"

namespace KyrCore {
class ZAllocator;
}

class HyBaseGame;
class HyWorld;

// Race speech.
class EventSound {
 public:
  // Keeps the game mode for the race's speech.
  void InitRace(HyBaseGame* g) { game = g; }
  void PlayCountDown(int) {}
  // The turbo meter's announcer event: condition 20 when the meter reaches
  // 0.8, 22 when a mega boost is spent. The stand-in only remembers it.
  void SetStateMegaBoost(int condition) {
    megaBoostCondition = condition;
    ++megaBoostEvents;
  }
  // The game modes' race speech (here: nothing, except that the trick
  // race's two time calls are counted).
  void Reset() {}
  void SetStateBoostGate(int /*player*/) {}
  void SetStateRaceBoost(int /*player*/) {}
  void SetStateOutOfBounds() {}
  void SetStateHappy(int /*player*/) {}
  void SetStateMultiplier(float /*multiplier*/) {}
  void SetStateTrickAlmostTime(int /*player*/) { ++trickAlmostTimeEvents; }
  void PlayTrickOutOfTime(int /*player*/) { ++trickOutOfTimeEvents; }
  void PlayLevelExtro(int /*player*/, bool /*won*/) {}
  HyBaseGame* game = nullptr;
  int32_t megaBoostCondition = 0;  // the last condition raised; 0 = none yet
  uint32_t megaBoostEvents = 0;    // how many were raised
  uint32_t trickAlmostTimeEvents = 0, trickOutOfTimeEvents = 0;
};

// The sounds of one craft (engine, water, wind, collisions, scraping), a
// member of every player. The race mode sets rev_time (seconds; a positive
// value revs the idle engine).
struct CraftSound {
  float rev_time = 0.0f;
};

// The HUD's 13 UI sounds of one human player; nothing plays them yet.
struct UISound {};

// The riders' voices on two speakers (0 and 1): sentences built from voice,
// phrase type and phrase. Nothing is spoken yet.
class Dialog {
 public:
  static void StartVoice(int /*speaker*/, int /*voiceId*/, int /*phraseType*/, int /*phrase*/, int /*startFrame*/) {}
  static void ContinueVoice(int /*speaker*/) {}
  static void StopVoice(int /*speaker*/) {}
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
  // The narrator's sentence of a front-end cue (here: nothing).
  static void PlayNarrator(int /*cue*/) {}
};

class Sound {
 public:
  virtual ~Sound() = default;
  // Loads the sound driver's IOP module from the disc and starts the sound
  // engine (150 bank emitters, 4 stream emitters, 2 listeners, from
  // engineHeap) and its streaming; keeps the master volume scale
  // volumeScale. Without the module the engine runs without a driver;
  // without a heap it is not started.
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
  // A loaded world is complete and about to be played (here: nothing).
  virtual void EnterGamePlay(HyWorld* /*world*/) {}
  virtual void ExitGamePlay() {}
  // A human player's craft was reset: the race speech, the reset sound and
  // the riders' voices of that player start over (here: nothing).
  virtual void ResetCraft(int /*humanPlayer*/) {}
  // The game audio's race frame, and the end of the race's audio (here:
  // nothing).
  virtual void ProcessGame() {}
  virtual void ExitRace() {}
  // The option screens' settings: the front end's (presets overwrite the
  // five front-end volumes) and the in-game ones (here: nothing).
  virtual void SetFEOptions() {}
  virtual void SetIGOptions() {}

  SndEngine snd_engine;
  EventSound event;
  float masterVolume = 0.0f;
  // Given by the program that makes the audio (the application heap and the
  // command line's master volume scale).
  KyrCore::ZAllocator* engineHeap = nullptr;
  float volumeScale = 1.0f;
};
