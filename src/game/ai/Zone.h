// Zones: where each racer is on the zone map, and how far from the finish.
//
// The race keeps every racer, human or computer, in a zone: one segment of the
// zone map followed along its path 0. AI::ZoneMap prepares the map once at
// load, giving every segment reachable from the start its shortest and
// longest distance from its start to the finish; AI::Zone follows one racer
// through its segment and gives the distance to the zone's exit and to the
// finish. The race's racer records own one zone each and call init when a
// racer enters a segment and update every tick.
//
// Failure: the map is checked at load (CheckMapImage), so every segment has a
// path and the graph is acyclic; finish distances are computed once per
// segment, without recursion, however many routes reach it. A null map gives
// no distances.
#pragma once

#include <cstdint>

#include "common/Math/La.h"
#include "game/ai/Map.h"

namespace AI {

// Nominal speed of a zone whose segment has no nominal time.
constexpr float cDefaultNominalSpeed = 0.8f;

class ZoneMap {
 public:
  ZoneMap() = default;

  // Stores the map and, when it has a start segment, computes the finish
  // distances of every segment reachable from it.
  void init(Map* map);

  // Fills minFinishDist and maxFinishDist of `segment` and of every segment
  // after it.
  void computeFinishDistances(Segment* segment);

  Map* map = nullptr;
};

class Zone {
 public:
  // Sets the zone up for `segment` (it needs a path) and follows `pos`;
  // returns what update returns.
  bool init(Segment* segment, Vector2& pos);

  // Recomputes the distances for `pos`; true while pos is inside the zone.
  // At most one path element is stepped per call.
  bool update(Vector2& pos, char* name = nullptr);

  Segment* segment = nullptr;
  Path* path = nullptr;
  Gate enterGate{};
  Gate exitGate{};
  Gate currentGate{};  // end of the current element, with its direction
  int32_t currentPathElement = 0;
  float distToCurrentGate = 0.0f;          // negative once past it
  float distToExitFromCurrentGate = 0.0f;
  float distToExit = 0.0f;
  float distToExitAfterCurrentZone = 0.0f;
  float distToFinish = 0.0f;
  float nominalSpeed = 0.0f;
};

}  // namespace AI
