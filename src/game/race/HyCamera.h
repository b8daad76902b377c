// The chase camera: one for each human player, following that player's
// watercraft from behind and above, and one the application owns for the
// front-end background and the full-screen shots of the race screens.
//
// The camera keeps its place as spherical coordinates round a look-at point
// near the craft (elevation, azimuth, radius) plus the field of view; each
// of the four is pulled toward a target by a damped spring, integrated in
// eight sub-steps a frame with clamped forces and velocities. The targets
// follow the craft's heading at low speed and its direction of travel at
// speed or in the air; the water below pushes the camera up and out, and
// the terrain below repels it.
//
// Who calls it: the world creates one per view, initialises it, gives it
// the craft and the water domain, processes it once a frame and draws each
// view through its engine camera, order table and viewport packet; the
// players warp it after a reset and cycle its distance on the view button;
// the application uses it in explicit mode for the front end.
//
// What it owns: the engine camera and the two order tables (one per
// display-list buffer), allocated once by Initialize from the allocator it
// is given and never freed. The craft, the water domain, the render
// context, the clock and the packet writers belong to the caller and must
// outlive the camera.
//
// How it fails: it does not. Without a render context Initialize allocates
// nothing and the camera only keeps its coordinates; without a craft the
// follow mode leaves the camera where it is; without a water domain the
// water and the terrain are not avoided.
#pragma once

#include "common/KyrEngine/AACollisionGrid.h"
#include "common/Math/La.h"

namespace KyrCore {
class ZAllocator;
}
namespace KyrEngine {
class EssentialCamera;
class OrderTable;
class RenderContext;
class VifDmaConstructor;
}  // namespace KyrEngine
namespace KyrGame {
class ZGameTimeManager;
}
namespace KyrMath {
class PseudoRandomNumber;
}
namespace OndelEngine {
class WaterCraft;
class WaterDomain;
struct WaterSurfacePatch;
}  // namespace OndelEngine

namespace HyGame {

// Shared camera values.
constexpr float cRadiusDefault = 20.0f;
constexpr float cRadiusHardMin = 1.0f;
constexpr float cFullyInAirZ = 3.0f;  // a craft this high over the water is fully in the air
constexpr float cHither = 1.0f;
constexpr float cYonForFullScreen = 800.0f;
constexpr float cYonForSplitScreen = 600.0f;
constexpr float cScissorTestPlane_Z = 8.0f;

class HyCamera {
 public:
  enum CameraMode {
    cModeExplicit = 0,
    cModeFollowCraft = 0x1000,
    cModeLockedOnCraft = 0x1100,
    cModeDebug = 0x2000,
  };
  enum CameraView { cViewClose = 0, cViewMedium = 1, cViewFar = 2, cNumViews = 3 };

  // The camera's tuning.
  static constexpr float cElevationMaxVelocity = 180.0f;
  static constexpr float cElevationMaxTargetForce = 900.0f;
  static constexpr float cElevationDragCoef = 5.5f;
  static constexpr float cElevationTargetMin = 0.0f;
  static constexpr float cElevationTargetMax = 35.0f;
  static constexpr float cElevationForNoMovement = 0.0f;
  static constexpr float cElevationWaterAvoidanceForce = 600.0f;
  static constexpr float cAzimuthMaxVelocity = 360.0f;
  static constexpr float cAzimuthMaxTargetForce = 1200.0f;
  static constexpr float cAzimuthDragCoef = 6.5f;
  static constexpr float cRadiusMaxVelocity = 10.0f;
  static constexpr float cRadiusMaxTargetForce = 50.0f;
  static constexpr float cRadiusForceScale = 5.0f;
  static constexpr float cRadiusDragCoef = 5.0f;
  static constexpr float cRadiusWaterAvoidanceForce = 5.0f;
  static constexpr float cRadiusClose[cNumViews] = {4.0f, 6.0f, 8.0f};
  static constexpr float cRadiusFar[cNumViews] = {9.0f, 10.0f, 11.0f};
  static constexpr float cFovDefault = 72.0f;
  static constexpr float cLookAtMaxVelocity = 80.0f;
  static constexpr float cFeatherSpeed_Orientation_AZ = 3.0f;
  static constexpr float cFeatherSpeed_VelocityTrend_AZ = 40.0f;
  static constexpr float cFeatherSpeed_Orientation_EL = 3.0f;
  static constexpr float cFeatherSpeed_VelocityTrend_EL = 10.0f;
  static constexpr float cNoWaterAvoidanceForceZ = 1.5f;
  static constexpr float cFullWaterAvoidanceForceZ = 1.0f;
  static constexpr float cCraftLookatOffset_Z = 1.35f;
  static constexpr float cTerraRepulseZ_full = 0.5f;
  static constexpr float cTerraRepulseZ_none = 3.0f;
  static constexpr float cTerraRepulse_AzimuthForceScale = 1300.0f;
  static constexpr float cTerraRepulse_ElevationForceScale = 1000.0f;
  // The fixed limits beside them: the spring scales the tuning leaves out,
  // the elevation's range and the field of view's spring and range.
  static constexpr float kElevationForceScale = 15.0f;
  static constexpr float kElevationLimit = 85.0f;
  static constexpr float kAzimuthForceScale = 30.0f;
  static constexpr float kFovMaxVelocity = 180.0f;
  static constexpr float kFovMaxTargetForce = 900.0f;
  static constexpr float kFovForceScale = 15.0f;
  static constexpr float kFovDragCoef = 5.0f;
  static constexpr float kFovMin = 5.0f;
  static constexpr float kFovMax = 120.0f;
  static constexpr int kMaxCraftSamples = 6;
  static constexpr int kOrderTableDepth = 400;

  HyCamera();

  // Stores the pointers, allocates the engine camera and the two order
  // tables, sets a full-frame 4:3 view, the near plane, the far plane for a
  // full screen, and resets the coordinates as construction does.
  void Initialize(KyrCore::ZAllocator* allocator, KyrEngine::RenderContext* rc, KyrGame::ZGameTimeManager* clock,
                  KyrEngine::VifDmaConstructor* frame0, KyrEngine::VifDmaConstructor* frame1,
                  KyrMath::PseudoRandomNumber* rand);
  // The viewport in pixels and the picture's aspect ratio (4/3 or 16/9).
  void SetDisplayRatioAndViewport(float displayRatio, const KyrMath::IVector2& origin,
                                  const KyrMath::IVector2& size);
  void SetYon(float y);
  void SetHither(float h);
  // Stores the craft and warps to it (a null craft is only stored).
  void SetCraft(OndelEngine::WaterCraft* craft);
  // Stores the domain and hands its terrain grid sets to the terrain query.
  void SetWaterDomain(OndelEngine::WaterDomain* domain);
  void SetMode(CameraMode m) { mode = m; }
  void CycleView() { view = CameraView((int(view) + 1) % cNumViews); }

  // Every sample from the craft's current state, the targets worked out,
  // and the camera put exactly on them at rest.
  void WarpToCraft();
  // Once a frame: follow mode steps the springs; explicit mode leaves the
  // camera to its caller. Then the engine camera's matrices are rebuilt.
  void ProcessCamera();
  // Before a view's display list: the current buffer's order table made
  // ready for the engine camera, and the viewport packet.
  void PreDisplayListConstructionSetup();
  // After a view's opaque drawing: the draw context for the sorted packets
  // and the current buffer's order table.
  void AddOrderTableToRC();

  // The steps of a follow frame, in order (public for the world's tests).
  void ProcessFollowCraft();
  void SetupCraftFollowingPhysics();
  void UpdateCraftSamples();
  void IntegrateSphericalPhysics(float dt);
  void ComputeForces();
  void IntegrateSphericalStepPhysics(float h);
  void MoveToLookAt(float dt);
  void SetupEssentialCameraFromSpherical();
  void SetupOrderTableForFrame();
  void AddViewportDMA();

  // Angles (degrees) of a unit vector: elevation above the plan and azimuth
  // from +x toward +y; the azimuth is 0 for a vector within 0.9995 of
  // vertical.
  static void GetCameraPhiAndTheta(const KyrMath::Vector3& v, float& phi, float& theta);
  // Into [-180, 180] by one turn at most.
  static float WrapDegrees(float a);

  KyrEngine::EssentialCamera* GetEssentialCamera() const { return eCam; }
  KyrEngine::OrderTable* GetFrameOT() const;
  KyrEngine::VifDmaConstructor* GetFrameVDC() const;
  KyrMath::Vector3 GetPosition() const;
  const KyrMath::Vector3& GetLookAt() const { return lookAt; }
  CameraMode GetMode() const { return mode; }

  // Fields, in order.
  CameraMode mode;
  CameraMode previousMode;
  CameraView view;
  KyrEngine::EssentialCamera* eCam;
  KyrEngine::OrderTable* OT[2];
  KyrGame::ZGameTimeManager* gameTimeMan;
  KyrMath::PseudoRandomNumber* rand;
  KyrEngine::RenderContext* rc;
  KyrEngine::VifDmaConstructor* db_frame_vdc[2];
  OndelEngine::WaterCraft* waterCraft;
  OndelEngine::WaterDomain* wd;
  KyrMath::IVector2 viewport_origin;
  KyrMath::IVector2 viewport_size;
  KyrMath::Vector3 posSamples[kMaxCraftSamples];
  KyrMath::Vector3 velSamples[kMaxCraftSamples];
  int numCraftSamples;
  KyrMath::Vector3 summedVelocity;
  KyrMath::Vector3 averagePosition;
  KyrMath::Vector3 filteredCraftDirection;
  float elevationTarget, elevation, elevationVelocity, elevationForce;
  float azimuthTarget, azimuth, azimuthVelocity, azimuthForce;
  float radiusTarget, radius, radiusVelocity, radiusForce;
  float fovTarget, fov, fovVelocity, fovForce;
  KyrMath::Vector3 lookAtTarget;
  KyrMath::Vector3 lookAt;
  OndelEngine::WaterSurfacePatch* chained_wsp;
  float yon, hither;
  float jitterAmount;
  KyrMath::Vector2 jitterOffset;
  KyrMath::Vector2 jitterOffsetVelocity;
  AACollisionGridClient collisionGridClient;

 private:
  // The coordinates, look-at points, shake and view as after construction.
  void ResetSpherical();
  // The water and terrain under p, queried once for the sub-steps of a
  // frame (the engine camera stays put while they run).
  void ProbeSurfaces(const KyrMath::Vector3& p);

  bool probeValid_ = false;
  KyrMath::Vector3 probePos_{0.0f, 0.0f, 0.0f};
  bool waterFound_ = false;
  float waterZ_ = 0.0f;
  bool terrainFound_ = false;
  float terrainZ_ = 0.0f;
  KyrMath::Vector3 terrainNormal_{0.0f, 0.0f, 1.0f};
};

}  // namespace HyGame
