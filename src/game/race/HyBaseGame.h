// The game-mode interface: the rules of a race as the application, the
// players, the world's trigger dispatch, the audio and the front end reach
// them. One object of a mode derived from it (the game modes, game/modes) is
// built in the game heap after the world is loaded and lives until the heap
// is cleared; it refers to the world and the application's audio without
// owning them.
//
// The players ask it for a reset place (GetResetPos) and tell it when a
// human craft was reset (ResetCraft), and read raceStarted / raceFinished to
// choose their control mode. The operations a mode must give are pure; the
// others answer "nothing" here (no rank, no score, no time), so a mode that
// does not keep such a thing needs not say so. No operation reports a
// failure to its caller.
#pragma once

#include <cstdint>

#include "common/Math/La.h"

class BasePlayer;
class CollisionRegion;
class HumanPlayer;
class HyWorld;
class Sound;

class HyBaseGame {
 public:
  // What TypeOfRace answers.
  enum RaceType : int32_t { cCombo = 0, cTrick = 1, cTime = 2, cRescue = 3 };

  HyBaseGame(HyWorld* w, Sound* s) : world(w), sound(s) {}
  virtual ~HyBaseGame() = default;

  // The kind of race (a RaceType).
  virtual int TypeOfRace() { return cCombo; }
  // Puts every racer on its start place.
  virtual void EnterStartingLine() = 0;
  // One frame before the start: the racers are held on the line.
  virtual void ProcessStartingLine() {}
  // "GO!": the race starts.
  virtual void StartRace() = 0;
  // Every frame once the race is finished: the wait before its end.
  virtual void ProcessFinishLine() {}
  // The end of the race: the results and the end of the game period.
  virtual void EndRace() {}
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
  // Human h's place (1 first; 0 none), its previous place, its trick score
  // and the time its HUD shows.
  virtual int GetRank(int /*human*/) { return 0; }
  virtual int GetPrevRank(int /*human*/) { return 0; }
  virtual uint32_t GetScore(int /*human*/) { return 0; }
  virtual float GetSplitTime(int /*human*/) { return 0.0f; }
  // The world's trigger dispatch: a player's craft crossed a region of that
  // kind (the region is the one crossed). The base does nothing.
  virtual void ProcessTurboGate(BasePlayer* /*player*/, CollisionRegion* /*region*/) {}
  virtual void ProcessStartLine(BasePlayer* /*player*/) {}
  virtual void ProcessFinishLine(BasePlayer* /*player*/) {}
  virtual void ProcessOutOfBounds(BasePlayer* /*player*/) {}
  virtual void ProcessTimedOutOfBounds(BasePlayer* /*player*/, CollisionRegion* /*region*/) {}
  // Rescue regions; nothing dispatches them.
  virtual void ProcessVictim(BasePlayer* /*player*/, int /*trigger*/) {}
  virtual void ProcessRescueDock(BasePlayer* /*player*/, int /*trigger*/) {}
  virtual void ProcessMultiplier(BasePlayer* /*player*/, CollisionRegion* /*region*/) {}
  // Builds the HUD; after Init.
  virtual void InitOSD() = 0;
  // Resets the HUD (a restart), its per-frame work, and its drawing.
  virtual void ResetOSD() {}
  virtual void ProcessOSD() {}
  virtual void DrawOSD() = 0;

  bool Started() const { return raceStarted; }
  bool Finished() const { return raceFinished; }

  HyWorld* world;             // the loaded course, not owned
  Sound* sound;               // the application's audio, not owned
  bool raceFinished = false;  // every human player has finished
  bool raceStarted = false;   // after "GO!"
  float postRaceDelay = 0.0f;  // seconds since raceFinished was first seen
};
