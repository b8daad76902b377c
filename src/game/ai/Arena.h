// The arena: the top unit of the AI.
//
// AI::Arena owns the race-wide AI parameters, the racers ("guys") that take
// part, the AI map and the tracker manager through which every computer racer
// follows every other, and steps all racers once per AI tick: trackers first
// (from the second tick on), then every unresolved computer racer, then every
// human racer. AI::Race derives from it and adds the race rules; the game
// only ever creates the race.
//
// Guys are created by addGuys from the racer profiles, in the race's stack
// allocator (never freed: the memory goes with the AI heap). A guy's id is
// its position in the arena (0 to 7) and is written into its profile. Limits:
// 8 guys, 8 computer guys (7 with trackers for every pair), 2 humans (or
// computer guys pretending to be human); anything beyond is refused and
// addGuys returns 0. A computer profile without a boat controller is refused
// likewise. The random generator and the tick are class-wide: one arena at a
// time, main thread only.
#pragma once

#include <cstdint>

#include "common/KyrCore/Allocators.h"
#include "common/Math/Random.h"
#include "game/ai/AiParams.h"
#include "game/ai/Guy.h"
#include "game/ai/GuyInfo.h"
#include "game/ai/Map.h"
#include "game/ai/Radar.h"
#include "game/ai/Unit.h"

namespace AI {

class Arena : public ZAI::Unit {
 public:
  static constexpr int kMaxGuys = 8;
  static constexpr int kMaxHumans = 2;
  // Trackers exist for every pair of computer racers, for at most 7 of them.
  static constexpr int kMaxAiGuys = 7;

  static void* operator new(std::size_t size, KyrCore::ZAllocator& a) noexcept { return a.zmallocAligned(size, 4); }
  static void* operator new(std::size_t, void* where) noexcept { return where; }
  static void operator delete(void*) noexcept {}
  static void operator delete(void*, KyrCore::ZAllocator&) noexcept {}

  Arena(KyrCore::ZStackAllocator& alloc, Map* map);
  ~Arena() override = default;

  void setMap(Map* map) { aiMap = map; }
  // One guy per profile of db; the number of guys, or 0 when one was refused.
  int addGuys(GuyInfoDb* db);
  bool addAiGuy(AIGuy* guy);
  bool addHumanGuy(HumanGuy* guy);
  Guy* lookupGuy(const char* name);
  AIGuy* lookupGuy(int color);
  Guy* getAsHuman(int i) { return i >= 0 && i < numberHumanOrPretendGuys ? humanOrPretendGuys[i] : nullptr; }
  bool start() {
    active = true;
    return true;
  }

  void init() override;
  int process() override;
  void trace() override;
  virtual void aiGuyResolved(AIGuy*) {}

  void setGuyTracing(int tracing, int delay);
  void setGuyScoping(int scoping, int delay);
  void setTimeTracing(int interval) { timeTracingInterval = interval; }

  KyrCore::ZStackAllocator& alloc;
  AiParams params;
  AIGuy* aiGuys[kMaxGuys] = {};
  int32_t numberAiGuys = 0, numberAiGuysResolved = 0;
  HumanGuy* humanGuys[kMaxHumans] = {};
  int32_t numberHumanGuys = 0, numberHumanGuysResolved = 0;
  Guy* humanOrPretendGuys[kMaxHumans] = {};
  int32_t numberHumanOrPretendGuys = 0;
  Guy* guys[kMaxGuys] = {};
  int32_t numberGuys = 0;
  Map* aiMap;
  TrackerMgr trackerMgr;
  int32_t timeTracingInterval = 0;

  static KyrMath::PseudoRandomNumber prand;
  // The arena's tick at the start of its current step.
  static inline int globalTick = 0;
  static constexpr float DT = AiParams::defaultDT;
};

}  // namespace AI
