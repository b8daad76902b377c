// The craft's collision pass: its contact points (and, for a human craft,
// its contact edges) swept over one sub-step and tested against the nearby
// regions, the nearby craft and the terrain; a hit answers with an impulse
// (restitution and friction), a push that makes the contact separate at a
// minimum speed, and a record per collision class.
#include <cmath>

#include "common/KyrEngine/CollisionRegion.h"
#include "common/KyrEngine/AACollisionGrid.h"
#include "common/Ondel/WaterCraft.h"

namespace OndelEngine {

using KyrMath::Vector3;

namespace {

constexpr int kMaxHitsPerPass = 4;
// The collision class of a hit on another craft.
constexpr int kCraftClass = 6;
// The speed at which a contact must leave the surface after a hit.
constexpr float kMinSeparationSpeed = 0.125f;
// Body-space damping of the angular part of an impulse (roll, pitch, yaw).
const Vector3 cTorqueImpulseDampening(0.2f, 0.4f, 0.4f);

// A material class read from a region record or a terrain cell; the arrays
// keep classes 0 to 6 (6: another craft), and anything past the materials is
// recorded as the default material.
int CollisionClass(float matType) {
  if (!(matType >= 0.0f) || matType >= float(kNumCollisionClasses)) return cMaterialDefault;
  return int(matType);
}

}  // namespace

float WaterCraft::CalculateCollisionMassTorqueCoef(const Vector3& contactPt, const Vector3& contactNormal) {
  const Vector3 r = contactPt - position;
  const Vector3& n = contactNormal;
  const float b = n * ((inverseWorldInertiaTensor * (r % n)) % r);
  return std::fmax(b, 0.0f) + reciprocalMass;
}

// Friction against a sliding velocity: opposite to it, friction x sliding
// speed x mass.
static Vector3 FrictionImpulse(const Vector3& vt, float friction, float reciprocalMass) {
  const float slide = vt.Mag();
  if (slide <= 0.0f) return Vector3(0.0f, 0.0f, 0.0f);
  const float size = std::fmax(friction * slide / reciprocalMass, 0.0f);
  return vt * (-size / slide);
}

Vector3 WaterCraft::CalculateCollisionImpulse(const Vector3& contactPt, const Vector3& contactNormal, float COR,
                                              float friction) {
  const Vector3& n = contactNormal;
  const Vector3 r = contactPt - position;
  const Vector3 v = linearVelocity + angularVelocity % r;
  const float vn = v * n;
  if (vn >= 0.0f) return Vector3(0.0f, 0.0f, 0.0f);
  const float a = std::fmax(-(COR + 1.0f) * vn / CalculateCollisionMassTorqueCoef(contactPt, n), 0.0f);
  Vector3 impulse = n * a;
  impulse += FrictionImpulse(v - n * vn, friction, reciprocalMass);
  return impulse;
}

Vector3 WaterCraft::CalculateCollisionImpulse(const Vector3& contactPt, const Vector3& contactNormal,
                                              WaterCraft* otherCraft) {
  const Vector3& n = contactNormal;
  const Vector3 vA = linearVelocity + angularVelocity % (contactPt - position);
  const Vector3 vB = otherCraft->linearVelocity + otherCraft->angularVelocity % (contactPt - otherCraft->position);
  const Vector3 rel = vA - vB;
  const float vn = rel * n;
  if (vn >= 0.0f) return Vector3(0.0f, 0.0f, 0.0f);
  const float e = collisionRegion->COR();
  const float k = CalculateCollisionMassTorqueCoef(contactPt, n) + otherCraft->CalculateCollisionMassTorqueCoef(contactPt, -n);
  Vector3 impulse = n * (-(e + 1.0f) * vn / k);
  impulse += FrictionImpulse(rel - n * vn, collisionRegion->Friction(), reciprocalMass);
  return impulse;
}

void WaterCraft::ApplyImpulse(const Vector3& impulse, const Vector3& contactPt) {
  linearVelocity += impulse * reciprocalMass;
  const Vector3 arm = contactPt - position - cmOrientedOffset;
  const Vector3 t = arm % impulse;
  sumLinearImpulse += impulse;
  sumAngularImpulse += t;
  Vector3 body = orientation.Conjugate() * t;
  body *= cTorqueImpulseDampening;
  angularMomentum += orientation * body;
  angularVelocity = inverseWorldInertiaTensor * angularMomentum;
}

// After a hit on something fixed: the contact point leaves the surface at
// least at the minimum separation speed.
static void Separate(WaterCraft& c, const Vector3& point, const Vector3& normal) {
  const Vector3 vp = c.linearVelocity + c.angularVelocity % (point - c.position);
  const float vn = vp * normal;
  if (vn < kMinSeparationSpeed) c.linearVelocity += normal * (kMinSeparationSpeed - vn);
}

// The sums the sub-step uses to nudge the craft out of what it still touches.
static void AccumulateCollisionAverages(WaterCraft& c, const Vector3& point, const Vector3& normal) {
  c.averageCollisionNormal += normal;
  c.averageCollisionTorque += c.inverseWorldInertiaTensor * ((point - c.position) % normal);
}

bool WaterCraft::ObjectCollision(const ContactPoint* cp, const ContactPoint* cp2, float edgeLn) {
  // 1. The segment.
  KyrMath::LineSeg3 seg;
  if (!cp2) {
    seg.Set(cp->prev_p, cp->world_p);
  } else {
    seg.start = cp2->world_p;
    seg.end = cp->world_p;
    seg.ln = edgeLn;
    seg.ray = edgeLn > 0.0f ? (seg.end - seg.start) / edgeLn : Vector3(0.0f, 0.0f, 0.0f);
  }
  KyrMath::Box3 segBox;
  segBox.SetEmpty();
  segBox.ExpandBy(seg.start);
  segBox.ExpandBy(seg.end);

  Vector3 point, normal;

  // 2. Course regions, first hit in list order.
  for (int i = 0; i < nFineNearbyCollisionRegions; ++i) {
    CollisionRegion* region = fineNearbyCollisionRegions[i];
    if (!region->BoundsCollide(segBox)) continue;
    const bool hit = cp2 ? region->Collision(seg, cp2->prev_p, cp->prev_p, point, normal)
                         : region->Collision(seg, point, normal, true);
    if (!hit) continue;
    if (!cp2) point = cp->world_p;
    const float cor = (region->COR() + collisionRegion->COR()) * 0.5f;
    const float friction = (region->Friction() + collisionRegion->Friction()) * 0.5f;
    const Vector3 impulse = CalculateCollisionImpulse(point, normal, cor, friction);
    ApplyImpulse(impulse, point);
    Separate(*this, point, normal);
    AddCollisionData(CollisionClass(region->Mat_type()), region->Mat_wt(), impulse.Mag());
    AccumulateCollisionAverages(*this, point, normal);
    return true;
  }

  // 3. Nearby craft, first hit.
  for (int i = 0; i < nNearbyCraft; ++i) {
    WaterCraft* other = nearbyCraft[i];
    if (other == this || !other->collisionRegion) continue;
    if (!other->collisionRegion->BoundsCollide(segBox)) continue;
    if (!other->collisionRegion->Collision(seg, point, normal, cp2 == nullptr)) continue;
    if (!cp2) point = cp->world_p;
    const Vector3 impulse = CalculateCollisionImpulse(point, normal, other);
    ApplyImpulse(impulse, point);
    other->ApplyImpulse(-impulse, point);
    const Vector3 vA = linearVelocity + angularVelocity % (point - position);
    const Vector3 vB = other->linearVelocity + other->angularVelocity % (point - other->position);
    const float r = (vA - vB) * normal;
    if (r < kMinSeparationSpeed) {
      const Vector3 push = normal * ((kMinSeparationSpeed - r) * 0.5f);
      linearVelocity += push;
      other->linearVelocity -= push;
    }
    AddCollisionData(kCraftClass, 0.0f, impulse.Mag());
    AccumulateCollisionAverages(*this, point, normal);
    physicsFlags |= cPhysicsJustCollidedCraft | cPhysicsSimStepJustCollidedCraft;
    return true;
  }

  // 4. Terrain.
  if (doContactTerrainCheck) {
    CollisionInfo info;
    if (collisionGridClient.Collision(seg, info, cp2 == nullptr)) {
      point = info.collisionPoint;
      normal = info.collisionNormal;
      const float cor = (info.COR + collisionRegion->COR()) * 0.5f;
      const float friction = (info.friction + collisionRegion->Friction()) * 0.5f;
      const Vector3 impulse = CalculateCollisionImpulse(point, normal, cor, friction);
      ApplyImpulse(impulse, point);
      Separate(*this, point, normal);
      AddCollisionData(CollisionClass(float(info.mat_type)), info.mat_wt, impulse.Mag());
      AccumulateCollisionAverages(*this, point, normal);
      return true;
    }
  }
  return false;
}

void WaterCraft::ComputeCollisions() {
  // 1.
  sumLinearImpulse = Vector3(0.0f, 0.0f, 0.0f);
  sumAngularImpulse = Vector3(0.0f, 0.0f, 0.0f);
  physicsFlags &= ~uint32_t(cPhysicsSimStepJustCollidedCraft);
  fineBoundingBox.SetEmpty();
  nCollisions = 0;
  const bool teleported = (physicsFlags & cPhysicsJustTeleported) != 0;

  // 2. Where the contact points are now.
  for (int i = 0; i < nContact; ++i) {
    ContactPoint& c = contact[i];
    c.world_p = position + orientationMTX * c.p;
    fineBoundingBox.ExpandBy(c.world_p);
    if (!teleported) fineBoundingBox.ExpandBy(c.prev_p);
  }

  // 3. The regions that this step's movement can meet.
  nFineNearbyCollisionRegions = 0;
  for (int i = 0; i < nNearbyCollisionRegions; ++i) {
    CollisionRegion* region = nearbyCollisionRegions[i];
    if (!region->BoundsCollide(fineBoundingBox)) continue;
    fineNearbyCollisionRegions[nFineNearbyCollisionRegions++] = region;
    if (region->GetRegionType() == kCollisionMesh)
      static_cast<CollisionMesh*>(region)->SetFaceRange(nearbyCollisionMeshFaceRange[i]);
  }

  // 4. The terrain window fitted to this step.
  const bool frameTerrainCheck = doContactTerrainCheck;
  if (doContactTerrainCheck) doContactTerrainCheck = collisionGridClient.SetBounds(fineBoundingBox);

  // 5-6. Points, then (no hit, human craft) edges.
  if (!teleported) {
    for (int i = 0; i < nContact && nCollisions < kMaxHitsPerPass; ++i)
      if (ObjectCollision(&contact[i], nullptr, 0.0f)) ++nCollisions;
    if (nCollisions == 0 && (physicsFlags & cPhysicsIsCPU_Controlled) == 0) {
      for (int i = 0; i < nContactEdge && nCollisions < kMaxHitsPerPass; ++i) {
        const ContactEdge& e = contactEdge[i];
        if (ObjectCollision(&contact[e.ic0], &contact[e.ic1], e.ln)) ++nCollisions;
      }
    }
  }

  // 7.
  doContactTerrainCheck = frameTerrainCheck;

  // 8-9.
  if (nCollisions == 0) {
    simImpulseLinearVelocity = Vector3(0.0f, 0.0f, 0.0f);
    simImpulseAngularVelocity = Vector3(0.0f, 0.0f, 0.0f);
  } else {
    physicsFlags |= cPhysicsJustCollided;
    simImpulseLinearVelocity = sumLinearImpulse * reciprocalMass;
    simImpulseAngularVelocity = inverseWorldInertiaTensor * sumAngularImpulse;
    const float lin = simImpulseLinearVelocity.Mag();
    if (lin > maxFrameImpulseLinearVelocityMag) {
      maxFrameImpulseLinearVelocity = simImpulseLinearVelocity;
      maxFrameImpulseLinearVelocityMag = lin;
    }
    const float ang = simImpulseAngularVelocity.Mag();
    if (ang > maxFrameImpulseAngularVelocityMag) {
      maxFrameImpulseAngularVelocity = simImpulseAngularVelocity;
      maxFrameImpulseAngularVelocityMag = ang;
    }
  }

  // 10.
  ClampLinearVelocity();
}

}  // namespace OndelEngine
