// The plain units of a computer racer's race script tree.
//
// UnitStarting holds the racer on its grid lane until it leaves the start
// segment; UnitCrashed watches every tick for airborne collisions, falls,
// failed tricks, stuck craft and broken tow springs and brings the craft back
// onto the course; UnitFinish slows the racer after the finish; UnitBookKeeping
// copies the racer's place into its guy; UnitCruiser is the role of a racer
// racing on its own. Each writes its goal into the race target's prim target
// or sets the AI's speed along the path (the path controller's s accelerator)
// directly.
//
// Made by the race script (ScriptRace) in the unit pool; they refer to the
// script's Loc and RaceTarget and own nothing. Failure: a crash recovery that
// finds no failure route out of the racer's segment puts the craft back on its
// own path where the AI point stands.
#pragma once

#include <cstdint>

#include "game/ai/BaseUnits.h"
#include "game/ai/RacerRecords.h"

namespace AI {

class UnitStarting : public BaseRaceUnit {
 public:
  UnitStarting(Racer* racer, Race* race, Loc& loc, RaceTarget& raceTarget);
  int process() override;

  Loc& loc;
  RaceTarget& raceTarget;
};

class UnitCrashed : public BaseRaceUnit {
 public:
  enum State : int32_t {
    cAllClear = 0,
    cJustCollided = 1,
    cLetSpringStretch = 2,
    cSpringCut = 3,
    cReconnect = 4,
    cRecoveryPeriod = 5,
    cTeleport = 6,
  };
  static constexpr int kCutSpringTicks = 61;      // stuck this long: cut the spring
  static constexpr int kStuckResetTicks = 90;     // and with no push left: put back
  static constexpr int kBrokenSpringTicks = 91;   // a cut spring is restored after
  static constexpr int kFallTicks = 151;          // a fall longer than this teleports

  UnitCrashed(Racer* racer, Race* race, Loc& loc, RaceTarget& raceTarget);
  int process() override;

  // The first failure route out of `node` becomes the pending segment and path.
  bool setFailureRoute(SegmentNode* node);
  bool checkForAllClear() const { return !loc.isStichPath; }

  Loc& loc;
  RaceTarget& raceTarget;
  State state = cAllClear;
  int32_t crashTimer = 0;
  int32_t collisionTimer = 0;
  int32_t brokenSpringTimer = 0;
  bool springIsBroken = false;
  int32_t fallTimer = 0;
  int32_t maybeHeWillMakeItTimer = 0;
  int32_t recoveryTimer = 0;
  // The stuck marks already acted on in the current collision episode.
  bool stuckCutDone = false;

 private:
  void setSpeed(float v);
  // The craft back on its own path at the AI point, the spring restored.
  void putBackOnPath();
};

class UnitFinish : public BaseRaceUnit {
 public:
  static constexpr int kSlowdownTicks = 31;

  UnitFinish(Racer* racer, Race* race, Loc& loc, RaceTarget& raceTarget);
  int process() override;

  Loc& loc;
  RaceTarget& raceTarget;
  int32_t slowdownTimer = 0;
};

class UnitBookKeeping : public BaseRaceUnit {
 public:
  UnitBookKeeping(Racer* racer, Race* race, Loc& loc, RaceTarget& raceTarget);
  int process() override;

  Loc& loc;
  RaceTarget& raceTarget;
};

class UnitCruiser : public BaseRaceUnit {
 public:
  UnitCruiser(Racer* racer, Race* race, Loc& loc, RaceTarget& raceTarget);
  int process() override;
  // A cruiser leaves the branch choice to the path switcher.
  bool onRequestPath(ZEvent::Event& event);

  Loc& loc;
  RaceTarget& raceTarget;
};

}  // namespace AI
