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

class BaseUnit : public ZAI::Unit {
 public:
  BaseUnit(AIGuy* guy, Arena* arena, const char* className);
  ~BaseUnit() override = default;
  // Copies the arena's tick, then handles the deferred events.
  void preprocess() override;
  // Sends `event` through the guy's broadcaster.
  virtual bool cast(int event);

  AIGuy* guy;
  const char* name;
  const Personality& per;
  Arena* arena;
  const AiParams& params;
  PrimStats& primStats;
  int32_t arenaTick = 0;
};

class BaseScript : public ZAI::Script {
 public:
  BaseScript(AIGuy* guy, Arena* arena, const char* className);
  ~BaseScript() override = default;
  void preprocess() override;
  virtual bool cast(int event);
  // Registers the unit with the guy's inspection scope, then in the slot
  // dictionary (by its class name or by `slotName`).
  ZAI::Slot* dictAdd(ZAI::Unit* unit);
  ZAI::Slot* dictAdd(const char* slotName, ZAI::Unit* unit);
  // A local slot: only the dictionary.
  ZAI::Slot* dictAdd(const char* slotName, ZAI::Local local) { return Script::dictAdd(slotName, local); }

  AIGuy* guy;
  const char* name;
  const Personality& per;
  Arena* arena;
  const AiParams& params;
  PrimStats& primStats;
  int32_t arenaTick = 0;
};

class BaseRaceUnit : public ZAI::Unit {
 public:
  BaseRaceUnit(Racer* racer, Race* race, const char* className);
  ~BaseRaceUnit() override = default;
  void preprocess() override;

  Racer* racer;
  AIGuy* guy;
  const char* name;
  const Personality& per;
  Race* race;
  const AiParams& params;
  PrimStats& primStats;
  int32_t raceTick = 0;
};

class BaseRaceScript : public ZAI::Script {
 public:
  BaseRaceScript(Racer* racer, Race* race, const char* className);
  ~BaseRaceScript() override = default;
  void preprocess() override;

  Racer* racer;
  AIGuy* guy;
  const char* name;
  const Personality& per;
  Race* race;
  const AiParams& params;
  PrimStats& primStats;
  int32_t raceTick = 0;
};

}  // namespace AI
