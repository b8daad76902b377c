// The craft's frame: the water and collision data near it, the control
// slews, the CPU craft's steering toward its path, mass and thrust, the
// integration sub-steps, the quantities derived after the frame, and the
// teleports.
#include <cmath>
#include <cstring>

#include "common/KyrEngine/AACollisionGrid.h"
#include "common/KyrEngine/CollisionRegion.h"
#include "common/KyrEngine/CollisionRegionTree.h"
#include "common/KyrEngine/RigidBodySimState.h"
#include "common/KyrEngine/ZModel.h"
#include "common/KyrGame/ZGameTimeManager.h"
#include "common/Ondel/FindWaterSurface.h"
#include "common/Ondel/WaterCraft.h"
#include "common/Ondel/WaterDomain.h"
#include "common/Ondel/WaterFile.h"

namespace OndelEngine {

using KyrMath::Box3;
using KyrMath::Matrix33;
using KyrMath::Quaternion;
using KyrMath::Vector2;
using KyrMath::Vector3;

namespace {

// Kept squared so that ClampLinearVelocity can test the limit against Mag2() and take a square
// root only when it is exceeded.
constexpr float kMaxLinearVelocity2 = cMaxLinearVelocity * cMaxLinearVelocity;

float Clamp(float x, float lo, float hi) { return x < lo ? lo : x > hi ? hi : x; }

// Moves `value` toward `target` by at most `step`, stopping on it.
float Slew(float value, float target, float step) {
  // The arrival test comes before the move, so a large step cannot overshoot: from 0.2 toward 0.5
  // with a step of 0.4 the sum 0.6 is past the target and 0.5 is returned.
  if (value < target) return value + step >= target ? target : value + step;
  if (value > target) return value - step <= target ? target : value - step;
  return value;
}

// The side term of a heading h against a wanted heading t: the sine between
// them when t lies ahead, else full lock toward it.
float SideTerm(const Vector2& h, const Vector2& t) {
  // Both headings are taken to be unit vectors. The sine alone would fade to zero as t swings
  // behind h, so a negative cosine switches to full lock. With t exactly behind, s is 0 and the
  // result is +1, which settles the tie to one side.
  const float c = h * t;
  const float s = h.x * t.y - h.y * t.x;
  if (c >= 0.0f) return s;
  return s < 0.0f ? -1.0f : 1.0f;
}

// q + (w/2 as a pure quaternion) * q, normalised.
Quaternion Spin(const Quaternion& q, const Vector3& halfW) {
  // A first-order step of the rotation: the caller passes half the angular velocity times the time
  // step. The sum is slightly longer than a unit quaternion, and without the normalise that error
  // would build up from step to step.
  Quaternion r = q + Quaternion(halfW.x, halfW.y, halfW.z, 0.0f) * q;
  r.Normalize();
  return r;
}

// The member pointer lets one null check serve both the real and the game frame time. Zero means
// no clock, so callers must test it before dividing.
float FrameTime(const WaterDomain* wd, float KyrGame::ZGameTimeManager::*field) {
  return (wd != nullptr && wd->gameTimeMan != nullptr) ? wd->gameTimeMan->*field : 0.0f;
}

// Null when there is no domain or no water file. CollectInfluencingPatches takes that as an empty
// tree, and the surface lookups test for it.
WaterTreeNode* WaterRoot(const WaterDomain* wd) {
  return (wd != nullptr && wd->waterFile != nullptr) ? wd->waterFile->waterTree.get() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// The water near the craft

namespace {

// Appends to the craft's list, so the caller has to zero the count first. It recurses into the
// left child and loops down the right one, which limits stack depth. A node whose box misses ends
// that whole branch, so a node's box must enclose those of its children.
void CollectInfluencingPatches(WaterCraft* craft, const WaterTreeNode* node, const Box3& box) {
  while (node != nullptr) {
    if (!node->boundingBox.Intersects(box)) return;
    if (node->nPatches > 0 && node->patches) {
      const Ptr32<WaterSurfacePatch>* list = node->patches.get();
      for (int i = 0; i < node->nPatches; ++i) {
        WaterSurfacePatch* wsp = list[i].get();
        if (wsp == nullptr || !wsp->boundingBox.Intersects(box)) continue;
        if (craft->nInfluencingWSPs < kMaxInfluencingWSPs) {
          craft->influencingWSPs[craft->nInfluencingWSPs++] = wsp;
        } else {
          // When the list is full the walk goes on but further patches are dropped, and this flag
          // is the record that the list is incomplete.
          craft->influencingWSPsOverflow = true;
        }
      }
    }
    if (node->left) CollectInfluencingPatches(craft, node->left.get(), box);
    node = node->right.get();
  }
}

}  // namespace

// Builds a cube around the craft wide enough for one frame of travel plus three quarters of its
// length. The water box is the same cube with its floor moved to the submarine depth, so that a
// surface well below the craft is still found. SetupCollisionInfo tests against travelBoundingBox,
// so the box has to be current before PreSimulatePhysics runs.
void WaterCraft::FindSurroundingWater() {
  const float h = cMaxLinearDistanceInOneFrame + 0.75f * cCraftLength;
  travelBoundingBox = Box3(position - Vector3(h, h, h), position + Vector3(h, h, h));
  waterInfluenceBox = travelBoundingBox;
  waterInfluenceBox.mn.z = position.z - cMaxSubmarineCraftDepth;
  nInfluencingWSPs = 0;
  influencingWSPsOverflow = false;
  CollectInfluencingPatches(this, WaterRoot(wd), waterInfluenceBox);
}

// ---------------------------------------------------------------------------
// Frame set-up

void WaterCraft::PreSimulatePhysics(float dtF) {
  debugLabel[0] = '\0';
  // Bits set now but clear when PostSimulatePhysics last saved them: flags 0110 against 0010 leave
  // 0100. A roll or flip that has just begun therefore starts its accumulated angle at zero, while
  // one already under way keeps counting.
  const uint32_t newlySet = physicsFlags & ~previousSimPhysicsFlags;
  if (newlySet & cPhysicsIsRolling) rollPitchYawAccumulator.x = 0.0f;
  if (newlySet & cPhysicsIsFlipping) rollPitchYawAccumulator.y = 0.0f;
  SetupCollisionInfo();
  averageCurrent = 0.0f;
  SetupPhysics(dtF);
  // Taken after SetupPhysics because the CPU catch-up jump in there can move the craft. The
  // distance measured after the frame then covers simulated travel and not the jump.
  previousPosition = position;
}

void WaterCraft::SetupCollisionInfo() {
  // Narrows the terrain grid to the travel box for the coming sub-steps; the result says whether
  // contacts need a terrain test at all.
  doContactTerrainCheck = collisionGridClient.SetBounds(travelBoundingBox);

  maxFrameImpulseLinearVelocity = Vector3(0.0f, 0.0f, 0.0f);
  maxFrameImpulseLinearVelocityMag = 0.0f;
  maxFrameImpulseAngularVelocity = Vector3(0.0f, 0.0f, 0.0f);
  maxFrameImpulseAngularVelocityMag = 0.0f;

  // The collision flags form a short history, one bit per frame. The two newest are saved, the
  // whole group is cleared, and the saved ones go back one place older, so the oldest drops out
  // and the newest is free for this frame's hits. This relies on the history bits being adjacent
  // and in order of age.
  const uint32_t history = physicsFlags & (cPhysicsJustCollided | cPhysicsJustCollided_1);
  physicsFlags &= ~(cPhysicsJustCollided_ALL_MASK | cPhysicsJustCollidedCraft);
  physicsFlags |= history << 1;

  ClearCollisionData();

  nNearbyCollisionRegions = 0;
  if (wd != nullptr) {
    // Dynamic regions are entered before those of the tree, so they get the slots first when the
    // list is nearly full.
    for (int i = 0; i < wd->nDynamicCollisionRegions && nNearbyCollisionRegions < kMaxNearbyCollisionRegions; ++i) {
      CollisionRegion* r = wd->dynamicCollisionRegions[i];
      if (r != nullptr && r->boundingBox.IntersectsInclusive(travelBoundingBox)) {
        nearbyCollisionRegions[nNearbyCollisionRegions++] = r;
      }
    }
    if (wd->collisionRegionTree != nullptr) {
      wd->collisionRegionTree->FindIntersectingRegions(travelBoundingBox, nearbyCollisionRegions,
                                                       nNearbyCollisionRegions, kMaxNearbyCollisionRegions);
    }
  }
  // The face range is stored under the same index as its region, so the two arrays must stay
  // parallel. Entries of other region types leave their range untouched, and it must not be read
  // for them.
  for (int i = 0; i < nNearbyCollisionRegions; ++i) {
    CollisionRegion* r = nearbyCollisionRegions[i];
    if (r->GetRegionType() == kCollisionMesh) {
      static_cast<CollisionMesh*>(r)->SetBounds(travelBoundingBox, nearbyCollisionMeshFaceRange[i]);
    }
  }

  nNearbyCraft = 0;
  if (wd != nullptr) {
    for (int i = 0; i < wd->nWaterCraft && nNearbyCraft < kMaxNearbyCraft; ++i) {
      WaterCraft* other = wd->waterCraft[i];
      // A craft without a collision region has no box to test and is left out, as is this craft
      // itself.
      if (other == this || other == nullptr || other->collisionRegion == nullptr) continue;
      if (other->collisionRegion->boundingBox.IntersectsInclusive(travelBoundingBox)) {
        nearbyCraft[nNearbyCraft++] = other;
      }
    }
  }
}

// Sets controls, thrust, mass and inertia once for the frame; the sub-steps then work from these
// values. A CPU craft derives its controls from its path, while a player's craft eases toward
// targets set elsewhere.
void WaterCraft::SetupPhysics(float dtF) {
  if (IsCpuCraft()) {
    // The ring of past positions.
    cpu_CurrentPathIndex = cpu_CurrentPathIndex >= kCpuPathLength - 1 ? 0 : cpu_CurrentPathIndex + 1;
    // The newest position sits at cpu_CurrentPathIndex, overwriting the oldest. The heading search
    // further down reads backwards from it.
    cpu_Path[cpu_CurrentPathIndex] = position;

    const Vector2 pos2(position.x, position.y);
    cpu_frame_vectorToTarget = cpu_future_path[0] - pos2;
    cpu_frame_distanceToTarget = cpu_frame_vectorToTarget.Mag();
    cpu_frame_angleV_ToTarget = cpu_frame_distanceToTarget > 0.0f
                                    ? cpu_frame_vectorToTarget / cpu_frame_distanceToTarget
                                    : Vector2(0.0f, 0.0f);
    // The speed needed to reach the first path point within this frame: 0.5 units away with a
    // frame of 0.02 s gives 25. It drives the throttle below.
    float s = dtF > 0.0f ? cpu_frame_distanceToTarget / dtF : 0.0f;

    // Catch-up jump onto the path when it has run far ahead.
    if (cpu_springTensionModulation > 0.5f && cpu_frame_distanceToTarget > 30.0f) {
      // The jump keeps the craft's own height unless water is found there, in which case it lands
      // 0.5 above the nominal surface.
      Vector3 p(cpu_future_path[0].x, cpu_future_path[0].y, position.z);
      if (WaterTreeNode* root = WaterRoot(wd)) {
        FindWaterSurface fws;
        if (fws.FindSurface_UV_NominalZ(root, p)) p.z = fws.nominal_z + 0.5f;
      }
      // SetPosition would also call ResetCpuPath, and the craft is meant to go on following this
      // path. The target vector and s are then zeroed because the distance has just been covered;
      // otherwise StepCpuPhysics would carry its fine target on by the old gap.
      SetPosition_Internal(p);
      cpu_frame_vectorToTarget = Vector2(0.0f, 0.0f);
      cpu_frame_distanceToTarget = 0.0f;
      s = 0.0f;
    }

    // The craft's own heading.
    const Vector2 fwd(orientationMTX.m[0][0], orientationMTX.m[0][1]);
    // Close to zero when the nose points nearly straight up or down, where the plan heading means
    // nothing.
    const float fwdLen = fwd.Mag();

    // The heading to turn toward.
    bool found = false;
    Vector2 target(1.0f, 0.0f);
    if (physicsFlags & cPhysicsCpuTargetAngleExplicit) {
      // An explicit target angle holds for one frame: using it clears the flag, and the next frame
      // goes back to the path unless the flag is set again.
      physicsFlags &= ~uint32_t(cPhysicsCpuTargetAngleExplicit);
      target = cpu_TargetAngleV;
      found = true;
    } else {
      // Picks the path point about half a second ahead: a spacing of 0.2 s gives floor(2.5) = 2. A
      // missing spacing counts as 1 s, which gives point 0 and sends the search on to the
      // fallbacks.
      const float dT = cpu_future_path_dT > 0.0f ? cpu_future_path_dT : 1.0f;
      const float kf = std::floor(0.5f / dT);
      // Compared as a float before the cast, since a tiny spacing could give a quotient too large
      // for an int. The next line limits k to the last point; an empty path gives -1, and the loop
      // does not run.
      int k = kf >= float(kMaxCpuFuturePath) ? kMaxCpuFuturePath : int(kf);
      if (cpu_n_future_path - 1 <= k) k = cpu_n_future_path - 1;
      // Steps back from point k to the nearest earlier one more than 0.05 away, so that bunched
      // points do not produce a random direction.
      for (int i = k - 1; i >= 0 && !found; --i) {
        const Vector2 d = cpu_future_path[k] - cpu_future_path[i];
        const float len = d.Mag();
        if (len > 0.05f) {
          target = d / len;
          found = true;
        }
      }
      // First fallback: the direction to the path's first point, if that is far enough away to be
      // meaningful.
      if (!found && cpu_frame_distanceToTarget > 0.05f) {
        target = cpu_frame_angleV_ToTarget;
        found = true;
      }
      // Last fallback: the direction of recent travel, from up to three older positions in the
      // ring. Adding kCpuPathLength before the modulo keeps the index from going negative when it
      // wraps, as with index 1 and j = 3.
      for (int j = 1; j <= 3 && !found; ++j) {
        const Vector3& a = cpu_Path[cpu_CurrentPathIndex];
        const Vector3& b = cpu_Path[(cpu_CurrentPathIndex - j + kCpuPathLength) % kCpuPathLength];
        const Vector2 d(a.x - b.x, a.y - b.y);
        const float len = d.Mag();
        if (len > 0.05f) {
          target = d / len;
          found = true;
        }
      }
    }
    Vector2 h;
    // With the nose near vertical the wanted heading stands in for the craft's own, and with no
    // wanted heading found the craft's own stands in for that. Either way the side term is 0 and
    // the craft is steered straight.
    if (fwdLen > 0.01f) h = fwd / fwdLen;
    else h = found ? target : Vector2(1.0f, 0.0f);
    if (!found) target = h;
    cpu_TargetAngleV = target;

    // Throttle grows with the speed needed to catch up and stays between half and full. At a
    // modulation of 1, a needed speed of a quarter of the maximum gives 0.75, and from a third
    // upward it is full.
    throttleTarget = Clamp(cpu_springTensionModulation * 3.0f * s / cMaxLinearVelocity, 0.5f, 1.0f);
    // Starts at the craft, after any jump; StepCpuPhysics moves it toward the path point in
    // quarter strides.
    cpu_FineTargetPos = Vector2(position.x, position.y);

    const float g = SideTerm(h, target);
    const float m = cpu_springTensionModulation;
    // Lean and steering have opposite signs for the same turn. With m = 1 and g = 0.3 the lean is
    // 0.6 and the steering -1.2; both reach their limits at g = 0.5.
    riderShiftY_Target = Clamp(2.0f * m * g, -1.0f, 1.0f);
    steeringAmountTarget = Clamp(-4.0f * m * g, -2.0f, 2.0f);

    // A CPU craft takes its targets at once. The slews in the other branch, which give a player's
    // controls their lag, are skipped.
    steeringAmount = steeringAmountTarget;
    riderShiftY = riderShiftY_Target;
    riderShiftX = riderShiftX_Target;
    throttle = throttleTarget * throttleModulation;
  } else {
    // Blends the steering response from slow at handling 0 to quick at handling 1.
    const float T = twk.handling * (twk.steeringResponseTimeQuick - twk.steeringResponseTimeSlow) +
                    twk.steeringResponseTimeSlow;
    // The factor 2 makes the response time the time for a swing of two units, from -1 to 1. The
    // throttle line has no such factor because its response time covers one unit.
    steeringAmount = Slew(steeringAmount, steeringAmountTarget, 2.0f * dtF / T);
    riderShiftX = Slew(riderShiftX, riderShiftX_Target, 2.0f * dtF / twk.shiftXResponseTime);
    riderShiftY = Slew(riderShiftY, riderShiftY_Target, 2.0f * dtF / twk.shiftYResponseTime);
    throttle = Slew(throttle, throttleTarget * throttleModulation, dtF / twk.throttleResponseTime);
  }

  // Top speed and thrust.
  topEndSpeed = twk.topEndNominal + twk.speediness * twk.topEndRange;
  // Leaning back beyond -0.2 raises the top speed. Measuring from -0.2 avoids a jump at the
  // threshold: -0.6 gives half of the hydroplaning boost and -1 all of it.
  if (riderShiftX < -0.2f) topEndSpeed += topEndSpeed * twk.topEndHydroplaningBoost * (-0.2f - riderShiftX) / 0.8f;
  fullThrust = twk.fullThrustNominal + twk.quickness * twk.fullThrustRange;
  // Applied last, so the boost also multiplies whatever hydroplaning has added.
  if (physicsFlags & cPhysicsIsBoosting) {
    topEndSpeed *= twk.topEndBoostFactor;
    fullThrust *= twk.fullThrustBoostFactor;
  }

  // The jet.
  jetAngle = twk.maxJetAngle * steeringAmount;
  // A full lean trims the jet by about 12.5 degrees, with the sign opposite to the lean.
  jetTrim = -riderShiftX * 0.21816616f;
  jetBodyOrientation = (Matrix33::RZ(jetAngle) * Matrix33::RY(jetTrim)) * jetBodyNominalOrientation;
  jetThrust = throttle * fullThrust;

  // The rider's mass box, the mass and the centre of mass.
  Box3 riderBox = nominalRiderBox;
  if (physicsFlags & cPhysicsUseExplicitRiderMass) {
    // The box is moved by the difference between the wanted centre and its nominal one, so it ends
    // centred on riderMassBodyCenter with its size unchanged.
    riderBox.TranslateBy(riderMassBodyCenter - (nominalRiderBox.mn + nominalRiderBox.mx) * 0.5f);
  } else {
    riderBox.TranslateBy(Vector3(1.2f * riderShiftX, 0.7f * riderShiftY, 0.0f));
  }
  // A weight factor of 0.25 gives the nominal rider mass, 0 gives half of it and 1 gives two and a
  // half times.
  const float mR = nominalRiderMass * (2.0f * twk.riderWeightFactor + 0.5f);
  mass = craftRigidMass + mR;
  // Integrate multiplies by this instead of dividing in each sub-step, so it has to be renewed
  // whenever mass changes.
  reciprocalMass = 1.0f / mass;
  const Vector3 riderCentre = (riderBox.mn + riderBox.mx) * 0.5f;
  // The mean of the two centres weighted by mass, so a leaning rider shifts the balance point and
  // not just the picture.
  cmOffset = (riderCentre * mR + craftRigidBodyCM * craftRigidMass) / mass;
  SetBodyInertiaTensor(craftRigidBodyInertiaTensor + Matrix33::BoxInertiaTensor(riderBox, mR));
}

// ---------------------------------------------------------------------------
// Integration

void WaterCraft::ClampLinearVelocity() {
  float m2 = linearVelocity.Mag2();
  if (!(m2 > kMaxLinearVelocity2)) return;
  // For huge or infinite values the squared length can overflow, and dividing by it would scale
  // the velocity to nothing. Limiting each component first gives a finite length: an infinite x
  // with zero y and z becomes cMaxLinearVelocity.
  if (m2 > 1e20f) {
    for (int i = 0; i < 3; ++i) linearVelocity[i] = Clamp(linearVelocity[i], -cMaxLinearVelocity, cMaxLinearVelocity);
    m2 = linearVelocity.Mag2();
  }
  linearVelocity *= cMaxLinearVelocity / std::sqrt(m2);
}

// Velocity is updated before position, so the move uses the new velocity; this order is steadier
// for stiff forces than the reverse.
void WaterCraft::Integrate(float dt) {
  linearVelocity += force * (reciprocalMass * dt);
  ClampLinearVelocity();
  position += linearVelocity * dt;
  // Angular momentum is the integrated state, and angularVelocity is worked out from it on each
  // step. Writing angularVelocity alone would therefore be lost here.
  angularMomentum += torque * dt;
  angularVelocity = inverseWorldInertiaTensor * angularMomentum;
  orientation = Spin(orientation, angularVelocity * (0.5f * dt));
  // The matrix and the world inertia tensor both depend on the orientation and must follow each
  // change to it, or the next step would mix two attitudes.
  orientationMTX = Matrix33(orientation);
  UpdateWorldInertiaTensor();
}

// Takes one sub-step and, on a hit, replays the move with the velocities the collision response
// has left. If that still ends in contact, the craft is pushed out directly. Hits with another
// craft skip the replay.
void WaterCraft::StepPhysics(float dt) {
  ComputeForces(dt);
  // The start of the step is saved so that the replay can discard the move that ran into
  // something.
  const Vector3 p0 = position;
  const Quaternion q0 = orientation;
  Integrate(dt);
  // Cleared once per step and not between the two collision passes.
  averageCollisionNormal = Vector3(0.0f, 0.0f, 0.0f);
  averageCollisionTorque = Vector3(0.0f, 0.0f, 0.0f);
  ComputeCollisions();
  if (nCollisions > 0 && !(physicsFlags & cPhysicsSimStepJustCollidedCraft)) {
    // Again from the start of the step with the velocities after the hits.
    position = p0 + linearVelocity * dt;
    orientation = Spin(q0, angularVelocity * (0.5f * dt));
    orientationMTX = Matrix33(orientation);
    UpdateWorldInertiaTensor();
    ComputeCollisions();
    if (nCollisions > 0) {
      // Still inside: push out along the hits' normals and turn by their torques.
      const float len = averageCollisionNormal.Mag();
      // Dividing by the length makes the push 0.02 whatever the number or strength of the hits.
      // Normals that cancel out give no direction and so no push.
      if (len > 0.0f) position += averageCollisionNormal * (0.02f / len);
      orientation = Spin(orientation, averageCollisionTorque * 0.5f);
      orientationMTX = Matrix33(orientation);
      UpdateWorldInertiaTensor();
      // The push moved the body after the last collision pass, so the contacts' world positions
      // are rebuilt before they are saved as prev_p.
      for (int i = 0; i < nContact; ++i) contact[i].world_p = position + orientation * contact[i].p;
    }
  }
  // Next step's contacts take these as where they came from.
  for (int i = 0; i < nContact; ++i) contact[i].prev_p = contact[i].world_p;
  // Cleared after one sub-step, so only the first step after a teleport sees the flag.
  physicsFlags &= ~uint32_t(cPhysicsJustTeleported);
}

void WaterCraft::StepCpuPhysics(float dt) {
  // Four steps of a quarter each carry the fine target from the craft to the path point. It moves
  // before ComputeForces so that the forces see the new target.
  cpu_FineTargetPos += cpu_frame_vectorToTarget * 0.25f;
  ComputeForces(dt);
  Integrate(dt);
  // A CPU craft gets a single collision pass, without the replay and push-out of StepPhysics.
  ComputeCollisions();
  for (int i = 0; i < nContact; ++i) contact[i].prev_p = contact[i].world_p;
  physicsFlags &= ~uint32_t(cPhysicsJustTeleported);
}

// ---------------------------------------------------------------------------
// After the frame

void WaterCraft::PostSimulatePhysics(float dtF) {
  // PreSimulatePhysics zeroed this value, so the factor scales just what the current frame has
  // gathered.
  averageCurrent *= IsCpuCraft() ? 0.25f : 0.125f;

  int found = 0, under = 0;
  float depthSum = 0.0f;
  for (int i = 0; i < nBuoyancy; ++i) {
    const BuoyancyPoint& b = buoyancy[i];
    // A point that found no water counts neither as over it nor under it, and its depth is not
    // used.
    if (!(b.flags & BuoyancyPoint::cFoundWater)) continue;
    ++found;
    if (b.depth > 0.0f) {
      ++under;
      depthSum += b.depth;
    }
  }
  // The mean is over submerged points alone, so points in the air do not dilute it.
  averageAbsDepth = under > 0 ? depthSum / float(under) : 0.0f;
  // Tested from most to least submerged, first match wins. With six points, four over water and
  // none under, the result is partially over water.
  if (under == nBuoyancy) craftVsWater = cWS_FullySubmerged;
  else if (under > 0) craftVsWater = cWS_PartiallySubmerged;
  else if (found == nBuoyancy) craftVsWater = cWS_FullyOverWater;
  else if (found > 0) craftVsWater = cWS_PartiallyOverWater;
  else craftVsWater = cWS_FarOverWaterOrOverLand;

  // The conjugate turns the world-space rate into body axes, so x adds up roll and y adds up
  // pitch, the two sums PreSimulatePhysics resets.
  bodySpaceAngularVelocity = orientation.Conjugate() * angularVelocity;
  rollPitchYawAccumulator += bodySpaceAngularVelocity * dtF;

  // Has to follow the water classification above, since the out-of-water timer reads craftVsWater.
  CalculateDerivedPhysicsQuantities();

  // Wheelie.
  const bool inWheelie = (physicsFlags & cPhysicsIsPoppingWheelie) != 0;
  // The limits depend on whether a wheelie is already running, so starting one and holding one can
  // have different demands.
  const float minSpeed = inWheelie ? cWheelieStopSpeed : cWheelieStartSpeed;
  const float low = inWheelie ? cWheelieStopJetLowZ : cWheelieStartJetLowZ;
  const float high = inWheelie ? cWheelieStopJetHighZ : cWheelieStartJetHighZ;
  bool condition = false;
  if (jetBP != nullptr && (jetBP->flags & BuoyancyPoint::cFoundWater)) {
    const float jz = jetBP->world_p.z - jetBP->z;
    condition = surfaceSpeed > minSpeed && flight_pa.y > 0.5f && low < jz && jz < high;
  }
  if (inWheelie) {
    wheelieTime += dtF;
    // wheelieTime keeps its final value after the wheelie ends and goes back to zero when the next
    // one starts.
    if (!condition) physicsFlags &= ~uint32_t(cPhysicsIsPoppingWheelie);
  } else if (condition) {
    wheelieTime = 0.0f;
    physicsFlags |= cPhysicsIsPoppingWheelie;
  }

  // Saved last, so that flags changed in this function count as already seen in the next frame.
  previousSimPhysicsFlags = physicsFlags;
}

// Runs after each frame and also from the position, orientation and linear velocity setters.
// Besides deriving values it enforces the speed limits, so it can change the velocities.
void WaterCraft::CalculateDerivedPhysicsQuantities() {
  // Heights of the hull key point over the water and the terrain.
  pf_hkp = position + orientation * hullCMLiftPt;
  pf_hkp_FoundWater = false;
  // A height this large lets the terrain win the comparison below when there is no water.
  pf_hkp_WaterRelativeZ = 1000000.0f;
  if (WaterTreeNode* root = WaterRoot(wd)) {
    FindWaterSurface fws;
    pf_hkp_FoundWater = fws.FindSurface_UV_NominalZ(root, pf_hkp);
    if (pf_hkp_FoundWater) pf_hkp_WaterRelativeZ = pf_hkp.z - fws.nominal_z;
  }
  float terrainZ = 0.0f;
  Vector3 terrainN;
  collisionGridClient.GetHeightAtPos(pf_hkp, terrainZ, terrainN);
  pf_hkp_TerrainRelativeZ = pf_hkp.z - terrainZ;

  // Air height is the distance to the nearer surface: 3 above the water and 1.2 above the terrain
  // gives 1.2. Below either surface it is 0.
  air_Z = pf_hkp_WaterRelativeZ < pf_hkp_TerrainRelativeZ ? pf_hkp_WaterRelativeZ : pf_hkp_TerrainRelativeZ;
  if (air_Z < 0.0f) air_Z = 0.0f;
  // Held at zero while any collision bit is left in the history, so air time right after a hit
  // does not count as clean.
  clean_air_Z = (physicsFlags & cPhysicsJustCollided_ALL_MASK) ? 0.0f : air_Z;
  estimatedTimeToTouchdown =
      air_Z > 0.0f ? KyrEngine::RocketScience::EstimatedTimeToTouchdown(linearVelocity.z, air_Z, cWaterWorldGravity)
                   : 0.0f;

  // Pitch and roll against the horizontal.
  const Vector3 up(0.0f, 0.0f, 1.0f);
  const Vector3 fwd = orientationMTX.Row(0);
  const Vector3 side = orientationMTX.Row(1);
  // With the nose straight up or down this cross product vanishes; the pitch axis from the last
  // call is then kept rather than dividing by almost nothing.
  const Vector3 axis = up % fwd;
  const float axisLen = axis.Mag();
  if (axisLen > 1e-5f) pitchAxis = axis / axisLen;
  const Vector3 heading = pitchAxis % up;
  // Both angles are stored as a cosine and sine pair: a nose raised 30 degrees gives about (0.87,
  // 0.5).
  pitchAngle = Vector2(heading * fwd, fwd.z);
  rollAngle = Vector2(side * pitchAxis, side * (pitchAxis % fwd));
  // Compares cosines, so smaller means steeper: the limits are 50 degrees of roll and 55 of pitch,
  // in either direction.
  catsFeetRollLimitExceeded = rollAngle.x < 0.64278764f;
  catsFeetPitchLimitExceeded = pitchAngle.x < 0.57357645f;

  // Speed limits.
  const float w = angularVelocity.Mag();
  // Goes through the base class setter because a change to the field alone would be undone when
  // Integrate rebuilds it from the angular momentum.
  if (w > kMaxAngularSpeed) RigidBodySimState::SetAngularVelocity(angularVelocity * (kMaxAngularSpeed / w));
  speed = linearVelocity.Mag();
  if (speed > cMaxLinearVelocity) {
    linearVelocity *= cMaxLinearVelocity / speed;
    speed = cMaxLinearVelocity;
  }
  // Limits climbing but not falling; speed is taken again because it was measured before the cut.
  if (IsCpuCraft() && linearVelocity.z > kMaxCpuClimbSpeed) {
    linearVelocity.z = kMaxCpuClimbSpeed;
    speed = linearVelocity.Mag();
  }

  // The collision region receives modelMTX, so the matrix must be rebuilt from the final position
  // first.
  SetupModelMTX();
  if (collisionRegion != nullptr) collisionRegion->SetTransform(modelMTX);

  speedScale = speed / cMaxLinearVelocity;
  groundSpeed = Vector2(linearVelocity.x, linearVelocity.y).Mag();

  // How far the craft got this frame, and the stuck timers.
  const float dtReal = FrameTime(wd, &KyrGame::ZGameTimeManager::realFrameTime);
  const float dtGame = FrameTime(wd, &KyrGame::ZGameTimeManager::gameFrameTime);
  const float d = (position - previousPosition).Mag();
  // Speed is measured in real time, while the stuck timers run on game time and so stand still
  // when that does. Each timer returns to zero as soon as its condition fails.
  realTimeSpeed = dtReal > 0.0f ? d / dtReal : 0.0f;
  stuckTravelTime = d < stuckMaxFrameTravelDistance ? stuckTravelTime + dtGame : 0.0f;
  stuckThrottleTime = throttle > stuckMinThrottle ? stuckThrottleTime + dtGame : 0.0f;
  stuckOutOfWaterTime = craftVsWater == cWS_FarOverWaterOrOverLand ? stuckOutOfWaterTime + dtGame : 0.0f;
}

void WaterCraft::SetupModelMTX() {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) modelMTX.m[r][c] = orientationMTX.m[r][c];
  }
  modelMTX.m[3][0] = position.x;
  modelMTX.m[3][1] = position.y;
  modelMTX.m[3][2] = position.z;
  if (craftModel != nullptr) {
    const Box3& b = craftModel->boundingBox;
    // Starts inside out so that the first corner sets both bounds.
    Box3 w(1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f);
    for (int i = 0; i < 8; ++i) {
      // The three low bits of i choose the low or high side on each axis: i = 5 takes high x, low
      // y, high z. All eight corners are needed because a rotated box can have its extremes at any
      // of them.
      const Vector3 corner((i & 1) ? b.mx.x : b.mn.x, (i & 2) ? b.mx.y : b.mn.y, (i & 4) ? b.mx.z : b.mn.z);
      w.ExpandBy(modelMTX * corner);
    }
    worldBoundingBox = w;
  }
}

// Copies speed and speedScale as CalculateDerivedPhysicsQuantities left them, so it belongs after
// that call.
void WaterCraft::UpdateWakeSource() {
  wakeSource.speed = speed;
  wakeSource.speedScale = speedScale;
  wakeSource.forward = orientationMTX.Row(0);
  wakeSource.wake = wakeEmitter;
  auto fill = [](WakePoint& w, const BuoyancyPoint* b) {
    if (b == nullptr) {
      // Resets the wake point when the craft has no such buoyancy point, so no old position or
      // patch stays behind.
      w = WakePoint();
      return;
    }
    w.world_p = b->world_p;
    w.flags = (b->flags & BuoyancyPoint::cFoundWater) ? uint32_t(WakePoint::cFoundWater) : 0u;
    w.wsp = b->wsp;
    w.uv = b->uv;
  };
  fill(wakeSource.hullKey, hkp_BP);
  fill(wakeSource.jet, jetBP);
}

// ---------------------------------------------------------------------------
// Teleports

void WaterCraft::SetPosition_Internal(const Vector3& p) {
  position = p;
  // Moving the previous position too keeps the jump from being measured as travel.
  previousPosition = p;
  physicsFlags |= cPhysicsJustTeleported;
  CalculateDerivedPhysicsQuantities();
}

void WaterCraft::SetPosition(const Vector3& p) {
  SetPosition_Internal(p);
  ResetCpuPath();
}

void WaterCraft::SetOrient(const Quaternion& q) {
  // The base class goes first, as the derived quantities are computed from the new orientation.
  RigidBodySimState::SetOrient(q);
  physicsFlags |= cPhysicsJustTeleported;
  CalculateDerivedPhysicsQuantities();
}

void WaterCraft::SetLinearVelocity(const Vector3& v) {
  linearVelocity = v;
  // An excessive velocity is cut to the limit at once by this call.
  CalculateDerivedPhysicsQuantities();
}

void WaterCraft::SetAngularVelocity(const Vector3& axis, float rate) {
  // Derived quantities are not refreshed here, so the limit on angular speed takes effect when
  // they are next computed.
  RigidBodySimState::SetAngularVelocity(axis, rate);
}

}  // namespace OndelEngine
