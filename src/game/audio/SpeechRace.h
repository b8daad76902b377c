// What the race speech (EventSound) reads of the running game: the game
// mode's racers, places and race state, the AI race's running order and
// zones, and each racer's rider and craft. The game lives above the audio,
// so the program implements this (src/app) over the game mode that
// EventSound::InitRace is given; tests use doubles.
//
// Players are indexed as the game mode does: humans first. Places are 1
// (first) to NumPlayers(). Every call answers a neutral value for an index
// it does not know (false, -1, 0) and never fails.
#pragma once

#include "common/Math/La.h"

class HyBaseGame;

class SpeechRace {
 public:
  virtual ~SpeechRace() = default;
  // The game mode of the race to speak about (null: none).
  virtual void SetGame(HyBaseGame* game) = 0;

  virtual int NumPlayers() const = 0;
  virtual int NumHumans() const = 0;
  // 0 combo race, 1 trick race, 2 time race, 3 rescue.
  virtual int TypeOfRace() const = 0;
  // The trick race's difficulty: 2 Pro, 1 Expert, 0 otherwise.
  virtual int TrickDifficulty() const = 0;
  // Seconds the game has run, and this frame's time.
  virtual float GameTime() const = 0;
  virtual float FrameTime() const = 0;
  virtual bool RaceFinished() const = 0;

  // The rider's name (its first two characters name the rider's nation).
  virtual const char* RiderName(int player) const = 0;
  virtual KyrMath::Vector3 CraftPosition(int player) const = 0;

  // Human players.
  virtual int RankDisplay(int human) const = 0;  // the place the mode shows
  virtual int GetRank(int human) const = 0;
  virtual bool CrossedStart(int human) const = 0;
  virtual bool CrossedFinish(int human) const = 0;
  // The AI race's running order: the player at place (1..), -1 none; and a
  // racer's 2-D position in the AI race.
  virtual int PlayerAtPlace(int place) const = 0;
  virtual bool GuyPosition(int player, float* x, float* y) const = 0;
  // The racer's zone: false when it is in none.
  virtual bool ZoneDistToFinish(int human, float* dist) const = 0;
  // Frames in the current zone when that zone is a shortcut, else -1.
  virtual int ShortcutTimeInZone(int human) const = 0;
  // A rider in a fall state and its speed; false when not falling.
  virtual bool Falling(int player, float* riderSpeed) const = 0;
  // What the craft hit this frame: 0 nothing, 1 another craft, 2 a material.
  virtual int CollisionKind(int human) const = 0;
  virtual int FeedbackLevel(int human) const = 0;
  virtual void SetFeedbackLevel(int human, int level) = 0;
  // Seconds stuck, and seconds stuck out of the water.
  virtual float StuckTime(int human) const = 0;
  virtual float StuckOutOfWaterTime(int human) const = 0;
  // The craft's clean air height while it is fully over the water or
  // higher; false while it is lower.
  virtual bool AirHeight(int human, float* height) const = 0;
};
