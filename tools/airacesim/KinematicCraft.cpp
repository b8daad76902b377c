/*
 * Moves point craft for the AI in two halves per tick. The boat controller's moveBoat stores a
 * target and copies the craft's state as the last step left it; SimWorld::step then applies
 * injections, integrates each craft and resolves collisions. KinematicCraft::step picks one mode
 * per tick, in the order pinned, flying, sinking, then towed or coasting. Results such as collided
 * and sinking stay on the craft, where the controllers read them at the next AI tick.
 */
#include "airacesim/KinematicCraft.h"

#include <algorithm>
#include <cmath>

namespace AiraceSim {

using KyrMath::Vector3;

KinematicCraft::KinematicCraft(const CraftLimits& l) : limits(l) {}

// A zero h keeps the present heading. With hasTarget cleared, the next setTarget also sets
// lastTarget_, so a jump in position does not turn into a huge target speed. A pending failed
// trick survives the placing.
void KinematicCraft::place(const Vector2& at, const Vector2& h) {
  position = at;
  velocity = Vector2(0.0f, 0.0f);
  if (!h.IsZero()) heading = h.Normalized();
  z = 0.0f;
  target = lastTarget_ = at;
  targetVelocity = Vector2(0.0f, 0.0f);
  path.clear();
  hasTarget = false;
  springStrength = 1.0f;
  headingFixed = false;
  collided = false;
  impulse = 0.0f;
  airborne = 0.0f;
  landing = 0.0f;
  sinking = false;
  flightTicks_ = flightLength_ = sinkTicks_ = pinTicks_ = 0;
}

void KinematicCraft::startPinned(int ticks) {
  if (ticks > 0) pinTicks_ = ticks;
}

void KinematicCraft::setTarget(const Vector2& t, const Vector2* points, int n) {
  if (!hasTarget) lastTarget_ = t;  // the first target has no speed yet
  target = t;
  hasTarget = true;
  path.assign(points, points + std::max(n, 0));
}

void KinematicCraft::startFlight(int ticks) {
  // Refused while sinking, as startSinking is refused in the air, so the two modes do not overlap.
  // The length must be above zero because step divides by it.
  if (ticks <= 0 || sinking) return;
  flightTicks_ = flightLength_ = ticks;
  airborne = 1.0f;
}

void KinematicCraft::startSinking(int ticks) {
  if (ticks <= 0 || airborne > 0.5f) return;
  sinking = true;
  sinkTicks_ = ticks;
}

void KinematicCraft::step(float dt) {
  collided = false;
  impulse = 0.0f;
  targetVelocity = (target - lastTarget_) / dt;
  // Updated ahead of the early returns, so the target speed still spans one tick when a pin,
  // flight or sinking ends.
  lastTarget_ = target;
  if (pinTicks_ > 0) {
    --pinTicks_;
    velocity = Vector2(0.0f, 0.0f);
    collided = true;
    return;
  }

  if (flightTicks_ > 0) {
    // Ballistic: no steering, no spring, the speed bleeds off.
    --flightTicks_;
    // For a flight of 24 ticks, the 12th step has p = 0.5 and z = 2, the top; the last has p = 1
    // and z = 0.
    const float p = 1.0f - static_cast<float>(flightTicks_) / static_cast<float>(flightLength_);
    z = 4.0f * kFlightHeight * p * (1.0f - p);
    velocity *= 1.0f - 0.12f * dt;
    position += velocity * dt;
    if (flightTicks_ == 0) {
      airborne = 0.0f;
      z = 0.0f;
      landing = kLandingImpact;
    }
    return;
  }
  // In steps of 1/30 s the measure falls from 5 by 0.67 each time, so it passes below
  // hasCraftLandedInWater's 2.0 on the fifth step.
  landing = std::max(0.0f, landing - kLandingDecay * dt);

  if (sinking) {
    velocity *= std::max(0.0f, 1.0f - 3.0f * dt);
    z = std::max(-kSinkDepth, z - dt);
    position += velocity * dt;
    if (--sinkTicks_ <= 0) {  // surfaces by itself if nobody brings it back
      sinking = false;
      z = 0.0f;
    }
    return;
  }

  Vector2 desired;
  if (hasTarget && springStrength > 0.0f) {
    Vector2 a = (target - position) * limits.springK + (targetVelocity - velocity) * limits.springDamping;
    a *= springStrength;
    const float m = a.Mag();
    // With the default limits, a craft at rest 10 units from a still target is pulled with 60,
    // scaled down to 40 without changing direction.
    if (m > limits.maxAccel) a *= limits.maxAccel / m;
    desired = velocity + a * dt;
  } else {
    desired = velocity * std::max(0.0f, 1.0f - limits.coastDrag * dt);
  }

  // The craft goes where it faces: the heading turns toward the wanted
  // direction within the turn rate, and the speed is what lies along it.
  if (!headingFixed && desired.Mag2() > 1e-8f) {
    const float cross = heading % desired;
    const float dot = heading * desired;
    const float maxTurn = limits.maxTurnRate * dt;
    // At the default turn rate a step of 1/30 s turns the craft by at most 0.1 radian.
    const float angle = std::clamp(std::atan2(cross, dot), -maxTurn, maxTurn);
    heading = Vector2::UnitAngleAdd(heading, Vector2::UnitFromAngle(angle)).Normalized();
  }
  // A wanted velocity pointing backwards gives 0, so the craft stops and turns round instead of
  // reversing.
  const float forward = std::clamp(desired * heading, 0.0f, limits.maxSpeed);
  velocity = heading * forward;
  position += velocity * dt;
}

// ---------------------------------------------------------------------------

SimBoatController::SimBoatController(AI::BoatInfo* info, KinematicCraft* c) : BoatController(info), craft(c) {}

void SimBoatController::moveBoat(const Vector2& target, const Vector2* points, int n) {
  if (n > 0 && points) craft->setTarget(target, points, n);
  else craft->setTarget(target, &target, 1);
  pos = target;
  actualPos = Vector3(craft->position.x, craft->position.y, craft->z);
  const Vector2 d = craft->position - target;
  delta = d.Mag();
  deltaDir = delta > 0.0f ? d / delta : Vector2(0.0f, 0.0f);
  speed = craft->velocity.Mag();
  // At rest dir keeps its last value, which resetCraft and fixStraightAhead use as the facing.
  if (speed > 0.0f) dir = craft->velocity / speed;
}

bool SimBoatController::resetCraft(float x, float y) {
  ++resets;
  craft->place(Vector2(x, y), dir.IsZero() ? craft->heading : dir);
  return true;
}

void SimBoatController::fixStraightAhead() {
  if (!dir.IsZero()) craft->heading = dir;
  craft->headingFixed = true;
}

bool SimTrickController::DoTrick() {
  if (craft->trickFailedPending) {
    craft->trickFailedPending = false;
    trickFailed = true;
    doingTrick = false;
  }
  return false;
}

// ---------------------------------------------------------------------------

void SimWorld::step(int tick, float dt) {
  for (const Injection& in : schedule_) {
    if (in.tick != tick || in.craft < 0 || in.craft >= size()) continue;
    KinematicCraft* c = craft_[in.craft];
    switch (in.kind) {
      case Injection::kFlight: c->startFlight(in.ticks); break;
      case Injection::kSinking: c->startSinking(in.ticks); break;
      case Injection::kFailedTrick: c->failTrick(); break;
      case Injection::kPinned: c->startPinned(in.ticks); break;
    }
  }
  for (KinematicCraft* c : craft_) c->step(dt);
  collide();
}

void SimWorld::collide() {
  for (int i = 0; i < size(); ++i) {
    for (int j = i + 1; j < size(); ++j) {
      KinematicCraft& a = *craft_[i];
      KinematicCraft& b = *craft_[j];
      const Vector2 d = b.position - a.position;
      const float dist = d.Mag();
      if (dist >= kCollisionDistance) continue;
      const Vector2 n = dist > 0.0f ? d / dist : Vector2(1.0f, 0.0f);
      const float closing = (a.velocity - b.velocity) * n;
      const float imp = std::max(closing, 0.0f);
      a.collided = b.collided = true;
      a.impulse = std::max(a.impulse, imp);
      b.impulse = std::max(b.impulse, imp);
      if (closing > 0.0f) {
        // Closing at 8 changes each craft by 6, so the pair separates at 4, half the closing
        // speed.
        const Vector2 dv = n * (closing * (1.0f + kRestitution) / 2.0f);
        a.velocity -= dv;
        b.velocity += dv;
      }
      const Vector2 push = n * ((kCollisionDistance - dist) / 2.0f);
      a.position -= push;
      b.position += push;
    }
  }
}

}  // namespace AiraceSim
