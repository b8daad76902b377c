// Race speech: turns race events into the announcer's sentences and the
// riders' own lines. The game modes, the HUD and the turbo code raise events
// during a frame; Process adds what it detects itself (passing, wrong way,
// shortcut, leading or trailing, falls, beaching, huge air), speaks at most
// one event by a fixed priority order and a chance per event, throttled by
// minimum gaps per announcer row and per rider line, and clears the events.
// It also plays the fixed announcements (pre-race, countdown, trick time
// out, end of race).
//
// Callers: the game audio object owns one (Sound::event); the game modes
// raise events and call Process once per race frame.
// Owns nothing: the game is read through SpeechRace, speech goes through the
// Dialog, chances are drawn from the random source it is given.
// Failures: none; without a game, a dialog or a SpeechRace nothing is said.
#pragma once

#include <cstdint>
#include <functional>

#include "game/audio/Dialog.h"
#include "game/audio/SpeechRace.h"

class HyBaseGame;

class EventSound {
 public:
  static constexpr int cMaxHumanPlayers = 2;
  static constexpr int cMaxCpuPlayers = 6;
  static constexpr int cMaxTotalPlayers = 8;

  enum eEventStates {
    cTrickLand = 0x2, cRepetetive = 0x4, cTrickFall = 0x8, cTrickCustom = 0x10, cHurt = 0x20, cHappy = 0x40,
    cPassing = 0x80, cBoostGate = 0x100, cWrongWay = 0x200, cBeached = 0x400, cHugeAir = 0x800,
    cShortCut = 0x1000, cDoingGood = 0x2000, cDoingPoor = 0x4000, cOutOfBounds = 0x8000, cMegaBoost = 0x10000,
    cMultiplier = 0x20000, cTrickTime = 0x40000, cRaceBoost = 0x80000
  };
  enum ePpStates {
    cPpStateTrickLand, cPpStateFall, cPpStatePassing, cPpStateBoostGate, cPpStateWrongWay, cPpStateBeached,
    cPpStateHugeAir, cPpStateShortCut, cPpStateDoingGood, cPpStateDoingPoor, cPpStateOutOfBounds,
    cPpStateMegaBoost, cPpStateMultiplier, cPpStateTrickAlmostTime, cPpStateRaceBoost, cNumPpStates
  };
  enum eCvStates {
    cCvStateTrickLand, cCvStateFall, cCvStateHurt, cCvStateHappy, cCvStatePassing, cCvStateWooHoo, cNumCvStates
  };
  static const float cPpTimeGaps[cNumPpStates];
  static const float cCvTimeGaps[cNumCvStates];
  static const int cCvPriorities[cNumCvStates];

  EventSound();
  // The speakers, the game reader and the chance draws (unsigned 32-bit).
  void Connect(Dialog* dialog, SndEngine* engine, SpeechRace* links, std::function<uint32_t()> random);

  void InitRace(HyBaseGame* game);
  void Reset();
  void ResetCraft(int human);

  void SetStateTrickLand(int p, int trick_type);
  void SetStateTrickCustom(int p);
  void SetStateRepetetive(int p);
  void SetStateTrickFall(int p);
  void SetStateHappy(int p);
  void SetStateBoostGate(int p);
  void SetStateOutOfBounds();
  void SetStateMegaBoost(int type);
  void SetStateMultiplier(float value);
  void SetStateTrickAlmostTime(int p);
  void SetStateRaceBoost(int p);

  void PlayPreRace();
  void PlayCountDown(int n);
  void PlayTrickOutOfTime(int p);
  void PlayLevelExtro(int p, bool win);

  void Process();

  // Condition keys of a rider from the first two characters of its name.
  static int GetRacerGender(const char* name);
  static int GetRacer(const char* name);
  static int GetPassingWinType(int place);
  static int GetPassingLoseType(int place);

  int state = 0;
  HyBaseGame* race = nullptr;
  int announcer_args[cNumPpStates][3];
  int voice_args[cNumCvStates][2];
  int voice_pid[cNumCvStates];
  float pp_dtime[cNumPpStates];
  float cv_dtime[cMaxTotalPlayers][cNumCvStates];
  float near_dist[cMaxHumanPlayers], prev_dist[cMaxHumanPlayers];
  float time_in_reverse[cMaxHumanPlayers], time_in_first[cMaxHumanPlayers], time_in_last[cMaxHumanPlayers];
  int prev_rank[cMaxHumanPlayers];
  float prev_airZ[cMaxHumanPlayers];
  // The rider-voice slots: the player whose line holds slot i (-1 free) and
  // the row it plays.
  int playerUsingCv[2];
  int nowPlayingCv[2];

  // Events raised, for the game modes' tests: the last mega-boost key and
  // the counts of some events.
  int32_t megaBoostCondition = 0;
  uint32_t megaBoostEvents = 0;
  uint32_t trickAlmostTimeEvents = 0, trickOutOfTimeEvents = 0;

 private:
  bool RandomPercent(float x);
  int GenderOf(int player) const;
  int RiderOf(int player) const;
  void SetHappyLine(int p);
  int SideKey(int p) const { return p == 0 ? 42 : 43; }
  bool AnnouncerBusy() const;
  void PlayAnnouncer(int row, int nArgs);
  void PlayVoice(int row);
  int GetFreeVoice(int row);
  void Say(const int* keys, int n);
  void Detect(float dt);
  void Speak();

  Dialog* dialog_ = nullptr;
  SndEngine* engine_ = nullptr;
  SpeechRace* links_ = nullptr;
  std::function<uint32_t()> random_;
};
