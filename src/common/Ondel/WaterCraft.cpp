// The watercraft's set-up, its hull, the contact hull image, the controls,
// the state tests, the CPU path and the collision records.
#include "common/Ondel/WaterCraft.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "common/KyrCore/ZAllocator.h"
#include "common/KyrEngine/Camera.h"
#include "common/KyrEngine/PacketTemplates.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/VifDmaConstructor.h"
#include "common/KyrEngine/ZModel.h"
#include "common/KyrGame/ZGameTimeManager.h"
#include "common/Ondel/FindWaterSurface.h"
#include "common/Ondel/WaterDomain.h"

namespace OndelEngine {

using KyrMath::Box3;
using KyrMath::Matrix33;
using KyrMath::Vector2;
using KyrMath::Vector3;

namespace {

// The file's alignment of allocations made for the craft (2^4 = 16 bytes).
constexpr unsigned kAlign16 = 4;

// Stick travel up to 0.3 on either side of centre counts as no input.
constexpr float kDeadZone = 0.3f;

// Cuts the dead zone and stretches the rest so the output starts at 0 at its edge instead of
// jumping to 0.3. An input of 0.65 gives (0.65 - 0.3) / 0.7 = 0.5, -0.65 gives -0.5, and 1 stays
// 1. Nothing is clamped, so an input beyond 1 gives an output beyond 1.
float DeadZone(float x) {
  const float a = std::fabs(x);
  if (a < kDeadZone) return 0.0f;
  const float r = (a - kDeadZone) / (1.0f - kDeadZone);
  return x < 0.0f ? -r : r;
}

// The first of the nearest elements by squared distance of `key(e)` to p.
template <class T, class Key>
T* FindNearest(T* items, int n, const Vector3& p, Key key) {
  if (items == nullptr || n <= 0) return nullptr;
  T* best = &items[0];
  if (n == 1) return best;
  float bestD = (key(items[0]) - p).Mag2();
  for (int i = 1; i < n; ++i) {
    const float d = (key(items[i]) - p).Mag2();
    // Strictly less, so an equally near later element does not displace the earlier one.
    if (d < bestD) {
      bestD = d;
      best = &items[i];
    }
  }
  return best;
}

// A null or zero-sized buffer drops the message, so a caller that needs only the verdict can pass
// none. Long messages are cut to fit and still terminated.
void Report(char* why, size_t whySize, const char* name, const char* what) {
  if (why != nullptr && whySize > 0) std::snprintf(why, whySize, "%s: %s", name ? name : "contact hull", what);
}

struct HullPoint {
  Vector3 p, n;
  float aBuoy;
  Vector3 aDrag;
};

// The hull every craft uses: 15 buoyancy points.
const HullPoint kJetSkiHull[15] = {
    {{-1.499f, 0.0f, -0.27f}, {-0.733f, 0.0f, -0.68f}, 0.431f, {0.031f, 0.078f, 0.471f}},
    {{1.501f, 0.0f, -0.27f}, {0.73f, 0.0f, -0.683f}, 0.431f, {0.031f, 0.157f, 0.353f}},
    {{-1.499f, 0.65f, 0.25f}, {-0.661f, 0.529f, 0.533f}, 0.235f, {0.063f, 0.196f, 0.275f}},
    {{-1.499f, -0.65f, 0.25f}, {-0.661f, -0.529f, 0.533f}, 0.235f, {0.063f, 0.196f, 0.275f}},
    {{1.501f, 0.65f, 0.25f}, {0.662f, 0.53f, 0.53f}, 0.235f, {0.063f, 0.196f, 0.235f}},
    {{1.501f, -0.65f, 0.25f}, {0.662f, -0.53f, 0.53f}, 0.235f, {0.063f, 0.196f, 0.235f}},
    {{0.001f, 0.0f, -0.27f}, {0.0f, 0.0f, -1.0f}, 0.431f, {0.031f, 0.078f, 0.431f}},
    {{-1.499f, 0.6f, -0.1f}, {-0.762f, 0.458f, -0.458f}, 0.431f, {0.047f, 0.235f, 0.549f}},
    {{0.001f, 0.6f, -0.1f}, {0.0f, 0.707f, -0.707f}, 0.431f, {0.047f, 0.196f, 0.314f}},
    {{1.501f, 0.6f, -0.1f}, {0.763f, 0.456f, -0.458f}, 0.431f, {0.047f, 0.157f, 0.275f}},
    {{1.501f, -0.6f, -0.1f}, {0.763f, -0.457f, -0.458f}, 0.431f, {0.047f, 0.157f, 0.275f}},
    {{0.001f, -0.6f, -0.1f}, {0.0f, -0.707f, -0.707f}, 0.431f, {0.047f, 0.196f, 0.314f}},
    {{-1.499f, -0.6f, -0.1f}, {-0.762f, -0.457f, -0.457f}, 0.431f, {0.047f, 0.235f, 0.549f}},
    {{0.001f, 0.65f, 0.25f}, {0.0f, 0.706f, 0.709f}, 0.235f, {0.063f, 0.196f, 0.235f}},
    {{0.001f, -0.65f, 0.25f}, {0.0f, -0.706f, 0.709f}, 0.235f, {0.063f, 0.196f, 0.235f}},
};

}  // namespace

// ---------------------------------------------------------------------------
// Tweakers, buoyancy points, the contact hull image

void CraftTweakers::SetHardDefaults() {
  // Writes all 26 fields, and Initialize calls it, so tuning set before Initialize is lost and has
  // to be applied afterwards.
  speediness = 0.5f;
  quickness = 0.5f;
  handling = 0.9f;
  stability = 0.5f;
  trickability = 0.5f;
  riderWeightFactor = 0.25f;
  // 10 degrees in radians.
  maxJetAngle = 0.17453294f;
  maxCurrentForce = cNominalMaxCurrentForce;
  noWaterThrustDeprecation = 0.15f;
  airViscousDrag = 20.0f;
  waterViscousDrag = 320.0f;
  buoyancyCoefficient = cBuoyancyCoefficient;
  steeringResponseTimeQuick = 0.001f;
  steeringResponseTimeSlow = 5.0f;
  throttleResponseTime = 0.12f;
  shiftXResponseTime = 0.18f;
  shiftYResponseTime = 0.5f;
  liftOff_NominalForce = 31500.0f;
  topEndNominal = cTopEndNominal;
  topEndRange = cTopEndRange;
  topEndBoostFactor = 1.2f;
  fullThrustNominal = 5000.0f;
  fullThrustRange = 1000.0f;
  fullThrustBoostFactor = 1.5f;
  topEndHydroplaningBoost = 0.1f;
  subdiveNominalDownForce = -23000.0f;
}

// The zero A_buoy keeps a point out of the water search until its hull data is filled in.
BuoyancyPoint::BuoyancyPoint()
    : hull{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, {0.0f, 0.0f, 0.0f}, 0.0f},
      flags(0),
      world_p(0.0f, 0.0f, 0.0f),
      z(0.0f),
      nominal_z(0.0f),
      nominal_gradientNormal(0.0f, 0.0f, 0.0f),
      uv(0.0f, 0.0f),
      wsp(nullptr),
      chained_wsp(nullptr),
      depth(0.0f) {}

// Results are copied whether or not water was found. For a point with too little buoyant area the
// search is skipped and they are just what a new FindWaterSurface holds, so test cFoundWater
// before using z or wsp. depth is not updated here.
void BuoyancyPoint::CacheFinderData(WaterCraft* craft, const Vector3& p) {
  world_p = p;
  flags = 0;
  FindWaterSurface fws;
  if (hull.A_buoy >= 0.01f && fws.CraftLocalFindSurfaceForPhysics(craft, chained_wsp, p)) flags |= cFoundWater;
  z = fws.z;
  wsp = fws.wsp;
  nominal_z = fws.nominal_z;
  nominal_gradientNormal = fws.nominal_gradientNormal;
  uv = fws.uv;
}

// Each check makes the next one's reads legal: the size before the counts are read, the counts
// before the tables are walked. Bind and Initialize repeat none of this, so an image has to pass
// here first.
bool ContactPointArray::Validate(const void* image, size_t size, const char* name, char* why, size_t whySize) {
  if (image == nullptr || size < kHeaderSize) {
    Report(why, whySize, name, "shorter than its 16-byte header");
    return false;
  }
  const auto* a = static_cast<const ContactPointArray*>(image);
  if (a->nCPs < 1 || a->nCPs > kMaxPoints) {
    char what[96];
    std::snprintf(what, sizeof what, "%u contact points (1 to %u allowed)", a->nCPs, kMaxPoints);
    Report(why, whySize, name, what);
    return false;
  }
  // Summed in 64 bits because a damaged nCEs near 2^32 would wrap a 32-bit sum and pass. 12 points
  // and 30 edges need 16 + 288 + 60 = 364 bytes; a longer image is accepted.
  const uint64_t need = uint64_t(kHeaderSize) + 24ull * a->nCPs + 2ull * a->nCEs;
  if (need > size) {
    char what[128];
    std::snprintf(what, sizeof what, "%u points and %u edges need %llu bytes, the file has %zu", a->nCPs, a->nCEs,
                  static_cast<unsigned long long>(need), size);
    Report(why, whySize, name, what);
    return false;
  }
  const CP* points = a->Points();
  for (uint32_t i = 0; i < a->nCPs; ++i) {
    for (int k = 0; k < 3; ++k) {
      // Normals are checked only for being finite, not for unit length.
      if (!std::isfinite(points[i].p[k]) || !std::isfinite(points[i].n[k])) {
        char what[64];
        std::snprintf(what, sizeof what, "contact point %u is not finite", i);
        Report(why, whySize, name, what);
        return false;
      }
    }
  }
  const CE* edges = a->Edges();
  for (uint32_t i = 0; i < a->nCEs; ++i) {
    // Initialize uses these indices directly on the contact array, so one out of range would read
    // past its end.
    if (edges[i].iv0 >= a->nCPs || edges[i].iv1 >= a->nCPs) {
      char what[96];
      std::snprintf(what, sizeof what, "edge %u joins points %u and %u of %u", i, edges[i].iv0, edges[i].iv1,
                    a->nCPs);
      Report(why, whySize, name, what);
      return false;
    }
  }
  return true;
}

// Writes into the image itself, which must therefore be writable, and the references hold only
// while it stays at this address.
void ContactPointArray::Bind() {
  cp.set(Points());
  ce.set(Edges());
}

// ---------------------------------------------------------------------------
// Set-up

WaterCraft::WaterCraft() {
  orientation.Identity();
  orientationMTX.Identity();
  bodyInertiaTensor.Identity();
  inverseBodyInertiaTensor.Identity();
  worldInertiaTensor.Identity();
  inverseWorldInertiaTensor.Identity();
  craftRigidBodyInertiaTensor.Identity();
  modelMTX.Identity();
  // The boxes start inside out, minimum above maximum, so they are empty and the first point
  // merged in by min and max sets both corners.
  for (Box3* b : {&fineBoundingBox, &nominalRiderBox, &worldBoundingBox, &travelBoundingBox, &waterInfluenceBox}) {
    *b = Box3(1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f);
  }
}

void InitJetSkiHull(WaterCraft* craft, KyrCore::ZAllocator* alloc) {
  craft->craftRigidMass = 270.0f;
  craft->craftRigidBodyCM = Vector3(0.036f, 0.0f, -0.087f);
  craft->craftRigidBodyInertiaTensor = Matrix33(17.877f, 0.0f, -11.618f, 0.0f, 129.904f, 0.0f, -11.618f, 0.0f, 134.077f);
  craft->nominalRiderBox = Box3(-0.347f, -0.3f, -0.006f, 0.103f, 0.3f, 0.594f);
  craft->nominalRiderMass = 80.0f;
  craft->jetBodyPosition = Vector3(-1.357f, 0.0f, -0.215f);
  craft->jetBodyNominalOrientation = Vector3(-1.0f, 0.0f, 0.0f);
  craft->hullCMLiftPt = Vector3(0.0f, 0.0f, -0.271f);
  // Must match the row count of kJetSkiHull.
  constexpr int n = 15;
  void* mem = alloc->zmallocAligned(sizeof(BuoyancyPoint) * n, kAlign16);
  auto* bp = static_cast<BuoyancyPoint*>(mem);
  for (int i = 0; i < n; ++i) {
    // The allocator hands back raw memory, so each point is constructed before its hull fields are
    // written. A_lift keeps the constructor's zero.
    new (&bp[i]) BuoyancyPoint();
    bp[i].hull.p = kJetSkiHull[i].p;
    bp[i].hull.n = kJetSkiHull[i].n;
    bp[i].hull.A_buoy = kJetSkiHull[i].aBuoy;
    bp[i].hull.A_drag = kJetSkiHull[i].aDrag;
  }
  craft->buoyancy = bp;
  craft->nBuoyancy = n;
}

// Set wd beforehand, since the collision grids and the CPU frame time are taken from it when it is
// present. Each call takes new arrays and a new emitter from the allocator, so this is meant to
// run once per craft.
void WaterCraft::Initialize(KyrCore::ZAllocator* alloc, KyrEngine::ZModel* model, ContactPointArray* contacts,
                            bool isCpu) {
  craftModel = model;
  RigidBodySimState::Initialize();
  // Copied after the base class set-up, so the craft starts with no apparent travel.
  previousPosition = position;

  throttleModulation = 1.0f;
  steeringAmountTarget = steeringAmount = 0.0f;
  jetAngle = jetTrim = 0.0f;
  jetThrust = 0.0f;
  throttleTarget = throttle = 0.0f;
  riderShiftX_Target = riderShiftX = 0.0f;
  riderShiftY_Target = riderShiftY = 0.0f;
  riderMassBodyCenter = Vector3(0.0f, 0.0f, 0.0f);

  // Replaces the whole flag word, and must come before ResetCpuPath, which does nothing unless the
  // CPU flag is set. CPU craft start without current and zero-thrust turning.
  physicsFlags = isCpu ? (cPhysicsEnableCatsFeetDragForces | cPhysicsIsCPU_Controlled)
                       : (cPhysicsEnableCatsFeetDragForces | cPhysicsEnableCurrent | cPhysicsEnableZeroThrustTurning);
  subdiveForceFactor = flipForceFactor = rollForceFactor = 0.0f;
  previousSimPhysicsFlags = physicsFlags;

  // Supplies the points, reference positions and masses that the nearest-point searches and the
  // mass sum below depend on.
  InitJetSkiHull(this, alloc);

  // A craft without a contact image keeps empty arrays, for which the nearest-contact searches
  // return null.
  nContact = 0;
  contact = nullptr;
  nContactEdge = 0;
  contactEdge = nullptr;
  if (contacts != nullptr) {
    // cp and ce mean nothing in a freshly loaded image, so binding precedes both get() calls.
    contacts->Bind();
    const ContactPointArray::CP* cps = contacts->cp.get();
    nContact = int(contacts->nCPs);
    if (nContact > 0) {
      contact = static_cast<ContactPoint*>(alloc->zmallocAligned(sizeof(ContactPoint) * nContact, kAlign16));
      for (int i = 0; i < nContact; ++i) {
        ContactPoint& c = *new (&contact[i]) ContactPoint();
        c.p = Vector3(cps[i].p[0], cps[i].p[1], cps[i].p[2]);
        c.n = Vector3(cps[i].n[0], cps[i].n[1], cps[i].n[2]);
        // Only placeholders: these are body-space values in world-space fields, so
        // FindNearestContactPoint gives no true world answer until they are updated.
        c.world_p = c.prev_p = c.p;
        c.world_n = c.prev_n = c.n;
      }
    }
    const ContactPointArray::CE* ces = contacts->ce.get();
    nContactEdge = int(contacts->nCEs);
    if (nContactEdge > 0) {
      contactEdge = static_cast<ContactEdge*>(alloc->zmallocAligned(sizeof(ContactEdge) * nContactEdge, kAlign16));
      for (int i = 0; i < nContactEdge; ++i) {
        ContactEdge& e = contactEdge[i];
        e.ic0 = ces[i].iv0;
        e.ic1 = ces[i].iv1;
        // The body is rigid, so the length is worked out once.
        e.ln = (contact[e.ic0].p - contact[e.ic1].p).Mag();
      }
    }
  }

  if (wd != nullptr) collisionGridClient.SetGridSets(wd->collisionGrids, wd->nCollisionGrids);

  // With this hull jetBP is point 0 at the stern, hkp_BP is point 6 amidships, and bowBP, sought
  // from (1.5, 0, -0.5), is point 1. They point into the buoyancy array and live as long as it
  // does.
  jetBP = FindNearestBuoyancyPointInBodySpace(jetBodyPosition);
  hkp_BP = FindNearestBuoyancyPointInBodySpace(hullCMLiftPt);
  bowBP = FindNearestBuoyancyPointInBodySpace(Vector3(cCraftLength * 0.5f, 0.0f, cCraftHeight * -0.5f));

  // 270 + 80 = 350, so the reciprocal is about 0.00286.
  mass = craftRigidMass + nominalRiderMass;
  reciprocalMass = 1.0f / mass;

  wakeEmitter = new (alloc->zmallocAligned(sizeof(WakeEmitter), kAlign16)) WakeEmitter(cCraftWakeEmitterRadius);
  wakeEmitter->Start();
  // The wake source shares the craft's emitter and does not get one of its own.
  wakeSource.wake = wakeEmitter;

  twk.SetHardDefaults();
  TweakersUpdated();

  ResetCpuPath();

  stuckMinThrottle = 0.1f;
  stuckMaxFrameTravelDistance = 0.1f;
  stuckTravelTime = stuckThrottleTime = stuckOutOfWaterTime = 0.0f;
  bodySpaceAngularVelocity = Vector3(0.0f, 0.0f, 0.0f);
  rollPitchYawAccumulator = Vector3(0.0f, 0.0f, 0.0f);
  wheelieTime = 0.0f;
  averageCurrent = 0.0f;
  // Angles are held as (cosine, sine) pairs, so (1, 0) is no rotation.
  flight_ra = flight_pa = flight_ya = Vector2(1.0f, 0.0f);

  // Kept last so that it works from the mass, hull and state set above.
  CalculateDerivedPhysicsQuantities();
}

BuoyancyPoint* WaterCraft::FindNearestBuoyancyPointInBodySpace(const Vector3& p) {
  return FindNearest(buoyancy, nBuoyancy, p, [](const BuoyancyPoint& b) { return b.hull.p; });
}

ContactPoint* WaterCraft::FindNearestContactPointInBodySpace(const Vector3& p) {
  return FindNearest(contact, nContact, p, [](const ContactPoint& c) { return c.p; });
}

// Compares against prev_p, so p has to be a world position; the two searches above take body-space
// points.
ContactPoint* WaterCraft::FindNearestContactPoint(const Vector3& p) {
  return FindNearest(contact, nContact, p, [](const ContactPoint& c) { return c.prev_p; });
}

// ---------------------------------------------------------------------------
// Controls

void WaterCraft::SetControllerData(float throttleIn, float steering, float shift) {
  throttleTarget = DeadZone(throttleIn);
  steeringAmountTarget = DeadZone(steering);
  riderShiftX_Target = DeadZone(-shift);
  // Taken from the steering target after its dead zone, since a second pass would shrink it again.
  // Steering of 0.65 gives a target of 0.5 and a rider shift of -0.5.
  riderShiftY_Target = -steeringAmountTarget;
}

// Factor and flag are set together so they cannot disagree. A negative factor also raises the
// flag; only zero ends the trick.
void WaterCraft::SetFlipTrickState(float f) {
  flipForceFactor = f;
  SetPhysicsFlag(cPhysicsIsFlipping, f != 0.0f);
}

void WaterCraft::SetRollTrickState(float f) {
  rollForceFactor = f;
  SetPhysicsFlag(cPhysicsIsRolling, f != 0.0f);
}

// Follows the same pairing as the flip and roll setters.
void WaterCraft::SetSubDivingState(float f) {
  subdiveForceFactor = f;
  SetPhysicsFlag(cPhysicsIsSubDiving, f != 0.0f);
}

// ---------------------------------------------------------------------------
// State tests

bool WaterCraft::CanInitiateAirTrick() const {
  return !catsFeetPitchLimitExceeded && !catsFeetRollLimitExceeded && clean_air_Z > cCanAirTrickZ;
}

// Leaves out the tilt limits that starting a trick requires, because a flip or roll takes the
// craft past them.
bool WaterCraft::CanSustainAirTrick() const { return clean_air_Z > cCanAirTrickZ; }

bool WaterCraft::CanSubDive() const {
  // The found-water test comes first because the relative height means nothing without water.
  return pf_hkp_FoundWater && pf_hkp_WaterRelativeZ <= cCanSubdiveZ && !catsFeetPitchLimitExceeded &&
         !catsFeetRollLimitExceeded;
}

bool WaterCraft::IsBiffingOnWater() const {
  // 0.258819 is the cosine of 75 degrees, so a lean beyond that in roll or pitch while touching
  // water counts.
  return IsCraftTouchingWater() && (rollAngle.x < 0.258819f || pitchAngle.x < 0.258819f);
}

bool WaterCraft::IsOnWayToDavyJonesLocker() const {
  // Pitch is allowed further here than roll: 0.0871555 is the cosine of 85 degrees, against 75 for
  // roll.
  return pf_hkp_FoundWater && pf_hkp_WaterRelativeZ < cDavyJonesZ &&
         (rollAngle.x < 0.258819f || pitchAngle.x < 0.0871555f);
}

// ---------------------------------------------------------------------------
// CPU craft

void WaterCraft::SetCpuTargetPath(const Vector2* points, int n, float dT) {
  // A negative count or null array becomes an empty path, and points past the twentieth are
  // dropped.
  if (n < 0) n = 0;
  if (n > kMaxCpuFuturePath) n = kMaxCpuFuturePath;
  if (points == nullptr) n = 0;
  cpu_n_future_path = n;
  for (int i = 0; i < n; ++i) cpu_future_path[i] = points[i];
  // Written as a negation so that a NaN step also takes the fallback.
  if (!(dT > 0.0f)) {
    dT = (wd != nullptr && wd->gameTimeMan != nullptr) ? wd->gameTimeMan->nominalFrameTime : 1.0f / 30.0f;
  }
  cpu_future_path_dT = dT;
}

void WaterCraft::SetCpuTargetAngle(const Vector2& v) {
  cpu_TargetAngleV = v;
  // ResetCpuPath leaves this flag set, so an explicit angle outlasts a path reset.
  physicsFlags |= cPhysicsCpuTargetAngleExplicit;
}

void WaterCraft::ResetCpuPath() {
  if (!IsCpuCraft()) return;
  // Fills the whole history with the present position, so no stale point from before the reset
  // remains.
  for (Vector3& p : cpu_Path) p = position;
  cpu_CurrentPathIndex = 0;
  // A one-point path at the craft's own position gives it a target with no distance to cover.
  cpu_future_path[0] = Vector2(position.x, position.y);
  cpu_n_future_path = 1;
  cpu_future_path_dT =
      (wd != nullptr && wd->gameTimeMan != nullptr) ? wd->gameTimeMan->nominalFrameTime : 1.0f / 30.0f;
  cpu_pathUnlockTime = 0.0f;
  cpu_frame_vectorToTarget = Vector2(0.0f, 0.0f);
  cpu_frame_distanceToTarget = 0.0f;
  cpu_frame_angleV_ToTarget = Vector2(0.0f, 0.0f);
  cpu_sim_vectorToTarget = Vector2(0.0f, 0.0f);
  cpu_sim_distanceToTarget = 0.0f;
  cpu_sim_angleV_ToTarget = Vector2(0.0f, 0.0f);
  cpu_springTensionModulation = 1.0f;
}

// ---------------------------------------------------------------------------
// Collision records

void WaterCraft::AddCollisionData(int type, float wt, float maxImpulse) {
  if (type < 0 || type >= kNumCollisionClasses) type = 0;
  collisionType[type] = true;
  collisionWt[type] = wt;
  // The weight is the latest one, but the impulse is the largest since the last clear: hits of 5
  // and then 3 leave 5.
  if (maxImpulse > collisionMaxImpulse[type]) collisionMaxImpulse[type] = maxImpulse;
}

// Needed between recording periods, because the impulse maximum never falls by itself.
void WaterCraft::ClearCollisionData() {
  for (int i = 0; i < kNumCollisionClasses; ++i) {
    collisionType[i] = false;
    collisionWt[i] = 0.0f;
    collisionMaxImpulse[i] = 0.0f;
  }
}

// ---------------------------------------------------------------------------
// Drawing

void WaterCraft::Display(KyrEngine::RenderContext* rc, KyrEngine::VifDmaConstructor* vdc,
                         const KyrEngine::EssentialCamera* cam) {
  if (rc == nullptr || vdc == nullptr || cam == nullptr || craftModel == nullptr) return;
  if (cam->CullTestAABB(worldBoundingBox) != 1) return;
  KyrEngine::Packets::AddDrawContextUpload_I(vdc, 27, 1u);
  // Widens the 4x3 model matrix to four rows of four floats. The translation sits in the last row,
  // and the added column is 0, 0, 0, 1.
  alignas(16) float m[4][4];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m[r][c] = modelMTX.m[r][c];
    m[r][3] = 0.0f;
  }
  m[3][0] = modelMTX.m[3][0];
  m[3][1] = modelMTX.m[3][1];
  m[3][2] = modelMTX.m[3][2];
  m[3][3] = 1.0f;
  // Queued ahead of the model's packets so the matrix is in place when they are drawn.
  KyrEngine::Packets::AddDrawContextUpload_I(vdc, 12, m, 4);
  rc->AddModelPackets(*craftModel);
}

void WaterCraft::Display() {
  if (wd == nullptr || wd->rc == nullptr) return;
  // The low bit of the frame index alternates between two packet buffers: frame 6 uses 0, frame 7
  // uses 1. A null buffer or camera is caught by the call itself.
  Display(wd->rc, wd->db_frame_vdc[wd->rc->GetFrameIndex() & 1u], wd->eCam);
}

}  // namespace OndelEngine
