/*
 * Turns a craft's recent motion into a camera shot and writes the packets that frame one view. In
 * follow mode ProcessCamera sends data one way: craft samples give targets, targets give spring
 * forces, forces move the angles, radius and field of view, and only then is the result written to
 * the engine camera. The engine camera therefore keeps the previous shot while the sub-steps run,
 * and the surface probe relies on that. WarpToCraft uses the same target code but skips the
 * springs. The drawing methods share one frame-index bit, which picks both the order table and the
 * packet writer.
 */
#include "game/race/HyCamera.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "common/KyrCore/ZAllocator.h"
#include "common/KyrEngine/Camera.h"
#include "common/KyrEngine/Hw/KyrHwRecords.h"
#include "common/KyrEngine/OrderTable.h"
#include "common/KyrEngine/PacketTemplates.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/VifDmaConstructor.h"
#include "common/KyrGame/ZGameTimeManager.h"
#include "common/Ondel/FindWaterSurface.h"
#include "common/Ondel/WaterCraft.h"
#include "common/Ondel/WaterDomain.h"

namespace HyGame {

using KyrMath::IVector2;
using KyrMath::Vector3;

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.295776f;
// As the z of a unit vector this is about 1.8 degrees from vertical; nearer than that, the plan
// direction is too short to give a usable azimuth.
constexpr float kVertical = 0.9995f;
constexpr int kSubSteps = 8;
constexpr float kDefaultElevation = 45.0f;
constexpr uint32_t kVifDirect = 0x50000000u;
// One GIF tag and two register writes; it must match what AddViewportDMA appends.
constexpr uint32_t kViewportQwords = 3;

float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

// A value pulled toward a target: the force clamped to +-maxForce, less the drag.
float Spring(float error, float scale, float maxForce, float velocity, float drag) {
  // The clamp covers only the pull, not the drag. For the azimuth, an error of 40 degrees times 30
  // already reaches the 1200 limit, and drag of 6.5 per unit of velocity balances that near 185
  // degrees a second.
  return Clamp(error * scale, -maxForce, maxForce) - velocity * drag;
}

}  // namespace

HyCamera::HyCamera()
    : mode(cModeExplicit),
      previousMode(cModeExplicit),
      view(cViewClose),
      eCam(nullptr),
      OT{nullptr, nullptr},
      gameTimeMan(nullptr),
      rand(nullptr),
      rc(nullptr),
      db_frame_vdc{nullptr, nullptr},
      waterCraft(nullptr),
      wd(nullptr),
      viewport_origin(0, 0),
      viewport_size(0, 0),
      numCraftSamples(kMaxCraftSamples),
      summedVelocity(0.0f, 0.0f, 0.0f),
      averagePosition(0.0f, 0.0f, 0.0f),
      filteredCraftDirection(1.0f, 0.0f, 0.0f),
      chained_wsp(nullptr),
      yon(cYonForFullScreen),
      hither(cHither) {
  for (int i = 0; i < kMaxCraftSamples; ++i) posSamples[i] = velSamples[i] = Vector3(0.0f, 0.0f, 0.0f);
  ResetSpherical();
}

// Touches the coordinates only; the engine camera shows them after the next
// SetupEssentialCameraFromSpherical. Targets and current values are set equal with no velocity, so
// the springs start at rest.
void HyCamera::ResetSpherical() {
  elevationTarget = elevation = kDefaultElevation;
  azimuthTarget = azimuth = 0.0f;
  radiusTarget = radius = cRadiusDefault;
  fovTarget = fov = cFovDefault;
  elevationVelocity = elevationForce = azimuthVelocity = azimuthForce = 0.0f;
  radiusVelocity = radiusForce = fovVelocity = fovForce = 0.0f;
  lookAtTarget = lookAt = Vector3(0.0f, 0.0f, 0.0f);
  jitterAmount = 0.0f;
  jitterOffset = jitterOffsetVelocity = KyrMath::Vector2(0.0f, 0.0f);
}

void HyCamera::Initialize(KyrCore::ZAllocator* allocator, KyrEngine::RenderContext* renderContext,
                          KyrGame::ZGameTimeManager* clock, KyrEngine::VifDmaConstructor* frame0,
                          KyrEngine::VifDmaConstructor* frame1, KyrMath::PseudoRandomNumber* random) {
  // The pointers are stored first because the viewport setup below reads rc and the order tables
  // take the packet writers.
  rc = renderContext;
  gameTimeMan = clock;
  rand = random;
  db_frame_vdc[0] = frame0;
  db_frame_vdc[1] = frame1;
  if (allocator && rc) {
    if (void* mem = allocator->zmallocAligned(sizeof(KyrEngine::EssentialCamera), 4))
      eCam = new (mem) KyrEngine::EssentialCamera(rc, 0.0f);
    SetDisplayRatioAndViewport(4.0f / 3.0f, IVector2(0, 0),
                               IVector2(int32_t(rc->GetScreenWidth()), int32_t(rc->GetScreenHeight())));
    SetHither(cHither);
    if (eCam) eCam->SetScissorTestPlane(cScissorTestPlane_Z);
    SetYon(cYonForFullScreen);
    for (int i = 0; i < 2; ++i) {
      void* mem = allocator->zmallocAligned(sizeof(KyrEngine::OrderTable), 4);
      // A failed allocation leaves this entry null, which SetupOrderTableForFrame checks for.
      if (!mem) continue;
      OT[i] = new (mem) KyrEngine::OrderTable();
      OT[i]->Initialize(allocator, kOrderTableDepth, db_frame_vdc[i]);
      OT[i]->cache_OT_CameraMTX.Identity();
    }
  }
  // Three samples at 30 frames a second and six at 60 both span a tenth of a second, so the
  // smoothing feels the same at either rate. Without a clock six are used.
  numCraftSamples = clock && clock->GetNominalFPS() < 31 ? 3 : kMaxCraftSamples;
  ResetSpherical();
  view = cViewClose;
  SetupEssentialCameraFromSpherical();
}

void HyCamera::SetDisplayRatioAndViewport(float displayRatio, const IVector2& origin, const IVector2& size) {
  // Stored before the engine camera check, since AddViewportDMA reads these fields and not the
  // engine camera.
  viewport_origin = origin;
  viewport_size = size;
  if (!eCam) return;
  eCam->SetRenderDimension(float(size.x), float(size.y));
  const float frameW = rc ? float(rc->GetScreenWidth()) : 0.0f;
  const float frameH = rc ? float(rc->GetScreenHeight()) : 0.0f;
  // An empty view or frame keeps the old ratio rather than dividing by zero.
  if (size.y > 0 && frameW > 0.0f && frameH > 0.0f)
    eCam->SetWindowAspectRatio(displayRatio * (float(size.x) / float(size.y)) / (frameW / frameH));
}

void HyCamera::SetYon(float y) {
  yon = y;
  if (eCam) eCam->SetYon(y);
}

void HyCamera::SetHither(float h) {
  hither = h;
  if (eCam) eCam->SetHither(h);
}

void HyCamera::SetCraft(OndelEngine::WaterCraft* craft) {
  waterCraft = craft;
  WarpToCraft();
}

// A null domain leaves the old grid sets in the terrain query, but ComputeForces returns before
// using them.
void HyCamera::SetWaterDomain(OndelEngine::WaterDomain* domain) {
  wd = domain;
  if (wd) collisionGridClient.SetGridSets(wd->collisionGrids, wd->nCollisionGrids);
}

void HyCamera::WarpToCraft() {
  if (!waterCraft) return;
  // The whole history is overwritten so that the averages equal the craft's present state; old
  // samples would drag the look-at point back toward where the craft was before the warp.
  for (int i = 0; i < kMaxCraftSamples; ++i) {
    posSamples[i] = waterCraft->Position();
    velSamples[i] = waterCraft->LinearVelocity();
  }
  SetupCraftFollowingPhysics();
  elevation = elevationTarget;
  azimuth = azimuthTarget;
  radius = radiusTarget;
  fov = fovTarget;
  lookAt = lookAtTarget;
  elevationVelocity = elevationForce = azimuthVelocity = azimuthForce = 0.0f;
  radiusVelocity = radiusForce = fovVelocity = fovForce = 0.0f;
  SetupEssentialCameraFromSpherical();
}

void HyCamera::ProcessCamera() {
  // The locked and debug modes have no caller; they leave the camera be,
  // as the explicit mode does.
  if (mode == cModeFollowCraft) ProcessFollowCraft();
  // Runs in every mode, so a shot set by the caller in explicit mode takes effect too.
  if (eCam) eCam->Update();
  previousMode = mode;
}

void HyCamera::ProcessFollowCraft() {
  if (!waterCraft) return;
  SetupCraftFollowingPhysics();
  // Cleared on every follow frame, so the shake offset adds nothing to the followed shot.
  jitterAmount = 0.0f;
  IntegrateSphericalPhysics(gameTimeMan ? gameTimeMan->GetGameFrameTime() : 1.0f / 30.0f);
  SetupEssentialCameraFromSpherical();
}

void HyCamera::UpdateCraftSamples() {
  // Runs from the oldest entry down; the other direction would copy the newest sample into every
  // slot. All six are shifted even when only three are averaged.
  for (int i = kMaxCraftSamples - 1; i > 0; --i) {
    posSamples[i] = posSamples[i - 1];
    velSamples[i] = velSamples[i - 1];
  }
  posSamples[0] = waterCraft->Position();
  velSamples[0] = waterCraft->LinearVelocity();
  Vector3 p(0.0f, 0.0f, 0.0f), v(0.0f, 0.0f, 0.0f);
  for (int i = 0; i < numCraftSamples; ++i) {
    p += posSamples[i];
    v += velSamples[i];
  }
  summedVelocity = v;
  averagePosition = p / float(numCraftSamples);
  const KyrMath::Matrix33& o = waterCraft->OrientationMTX();
  const Vector3 forward(o.m[0][0], o.m[0][1], o.m[0][2]);
  // Row 0 serves as the forward axis. Close to vertical its x and y cannot give a steady yaw, so
  // the reverse of row 2 stands in.
  filteredCraftDirection = std::fabs(forward.z) > kVertical ? -Vector3(o.m[2][0], o.m[2][1], o.m[2][2]) : forward;
}

// Works out targets only and leaves the current coordinates alone. It needs a craft; WarpToCraft
// and ProcessFollowCraft both check for one first.
void HyCamera::SetupCraftFollowingPhysics() {
  UpdateCraftSamples();
  if (wd) {
    // The terrain query is bounded by a box round the camera, so the box has to follow it before
    // the sub-steps ask for a height.
    const float r = 2.0f * OndelEngine::cMaxLinearDistanceInOneFrame;
    const Vector3 c = GetPosition();
    collisionGridClient.SetBounds(KyrMath::Box3(c - Vector3(r, r, r), c + Vector3(r, r, r)));
  }

  const float speed = summedVelocity.Mag() / float(numCraftSamples);
  const Vector3 trend = speed > 0.1f ? summedVelocity.Normalized() : Vector3(0.0f, 0.0f, 1.0f);
  float phi = elevationTarget, theta = azimuthTarget;
  // The reversed travel direction points from the craft to the camera's place: travel along +x
  // gives an azimuth of 180 degrees, behind the craft.
  if (std::fabs(trend.z) <= kVertical) GetCameraPhiAndTheta(-trend, phi, theta);

  const float air = Clamp(waterCraft->GetAirZ() / cFullyInAirZ, 0.0f, 1.0f);
  // 0 follows the heading and 1 the direction of travel, whichever of speed and air asks for more.
  // On the water a speed of 21.5 gives (21.5 - 3) / 37 = 0.5.
  const float azBlend =
      std::max(Clamp((speed - cFeatherSpeed_Orientation_AZ) /
                         (cFeatherSpeed_VelocityTrend_AZ - cFeatherSpeed_Orientation_AZ),
                     0.0f, 1.0f),
               air);
  const float elBlend =
      std::max(Clamp((speed - cFeatherSpeed_Orientation_EL) /
                         (cFeatherSpeed_VelocityTrend_EL - cFeatherSpeed_Orientation_EL),
                     0.0f, 1.0f),
               air);

  const Vector3& f = filteredCraftDirection;
  const float yaw = std::atan2(-f.y, -f.x) * kRadToDeg;
  // A craft falling at 30 degrees gives phi 30, and at full blend the camera rises to look down on
  // it. A climb gives a negative phi, which the clamp turns into 0.
  elevationTarget = Clamp(cElevationForNoMovement + elBlend * (phi - cElevationForNoMovement), cElevationTargetMin,
                          cElevationTargetMax);
  // Blending the wrapped difference takes the short way round: yaw 170 and theta -170 differ by
  // 20, not -340, so a half blend gives 180.
  azimuthTarget = WrapDegrees(yaw + azBlend * WrapDegrees(theta - yaw));

  const float close = cRadiusClose[view];
  radiusTarget = close;
  // Boosting pulls the camera back on the water, and the effect fades with height: in the close
  // view, half in the air, 9 + (4 - 9) * 0.5 = 6.5.
  if (waterCraft->IsBoosting()) radiusTarget = cRadiusFar[view] + (close - cRadiusFar[view]) * air;

  fovTarget = cFovDefault;
  lookAtTarget = averagePosition + Vector3(0.0f, 0.0f, cCraftLookatOffset_Z);
}

void HyCamera::IntegrateSphericalPhysics(float dt) {
  const float h = dt * (1.0f / float(kSubSteps));
  probeValid_ = false;  // the water moves and the terrain window may have
  for (int i = 0; i < kSubSteps; ++i) {
    ComputeForces();
    IntegrateSphericalStepPhysics(h);
  }
  // Moved once with the full frame time, after the sub-steps, so the look-at point used for the
  // terrain angles stays fixed while they run.
  MoveToLookAt(dt);
}

void HyCamera::ComputeForces() {
  // The springs assign the forces and the avoidance below adds to them, so this order must hold.
  azimuthForce = Spring(WrapDegrees(azimuthTarget - azimuth), kAzimuthForceScale, cAzimuthMaxTargetForce,
                        azimuthVelocity, cAzimuthDragCoef);
  elevationForce = Spring(elevationTarget - elevation, kElevationForceScale, cElevationMaxTargetForce,
                          elevationVelocity, cElevationDragCoef);
  radiusForce =
      Spring(radiusTarget - radius, cRadiusForceScale, cRadiusMaxTargetForce, radiusVelocity, cRadiusDragCoef);
  fovForce = Spring(fovTarget - fov, kFovForceScale, kFovMaxTargetForce, fovVelocity, kFovDragCoef);
  if (!wd) return;

  const Vector3 p = GetPosition();
  // With an engine camera p is the same in all sub-steps and one probe serves the frame; without
  // one p follows the coordinates and is probed again when it changes.
  if (!probeValid_ || p != probePos_) ProbeSurfaces(p);
  // The water: a push up and out, from 1.5 above the surface, full at 1.0.
  if (waterFound_) {
    // Both differences are negative: 1.25 above the water gives -0.25 / -0.5 = 0.5, half the push.
    // Under the surface the value passes 1 and is capped.
    float t = (p.z - waterZ_ - cNoWaterAvoidanceForceZ) / (cFullWaterAvoidanceForceZ - cNoWaterAvoidanceForceZ);
    if (t > 0.0f) {
      t = std::min(t, 1.0f);
      elevationForce += cElevationWaterAvoidanceForce * t;
      radiusForce += cRadiusWaterAvoidanceForce * t;
    }
  }

  // The terrain: away along its normal, from 3.0 above it, full at 0.5.
  if (terrainFound_) {
    float phi = 0.0f, theta = 0.0f;
    // The angles of a point one unit along the normal, seen from the look-at point; only the side
    // on which they lie is used, not their size.
    GetCameraPhiAndTheta((p + terrainNormal_ - lookAt).Normalized(), phi, theta);
    const float sAz = WrapDegrees(theta - azimuth) < 0.0f ? -1.0f : 1.0f;
    const float sEl = phi - elevation < 0.0f ? -1.0f : 1.0f;
    // At 1.75 above the terrain this is 0.5, so 650 on the azimuth and 500 on the elevation. At
    // full strength both pushes exceed the largest spring pull, 1200 and 900.
    const float k = Clamp((p.z - terrainZ_ - cTerraRepulseZ_none) / (cTerraRepulseZ_full - cTerraRepulseZ_none),
                          0.0f, 1.0f);
    azimuthForce += sAz * cTerraRepulse_AzimuthForceScale * k;
    elevationForce += sEl * cTerraRepulse_ElevationForceScale * k;
  }
}

void HyCamera::ProbeSurfaces(const Vector3& p) {
  probeValid_ = true;
  probePos_ = p;
  waterFound_ = false;
  if (wd->waterFile) {
    OndelEngine::FindWaterSurface water;
    waterFound_ = water.ChainedWSP_FindSurfaceForPhysics(wd->waterFile->waterTree.get(), chained_wsp, p);
    waterZ_ = water.z;
  }
  terrainZ_ = 0.0f;
  terrainNormal_ = Vector3(0.0f, 0.0f, 1.0f);
  terrainFound_ = collisionGridClient.GetHeightAtPos(p, terrainZ_, terrainNormal_);
}

// Each value moves with its old velocity before that velocity takes the new force. A value stopped
// at its limit keeps its velocity until the forces turn it.
void HyCamera::IntegrateSphericalStepPhysics(float h) {
  azimuth = WrapDegrees(azimuth + h * azimuthVelocity);
  azimuthVelocity = Clamp(azimuthVelocity + h * azimuthForce, -cAzimuthMaxVelocity, cAzimuthMaxVelocity);
  // Staying short of 90 degrees keeps the view direction from lining up with the z axis used as
  // up.
  elevation = Clamp(elevation + h * elevationVelocity, -kElevationLimit, kElevationLimit);
  elevationVelocity = Clamp(elevationVelocity + h * elevationForce, -cElevationMaxVelocity, cElevationMaxVelocity);
  radius = std::max(radius + h * radiusVelocity, cRadiusHardMin);
  radiusVelocity = Clamp(radiusVelocity + h * radiusForce, -cRadiusMaxVelocity, cRadiusMaxVelocity);
  fov = Clamp(fov + h * fovVelocity, kFovMin, kFovMax);
  fovVelocity = Clamp(fovVelocity + h * fovForce, -kFovMaxVelocity, kFovMaxVelocity);
}

void HyCamera::MoveToLookAt(float dt) {
  const Vector3 d = lookAtTarget - lookAt;
  const float distance = d.Mag();
  const float step = cLookAtMaxVelocity * dt;
  // Also catches a distance of zero, which would otherwise divide by zero below.
  if (distance <= step)
    lookAt = lookAtTarget;
  else
    lookAt += d * (step / distance);
}

void HyCamera::SetupEssentialCameraFromSpherical() {
  if (!eCam) return;
  const float e = elevation * kDegToRad, a = azimuth * kDegToRad;
  const Vector3 u(std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e));
  Vector3 position = lookAt + u * radius;
  eCam->SetFOV(fov * kDegToRad);
  if (jitterAmount > 0.0f)
    position += (eCam->GetBasisX() * jitterOffset.x + eCam->GetBasisY() * jitterOffset.y) * jitterAmount;
  // The direction is taken from the coordinates, not from the shaken position, so a shake slides
  // the view without turning it.
  eCam->SetShotDirection(position, -u * radius, Vector3(0.0f, 0.0f, 1.0f));
}

Vector3 HyCamera::GetPosition() const {
  if (eCam) return eCam->position;
  const float e = elevation * kDegToRad, a = azimuth * kDegToRad;
  return lookAt + Vector3(std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e)) * radius;
}

void HyCamera::GetCameraPhiAndTheta(const Vector3& v, float& phi, float& theta) {
  // Rounding can push a unit vector's z just past 1, where asin gives no number.
  phi = std::asin(Clamp(v.z, -1.0f, 1.0f)) * kRadToDeg;
  theta = std::fabs(v.z) > kVertical ? 0.0f : std::atan2(v.y, v.x) * kRadToDeg;
}

// Correct for inputs within 540 degrees of zero: 200 becomes -160, but 600 would become 240.
float HyCamera::WrapDegrees(float a) {
  if (a > 180.0f) return a - 360.0f;
  if (a < -180.0f) return a + 360.0f;
  return a;
}

// ---------------------------------------------------------------------------
// Packets.

KyrEngine::OrderTable* HyCamera::GetFrameOT() const { return OT[rc ? rc->GetFrameIndex() & 1u : 0u]; }

KyrEngine::VifDmaConstructor* HyCamera::GetFrameVDC() const {
  return db_frame_vdc[rc ? rc->GetFrameIndex() & 1u : 0u];
}

void HyCamera::PreDisplayListConstructionSetup() {
  SetupOrderTableForFrame();
  AddViewportDMA();
}

void HyCamera::SetupOrderTableForFrame() {
  if (KyrEngine::OrderTable* ot = GetFrameOT(); ot && eCam) ot->SetupTableForFrame(eCam);
}

void HyCamera::AddViewportDMA() {
  KyrEngine::VifDmaConstructor* data = GetFrameVDC();
  if (!rc || !data) return;
  KyrEngine::VifDmaConstructor* list = rc->GetConstructionVDC();
  // A DMA reference needs a quadword-aligned address; a top ending in 4 gets 12 bytes of padding.
  const uint32_t pad = (16u - uint32_t(reinterpret_cast<uintptr_t>(data->dmaTop) & 15u)) & 15u;
  // Room in both buffers is checked before anything is written, so the packet goes in whole or not
  // at all.
  if (!data->HasRoom(pad + 16u * kViewportQwords) || !list->HasRoom(16)) return;
  static const uint8_t kZeros[16] = {};
  if (pad) data->AddData(kZeros, pad);

  uint8_t* packet = data->dmaTop;
  using namespace KyrEngine;
  KyrGifTag tag;
  tag.NLOOP = 2;
  tag.EOP = 1;
  tag.NREG = 1;
  tag.REGS0 = cGifRegAD;
  data->AddGifTag(tag);
  const int32_t cx = viewport_origin.x + viewport_size.x / 2;
  const int32_t cy = viewport_origin.y + viewport_size.y / 2;
  KyrGsXyoffset xyoffset;
  // The GS subtracts this offset, in sixteenths of a pixel, from drawing coordinates, so 2048
  // lands on the viewport's centre. A 640-wide view at 0 has cx 320 and gives 1728 * 16 = 27648.
  xyoffset.OFX = uint64_t(uint32_t((2048 - cx) * 16) & 0xFFFFu);
  xyoffset.OFY = uint64_t(uint32_t((2048 - cy) * 16) & 0xFFFFu);
  data->AddAD(&xyoffset, GifRegAddr::XYOFFSET_1);
  KyrGsScissor scissor;
  scissor.SCAX0 = uint64_t(viewport_origin.x) & 0x7FFu;
  // The scissor bounds are inclusive, hence the -1: a 640-wide view at 0 covers 0 to 639.
  scissor.SCAX1 = uint64_t(viewport_origin.x + viewport_size.x - 1) & 0x7FFu;
  scissor.SCAY0 = uint64_t(viewport_origin.y) & 0x7FFu;
  scissor.SCAY1 = uint64_t(viewport_origin.y + viewport_size.y - 1) & 0x7FFu;
  data->AddAD(&scissor, GifRegAddr::SCISSOR_1);

  // The REF's second VIF word hands the three quadwords to the GIF.
  uint8_t* ref = list->dmaTop;
  list->OpenDmaREF(packet, 0u, 0u);
  list->CloseDmaREF(kViewportQwords);
  // The count in the low bits must equal the quadwords the REF transfers, or the VIF would misread
  // what follows.
  const uint32_t direct = kVifDirect | kViewportQwords;
  std::memcpy(ref + 12, &direct, 4);
}

void HyCamera::AddOrderTableToRC() {
  KyrEngine::VifDmaConstructor* data = GetFrameVDC();
  if (!rc || !data) return;
  namespace P = KyrEngine::Packets;
  KyrEngine::VifDmaConstructor* list = rc->GetConstructionVDC();
  // These go into the list ahead of the order table so that they are in force when its packets are
  // drawn.
  P::AddDrawContextUpload(data, list, KyrEngine::cVu1ModelMatrix, KyrMath::Matrix44());
  P::AddDrawContextUpload_I(list, KyrEngine::cVu1ModelWord, 0u);
  P::AddRef(list, KyrEngine::zref_FrameBufferContext, &KyrEngine::comPck_ZWrite_OFF, 3);
  P::AddRef(list, KyrEngine::zref_TestContext, &KyrEngine::comPck_ZTE_ON, 3);
  rc->AddOT(GetFrameOT());
}

}  // namespace HyGame
