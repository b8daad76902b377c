// The path switcher: chooses a computer racer's next segment at each segment
// node and moves it onto the chosen path.
//
// AI::UnitPathSwitcher is a slot of the primitive script's tree (in the unit
// pool), run every tick after the goal has been turned into the path target
// and before the follow-path unit; it reads and writes the racer's Loc and
// the script's PathTarget and owns nothing.
#pragma once

#include "game/ai/BaseUnits.h"

namespace AI {

class UnitPathSwitcher : public BaseUnit {
 public:
  UnitPathSwitcher(AIGuy* guy, Arena* arena, Loc& loc, PathTarget& pathTarget);
  ~UnitPathSwitcher() override = default;
  int process() override;

  Loc& loc;
  PathTarget& pathTarget;
};

}  // namespace AI
