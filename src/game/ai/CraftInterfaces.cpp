/*
 * Gives the craft and trick interfaces working defaults. The BoatController answers describe a
 * craft that floats, has hit nothing and jumps straight to its target, while AITrickController
 * does no tricks and only reports on its stored total. A game class overrides what it really
 * drives.
 */
#include "game/ai/CraftInterfaces.h"

#include <algorithm>

#include "game/ai/AiParams.h"

namespace AI {

using KyrMath::Vector2;
using KyrMath::Vector3;

BoatController::BoatController(BoatInfo* info) : log(ZAI::Log::none), boatInfo(info), dt(AiParams::defaultDT) {}

void BoatController::resetBoat(const Vector2& p, const Vector2& d) {
  pos = p;
  dir = d;
  delta = 0.0f;
  speed = 0.0f;
}

void BoatController::setTension(float) {}

void BoatController::moveBoat(const Vector2& target, const Vector2*, int) {
  const Vector2 move = target - pos;
  speed = move.Mag();
  deltaDir = move.Normalized();
  pos = target;
  // The craft lands exactly on the target, so no stretch is left between them.
  delta = 0.0f;
  actualPos = Vector3(target.x, target.y, 0.0f);
}

float BoatController::maxSpeedModifier() { return 1.0f; }
bool BoatController::hasCollided() { return false; }
bool BoatController::inAir() { return false; }
bool BoatController::isSinking() { return false; }
// Loses 12 % of v per second, scaled by dt: 30 becomes 29.88 after a step of 1/30 s. The floor at
// 0 also turns a negative v into 0.
float BoatController::airSpeed(float v) { return std::max(0.0f, v + -0.12f * dt * v); }
float BoatController::getImpulse() { return 0.0f; }
bool BoatController::resetCraft(float, float) { return true; }
bool BoatController::hasSpringBroken() { return false; }
void BoatController::breakSpring() {}
void BoatController::unbreakSpring() {}
void BoatController::fixStraightAhead() {}
bool BoatController::isCraftTouchingWater() { return true; }
bool BoatController::hasCraftLandedInWater() { return false; }

// log is a reference to the shared ZAI::Log::none, so this changes the output of every controller.
void BoatController::setLog(const ZAI::Log& l) {
  log.logOut = l.logOut;
  log.currentIndent = l.currentIndent;
}

bool AITrickController::DoTrick() { return false; }
int AITrickController::GetPointTotal() { return pointTotal; }

// A total of 100000 gives 200000 - 25000 = 175000, and exactly 150000 still takes this formula,
// giving 162500. The time left plays no part.
int AITrickController::EstimateFinalPointTotal(float) {
  if (pointTotal > kEstimateStep) return pointTotal;
  return 200000 - pointTotal / 4;
}

bool AITrickController::DoLean(float, float) { return false; }

void AITrickController::reset() {
  holdTime = 0;
  theoreticalHoldTime = 0;
  doingTrick = false;
  trickIndex = 0;
  pointTotal = 0;
  basePoints = 0;
  numTricks = 0;
  newTrickPlaying = false;
  trickFailed = false;
}

}  // namespace AI
