// A personal watercraft with its rider: one rigid body on the simulated
// water.
//
// Who calls it: the water domain creates every craft (AddCraft) and steps
// them all each frame from Simulate (FindSurroundingWater, the frame set-up,
// eight sub-steps, the post pass); the players place it (SetPosition,
// SetOrient) and fill its tweakers; the craft controller and the CPU boat
// controller drive it through the control setters; the world, the HUD, the
// sounds, the cameras and the AI read its state through the accessors.
//
// What it owns: its buoyancy points, contact points, contact edges and wake
// emitter, all taken once from the allocator handed to Initialize and never
// freed singly. It refers to its domain, its model, its hull collision
// region (made by the domain) and the contact hull image (world data that
// must outlive it).
//
// How it fails: it does not report failure. Velocities are clamped (speed
// 45, angular speed 1.5 pi per second, CPU climb 21) so the body stays
// finite; a contact hull image is checked before it is used
// (ContactPointArray::Validate refuses a damaged one), and the nearest-point
// searches answer null for an empty array.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/KyrEngine/AACollisionGrid.h"
#include "common/KyrEngine/RigidBodySimState.h"
#include "common/Math/La.h"
#include "common/Math/Matrix.h"
#include "common/Math/Quaternion.h"
#include "common/Ondel/WaveEmitters.h"
#include "platform/mem/Ptr32.h"

namespace KyrCore {
class ZAllocator;
}
namespace KyrEngine {
class EssentialCamera;
class RenderContext;
class VifDmaConstructor;
class ZModel;
class ImmediateGC;
}  // namespace KyrEngine
class CollisionRegion;

namespace OndelEngine {

class WaterDomain;
class WaterCraft;
struct WaterSurfacePatch;

// ---- craft constants ----
constexpr float cCraftLength = 3.0f;
constexpr float cCraftWidth = 1.1f;
constexpr float cCraftHeight = 1.0f;
constexpr float cWaterWorldGravity = 9.8062f;
constexpr float cMaxLinearVelocity = 45.0f;
constexpr float cMaxLinearDistanceInOneFrame = 2.25f;
constexpr float cBuoyancyCoefficient = 6668.2158f;  // 680 * gravity
constexpr float cDragAirZ = 0.1f;
constexpr float cDragSurfaceZ = 0.0f;
constexpr float cDragWaterZ = -0.35f;
constexpr float cOutOfWaterThrustZ = 0.275f;
constexpr float cLiftOff_NoForceZ = -0.5f;
constexpr float cLiftOff_FullForceZ = -1.5f;
constexpr float cSubdive_MaximumForceZ = -0.17f;
constexpr float cSubdive_ZeroForceZ = -30.0f;
constexpr float cCanSubdiveZ = 1.5f;
constexpr float cCanAirTrickZ = 1.5f;
constexpr float cIdeal_HKP_Z = -0.17f;
constexpr float cAlignWithSurfaceThreshold = 8.0f;
constexpr float cTopEndNominal = 26.822405f;  // 60 mph
constexpr float cTopEndRange = 8.940802f;     // 20 mph
constexpr float cWheelieStartSpeed = 8.0f;
constexpr float cWheelieStopSpeed = 4.0f;
constexpr float cWheelieStartJetLowZ = -0.75f;
constexpr float cWheelieStartJetHighZ = 0.25f;
constexpr float cWheelieStopJetLowZ = -1.0f;
constexpr float cWheelieStopJetHighZ = 0.5f;
constexpr float cDavyJonesZ = -5.0f;
// cCraftWakeEmitterRadius, cNominalMaxCurrentForce and cMaxSubmarineCraftDepth
// are the water library's (WaterDomain.h, FindWaterSurface.h).

// Limits of the per-frame lists.
constexpr int kMaxNearbyCollisionRegions = 30;
constexpr int kMaxNearbyCraft = 7;
constexpr int kMaxInfluencingWSPs = 16;
constexpr int kNumCollisionClasses = 7;  // material classes 0..5, 6 another craft
constexpr int kCpuPathLength = 30;
constexpr int kMaxCpuFuturePath = 20;
constexpr float kMaxAngularSpeed = 4.712389f;  // 1.5 pi per second
constexpr float kMaxCpuClimbSpeed = 21.0f;
constexpr float kCraftStepTimeScale = 1.17f;  // craft frame step per game frame time

enum PhysicsFlags : uint32_t {
  cPhysicsEnableCatsFeetLimits = 0x1,
  cPhysicsEnableCatsFeetDragForces = 0x2,
  cPhysicsEnableCurrent = 0x4,
  cPhysicsEnableZeroThrustTurning = 0x8,
  cPhysicsIsBoosting = 0x10,
  cPhysicsIsSubDiving = 0x20,
  cPhysicsIsRolling = 0x40,
  cPhysicsIsFlipping = 0x80,
  cPhysicsIsRightingCraft = 0x100,
  cPhysicsJustTeleported = 0x200,
  cPhysicsIsCPU_Controlled = 0x400,
  cPhysicsUseExplicitRiderMass = 0x800,
  cPhysicsIsPoppingWheelie = 0x1000,
  cPhysicsJustCollided = 0x2000,
  cPhysicsJustCollided_1 = 0x4000,
  cPhysicsJustCollided_2 = 0x8000,
  cPhysicsJustCollided_ALL_MASK = 0xE000,
  cPhysicsJustCollidedCraft = 0x10000,
  cPhysicsSimStepJustCollidedCraft = 0x20000,
  cPhysicsCpuTargetAngleExplicit = 0x40000,
};

enum CraftStateRelativeToWater : int {
  cWS_FullySubmerged = 0,        // every buoyancy point under water
  cWS_PartiallySubmerged = 1,    // some under water
  cWS_FullyOverWater = 2,        // none under, water found under every point
  cWS_PartiallyOverWater = 3,    // water found under some
  cWS_FarOverWaterOrOverLand = 4 // water found under none
};

// Tuning parameters of one craft (26 floats, in this order).
struct CraftTweakers {
  float speediness;
  float quickness;
  float handling;
  float stability;
  float trickability;
  float riderWeightFactor;
  float maxJetAngle;
  float maxCurrentForce;
  float noWaterThrustDeprecation;
  float airViscousDrag;
  float waterViscousDrag;
  float buoyancyCoefficient;
  float steeringResponseTimeQuick;
  float steeringResponseTimeSlow;
  float throttleResponseTime;
  float shiftXResponseTime;
  float shiftYResponseTime;
  float liftOff_NominalForce;
  float topEndNominal;
  float topEndRange;
  float topEndBoostFactor;
  float fullThrustNominal;
  float fullThrustRange;
  float fullThrustBoostFactor;
  float topEndHydroplaningBoost;
  float subdiveNominalDownForce;

  void SetHardDefaults();
};
static_assert(sizeof(CraftTweakers) == 26 * 4);

// A point of the hull where buoyancy and drag act, and the water found
// under it this step.
struct BuoyancyPoint {
  enum BP_flags : uint32_t { cFoundWater = 1 };
  struct HullDefinition {
    KyrMath::Vector3 p;       // body space
    KyrMath::Vector3 n;       // outward hull normal, body space
    float A_buoy;             // buoyant area; below 0.01 no water search, no buoyancy
    KyrMath::Vector3 A_drag;  // drag area along the body axes
    float A_lift;             // not read
  };

  BuoyancyPoint();
  // The water search of this point at world position p (the force pass does
  // the same inline).
  void CacheFinderData(WaterCraft* craft, const KyrMath::Vector3& p);

  HullDefinition hull;
  uint32_t flags;
  KyrMath::Vector3 world_p;
  float z;          // water height under it
  float nominal_z;  // undisturbed water height
  KyrMath::Vector3 nominal_gradientNormal;
  KyrMath::Vector2 uv;
  WaterSurfacePatch* wsp;
  WaterSurfacePatch* chained_wsp;  // remembered from the previous search
  float depth;                     // under the water; negative above it
};

// A point of the contact hull.
struct ContactPoint {
  KyrMath::Vector3 p, n;              // body space
  KyrMath::Vector3 world_p, world_n;  // world space, this step
  KyrMath::Vector3 prev_p, prev_n;    // world space, previous step
};

struct ContactEdge {
  uint8_t ic0, ic1;  // contact point indices
  float ln;          // body-space length
};

// The contact hull image (".HCP"), used in place. Little-endian: nCPs,
// nCEs, two 32-bit table references (rewritten on binding), nCPs point
// records of 24 bytes, nCEs edge records of 2 bytes.
struct ContactPointArray {
  struct CP {
    float p[3];
    float n[3];
  };
  struct CE {
    uint8_t iv0, iv1;
  };
  static constexpr uint32_t kHeaderSize = 16;
  static constexpr uint32_t kMaxPoints = 256;  // indices are bytes

  uint32_t nCPs;
  uint32_t nCEs;
  Ptr32<CP> cp;  // the point table once bound
  Ptr32<CE> ce;  // the edge table once bound

  // Checks an image of `size` bytes: at least one point and at most 256,
  // both tables inside the image, edge indices below nCPs, finite values.
  // False, with a message naming `name` in `why`, for a damaged image.
  static bool Validate(const void* image, size_t size, const char* name, char* why, size_t whySize);
  // Sets cp and ce to the two tables that follow the header.
  void Bind();
  const CP* Points() const { return reinterpret_cast<const CP*>(reinterpret_cast<const uint8_t*>(this) + kHeaderSize); }
  const CE* Edges() const {
    return reinterpret_cast<const CE*>(reinterpret_cast<const uint8_t*>(this) + kHeaderSize + 24u * nCPs);
  }
};
static_assert(sizeof(ContactPointArray) == 16 && sizeof(ContactPointArray::CP) == 24 &&
              sizeof(ContactPointArray::CE) == 2);

// Fills the hull fields of the craft and allocates its 15 buoyancy points.
void InitJetSkiHull(WaterCraft* craft, KyrCore::ZAllocator* alloc);

class WaterCraft : public KyrEngine::RigidBodySimState {
 public:
  WaterCraft();

  // ---- set-up ----
  void Initialize(KyrCore::ZAllocator* alloc, KyrEngine::ZModel* model, ContactPointArray* contacts, bool isCpu);
  void TweakersUpdated() {}
  void SetModel(KyrEngine::ZModel* model) { craftModel = model; }
  // Nearest point to a body-space point (the first of equally near ones);
  // null for an empty array.
  BuoyancyPoint* FindNearestBuoyancyPointInBodySpace(const KyrMath::Vector3& p);
  ContactPoint* FindNearestContactPointInBodySpace(const KyrMath::Vector3& p);
  // The contact point whose prev_p is nearest a world point; null when none.
  ContactPoint* FindNearestContactPoint(const KyrMath::Vector3& p);

  // ---- the frame ----
  void FindSurroundingWater();
  void PreSimulatePhysics(float dtF);
  void SetupCollisionInfo();
  void SetupPhysics(float dtF);
  void StepPhysics(float dt);
  void StepCpuPhysics(float dt);
  void Integrate(float dt);
  void ClampLinearVelocity();
  void PostSimulatePhysics(float dtF);
  void CalculateDerivedPhysicsQuantities();
  void SetupModelMTX();
  // Fills the wake source the domain's emitter step reads.
  void UpdateWakeSource();

  // ---- teleports ----
  void SetPosition(const KyrMath::Vector3& p);
  void SetPosition_Internal(const KyrMath::Vector3& p);
  void SetOrient(const KyrMath::Quaternion& q);
  void SetLinearVelocity(const KyrMath::Vector3& v);
  void SetAngularVelocity(const KyrMath::Vector3& axis, float rate);

  // ---- forces (CraftForces.cpp) ----
  void ComputeForces(float dt);

  // ---- collision response (CraftCollision.cpp) ----
  void ComputeCollisions();
  bool ObjectCollision(const ContactPoint* cp, const ContactPoint* cp2, float edgeLn);
  float CalculateCollisionMassTorqueCoef(const KyrMath::Vector3& contactPt, const KyrMath::Vector3& contactNormal);
  KyrMath::Vector3 CalculateCollisionImpulse(const KyrMath::Vector3& contactPt,
                                             const KyrMath::Vector3& contactNormal, float COR, float friction);
  KyrMath::Vector3 CalculateCollisionImpulse(const KyrMath::Vector3& contactPt,
                                             const KyrMath::Vector3& contactNormal, WaterCraft* otherCraft);
  void ApplyImpulse(const KyrMath::Vector3& impulse, const KyrMath::Vector3& contactPt);

  // ---- controls ----
  void SetControllerData(float throttle, float steering, float shift);
  void SetThrottleModulation(float m) { throttleModulation = m; }
  void SetUseExplicitRiderMass(bool on) { SetPhysicsFlag(cPhysicsUseExplicitRiderMass, on); }
  bool GetUseExplicitRiderMass() const { return (physicsFlags & cPhysicsUseExplicitRiderMass) != 0; }
  void SetRiderMassBodyCenter(const KyrMath::Vector3& c) { riderMassBodyCenter = c; }
  const KyrMath::Vector3& GetRiderMassBodyCenter() const { return riderMassBodyCenter; }
  void SetBoostMode(bool on) { SetPhysicsFlag(cPhysicsIsBoosting, on); }
  bool IsBoosting() const { return (physicsFlags & cPhysicsIsBoosting) != 0; }
  void SetCurrentEnabled(bool on) { SetPhysicsFlag(cPhysicsEnableCurrent, on); }
  bool IsCurrentEnabled() const { return (physicsFlags & cPhysicsEnableCurrent) != 0; }
  void SetFlipTrickState(float f);
  void SetRollTrickState(float f);
  void SetSubDivingState(float f);
  void SetRightingState(bool on) { SetPhysicsFlag(cPhysicsIsRightingCraft, on); }
  void SetCatsFeetState(bool on) { SetPhysicsFlag(cPhysicsEnableCatsFeetDragForces, on); }
  void SetPhysicsFlag(int flag, bool on) {
    if (on) physicsFlags |= uint32_t(flag);
    else physicsFlags &= ~uint32_t(flag);
  }

  // ---- state tests ----
  bool CanInitiateAirTrick() const;
  bool CanSustainAirTrick() const;
  bool CanSubDive() const;
  bool IsBiffingOnWater() const;
  bool IsOnWayToDavyJonesLocker() const;

  // ---- CPU craft ----
  // n is clamped to 0..20; a dT that is not positive becomes the nominal
  // frame time.
  void SetCpuTargetPath(const KyrMath::Vector2* points, int n, float dT);
  void SetCpuTargetAngle(const KyrMath::Vector2& v);
  void Set_cpu_springTensionModulation(float m) { cpu_springTensionModulation = m; }
  float Get_cpu_springTensionModulation() const { return cpu_springTensionModulation; }
  float Get_cpu_sim_distanceToTarget() const { return cpu_sim_distanceToTarget; }
  void ResetCpuPath();

  // ---- collision records ----
  // A class outside 0..6 is recorded as class 0.
  void AddCollisionData(int type, float wt, float maxImpulse);
  void ClearCollisionData();

  // ---- drawing ----
  void Display(KyrEngine::RenderContext* rc, KyrEngine::VifDmaConstructor* vdc, const KyrEngine::EssentialCamera* cam);
  void Display();

  // ---- accessors ----
  const KyrMath::Vector3& Position() const { return position; }
  const KyrMath::Vector3& PreviousPosition() const { return previousPosition; }
  const KyrMath::Matrix33& OrientationMTX() const { return orientationMTX; }
  const KyrMath::Quaternion& Orientation() const { return orientation; }
  const KyrMath::Vector3& LinearVelocity() const { return linearVelocity; }
  const KyrMath::Vector3& AngularVelocity() const { return angularVelocity; }
  float Speed() const { return speed; }
  float SpeedScale() const { return speedScale; }
  float SurfaceSpeedScale() const { return surfaceSpeedScale; }
  float RealTimeSpeed() const { return realTimeSpeed; }
  float Throttle() const { return throttle; }
  const KyrMath::Vector3& JetForce() const { return F_jet; }
  const KyrMath::Vector2& PitchAngle() const { return pitchAngle; }
  const KyrMath::Vector2& RollAngle() const { return rollAngle; }
  const KyrMath::Matrix43& ModelMTX() const { return modelMTX; }
  float SteeringAmount() const { return steeringAmount; }
  float JetThrust() const { return jetThrust; }
  float RiderShiftX() const { return riderShiftX; }
  float RiderShiftY() const { return riderShiftY; }
  bool CollisionType(int i) const { return collisionType[i]; }
  float CollisionWt(int i) const { return collisionWt[i]; }
  float CollisionMaxImpulse(int i) const { return collisionMaxImpulse[i]; }
  bool JustCollided() const { return (physicsFlags & cPhysicsJustCollided) != 0; }
  bool RecentlyCollided() const { return (physicsFlags & cPhysicsJustCollided_ALL_MASK) != 0; }
  bool JustCollidedWithCraft() const { return (physicsFlags & cPhysicsJustCollidedCraft) != 0; }
  CraftStateRelativeToWater GetCraftVsWater() const { return craftVsWater; }
  bool IsCraftTouchingWater() const {
    return craftVsWater == cWS_FullySubmerged || craftVsWater == cWS_PartiallySubmerged;
  }
  float GetAverageAbsDepth() const { return averageAbsDepth; }
  bool IsCpuCraft() const { return (physicsFlags & cPhysicsIsCPU_Controlled) != 0; }
  float GetEstimatedTimeToTouchdown() const { return estimatedTimeToTouchdown; }
  float GetAirZ() const { return air_Z; }
  float GetCleanAirZ() const { return clean_air_Z; }
  float GetStuckTravelTime() const { return stuckTravelTime; }
  float GetStuckThrottleTime() const { return stuckThrottleTime; }
  float GetStuckOutOfWaterTime() const { return stuckOutOfWaterTime; }
  void SetStuckTravelTime(float t) { stuckTravelTime = t; }
  void SetStuckThrottleTime(float t) { stuckThrottleTime = t; }
  void SetStuckOutOfWaterTime(float t) { stuckOutOfWaterTime = t; }
  bool HKP_FoundWater() const { return pf_hkp_FoundWater; }
  float Get_HKP_WaterRelativeZ() const { return pf_hkp_WaterRelativeZ; }
  const KyrMath::Vector3& Get_RPY_Accumulator() const { return rollPitchYawAccumulator; }
  bool IsCraftInWheelie() const { return (physicsFlags & cPhysicsIsPoppingWheelie) != 0; }
  float GetWheelieTime() const { return wheelieTime; }
  float GetAverageCurrent() const { return averageCurrent; }
  bool IsRolling() const { return (physicsFlags & cPhysicsIsRolling) != 0; }
  bool IsFlipping() const { return (physicsFlags & cPhysicsIsFlipping) != 0; }
  bool IsSubDiving() const { return (physicsFlags & cPhysicsIsSubDiving) != 0; }
  const KyrMath::Vector3& GetMaxFrameImpulseLinearVelocity() const { return maxFrameImpulseLinearVelocity; }
  float GetMaxFrameImpulseLinearVelocityMag() const { return maxFrameImpulseLinearVelocityMag; }
  const KyrMath::Vector3& GetMaxFrameImpulseAngularVelocity() const { return maxFrameImpulseAngularVelocity; }
  float GetMaxFrameImpulseAngularVelocityMag() const { return maxFrameImpulseAngularVelocityMag; }
  // Moving down (up) faster than 0.1 per second.
  bool GoingDown() const { return linearVelocity.z < -0.1f; }
  bool GoingUp() const { return linearVelocity.z > 0.1f; }
  // Upright enough to land: neither cats-feet limit exceeded.
  bool IsCatSafe() const { return !catsFeetPitchLimitExceeded && !catsFeetRollLimitExceeded; }
  // The craft's forward, side and up axes (rows of orientationMTX).
  KyrMath::Vector3& X_Basis() { return *reinterpret_cast<KyrMath::Vector3*>(orientationMTX.m[0]); }
  KyrMath::Vector3& Y_Basis() { return *reinterpret_cast<KyrMath::Vector3*>(orientationMTX.m[1]); }
  KyrMath::Vector3& Z_Basis() { return *reinterpret_cast<KyrMath::Vector3*>(orientationMTX.m[2]); }

  // ---- fields ----
  WaterDomain* wd = nullptr;
  KyrEngine::ZModel* craftModel = nullptr;
  CollisionRegion* collisionRegion = nullptr;
  CollisionRegion* nearbyCollisionRegions[kMaxNearbyCollisionRegions] = {};
  int nNearbyCollisionRegions = 0;
  CollisionRegion* fineNearbyCollisionRegions[kMaxNearbyCollisionRegions] = {};
  int nFineNearbyCollisionRegions = 0;
  KyrMath::Box3 fineBoundingBox;
  WaterCraft* nearbyCraft[kMaxNearbyCraft] = {};
  int nNearbyCraft = 0;
  KyrMath::SVector2 nearbyCollisionMeshFaceRange[kMaxNearbyCollisionRegions] = {};
  bool doContactTerrainCheck = false;
  KyrMath::Vector3 averageCollisionNormal{0.0f, 0.0f, 0.0f};
  KyrMath::Vector3 averageCollisionTorque{0.0f, 0.0f, 0.0f};
  BuoyancyPoint* buoyancy = nullptr;
  int nBuoyancy = 0;
  ContactPoint* contact = nullptr;
  int nContact = 0;
  ContactEdge* contactEdge = nullptr;
  int nContactEdge = 0;
  KyrMath::Vector3 jetBodyPosition{0.0f, 0.0f, 0.0f};
  KyrMath::Vector3 jetBodyNominalOrientation{-1.0f, 0.0f, 0.0f};
  KyrMath::Matrix33 craftRigidBodyInertiaTensor;
  float craftRigidMass = 0.0f;
  KyrMath::Vector3 craftRigidBodyCM{0.0f, 0.0f, 0.0f};
  KyrMath::Box3 nominalRiderBox;
  float nominalRiderMass = 0.0f;
  KyrMath::Vector3 hullCMLiftPt{0.0f, 0.0f, 0.0f};
  CraftTweakers twk{};
  KyrMath::Box3 worldBoundingBox;
  KyrMath::Box3 travelBoundingBox;
  KyrMath::Box3 waterInfluenceBox;
  KyrMath::Matrix43 modelMTX;
  KyrMath::Vector3 previousPosition{0.0f, 0.0f, 0.0f};
  float speed = 0.0f, speedScale = 0.0f, groundSpeed = 0.0f;
  float surfaceSpeed = 0.0f, surfaceSpeedScale = 0.0f;
  float realTimeSpeed = 0.0f;
  CraftStateRelativeToWater craftVsWater = cWS_FarOverWaterOrOverLand;
  float averageAbsDepth = 0.0f;
  KyrMath::Vector3 pf_hkp{0.0f, 0.0f, 0.0f};
  bool pf_hkp_FoundWater = false;
  float pf_hkp_WaterRelativeZ = 1000000.0f;
  float pf_hkp_TerrainRelativeZ = 0.0f;
  float air_Z = 0.0f;
  float clean_air_Z = 0.0f;
  float estimatedTimeToTouchdown = 0.0f;
  KyrMath::Vector2 pitchAngle{1.0f, 0.0f};
  KyrMath::Vector2 rollAngle{1.0f, 0.0f};
  KyrMath::Vector3 pitchAxis{0.0f, 1.0f, 0.0f};
  bool catsFeetPitchLimitExceeded = false;
  bool catsFeetRollLimitExceeded = false;
  KyrMath::Vector2 flight_ra{1.0f, 0.0f};
  KyrMath::Vector2 flight_pa{1.0f, 0.0f};
  KyrMath::Vector2 flight_ya{1.0f, 0.0f};
  AACollisionGridClient collisionGridClient;
  int nCollisions = 0;
  float steeringAmountTarget = 0.0f, steeringAmount = 0.0f;
  float jetAngle = 0.0f, jetTrim = 0.0f;
  float throttleTarget = 0.0f, throttle = 0.0f, throttleModulation = 1.0f;
  float jetThrust = 0.0f;
  KyrMath::Vector3 F_jet{0.0f, 0.0f, 0.0f};
  KyrMath::Vector3 jetBodyOrientation{-1.0f, 0.0f, 0.0f};
  float riderShiftX_Target = 0.0f, riderShiftX = 0.0f;
  float riderShiftY_Target = 0.0f, riderShiftY = 0.0f;
  float fullThrust = 0.0f;
  KyrMath::Vector3 riderMassBodyCenter{0.0f, 0.0f, 0.0f};
  uint32_t physicsFlags = 0, previousSimPhysicsFlags = 0;
  KyrMath::Vector3 cmOffset{0.0f, 0.0f, 0.0f};
  KyrMath::Vector3 cmOrientedOffset{0.0f, 0.0f, 0.0f};
  float topEndSpeed = 0.0f;
  char debugLabel[80] = {};
  WaterSurfacePatch* influencingWSPs[kMaxInfluencingWSPs] = {};
  int nInfluencingWSPs = 0;
  // More patches met the influence box than the list holds: a point the
  // list misses is searched from the tree's root.
  bool influencingWSPsOverflow = false;
  WakeEmitter* wakeEmitter = nullptr;
  bool collisionType[kNumCollisionClasses] = {};
  float collisionWt[kNumCollisionClasses] = {};
  float collisionMaxImpulse[kNumCollisionClasses] = {};
  BuoyancyPoint* bowBP = nullptr;
  BuoyancyPoint* jetBP = nullptr;
  BuoyancyPoint* hkp_BP = nullptr;
  float subdiveForceFactor = 0.0f, flipForceFactor = 0.0f, rollForceFactor = 0.0f;
  KyrMath::Vector2 cpu_FineTargetPos{0.0f, 0.0f};
  KyrMath::Vector2 cpu_TargetAngleV{1.0f, 0.0f};
  KyrMath::Vector2 cpu_frame_vectorToTarget{0.0f, 0.0f};
  float cpu_frame_distanceToTarget = 0.0f;
  KyrMath::Vector2 cpu_frame_angleV_ToTarget{0.0f, 0.0f};
  KyrMath::Vector2 cpu_sim_vectorToTarget{0.0f, 0.0f};
  float cpu_sim_distanceToTarget = 0.0f;
  KyrMath::Vector2 cpu_sim_angleV_ToTarget{0.0f, 0.0f};
  float cpu_pathUnlockTime = 0.0f;
  KyrMath::Vector3 cpu_Path[kCpuPathLength] = {};
  int cpu_CurrentPathIndex = 0;
  KyrMath::Vector2 cpu_future_path[kMaxCpuFuturePath] = {};
  int cpu_n_future_path = 0;
  float cpu_future_path_dT = 0.0f;
  float cpu_springTensionModulation = 1.0f;
  float stuckMaxFrameTravelDistance = 0.1f, stuckTravelTime = 0.0f;
  float stuckMinThrottle = 0.1f, stuckThrottleTime = 0.0f;
  float stuckOutOfWaterTime = 0.0f;
  KyrMath::Vector3 bodySpaceAngularVelocity{0.0f, 0.0f, 0.0f};
  KyrMath::Vector3 rollPitchYawAccumulator{0.0f, 0.0f, 0.0f};
  float wheelieTime = 0.0f;
  float averageCurrent = 0.0f;
  KyrMath::Vector3 sumLinearImpulse{0.0f, 0.0f, 0.0f};
  KyrMath::Vector3 sumAngularImpulse{0.0f, 0.0f, 0.0f};
  KyrMath::Vector3 simImpulseLinearVelocity{0.0f, 0.0f, 0.0f};
  KyrMath::Vector3 simImpulseAngularVelocity{0.0f, 0.0f, 0.0f};
  KyrMath::Vector3 maxFrameImpulseLinearVelocity{0.0f, 0.0f, 0.0f};
  float maxFrameImpulseLinearVelocityMag = 0.0f;
  KyrMath::Vector3 maxFrameImpulseAngularVelocity{0.0f, 0.0f, 0.0f};
  float maxFrameImpulseAngularVelocityMag = 0.0f;
  // What the domain's wake and foam step reads of this craft (UpdateWakeSource).
  CraftWakeSource wakeSource;
};

}  // namespace OndelEngine
