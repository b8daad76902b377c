// The game-mode interface: the rules of a race as the application, the
// players, the audio and the front end reach them. One object of a mode
// derived from it is built in the game heap after the world is loaded and
// lives until the heap is cleared; it refers to the world and the
// application's audio without owning them.
//
// The players ask it for a reset place (GetResetPos) and tell it when a
// human craft was reset (ResetCraft), and read raceStarted / raceFinished to
// choose their control mode. The modes themselves are not built yet: the
// application's stand-ins (src/app/standins) derive from this class.
#pragma once

#include "common/Math/La.h"

class BasePlayer;
class CollisionRegion;
class HumanPlayer;
class HyWorld;
class Sound;

class HyBaseGame {
 public:
  HyBaseGame(HyWorld* w, Sound* s) : world(w), sound(s) {}
  virtual ~HyBaseGame() = default;

  // Puts every racer on its start place.
  virtual void EnterStartingLine() = 0;
  // "GO!": the race starts.
  virtual void StartRace() = 0;
  // The pre-game step, before InitOSD.
  virtual void Init() {}
  // Restarts the race from the starting line.
  virtual void Reset() = 0;
  // One race frame.
  virtual void Process() = 0;
  // Draws the race (the world through each human view).
  virtual void Display() = 0;
  // A human player's craft has been reset (the last step of the reset).
  virtual void ResetCraft(HumanPlayer* /*player*/) {}
  // A reset place (plan position and heading direction) for the player's
  // craft; false when the mode has none, and the player returns to where it
  // was last reset.
  virtual bool GetResetPos(BasePlayer* /*player*/, KyrMath::Vector2* /*pos*/, KyrMath::Vector2* /*dir*/) {
    return false;
  }
  // The world's trigger dispatch: a player's craft crossed a region of that
  // kind (the region is the one crossed). The base does nothing.
  virtual void ProcessTurboGate(BasePlayer* /*player*/, CollisionRegion* /*region*/) {}
  virtual void ProcessStartLine(BasePlayer* /*player*/) {}
  virtual void ProcessFinishLine(BasePlayer* /*player*/) {}
  virtual void ProcessOutOfBounds(BasePlayer* /*player*/) {}
  virtual void ProcessTimedOutOfBounds(BasePlayer* /*player*/, CollisionRegion* /*region*/) {}
  virtual void ProcessMultiplier(BasePlayer* /*player*/, CollisionRegion* /*region*/) {}
  // Builds the HUD; after Init.
  virtual void InitOSD() = 0;
  // Draws the HUD.
  virtual void DrawOSD() = 0;

  bool Started() const { return raceStarted; }
  bool Finished() const { return raceFinished; }

  HyWorld* world;             // the loaded course, not owned
  Sound* sound;               // the application's audio, not owned
  bool raceFinished = false;  // every human player has finished
  bool raceStarted = false;   // after "GO!"
  float postRaceDelay = 0.0f;  // seconds since raceFinished was first seen
};
