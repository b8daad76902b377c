#include "game/ai/UnitFollowPath.h"

namespace AI {

UnitFollowPath::UnitFollowPath(AIGuy* g, Arena* a, Loc& l, PathTarget& t)
    : BaseUnit(g, a, "UnitFollowPath"), loc(l), pathTarget(t), pc(g->pc) {
  initCurve();
}

void UnitFollowPath::initCurve() {}
void UnitFollowPath::init() {}
int UnitFollowPath::process() { return ZAI::_none_; }

}  // namespace AI
