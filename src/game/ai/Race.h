// The AI race: the arena of a race, and the one AI object the game creates.
//
// AI::Race keeps one AI::Racer record per racer (human or computer, record i
// for guy id i) that follows the racer's zone on the zone map, keeps the
// running order by distance to the finish with the finishers in front in
// finishing order, knows who is ahead and behind and by how much, classes
// each computer racer's distance to the humans (0 to 4) and balances the
// computer racers' roles (leader, follower, cruiser). It builds every
// computer racer's script tree (CreateRacerScript) and is what the game
// starts (start), steps once per frame (run: one 1/30 s tick) and tells of
// human finishes (setFinished).
//
// Made by the race loader in the AI's stack allocator and never destroyed;
// its racers' trees live in the AI pools, emptied by each reinit. With a null
// path map no computer racer gets a tree or a grid slot (they keep still);
// with a null zone map the order is not sorted and no zones are kept.
// setFinished refuses (false, nothing changed) a bad index, a computer racer
// and a racer that has already finished.
#pragma once

#include <cstdint>

#include "game/ai/Arena.h"
#include "game/ai/Zone.h"

namespace AI {

class Race;

struct Role {
  enum Type : int32_t { cCruiser = 0, cLeader = 1, cFollower = 2, cNumRoles = 3 };
  struct Pace {
    float dist, maxTargetSpeedFactor, minTargetSpeedFactor;
  };
  struct Cruise {
    float maxTargetSpeedFactor, minTargetSpeedFactor;
  };
  Type role = cCruiser;
  Pace leader{};
  Pace follower{};
  Cruise cruiser{};
};

class Racer {
 public:
  static constexpr int kMaxRacers = 8;
  static constexpr int kRoleChoiceTick = 60;
  static constexpr int kRoleTimerLast = 301;

  // Remaining time at top speed: 0 for a human; 36.0 stands in for a top
  // speed of 0 or less.
  float estimateTimeToFinish() const;
  bool initZone(Race* race);
  // True on the tick the racer enters a zone.
  bool updateZone();
  // The segment the racer will most likely take next, or null.
  Segment* guessNextZone() const;
  void initRole();
  void evalRole();
  // Sets the racer's distance class from the humans' distances to the finish
  // (h2 < 0: one human).
  void setRelativeDistanceToHumans(float h1, float h2);
  float distToFinish() const { return zone.distToFinish; }

  Guy* guy = nullptr;
  Zone zone;
  SegmentNode* zoneNode = nullptr;
  bool inZone = false;
  int32_t timeInZone = 0;
  SegmentNode* lastBranchZoneNode = nullptr;
  Segment* lastBranchZone = nullptr;
  bool finished = false;
  int32_t finishTime = 0;
  int32_t finishPlace = 0;
  Role role;
  int32_t roleTimer = 0;
  int32_t numberAhead = 0;
  Racer* ahead[kMaxRacers] = {};
  float aheadDelta[kMaxRacers] = {};
  int32_t numberBehind = 0;
  Racer* behind[kMaxRacers] = {};
  float behindDelta[kMaxRacers] = {};
};

// Keeps a tracker off racers on another branch or more than 80 apart.
class RaceTrackerCuller : public LocateCuller {
 public:
  static constexpr float kMaxFinishDelta = 80.0f;
  RaceTrackerCuller(Racer* racer, Racer* target, float forward, float backward)
      : LocateCuller(forward, backward), racer(racer), targetRacer(target) {}
  bool cull(PathCursor& cursor, Vector2& point, bool& forward) override;

  Racer* racer;
  Racer* targetRacer;
};

class Race : public Arena {
 public:
  enum State : int32_t { cStartingLine = 0, cRacing = 1, cAllFinished = 2, cPaused = 3 };
  static constexpr int kMaxRacers = Racer::kMaxRacers;

  Race(KyrCore::ZStackAllocator& alloc, Map* paths, Map* zones, const char* difficulty);
  ~Race() override = default;

  int addGuys(GuyInfoDb* db, Map* map);
  void init() override;
  int process() override;
  void aiGuyResolved(AIGuy*) override {}

  void start() {
    raceState = cRacing;
    active = true;
  }
  bool setFinished(int i);
  void aiGuyFinished(AIGuy* g);
  static int guyIndexToStartingSlot(int i);
  // Lab mode only: time tracing every tick, the eight nations as the traced
  // racers, scoping every tick from the start, no passing, no pretending.
  void debugInit();
  Racer* getRacer(Guy* g);

  void setScripts();
  void initRoles();
  void updateOrder();
  void updateAheadBehind();
  void evalRoles();
  void setRaceTrackerCullers();

  int32_t difficulty;
  State raceState = cStartingLine;
  ZoneMap zoneMap;
  Racer racers[kMaxRacers];
  Racer* order[kMaxRacers] = {};
  int32_t numberFinished = 0;
  Racer* finished[kMaxRacers] = {};
};

// Builds the script tree of computer racer `racer`, starting at `start`, in
// the unit pool; null when the pool is full (the racer then keeps still).
ZAI::Unit* CreateRacerScript(Race& race, Racer& racer, const StartingInfo& start);
// The simulator's choice: an autopilot (path 0 at top speed) instead of the
// racers' script trees. Off unless set.
void SetRacerAutopilot(bool on);

}  // namespace AI
