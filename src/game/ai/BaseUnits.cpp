#include "game/ai/BaseUnits.h"

#include "game/ai/Scope.h"

namespace AI {

namespace {

AIGuy* RacerGuy(Racer* racer) { return static_cast<AIGuy*>(racer->guy); }

}  // namespace

BaseUnit::BaseUnit(AIGuy* g, Arena* a, const char* className)
    : ZAI::Unit(className, g->getName()),
      guy(g),
      name(g->getName()),
      per(g->guyInfo.personality),
      arena(a),
      params(a->params),
      primStats(g->primStats) {}

void BaseUnit::preprocess() {
  arenaTick = arena->tick;
  processDeferredEvents();
}

bool BaseUnit::cast(int event) { return guy->caster(event, 0); }

BaseScript::BaseScript(AIGuy* g, Arena* a, const char* className)
    : ZAI::Script(className, g->getName()),
      guy(g),
      name(g->getName()),
      per(g->guyInfo.personality),
      arena(a),
      params(a->params),
      primStats(g->primStats) {}

void BaseScript::preprocess() {
  arenaTick = arena->tick;
  processDeferredEvents();
}

bool BaseScript::cast(int event) { return guy->caster(event, 0); }

ZAI::Slot* BaseScript::dictAdd(ZAI::Unit* unit) { return dictAdd(unit ? unit->className : nullptr, unit); }

ZAI::Slot* BaseScript::dictAdd(const char* slotName, ZAI::Unit* unit) {
  if (unit && guy->scope) guy->scope->registerUnit(this, slotName, unit);
  return Script::dictAdd(slotName, unit);
}

BaseRaceUnit::BaseRaceUnit(Racer* r, Race* rc, const char* className)
    : ZAI::Unit(className, r->guy->getName()),
      racer(r),
      guy(RacerGuy(r)),
      name(r->guy->getName()),
      per(r->guy->guyInfo.personality),
      race(rc),
      params(rc->params),
      primStats(r->guy->primStats) {}

void BaseRaceUnit::preprocess() {
  raceTick = race->tick;
  processDeferredEvents();
}

BaseRaceScript::BaseRaceScript(Racer* r, Race* rc, const char* className)
    : ZAI::Script(className, r->guy->getName()),
      racer(r),
      guy(RacerGuy(r)),
      name(r->guy->getName()),
      per(r->guy->guyInfo.personality),
      race(rc),
      params(rc->params),
      primStats(r->guy->primStats) {}

void BaseRaceScript::preprocess() {
  raceTick = race->tick;
  processDeferredEvents();
}

}  // namespace AI
