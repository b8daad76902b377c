// The race script tree of a computer racer.
//
// AI::ScriptRace ("raceMain") is the root the race builds for each computer
// racer: it holds the racer's Loc and RaceTarget and runs, every tick, the
// crash watch, then the race stages (start, racing, finish) beside the
// primitive driving script and the book-keeping:
//
//   raceMain <  crashed, race
//   race     [  raceStages (t), prim, bookKeeping
//   raceStages ( starting, initRacing, whileRacing, finish
//   whileRacing [ evalRacing (t), racing
//
// AI::ScriptRacing ("racing") chooses each tick the racer's role toward the
// humans: leader, follower (AI::ScriptLeader, AI::ScriptFollower, each a
// choice of catch up, let the humans catch up or pace) or cruiser
// (AI::UnitCruiser). The roles' scripts also answer the path switcher's
// request for a branch at a segment node.
//
// Built in the unit pool by CreateRacerScript (Race.h); a part that cannot be
// made (pool full) leaves the script's errCode set and its slot missing.
// Every script of the tree sets errCode to -1 before it builds, so any other
// value afterwards names the first fault. The tree owns its units only
// through the pool; a race reinit throws all of it away at once.
#pragma once

#include <cstdint>

#include "game/ai/BaseUnits.h"
#include "game/ai/RacerRecords.h"

namespace AI {

class ScriptPrim;

// The value of errCode while no fault has been met.
inline constexpr int kNoScriptError = -1;

class ScriptRace : public BaseRaceScript {
 public:
  ScriptRace(Racer* racer, Race* race, const Loc& loc);

  // Puts the path controller on the start lane with the guy's limits (also
  // run by every reinit of the tree, after its children's).
  void init() override;

  int initRacing();
  int evalRacing();

  // Registers `unit` with the guy's inspection scope and in the dictionary.
  ZAI::Slot* add(const char* slotName, ZAI::Unit* unit);

  Loc loc;
  RaceTarget raceTarget;
  PathController& pc;
  ScriptPrim* scriptPrim = nullptr;
};

class ScriptRacing : public BaseRaceScript {
 public:
  ScriptRacing(Racer* racer, Race* race, Loc& loc, RaceTarget& raceTarget);
  int plan() override;

  Loc& loc;
  RaceTarget& raceTarget;
  ZAI::Slot* leader = nullptr;
  ZAI::Slot* follower = nullptr;
  ZAI::Slot* cruiser = nullptr;
};

class ScriptRaceGuy : public BaseRaceScript {
 public:
  ScriptRaceGuy(Racer* racer, Race* race, Loc& loc, RaceTarget& raceTarget, const char* className);
  int plan() override;

  virtual int catchUp();
  virtual int allowCatchUp();
  virtual int pace();

  bool onRequestPath(ZEvent::Event& event);
  // On easy races: the branch the paced human is expected to take, or null.
  Segment* pickPath(SegmentNode* node, Racer* racer);

  Loc& loc;
  RaceTarget& raceTarget;
  ZAI::Slot* catchUpSlot = nullptr;
  ZAI::Slot* allowCatchUpSlot = nullptr;
  ZAI::Slot* paceSlot = nullptr;
};

class ScriptLeader : public ScriptRaceGuy {
 public:
  ScriptLeader(Racer* racer, Race* race, Loc& loc, RaceTarget& raceTarget)
      : ScriptRaceGuy(racer, race, loc, raceTarget, "ScriptLeader") {}
  int pace() override;
};

class ScriptFollower : public ScriptRaceGuy {
 public:
  ScriptFollower(Racer* racer, Race* race, Loc& loc, RaceTarget& raceTarget)
      : ScriptRaceGuy(racer, race, loc, raceTarget, "ScriptFollower") {}
  int pace() override;
};

// The weight of out-segment i in a racer's branch draw: its frequency w
// (100 / n without attributes), times `intelligence` for a rare branch (w
// below 100 / n), else times the difficulty's factor (1.125 easy, 1.0
// medium, 0.1 difficult); truncated.
int RaceBranchWeight(const SegmentNode* node, int i, int difficulty, float intelligence);

}  // namespace AI
