// Stand-in of the game modes: a race with no players that ends by itself
// kStandinRaceFrames frames after it starts, as if every racer had crossed
// the finish line; the four modes share that behaviour.
#pragma once

#include <cstdint>

class HyWorld;
class Sound;

constexpr uint32_t kStandinRaceFrames = 150;  // five seconds at 30 frames a second

class HyBaseGame {
 public:
  HyBaseGame(HyWorld* w, Sound* s) : world(w), sound(s) {}
  virtual ~HyBaseGame() = default;

  virtual void EnterStartingLine() {}
  virtual void StartRace() {}
  virtual void Init() { frames = 0; }
  virtual void Reset() { frames = 0; }
  // The race step: ends the game (the record's gameOver) after
  // kStandinRaceFrames steps.
  virtual void Process();
  virtual void Display() { ++displayCount; }
  virtual void InitOSD() {}
  virtual void DrawOSD() { ++osdCount; }

  HyWorld* world;
  Sound* sound;
  uint32_t frames = 0;
  uint32_t displayCount = 0;
  uint32_t osdCount = 0;
};

class HyRace : public HyBaseGame {
 public:
  using HyBaseGame::HyBaseGame;
};
class HyTrick : public HyRace {
 public:
  using HyRace::HyRace;
};
class HyTime : public HyRace {
 public:
  using HyRace::HyRace;
};
class HyRescue : public HyBaseGame {
 public:
  using HyBaseGame::HyBaseGame;
};
