// Path switching at segment nodes: choosing the next segment and joining it.
//
// AI::UnitPathSwitcher (slot "pathSwitcher" of a racer's primitive script)
// runs every tick after the primitive evaluation. When the end of the
// racer's path approaches it asks the race scripts for a branch (event
// eRequestPath), chooses one itself when they gave none, and has its
// AI::PathConnector prepare a two-point stitch path from the end of the
// current path to the start of the chosen one; the path cursor then drives
// current path -> stitch -> chosen path through the connector's callbacks,
// and the connector updates the racer's Loc as it enters the new path. A
// change of mind near or on a stitch, or a forced switch after a crash,
// rebuilds the stitch from where the racer is.
//
// Owned by the racer's primitive script (a pooled unit, its connector and the
// stitch storage embedded). Failure: a node without out-segments chooses
// nothing (the racer runs to the path's end and its controller reports no
// paths); the branch draws are bounded (Branches.h).
#pragma once

#include "game/ai/Branches.h"
#include "game/ai/PathController.h"
#include "game/ai/BaseUnits.h"
#include "game/ai/RacerRecords.h"

namespace AI {

class PathConnector : public PathSwitcher {
 public:
  enum State : int32_t { cEmpty = 0, cBeforeStich = 1, cOnStich = 2, cOnPending = 3, cChangeStich = 4 };
  static constexpr float kChangeStichBoundaryDist = 10.0f;
  static constexpr float kSwitchRange = 100.0f;

  PathConnector(AIGuy* guy, Loc& loc, PathTarget& pathTarget);

  // 1 when a stitch is set up toward the path target's pending path, 0 while
  // the racer is already on that path.
  int setPathSwitch();
  void reset() { state = cEmpty; }

  Path* getPendingPathCB() override;
  void switchingPathCB(Path* from, Path* to) override;
  void save() override;
  void restore() override;

  AIGuy* guy;
  PathController& pc;
  Loc& loc;
  PathTarget& pathTarget;
  Path* pendingPath = nullptr;
  Vector2 stichPathPoints[2] = {};
  PathElement pathElements[2] = {};
  char stichPathName[12] = "stichPath";  // beside the path: names live in console memory
  DynamicPath stichPath;
  State state = cEmpty;
  State saveState = cEmpty;
  bool modifyState = true;

 private:
  void buildStich(const Vector2& from, float boundaryDist);
  bool acted_ = false;  // the last setPathSwitch changed something
  friend class UnitPathSwitcher;
};

class UnitPathSwitcher : public BaseUnit {
 public:
  UnitPathSwitcher(AIGuy* guy, Arena* arena, Loc& loc, PathTarget& pathTarget);

  void init() override;
  int process() override;

  // Out-segment `index` of the node, or out-segment 0 when out of range.
  Segment* pickPath(SegmentNode* node, int index);
  // A node inside the course: shortcuts by distance to the humans, a
  // certain branch, else the weighted draw by frequency.
  Segment* pickPathRandom(SegmentNode* node);
  // The first node after the start: spreads the grid over the branches.
  Segment* pickPathOrdered(SegmentNode* node);

  Loc& loc;
  PathTarget& pathTarget;
  PathController& pc;
  PathConnector pathConnector;
};

}  // namespace AI
