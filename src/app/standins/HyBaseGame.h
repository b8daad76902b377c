// Stand-in of the game modes over the game-mode interface
// (game/race/HyBaseGame.h): a race that runs the world (the controllers, the
// world's frame pass, the world's drawing) and ends by itself
// HyStandinGame::raceFrames (kStandinRaceFrames) frames after it starts, as if every racer had crossed
// the finish line; at
// that moment each racer of the world gets a fixed finish time and trick
// score by its place among the world's players (kStandinRaceTimes,
// kStandinTrickScores). The four modes share that behaviour; the race modes
// order the racers by time and by score. The trigger handlers write a log
// line each.
#pragma once

#include <cstdint>

#include "game/race/HyBaseGame.h"

constexpr uint32_t kStandinRaceFrames = 3600;  // two minutes at 30 frames a second
// The finish time (seconds) and trick score of the world's player i.
constexpr float kStandinRaceTimes[8] = {95.5f, 92.25f, 97.75f, 90.5f, 99.25f, 93.75f, 101.0f, 96.25f};
constexpr int32_t kStandinTrickScores[8] = {4250, 6120, 3875, 5480, 2960, 7015, 3340, 4800};

// What the four stand-in modes share.
class HyStandinGame : public HyBaseGame {
 public:
  using HyBaseGame::HyBaseGame;

  // The racers stay where the world put them; the world sets up the views
  // and warps the human players' chase cameras to their craft.
  void EnterStartingLine() override;
  // "GO!": the presentation scenes stop (the world draws the human views).
  void StartRace() override;
  void Init() override { frames = 0; }
  // Back to the start: the animated objects reset, the cameras warped.
  void Reset() override;
  // The race step: the first stops the presentation scenes; each lets the
  // world read the controllers and runs its frame pass; ends the game (the
  // record's gameOver) after raceFrames steps, giving the racers
  // their times and scores.
  void Process() override;
  // Every racer of the world crosses the finish line.
  void FinishRace();
  // The world through each human view.
  void Display() override;
  void InitOSD() override {}
  void DrawOSD() override {}
  // The trigger dispatch's calls, one log line each ("ProcessTurboGate
  // player 0").
  void ProcessTurboGate(BasePlayer* player, CollisionRegion* region) override;
  void ProcessStartLine(BasePlayer* player) override;
  void ProcessFinishLine(BasePlayer* player) override;
  void ProcessOutOfBounds(BasePlayer* player) override;
  void ProcessTimedOutOfBounds(BasePlayer* player, CollisionRegion* region) override;
  void ProcessMultiplier(BasePlayer* player, CollisionRegion* region) override;

  uint32_t frames = 0;  // race steps since Init or Reset
  // The race steps until the race ends: kStandinRaceFrames; the program's
  // tests that run through a whole race shorten it.
  static uint32_t raceFrames;
};

class HyRace : public HyStandinGame {
 public:
  using HyStandinGame::HyStandinGame;
  // The world's racers (8 at most) by finish time, fastest first, into
  // players; returns their number (0 without a world).
  int GetPlacment(BasePlayer** players);
  // The same by trick score, highest first.
  int GetScorePlacement(BasePlayer** players);
};
class HyTrick : public HyRace {
 public:
  using HyRace::HyRace;
};
class HyTime : public HyRace {
 public:
  using HyRace::HyRace;
};
class HyRescue : public HyStandinGame {
 public:
  using HyStandinGame::HyStandinGame;
};
