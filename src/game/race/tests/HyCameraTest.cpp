// The chase camera: its targets from the craft's motion, its springs' limits,
// the water's push and the terrain's repulsion, the warp, the split-screen
// viewport packet, and a run over the craft sandbox's course.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/AACollisionGrid.h"
#include "common/KyrEngine/Camera.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/VifDmaConstructor.h"
#include "common/Ondel/WaterCraft.h"
#include "common/Ondel/WaterDomain.h"
#include "craftsandbox/CraftSandbox.h"
#include "game/race/HyCamera.h"
#include "platform/mem/Memory.h"

namespace {

using HyGame::HyCamera;
using KyrMath::Vector3;

constexpr float kDeg = 0.017453292f;

struct Arena {
  KyrCore::StackHeap heap;
  KyrCore::ZStackAllocator alloc;
  Arena() {
    heap.SetHeap(Host::Mem::MainMemory() + 0x01000000u, 0x04000000);
    heap.SetName("camera test heap");
    alloc.Init(&heap);
  }
};

// A craft heading `headingDeg` in plan, moving at v, airZ over the water.
void Pose(OndelEngine::WaterCraft& c, float headingDeg, const Vector3& v, float airZ, bool boosting) {
  c.orientation = KyrMath::Quaternion(Vector3(0.0f, 0.0f, 1.0f), headingDeg * kDeg);
  c.orientationMTX.Identity();
  c.orientationMTX.m[0][0] = std::cos(headingDeg * kDeg);
  c.orientationMTX.m[0][1] = std::sin(headingDeg * kDeg);
  c.orientationMTX.m[1][0] = -std::sin(headingDeg * kDeg);
  c.orientationMTX.m[1][1] = std::cos(headingDeg * kDeg);
  c.position = Vector3(10.0f, 20.0f, airZ);
  c.linearVelocity = v;
  c.air_Z = airZ;
  c.SetBoostMode(boosting);
}

Vector3 Travel(float speed, float azimuthDeg, float climbDeg) {
  return Vector3(std::cos(climbDeg * kDeg) * std::cos(azimuthDeg * kDeg),
                 std::cos(climbDeg * kDeg) * std::sin(azimuthDeg * kDeg), std::sin(climbDeg * kDeg)) *
         speed;
}

TEST(HyCameraTargets, FollowHeadingAtRestAndTravelAtSpeedOrInTheAir) {
  struct Case {
    const char* name;
    float heading;  // degrees
    Vector3 velocity;
    float airZ;
    bool boosting;
    HyCamera::CameraView view;
    float elevation, azimuth, radius;  // expected targets
  };
  const Case cases[] = {
      {"at rest behind the heading", 0.0f, Vector3(0, 0, 0), 0.0f, false, HyCamera::cViewClose, 0.0f, 180.0f, 4.0f},
      {"at rest heading +y", 90.0f, Vector3(0, 0, 0), 0.0f, false, HyCamera::cViewMedium, 0.0f, -90.0f, 6.0f},
      {"40 a second follows travel", 0.0f, Travel(40, 90, 0), 0.0f, false, HyCamera::cViewClose, 0.0f, -90.0f, 4.0f},
      // (21.5 - 3) / 37 = 0.5 of the way from behind the heading (180) to
      // behind the travel (-90): 180 + 45.
      {"21.5 a second half way", 0.0f, Travel(21.5f, 90, 0), 0.0f, false, HyCamera::cViewClose, 0.0f, -135.0f, 4.0f},
      {"elevation blend full at 10", 0.0f, Travel(10, 0, -20), 0.0f, false, HyCamera::cViewClose, 20.0f, 180.0f,
       4.0f},
      {"elevation blend half at 6.5", 0.0f, Travel(6.5f, 0, -20), 0.0f, false, HyCamera::cViewClose, 10.0f, 180.0f,
       4.0f},
      {"elevation target at most 35", 0.0f, Travel(12, 0, -60), 0.0f, false, HyCamera::cViewClose, 35.0f, 180.0f,
       4.0f},
      {"3.0 in the air follows travel", 0.0f, Travel(5, 90, 0), 3.0f, false, HyCamera::cViewClose, 0.0f, -90.0f,
       4.0f},
      // Straight down: the previous targets (45 clamped to 35, and 0) stand
      // in for the trend's angles.
      {"vertical trend keeps the targets", 0.0f, Vector3(0, 0, -20), 3.0f, false, HyCamera::cViewClose, 35.0f, 0.0f,
       4.0f},
      {"boosting close", 0.0f, Vector3(0, 0, 0), 0.0f, true, HyCamera::cViewClose, 0.0f, 180.0f, 9.0f},
      {"boosting medium", 0.0f, Vector3(0, 0, 0), 0.0f, true, HyCamera::cViewMedium, 0.0f, 180.0f, 10.0f},
      {"boosting far", 0.0f, Vector3(0, 0, 0), 0.0f, true, HyCamera::cViewFar, 0.0f, 180.0f, 11.0f},
      // At rest the trend is vertical: half way up from behind the heading
      // toward the previous targets (45 and 0).
      {"boosting 1.5 up", 0.0f, Vector3(0, 0, 0), 1.5f, true, HyCamera::cViewClose, 22.5f, -90.0f, 6.5f},
      {"boosting 3.0 up far", 0.0f, Vector3(0, 0, 0), 3.0f, true, HyCamera::cViewFar, 35.0f, 0.0f, 8.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto craft = std::make_unique<OndelEngine::WaterCraft>();
    Pose(*craft, c.heading, c.velocity, c.airZ, c.boosting);
    HyCamera cam;
    cam.view = c.view;
    cam.SetCraft(craft.get());
    EXPECT_NEAR(cam.elevationTarget, c.elevation, 1e-3f);
    EXPECT_NEAR(HyCamera::WrapDegrees(cam.azimuthTarget - c.azimuth), 0.0f, 1e-3f);
    EXPECT_NEAR(cam.radiusTarget, c.radius, 1e-4f);
    EXPECT_FLOAT_EQ(cam.fovTarget, 72.0f);
    EXPECT_TRUE(cam.lookAtTarget.Equals(craft->position + Vector3(0, 0, 1.35f), 1e-5f));
  }
}

TEST(HyCameraTargets, CycleViewStepsCloseMediumFarClose) {
  HyCamera cam;
  const HyCamera::CameraView order[] = {HyCamera::cViewMedium, HyCamera::cViewFar, HyCamera::cViewClose};
  for (HyCamera::CameraView v : order) {
    cam.CycleView();
    EXPECT_EQ(cam.view, v);
  }
}

TEST(HyCameraSprings, RadiusAndElevationStayInsideTheirLimits) {
  struct Case {
    float elevationTarget, radiusTarget, azimuthTarget;
  };
  const Case cases[] = {{1000.0f, -100.0f, 179.0f}, {-1000.0f, -5.0f, -179.0f}, {90.0f, 0.0f, 0.0f}};
  for (const Case& c : cases) {
    HyCamera cam;
    cam.elevationTarget = c.elevationTarget;
    cam.radiusTarget = c.radiusTarget;
    cam.azimuthTarget = c.azimuthTarget;
    for (int frame = 0; frame < 300; ++frame) {
      cam.IntegrateSphericalPhysics(1.0f / 30.0f);
      ASSERT_GE(cam.radius, 1.0f);
      ASSERT_LE(std::fabs(cam.elevation), 85.0f);
      ASSERT_LE(std::fabs(cam.azimuth), 180.0f);
      ASSERT_LE(std::fabs(cam.elevationVelocity), 180.0f);
      ASSERT_LE(std::fabs(cam.radiusVelocity), 10.0f);
    }
  }
}

TEST(HyCameraSprings, WarpPutsTheCameraOnItsTargetsAtRest) {
  auto rc = std::make_unique<KyrEngine::RenderContext>();
  rc->screenW = 640;
  rc->screenH = 448;
  Arena arena;
  HyCamera cam;
  cam.Initialize(&arena.alloc, rc.get(), nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(cam.eCam, nullptr);
  cam.elevationVelocity = 50.0f;
  cam.radiusForce = 3.0f;
  OndelEngine::WaterCraft craft;
  Pose(craft, 30.0f, Travel(15, 60, 0), 0.0f, false);
  cam.SetMode(HyCamera::cModeFollowCraft);
  cam.SetCraft(&craft);

  EXPECT_EQ(cam.elevation, cam.elevationTarget);
  EXPECT_EQ(cam.azimuth, cam.azimuthTarget);
  EXPECT_EQ(cam.radius, cam.radiusTarget);
  EXPECT_EQ(cam.fov, cam.fovTarget);
  EXPECT_EQ(cam.lookAt, cam.lookAtTarget);
  for (float v : {cam.elevationVelocity, cam.azimuthVelocity, cam.radiusVelocity, cam.fovVelocity, cam.elevationForce,
                  cam.azimuthForce, cam.radiusForce, cam.fovForce})
    EXPECT_EQ(v, 0.0f);
  const float e = cam.elevation * kDeg, a = cam.azimuth * kDeg;
  const Vector3 expected = cam.lookAt + Vector3(std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e)) *
                                            cam.radius;
  EXPECT_TRUE(cam.eCam->position.Equals(expected, 1e-4f));
  EXPECT_NEAR(cam.eCam->fov, 72.0f * kDeg, 1e-6f);

  // A craft holding its course: the next frame starts without spring motion.
  cam.ProcessCamera();
  EXPECT_NEAR(cam.elevation, cam.elevationTarget, 1e-4f);
  EXPECT_NEAR(cam.azimuth, cam.azimuthTarget, 1e-4f);
  EXPECT_NEAR(cam.radius, cam.radiusTarget, 1e-4f);
  EXPECT_EQ(cam.previousMode, HyCamera::cModeFollowCraft);
}

// The sandbox's course: flat water at z = 0 over 200 m, the terrain 3 m
// under it rising into banks beyond the edges.
class HyCameraCourse : public ::testing::Test {
 protected:
  void SetUp() override {
    rc = std::make_unique<KyrEngine::RenderContext>();
    rc->iFrame = 0;
    rc->screenW = 640;
    rc->screenH = 448;
    std::string error;
    ASSERT_TRUE(course.Build(rc.get(), &arena.alloc, 0, &error)) << error;
    terrain.SetGridSets(course.domain->collisionGrids, course.domain->nCollisionGrids);
  }
  // A camera without an engine camera, placed by its coordinates alone and
  // held there (targets on the values).
  void Place(HyCamera& cam, const Vector3& lookAt, float elevation, float radius) {
    cam.lookAt = cam.lookAtTarget = lookAt;
    cam.elevation = cam.elevationTarget = elevation;
    cam.azimuth = cam.azimuthTarget = 0.0f;
    cam.radius = cam.radiusTarget = radius;
  }
  float TerrainUnder(const Vector3& p) {
    float h = 0.0f;
    Vector3 n;
    terrain.SetPos(p);
    EXPECT_TRUE(terrain.GetHeightAtPos(p, h, n));
    return h;
  }

  Arena arena;
  std::unique_ptr<KyrEngine::RenderContext> rc;
  CraftSandbox::Course course;
  AACollisionGridClient terrain;
};

TEST_F(HyCameraCourse, WaterPushStartsAt1Point5AndIsFullAt1) {
  struct Case {
    float height;  // above the water
    float elevationForce, radiusForce;
  };
  const Case cases[] = {{2.0f, 0.0f, 0.0f},   {1.5f, 0.0f, 0.0f},   {1.25f, 300.0f, 2.5f},
                        {1.0f, 600.0f, 5.0f}, {0.2f, 600.0f, 5.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    HyCamera cam;
    cam.SetWaterDomain(course.domain);
    // 10 m out along +x from (100, 100): 113 m from every bank, 3 m or more
    // over the floor.
    Place(cam, Vector3(100.0f, 100.0f, c.height), 0.0f, 10.0f);
    cam.ComputeForces();
    EXPECT_NEAR(cam.elevationForce, c.elevationForce, 1e-3f);
    EXPECT_NEAR(cam.radiusForce, c.radiusForce, 1e-4f);
    EXPECT_EQ(cam.azimuthForce, 0.0f);
  }
}

TEST_F(HyCameraCourse, TerrainRepelsFrom3AboveAndFullyAtHalfAMetre) {
  // Over the bank beyond the water's east edge, the camera looking west.
  const Vector3 at(206.0f, 100.0f, 0.0f);
  const float h = TerrainUnder(at);
  struct Case {
    float above;
    float elevationForce;
  };
  const Case cases[] = {{3.5f, 0.0f}, {3.0f, 0.0f}, {1.75f, 500.0f}, {0.5f, 1000.0f}, {0.1f, 1000.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.above);
    HyCamera cam;
    cam.SetWaterDomain(course.domain);
    cam.collisionGridClient.SetPos(at);
    Place(cam, Vector3(at.x - 10.0f, at.y, h + c.above), 0.0f, 10.0f);
    cam.ComputeForces();
    // Up and away from the ground; the water is not under the camera.
    EXPECT_NEAR(cam.elevationForce, c.elevationForce, 2.0f);
    EXPECT_NEAR(std::fabs(cam.azimuthForce), c.elevationForce * 1.3f, 3.0f);
    EXPECT_EQ(cam.radiusForce, 0.0f);
  }
}

TEST_F(HyCameraCourse, WithoutADomainNeitherWaterNorTerrainActsNorAreBoundsMoved) {
  HyCamera cam;
  const KyrMath::Box2 before = cam.collisionGridClient.boundingBox;
  Place(cam, Vector3(206.0f, 100.0f, 0.5f), 0.0f, 1.0f);  // under the bank, half a metre in the water
  cam.ComputeForces();
  EXPECT_EQ(cam.elevationForce, 0.0f);
  EXPECT_EQ(cam.radiusForce, 0.0f);
  EXPECT_EQ(cam.azimuthForce, 0.0f);
  cam.waterCraft = course.human;
  cam.SetupCraftFollowingPhysics();
  EXPECT_EQ(std::memcmp(&before, &cam.collisionGridClient.boundingBox, sizeof before), 0);
}

// The craft driven straight, over the ramp, round a full-lock turn and on
// toward the bank; the camera follows without entering the water or the
// terrain and stays behind the craft.
TEST_F(HyCameraCourse, FollowsAScriptedRunAboveWaterAndTerrain) {
  HyCamera cam;
  cam.Initialize(&arena.alloc, rc.get(), &course.clock, nullptr, nullptr, nullptr);
  cam.SetWaterDomain(course.domain);
  cam.SetMode(HyCamera::cModeFollowCraft);
  course.Place(Vector3(40.0f, 100.0f, 0.1f), 20.0f);
  cam.SetCraft(course.human);

  OndelEngine::WaterCraft& c = *course.human;
  float lowestOverWater = 1e9f, lowestOverTerrain = 1e9f, peakAir = 0.0f, farthest = 0.0f;
  bool turned = false;
  for (int frame = 0; frame < 10 * CraftSandbox::kFps; ++frame) {
    const float steer = c.position.x > 105.0f && frame < 6 * CraftSandbox::kFps ? -1.0f : 0.0f;
    turned = turned || steer != 0.0f;
    c.SetControllerData(1.0f, steer, 0.0f);
    course.Step();
    cam.ProcessCamera();

    const Vector3 p = cam.eCam->position;
    float waterZ = 0.0f;
    KyrMath::Vector2 uv;
    OndelEngine::WaterSurfacePatch* wsp = nullptr;
    if (course.domain->FindSurfaceIntersection(p, waterZ, uv, wsp)) lowestOverWater = std::min(lowestOverWater, p.z - waterZ);
    lowestOverTerrain = std::min(lowestOverTerrain, p.z - TerrainUnder(p));
    peakAir = std::max(peakAir, c.air_Z);
    farthest = std::max(farthest, (p - c.position).Mag());
    ASSERT_GT(p.z - waterZ, 0.0f) << "frame " << frame;
  }
  EXPECT_TRUE(turned);
  EXPECT_GT(peakAir, 1.0f) << "the ramp threw the craft";
  EXPECT_GT(lowestOverWater, 0.5f);
  EXPECT_GT(lowestOverTerrain, 0.5f);
  EXPECT_LT(farthest, 20.0f);
}

// A lower half-screen view: XYOFFSET puts the view's centre (320, 336) on
// the GS drawing centre 2048, SCISSOR keeps to rows 224-447.
TEST(HyCameraPackets, HalfScreenViewportPacketByteForByte) {
  auto rc = std::make_unique<KyrEngine::RenderContext>();
  rc->screenW = 640;
  rc->screenH = 448;
  rc->iFrame = 1;
  Arena arena;
  KyrEngine::VifDmaConstructor frame[2];
  for (auto& w : frame) w.SetDMA(arena.alloc.zmallocAligned(0x1000, 6), 0x1000);
  rc->GetConstructionVDC()->SetDMA(arena.alloc.zmallocAligned(0x1000, 6), 0x1000);
  HyCamera cam;
  cam.Initialize(&arena.alloc, rc.get(), nullptr, &frame[0], &frame[1], nullptr);
  cam.SetDisplayRatioAndViewport(4.0f / 3.0f, KyrMath::IVector2(0, 224), KyrMath::IVector2(640, 224));
  EXPECT_FLOAT_EQ(cam.eCam->windowAspectRatio, 8.0f / 3.0f);

  const uint32_t misalign = 0xDEADBEEF;
  frame[1].AddData(&misalign, 4);  // the packet must still start on a quadword
  uint8_t* listStart = rc->GetConstructionVDC()->dmaTop;
  cam.AddViewportDMA();

  const uint8_t* packet = frame[1].dmaBase + 16;
  ASSERT_EQ(frame[1].dmaTop - frame[1].dmaBase, 64);
  const uint32_t expectedPacket[12] = {
      0x00008002, 0x10000000, 0x0000000E, 0x00000000,  // GIF tag: NLOOP 2, EOP, PACKED, one A+D
      0x00006C00, 0x00006B00, 0x00000018, 0x00000000,  // XYOFFSET_1: (2048 - 320) x 16, (2048 - 336) x 16
      0x027F0000, 0x01BF00E0, 0x00000040, 0x00000000,  // SCISSOR_1: x 0..639, y 224..447
  };
  EXPECT_EQ(std::memcmp(packet, expectedPacket, sizeof expectedPacket), 0);

  ASSERT_EQ(rc->GetConstructionVDC()->dmaTop - listStart, 16);
  const uint32_t expectedRef[4] = {0x30000003, Host::Mem::ToAddr(packet), 0x00000000, 0x50000003};
  uint32_t ref[4];
  std::memcpy(ref, listStart, sizeof ref);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ref[i], expectedRef[i]) << i;  // REF 3 qwords; NOP, DIRECT 3
}

}  // namespace
