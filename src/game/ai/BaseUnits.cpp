/*
 * Adds units to a script's slot dictionary, showing each non-null unit to the guy's scope first if
 * there is one.
 */
#include "game/ai/BaseUnits.h"

#include "game/ai/Scope.h"

namespace AI {

ZAI::Slot* BaseScript::dictAdd(ZAI::Unit* unit) { return dictAdd(unit ? unit->className : nullptr, unit); }

ZAI::Slot* BaseScript::dictAdd(const char* slotName, ZAI::Unit* unit) {
  if (unit && guy->scope) guy->scope->registerUnit(this, slotName, unit);
  return Script::dictAdd(slotName, unit);
}

}  // namespace AI
