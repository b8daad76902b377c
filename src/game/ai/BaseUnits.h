// The base classes of every computer racer behaviour.
//
// The arena family (BaseUnit, BaseScript) is built on an AIGuy and the
// arena and serves the driving primitives (primitive script, path switcher,
// follow-path unit); the race family (BaseRaceUnit, BaseRaceScript) is built
// on a Racer and the race and serves the race script tree. Each keeps
// references to its guy's name, personality, the race-wide parameters and
// the guy's primitive statistics, and refreshes its copy of the arena's (or
// race's) tick and handles its deferred events before every step.
//
// A behaviour is named by its class name and its guy's name; it owns none of
// what it refers to. Units and scripts made with `new` live in the unit pool
// (null when the pool is full; callers check). Main thread only.
#pragma once
#include <cstdint>

#include "game/ai/Arena.h"
#include "game/ai/Guy.h"
#include "game/ai/Personality.h"
#include "game/ai/Race.h"
#include "game/ai/RacerRecords.h"
#include "game/ai/Script.h"
#include "game/ai/Unit.h"

namespace AI {

// What the arena family keeps, over a unit or a script.
template <class Base>
class ArenaBehaviour : public Base {
 public:
  ArenaBehaviour(AIGuy* g, Arena* a, const char* className)
      : Base(className, g->getName()),
        guy(g),
        name(g->getName()),
        per(g->guyInfo.personality),
        arena(a),
        params(a->params),
        primStats(g->primStats) {}
  // Copies the arena's tick, then handles the deferred events.
  void preprocess() override {
    arenaTick = arena->tick;
    this->processDeferredEvents();
  }
  // Sends `event` through the guy's broadcaster.
  virtual bool cast(int event) { return guy->caster(event, 0); }

  AIGuy* guy;
  const char* name;
  const Personality& per;
  Arena* arena;
  const AiParams& params;
  PrimStats& primStats;
  int32_t arenaTick = 0;
};

// What the race family keeps, over a unit or a script.
template <class Base>
class RaceBehaviour : public Base {
 public:
  RaceBehaviour(Racer* r, Race* rc, const char* className)
      : Base(className, r->guy->getName()),
        racer(r),
        guy(static_cast<AIGuy*>(r->guy)),
        name(r->guy->getName()),
        per(r->guy->guyInfo.personality),
        race(rc),
        params(rc->params),
        primStats(r->guy->primStats) {}
  // Copies the race's tick, then handles the deferred events.
  void preprocess() override {
    raceTick = race->tick;
    this->processDeferredEvents();
  }

  Racer* racer;
  AIGuy* guy;
  const char* name;
  const Personality& per;
  Race* race;
  const AiParams& params;
  PrimStats& primStats;
  int32_t raceTick = 0;
};

class BaseUnit : public ArenaBehaviour<ZAI::Unit> {
 public:
  using ArenaBehaviour::ArenaBehaviour;
};

class BaseScript : public ArenaBehaviour<ZAI::Script> {
 public:
  using ArenaBehaviour::ArenaBehaviour;
  // Registers the unit with the guy's inspection scope, then in the slot
  // dictionary (by its class name or by `slotName`).
  ZAI::Slot* dictAdd(ZAI::Unit* unit);
  ZAI::Slot* dictAdd(const char* slotName, ZAI::Unit* unit);
  // A local slot: only the dictionary.
  ZAI::Slot* dictAdd(const char* slotName, ZAI::Local local) { return Script::dictAdd(slotName, local); }
};

class BaseRaceUnit : public RaceBehaviour<ZAI::Unit> {
 public:
  using RaceBehaviour::RaceBehaviour;
};

class BaseRaceScript : public RaceBehaviour<ZAI::Script> {
 public:
  using RaceBehaviour::RaceBehaviour;
};

}  // namespace AI
