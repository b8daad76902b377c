// The racers as the AI sees them.
//
// AI::Guy is the common part of every racer: a unit (stepped once per AI tick
// by the arena) holding a copy of the racer's profile, its position,
// direction and speed, its grid slot, its event broadcaster and its print log.
// AI::AIGuy is a computer racer: it owns its path controller, its radar, its
// boundary scan and its top speeds, runs its script tree each tick, refreshes
// the boundary scan and lets its trick controller act; it drives the craft
// only through its BoatController. AI::HumanGuy is a human racer: each tick it
// copies the craft's position, direction and speed from its HumanBoat, so the
// trackers and the race treat both kinds alike.
//
// The arena takes every guy from the race's stack allocator; a guy owns no
// memory of its own (its broadcaster's ports come from the event pool). A guy
// without a script tree does nothing but keep its place.
#pragma once

#include <cstdint>

#include "common/KyrCore/Allocators.h"
#include "game/ai/CraftInterfaces.h"
#include "game/ai/Event.h"
#include "game/ai/GuyInfo.h"
#include "game/ai/Log.h"
#include "game/ai/Map.h"
#include "game/ai/PathController.h"
#include "game/ai/Radar.h"
#include "game/ai/Script.h"
#include "game/ai/Unit.h"

namespace AI {

class Guy;
struct PrimTarget;
struct PathTarget;
struct Loc;

// The driving units' statistics, filled each tick for inspection; the
// primitive script clears PrimStats at the start of its tick, the follow-path
// unit PathStats at the start of its own.
struct PathStats {
  bool inAir;
  bool isSinking;
  bool cruising;
  bool pacing;
  Guy* paceGuy;
  void clear() { *this = PathStats{}; }
};

struct PrimStats {
  int32_t inputCommand;
  int32_t command;
  struct {
    float u;
  } cruise;
  struct {
    Guy* guy;
    DeltaFrame* frame;  // radar frame of the paced guy
    float sdelta, sdeltaV, u;
    bool fastPace;
  } pace;
  bool clampedU, computedU, blocked;
  struct {
    Guy* guy;
    bool lane, atLane, passing, explicitPass, givingUp;
  } pass;
  struct {
    float sv, u, uv;  // the path controller's speed along, lateral position and speed
  } actual;
  void clear() { *this = PrimStats{}; }
};

struct Scope;  // what lab mode inspects of a racer (Scope.h)

class Guy : public ZAI::Unit {
 public:
  static void* operator new(std::size_t size, KyrCore::ZAllocator& a) noexcept { return a.zmallocAligned(size, 4); }
  static void* operator new(std::size_t, void* where) noexcept { return where; }
  static void operator delete(void*) noexcept {}
  static void operator delete(void*, KyrCore::ZAllocator&) noexcept {}

  explicit Guy(const GuyInfo& info);
  ~Guy() override;

  // The racer's current segment; the base has none.
  virtual Segment* getSegment() { return nullptr; }
  bool isHuman() const { return guyInfo.human != 0; }
  int id() const { return guyInfo.id; }
  const char* getName() const { return guyInfo.name; }

  GuyInfo guyInfo;
  Vector2 pos{0.0f, 0.0f};
  Vector2 dir{0.0f, 0.0f};
  float speed = 0.0f;
  StartingInfo startingInfo;
  ZEvent::Broadcaster caster;
  ZAI::Log printLog;
  int32_t tracing = 0, tracingDelay = 0, scoping = 0, scopingDelay = 0;
  bool pretendHuman = false;
  Scope* scope = nullptr;
  PathStats pathStats{};
  PrimStats primStats{};
};

class AIGuy : public Guy {
 public:
  AIGuy(KyrCore::ZStackAllocator& alloc, const GuyInfo& info, BoatController* boat, AITrickController* tricks);
  ~AIGuy() override = default;

  void init() override;
  int process() override;
  Segment* getSegment() override { return segment; }

  void computeMaxSpeeds();
  void computeMaxSpeed(Segment*) { maxSpeed = maxSpeeds.straights + randFactor; }
  // randFactor from a draw r mod 100 of the AI generator (-0.1 to 0.098); returns r.
  int computeRandFactor();
  void getBoundaryScan();
  bool computeBoatDelta();
  void processLeaning();
  void setEnableLookAhead(bool on) { enableLookAhead = on && guyInfo.personality.enableLookAhead; }
  void setScript(ZAI::Unit* s) { head = s; }
  // Lab mode's line of this tick's driving, on `log` when it has an output.
  void prPrimStats(ZAI::Log& log);

  float getsTotal() const { return sTotal; }
  float getu() const { return u; }
  float gets() const { return s; }
  Path* getPath() const { return path; }

  BoatController* boatController;
  float sBoatDelta = 0.0f, uBoatDelta = 0.0f;
  Vector2 actualPos{0.0f, 0.0f};  // where the craft really is (x, y)
  AITrickController* trickController;
  ZAI::Unit* head = nullptr;  // the top script (a unit until the racers have script trees)
  PathController pc;
  const char* name;
  PathCursor* pathCursor;
  Radar radar;
  BoundaryScan boundaryScan;
  MaxSpeeds maxSpeeds{};
  float maxSpeed = 0.0f;
  float randFactor = 0.0f;
  Segment* segment = nullptr;
  Path* path = nullptr;
  float s = 0.0f, u = 0.0f, sTotal = 0.0f;
  PrimTarget* primTarget = nullptr;
  PathTarget* pathTarget = nullptr;
  Loc* loc = nullptr;
  bool enableLookAhead;
  int32_t distanceRelativeToHuman = 0;
  int32_t previousDistanceRelativeToHuman = 0;
  int32_t giveUpTimer = 0;
};

class HumanGuy : public Guy {
 public:
  HumanGuy(const GuyInfo& info, HumanBoat* boat);
  ~HumanGuy() override = default;

  int process() override;

  HumanBoat* humanBoat;
};

}  // namespace AI
