/*
 * Translates between the racer AI and the game's objects: targets become a path on the craft,
 * tricks become animations on the rider, and craft state flows back as answers. moveBoat refreshes
 * the base fields, and resetCraft later takes its heading from the dir stored there. DoTrick is a
 * small state machine, stepped once a call, that chooses, plays and releases tricks and then
 * scores the jump. basePoints and numTricks gather over the whole jump until Land settles them.
 */
#include "game/race/CpuAdapters.h"

#include <cmath>
#include <limits>

#include "common/Math/Random.h"
#include "common/Ondel/WaterCraft.h"
#include "common/Ondel/WaterDomain.h"
#include "game/race/AnimatingRider.h"
#include "game/race/Players.h"
#include "game/race/RaceApp.h"

using KyrMath::Vector2;
using KyrMath::Vector3;
using OndelEngine::WaterCraft;

namespace {

// v normalised and its length; (0, 0) and 0 for a zero vector.
Vector2 Unit(const Vector2& v, float* length) {
  const float len = std::sqrt(v.Mag2());
  *length = len;
  return len > 0.0f ? v / len : Vector2(0.0f, 0.0f);
}

WaterCraft* CraftOf(CpuPlayer* p) { return p ? p->waterCraft : nullptr; }

}  // namespace

// CpuBoatController -------------------------------------------------------

CpuBoatController::CpuBoatController(AI::BoatInfo* info, CpuPlayer* player)
    : AI::BoatController(info), cpuPlayer(player) {}

// The craft follows the path, but delta and deltaDir are measured against target alone. deltaDir
// points from the target to the craft: a craft at (3, 4) with its target at (0, 0) gives delta 5
// and deltaDir (0.6, 0.8). Without a craft only pos changes.
void CpuBoatController::moveBoat(const Vector2& target, const Vector2* points, int n) {
  WaterCraft* craft = CraftOf(cpuPlayer);
  pos = target;
  if (!craft) return;
  if (n > 0 && points)
    craft->SetCpuTargetPath(points, n, tension);
  else
    craft->SetCpuTargetPath(&target, 1, tension);
  actualPos = craft->position;
  const Vector2 at(craft->position.x, craft->position.y);
  deltaDir = Unit(at - target, &delta);
  dir = Unit(Vector2(craft->linearVelocity.x, craft->linearVelocity.y), &speed);
}

bool CpuBoatController::hasCollided() {
  WaterCraft* craft = CraftOf(cpuPlayer);
  return craft && (craft->physicsFlags & OndelEngine::cPhysicsJustCollided_ALL_MASK) != 0;
}

bool CpuBoatController::inAir() {
  WaterCraft* craft = CraftOf(cpuPlayer);
  return craft && std::fabs(craft->air_Z) > 0.5f;
}

bool CpuBoatController::isSinking() {
  WaterCraft* craft = CraftOf(cpuPlayer);
  return craft && craft->IsOnWayToDavyJonesLocker();
}

float CpuBoatController::getImpulse() {
  WaterCraft* craft = CraftOf(cpuPlayer);
  return craft ? craft->maxFrameImpulseLinearVelocityMag : 0.0f;
}

bool CpuBoatController::resetCraft(float x, float y) {
  WaterCraft* craft = CraftOf(cpuPlayer);
  if (!craft) return false;
  float z = 0.0f;
  Vector2 uv(0.0f, 0.0f);
  OndelEngine::WaterSurfacePatch* patch = nullptr;
  // A racer the AI resets after its finish (on its run-out) stays finished:
  // the mode records its time once.
  const int32_t finished = cpuPlayer->flags & BasePlayer::cCrossedFinishLine;
  if (!craft->wd || !craft->wd->FindSurfaceIntersection(Vector3(x, y, 0.0f), z, uv, patch)) {
    // No water here (over land, or no water world): back where the craft was
    // last reset rather than at a made-up height.
    cpuPlayer->ResetCraft();
    cpuPlayer->flags |= finished;
    return false;
  }
  // dir is the direction of travel at the last moveBoat, turned from radians to degrees here; a
  // craft that was not moving gives heading 0.
  cpuPlayer->ResetCraft(Vector3(x, y, z), std::atan2(dir.y, dir.x) * 57.2958f);
  cpuPlayer->flags |= finished;
  return true;
}

bool CpuBoatController::hasSpringBroken() {
  WaterCraft* craft = CraftOf(cpuPlayer);
  return craft && craft->cpu_sim_distanceToTarget > kSpringBreakDistance;
}

void CpuBoatController::breakSpring() {
  if (WaterCraft* craft = CraftOf(cpuPlayer)) craft->Set_cpu_springTensionModulation(0.0f);
}

void CpuBoatController::unbreakSpring() {
  if (WaterCraft* craft = CraftOf(cpuPlayer)) craft->Set_cpu_springTensionModulation(1.0f);
}

void CpuBoatController::fixStraightAhead() {
  if (WaterCraft* craft = CraftOf(cpuPlayer)) craft->SetCpuTargetAngle(dir);
}

bool CpuBoatController::isCraftTouchingWater() {
  WaterCraft* craft = CraftOf(cpuPlayer);
  // Unlike the other queries, this answers true for a missing craft, so it counts as afloat.
  return !craft || craft->IsCraftTouchingWater();
}

bool CpuBoatController::hasCraftLandedInWater() {
  WaterCraft* craft = CraftOf(cpuPlayer);
  return craft && craft->pf_hkp_FoundWater && craft->pf_hkp_WaterRelativeZ < 2.0f;
}

// CpuTrickController -----------------------------------------------------

const float CpuTrickController::multiplier[kMaxMultiplier + 1] = {0.0f, 1.0f, 1.5f, 2.0f,  3.0f,  4.0f,  5.0f, 6.0f,
                                                                  7.0f, 8.0f, 9.0f, 10.0f, 11.0f, 12.0f, 13.0f};

CpuTrickController::CpuTrickController(CpuPlayer* p) : player(p) {
  trickIndex = -1;
  doingTrick = false;
  pointTotal = 0;
  basePoints = 0;
  numTricks = 0;
}

bool CpuTrickController::DoTrick() {
  trickFailed = false;
  WaterCraft* craft = CraftOf(player);
  AnimatingRider* rider = player ? player->rider : nullptr;
  if (!craft || !rider) return true;
  const float toTouchdown = craft->estimatedTimeToTouchdown;
  // Tricks need more than airTimeBuffer left before touchdown, so one still held near the water
  // goes to Land, which releases it.
  const bool airborne = toTouchdown > airTimeBuffer && rider->AreTricksPossibleNow();
  if (airborne && doingTrick)
    PlayChosenTrick();
  else if (airborne)
    ChooseTrick(toTouchdown);
  else
    Land();
  return true;
}

void CpuTrickController::PlayChosenTrick() {
  AnimatingRider* rider = player->rider;
  const TrickAnim& playing = rider->trickAnim[0];
  const int state = playing.animState;
  // The rider's table is a selection of the database: the clip playing is
  // ours when its database id is that of our table entry.
  const bool ours = trickIndex >= 0 && trickIndex < rider->numTricks && rider->trickDB &&
                    rider->trickDB[trickIndex] && playing.animDBIndex == rider->trickDB[trickIndex]->uniqueId;
  if (state == ComplexAnim::cAnimInactive || state == ComplexAnim::cAnimComplete || !ours) {
    rider->CpuPlayTrick(trickIndex);
    return;
  }
  // This is the first tick with our clip running: the trick is counted once, and newTrickPlaying
  // stops a second credit. lastTrickIndex is set only now, so a choice that never started playing
  // can be drawn again.
  if (!newTrickPlaying) {
    basePoints += playing.pointsPerSecondApex;
    numTricks += 1;
    newTrickPlaying = true;
    lastTrickIndex = trickIndex;
  }
  // A looping clip is held for holdTime ticks and earns a thirtieth of its per-second points on
  // each. With holdTime 15, fourteen ticks repeat the request and the fifteenth falls through to
  // Release.
  if (playing.specialPlayFlag != ComplexAnim::cPlaySimpleOneTime) {
    if (holdTime > 0) {
      holdTime -= 1;
      basePoints += playing.pointsPerSecondApex / 30;
    }
    if (holdTime > 0) {
      rider->CpuPlayTrick(trickIndex);
      return;
    }
  } else if (state < ComplexAnim::cAnimGearDown) {
    rider->CpuPlayTrick(trickIndex);
    return;
  }
  Release();
}

void CpuTrickController::ChooseTrick(float timeToTouchdown) {
  AnimatingRider* rider = player->rider;
  KyrMath::PseudoRandomNumber* random = RaceApp::Random();
  const int n = rider->GetNumPossibleTricks();
  if (n <= 0 || !rider->trickDB || !random) {
    // Nothing to choose from (or nothing to choose with): no trick.
    trickIndex = -1;
    rider->CpuPlayTrick(-1);
    return;
  }
  const auto looping = [&](int i) {
    return rider->trickDB[i] && rider->trickDB[i]->specialPlayFlag != HyTrickAni::kPlayOnceTrick;
  };
  trickIndex = static_cast<int32_t>(random->IFast() % static_cast<uint32_t>(n));
  const uint32_t r2 = random->IFast();
  // The hold is 15 frames plus 0 to addedHoldTime - 1: an addedHoldTime of 30 gives 15 to 44
  // frames. The remainder is taken only for a positive range, because a zero divisor is undefined.
  const int32_t extra = addedHoldTime > 0 ? static_cast<int32_t>(r2 % static_cast<uint32_t>(addedHoldTime)) : 0;
  holdTime = theoreticalHoldTime = extra + kMinHoldFrames;
  const float holdSeconds = static_cast<float>(holdTime) / 30.0f;
  // The first pass tests the trick drawn above; later passes draw again, and repeats are possible.
  // The trick must end by touchdown: a looping clip estimated at 1.2 seconds with holdTime 30
  // needs 2.2. If every draw fails, doingTrick stays false and the next airborne tick tries again.
  for (int candidate = 0; candidate < kMaxCandidates; ++candidate) {
    if (candidate > 0) trickIndex = static_cast<int32_t>(random->IFast() % static_cast<uint32_t>(n));
    float t = rider->EstimateTotalTimeOfTrick(trickIndex);
    if (looping(trickIndex)) t += holdSeconds;
    if (t <= timeToTouchdown && trickIndex != lastTrickIndex && !rider->DoesTrickIndexRequireMegaBoost(trickIndex)) {
      rider->CpuPlayTrick(trickIndex);
      newTrickPlaying = false;
      doingTrick = true;
      return;
    }
  }
  trickIndex = -1;
  rider->CpuPlayTrick(-1);
}

// Ends only the current trick. basePoints and numTricks stay, so several tricks in one jump build
// a combo.
void CpuTrickController::Release() {
  doingTrick = false;
  trickIndex = -1;
  player->rider->CpuPlayTrick(-1);
}

// Takes one branch a call: first the release, then on later calls the verdict. While the rider is
// still in a trick state and was not interrupted, nothing happens and the points wait. Once they
// are banked the counters are zero, so further calls add nothing.
void CpuTrickController::Land() {
  AnimatingRider* rider = player->rider;
  if (doingTrick) {
    Release();
  } else if (rider->lastTrickWasInterupted) {
    // The rider fell: the jump scores nothing.
    basePoints = 0;
    numTricks = 0;
    trickFailed = true;
  } else if (!rider->AreWeInATrickState()) {
    // k stays inside the table. Three tricks with basePoints 120 give 120 * 10 * 2.0 = 2400. The
    // sum is clamped as a double before the cast, because converting a value outside the int32_t
    // range is undefined.
    const int k = numTricks < kMaxMultiplier ? (numTricks < 0 ? 0 : numTricks) : kMaxMultiplier;
    const double points = static_cast<double>(basePoints) * 10.0 * static_cast<double>(multiplier[k]);
    const double total = static_cast<double>(pointTotal) + std::trunc(points);
    constexpr double kMax = std::numeric_limits<int32_t>::max();
    pointTotal = static_cast<int32_t>(total < 0.0 ? 0.0 : (total > kMax ? kMax : total));
    basePoints = 0;
    numTricks = 0;
  }
}

// HyHumanBoat -------------------------------------------------------------

void HyHumanBoat::getPos(Vector2* out) {
  const WaterCraft* craft = player ? player->waterCraft : nullptr;
  *out = craft ? Vector2(craft->position.x, craft->position.y) : Vector2(0.0f, 0.0f);
}

void HyHumanBoat::getVel(Vector2* out) {
  const WaterCraft* craft = player ? player->waterCraft : nullptr;
  const Vector3 old = v;
  v = craft ? craft->linearVelocity : Vector3(0.0f, 0.0f, 0.0f);
  *out = Vector2(v.x, v.y);
  // The divisor is a fixed tick, so the result holds only for one call per tick: x going from 10.0
  // to 10.5 gives 15. A second call at an unchanged velocity would overwrite a with zero, which
  // getAccel would then return.
  a = Vector2((v.x - old.x) / DT, (v.y - old.y) / DT);
}

float HyHumanBoat::getSpeed() {
  const WaterCraft* craft = player ? player->waterCraft : nullptr;
  return craft ? craft->speed : 0.0f;
}
