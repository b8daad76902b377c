// Placeholder of the race speech: the events the game modes, the turbo meter
// and the count-down raise, and the steps the game audio object calls. It
// speaks nothing; it remembers the mega-boost events and counts the trick
// race's time calls. The event-speech implementation replaces this file.
#pragma once

#include <cstdint>

class HyBaseGame;

class EventSound {
 public:
  void InitRace(HyBaseGame* g) { game = g; }
  void Reset() {}
  void ResetCraft(int /*player*/) {}
  void Process() {}
  void PlayCountDown(int) {}
  void SetStateMegaBoost(int condition) {
    megaBoostCondition = condition;
    ++megaBoostEvents;
  }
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
