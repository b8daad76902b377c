#include "game/ai/PathSwitcher.h"

namespace AI {

UnitPathSwitcher::UnitPathSwitcher(AIGuy* g, Arena* a, Loc& l, PathTarget& t)
    : BaseUnit(g, a, "UnitPathSwitcher"), loc(l), pathTarget(t) {}

int UnitPathSwitcher::process() { return ZAI::_none_; }

}  // namespace AI
