#include "game/ai/ScriptPrim.h"

#include "game/ai/AIHeaps.h"
#include "game/ai/PathSwitcher.h"
#include "game/ai/UnitFollowPath.h"

namespace AI {

static_assert(ZAI::FitsUnitPool<ScriptPrim>());
static_assert(ZAI::FitsUnitPool<UnitFollowPath>());
static_assert(ZAI::FitsUnitPool<UnitPathSwitcher>());

ScriptPrim::ScriptPrim(AIGuy* g, Arena* a, Loc& l, PrimTarget& input)
    : BaseScript(g, a, "ScriptPrim"), loc(l), primTargetInput(input) {}

int ScriptPrim::plan() { return ZAI::_none_; }

}  // namespace AI
