// Simulated craft for the AI, before the world and the craft physics exist:
// a point craft with speed, acceleration and turn limits, towed toward the
// point the AI wants it at by a spring (breakSpring cuts it), plus the boat
// and trick controllers that report it to the AI as the game's computer
// craft will (read when moveBoat is called, before the craft moves; the craft
// integrates after the AI tick, as physics will).
//
// SimWorld steps every craft once per tick: it applies the injection
// schedule (flight, sinking, failed tricks; a landing follows each flight),
// integrates, and makes two craft within kCollisionDistance collide (impulse
// = closing speed). Everything is plain arithmetic on floats in a fixed
// order: the same schedule and the same AI give the same numbers. Nothing
// fails; an injection naming a craft that does not exist is ignored.
#pragma once

#include <vector>

#include "common/Math/La.h"
#include "game/ai/CraftInterfaces.h"

namespace AiraceSim {

using KyrMath::Vector2;

struct CraftLimits {
  float maxSpeed = 45.0f;     // world units per second
  float maxAccel = 40.0f;     // per second squared
  float maxTurnRate = 3.0f;   // radians per second
  float springK = 6.0f;       // pull per unit of stretch
  float springDamping = 4.0f; // pull per unit of speed difference
  float coastDrag = 0.5f;     // speed lost per second without the spring
};

class KinematicCraft {
 public:
  static constexpr float kFlightHeight = 2.0f;  // top of an injected flight
  static constexpr float kLandingImpact = 5.0f; // landing measure on touching down
  static constexpr float kLandingDecay = 20.0f; // landing measure lost per second
  static constexpr float kSinkDepth = 1.5f;     // depth reached while sinking

  explicit KinematicCraft(const CraftLimits& limits = {});

  // At rest at `at`, facing `heading`, on the water, the spring whole.
  void place(const Vector2& at, const Vector2& heading);
  // The point the spring pulls toward and the path ahead of it.
  void setTarget(const Vector2& target, const Vector2* points, int n);
  // One step of dt seconds.
  void step(float dt);

  // Injected events.
  void startFlight(int ticks);
  void startSinking(int ticks);
  void failTrick() { trickFailedPending = true; }
  // Held against an obstacle: no motion, a collision with no push each
  // tick, until the ticks run out or the craft is placed elsewhere.
  void startPinned(int ticks);

  // Spring stretch: distance from the target to the craft.
  float stretch() const { return (position - target).Mag(); }

  CraftLimits limits;
  Vector2 position{0.0f, 0.0f};
  Vector2 velocity{0.0f, 0.0f};
  Vector2 heading{1.0f, 0.0f};
  float z = 0.0f;
  Vector2 target{0.0f, 0.0f};
  Vector2 targetVelocity{0.0f, 0.0f};
  std::vector<Vector2> path;
  bool hasTarget = false;
  float springStrength = 1.0f;  // 0: broken
  bool headingFixed = false;    // fixStraightAhead: keeps `heading`

  // What the craft reports; refreshed every step.
  bool collided = false;
  float impulse = 0.0f;
  float airborne = 0.0f;  // 1 in the air
  float landing = 0.0f;   // landing measure, decays after touching down
  bool sinking = false;
  bool trickFailedPending = false;

 private:
  Vector2 lastTarget_{0.0f, 0.0f};
  int flightTicks_ = 0, flightLength_ = 0;
  int sinkTicks_ = 0;
  int pinTicks_ = 0;
};

// The game's computer boat controller, on a kinematic craft.
class SimBoatController : public AI::BoatController {
 public:
  static constexpr float kBrokenStretch = 20.0f;

  SimBoatController(AI::BoatInfo* info, KinematicCraft* craft);

  void setTension(float t) override { tension = t; }
  void moveBoat(const Vector2& target, const Vector2* points, int n) override;
  bool hasCollided() override { return craft->collided; }
  bool inAir() override { return craft->airborne > 0.5f || craft->airborne < -0.5f; }
  bool isSinking() override { return craft->sinking; }
  float getImpulse() override { return craft->impulse; }
  bool resetCraft(float x, float y) override;
  bool hasSpringBroken() override { return craft->stretch() > kBrokenStretch; }
  void breakSpring() override { craft->springStrength = 0.0f; }
  void unbreakSpring() override { craft->springStrength = 1.0f; }
  void fixStraightAhead() override;
  bool isCraftTouchingWater() override { return craft->airborne <= 0.5f; }
  bool hasCraftLandedInWater() override { return craft->airborne <= 0.5f && craft->landing < 2.0f; }

  KinematicCraft* craft;
  float tension = 0.0f;
  int resets = 0;  // resetCraft calls
};

// The game's computer trick controller: a failed trick (the rider fell)
// reaches the AI as trickFailed at the next DoTrick.
class SimTrickController : public AI::AITrickController {
 public:
  explicit SimTrickController(KinematicCraft* c) : craft(c) {}
  bool DoTrick() override;
  KinematicCraft* craft;
};

struct Injection {
  enum Kind { kFlight, kSinking, kFailedTrick, kPinned };
  int tick;   // applied before the craft move in this tick
  int craft;  // index in the world
  Kind kind;
  int ticks;  // length of a flight, a sinking or a pinning
};

class SimWorld {
 public:
  static constexpr float kCollisionDistance = 2.0f;
  static constexpr float kRestitution = 0.5f;

  // The world does not own the craft.
  void add(KinematicCraft* craft) { craft_.push_back(craft); }
  void setSchedule(std::vector<Injection> schedule) { schedule_ = std::move(schedule); }
  // Applies tick's injections, steps every craft, then resolves collisions.
  void step(int tick, float dt);

  KinematicCraft* craft(int i) const { return craft_[i]; }
  int size() const { return static_cast<int>(craft_.size()); }

 private:
  void collide();
  std::vector<KinematicCraft*> craft_;
  std::vector<Injection> schedule_;
};

}  // namespace AiraceSim
