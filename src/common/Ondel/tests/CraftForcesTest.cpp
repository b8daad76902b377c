// The craft's force pass on flat calm water at z = 0: what a resting craft
// feels, the drag blend over a point's height, the jet's immersion, the
// planing force, the CPU craft's jet and its turning torque.
#include <gtest/gtest.h>

#include <cmath>

#include "common/Ondel/WaterCraft.h"
#include "common/Ondel/tests/WaterTestKit.h"

using KyrMath::Vector2;
using KyrMath::Vector3;
using OndelEngine::BuoyancyPoint;
using OndelEngine::WaterCraft;

namespace {

class CraftForces : public ::testing::Test {
 protected:
  void SetUp() override {
    OndelTest::LoadPatchProgram();
    water = OndelTest::LoadWater(OndelTest::Image(OndelTest::FlatWater(2, 2, 50.0f, 0.0f, -50.0f, -50.0f)),
                                 arena.alloc);
    ASSERT_NE(water, nullptr);
  }

  // The craft sees every patch of the flat water this frame.
  void SeeTheWater(WaterCraft& c) {
    c.nInfluencingWSPs = 0;
    Collect(c, water->waterTree.get());
  }
  static void Collect(WaterCraft& c, const OndelEngine::WaterTreeNode* node) {
    if (node->left) {
      Collect(c, node->left.get());
      Collect(c, node->right.get());
      return;
    }
    for (int i = 0; i < node->nPatches && c.nInfluencingWSPs < OndelEngine::kMaxInfluencingWSPs; ++i)
      c.influencingWSPs[c.nInfluencingWSPs++] = node->patches.get()[i].get();
  }

  // A craft of the real hull, at rest and level, set up for one step.
  void RealHull(WaterCraft& c, bool isCpu, float z) {
    c.Initialize(&arena.alloc, nullptr, nullptr, isCpu);
    c.physicsFlags &= ~uint32_t(OndelEngine::cPhysicsEnableZeroThrustTurning);
    c.position = Vector3(0.0f, 0.0f, z);
    c.SetupPhysics(1.0f / 30.0f * 1.17f);
    SeeTheWater(c);
  }

  // A craft whose only buoyancy point is its hull key point (also its jet
  // point), without buoyancy and drag unless a test gives them: the force
  // pass then shows one effect at a time.
  void KeyPointOnly(WaterCraft& c, bool isCpu) {
    c.Initialize(&arena.alloc, nullptr, nullptr, isCpu);
    c.physicsFlags = isCpu ? OndelEngine::cPhysicsIsCPU_Controlled : 0u;
    single = BuoyancyPoint();
    single.hull.p = c.hullCMLiftPt;
    single.hull.n = Vector3(0.0f, 0.0f, -1.0f);
    single.hull.A_buoy = 1.0f;
    single.hull.A_drag = Vector3(0.0f, 0.0f, 0.0f);
    c.buoyancy = &single;
    c.nBuoyancy = 1;
    c.jetBP = c.hkp_BP = c.bowBP = &single;
    c.SetupPhysics(1.0f / 30.0f * 1.17f);
    c.twk.buoyancyCoefficient = 0.0f;
    c.topEndSpeed = 100.0f;
    c.air_Z = 0.0f;
    SeeTheWater(c);
  }

  OndelTest::MainArena arena;
  OndelEngine::WaterFile* water = nullptr;
  BuoyancyPoint single;
};

TEST_F(CraftForces, ARestingCraftFeelsBuoyancyAndGravityOnly) {
  // Level, still, key point at planing height: no carving, planing, dive,
  // lift-off, current or jet; drag and damping are zero without motion.
  WaterCraft c;
  RealHull(c, false, OndelEngine::cIdeal_HKP_Z - c.hullCMLiftPt.z);
  c.ComputeForces(0.03f);

  Vector3 fb(0.0f, 0.0f, 0.0f), tb(0.0f, 0.0f, 0.0f);
  for (int i = 0; i < c.nBuoyancy; ++i) {
    const BuoyancyPoint::HullDefinition& h = c.buoyancy[i].hull;
    float depth = c.position.z + h.p.z;
    EXPECT_TRUE(c.buoyancy[i].flags & BuoyancyPoint::cFoundWater) << i;
    EXPECT_NEAR(c.buoyancy[i].depth, -depth, 1e-5f) << i;
    if (depth >= 0.0f) continue;
    Vector3 fi(0.0f, 0.0f, c.twk.buoyancyCoefficient * depth * h.n.z * h.A_buoy);
    fb += fi;
    tb += (h.p - c.cmOffset) % fi;
  }
  EXPECT_GT(fb.z, 0.0f);
  EXPECT_NEAR(c.force.x, 0.0f, 1e-2f);
  EXPECT_NEAR(c.force.y, 0.0f, 1e-2f);
  EXPECT_NEAR(c.force.z, fb.z - OndelEngine::cWaterWorldGravity * c.mass, 0.5f);
  EXPECT_NEAR(c.torque.x, tb.x, 0.5f);
  EXPECT_NEAR(c.torque.y, tb.y, 0.5f);
  EXPECT_NEAR(c.torque.z, tb.z, 0.5f);
  EXPECT_FLOAT_EQ(c.surfaceSpeed, 0.0f);
  EXPECT_FLOAT_EQ(c.F_jet.Mag(), 0.0f);
  EXPECT_FLOAT_EQ(c.averageCurrent, 0.0f);
  EXPECT_NEAR(c.flight_pa.x, 1.0f, 1e-5f);
  EXPECT_NEAR(c.flight_ra.x, 1.0f, 1e-5f);
}

TEST_F(CraftForces, DragBlendsFromAirToWaterOverThePointsHeight) {
  // The blend k shows as the change of the drag when the water's drag
  // coefficient grows by 100 (a unit drag area moving at 1 along x).
  struct Case {
    const char* what;
    float h;  // height of the point over the water
    bool overWater;
    float k;
  };
  const Case cases[] = {
      {"well above", 0.5f, true, 0.0f},     {"at the air limit", 0.1f, true, 0.0f},
      {"half way down", 0.05f, true, 0.115f}, {"at the surface", 0.0f, true, 0.23f},
      {"half way under", -0.175f, true, 0.615f}, {"at the water limit", -0.35f, true, 1.0f},
      {"deep", -2.0f, true, 1.0f},          {"no water under it", 0.0f, false, 0.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    float fx[2];
    float fz[2];
    for (int run = 0; run < 2; ++run) {
      WaterCraft c;
      KeyPointOnly(c, false);
      single.hull.A_drag = Vector3(1.0f, 0.0f, 0.0f);
      c.twk.waterViscousDrag = 320.0f + 100.0f * float(run);
      c.position = Vector3(k.overWater ? 0.0f : 500.0f, 0.0f, k.h - c.hullCMLiftPt.z);
      c.linearVelocity = Vector3(1.0f, 0.0f, 0.0f);
      c.twk.buoyancyCoefficient = 1000.0f * float(run);
      c.ComputeForces(0.03f);
      fx[run] = c.force.x;
      fz[run] = c.force.z;
      EXPECT_NEAR(single.depth, k.overWater ? -k.h : 0.0f, 1e-5f);
    }
    EXPECT_NEAR((fx[0] - fx[1]) / 100.0f, k.k, 1e-4f);
    // Buoyancy only under the surface: a point at or above it gets none.
    if (k.h >= 0.0f) {
      EXPECT_NEAR(fz[1], fz[0], 1e-3f);
    }
  }
}

TEST_F(CraftForces, JetPushesByItsImmersion) {
  struct Case {
    const char* what;
    float above;  // jet height over the water
    uint32_t flags;
    float e;
  };
  const Case cases[] = {
      {"under", -0.2f, 0u, 1.0f},
      {"0.1 above", 0.1f, 0u, 1.0f - 0.1f / 0.275f},
      {"dry", 0.5f, 0u, 0.0f},
      {"dry after a hit", 0.5f, OndelEngine::cPhysicsJustCollided, 0.2f},
      {"dry two frames after a hit", 0.5f, OndelEngine::cPhysicsJustCollided_2, 0.2f},
      {"0.1 above after a hit", 0.1f, OndelEngine::cPhysicsJustCollided_1, 1.0f - 0.1f / 0.275f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    WaterCraft c;
    KeyPointOnly(c, false);
    single.hull.p = c.jetBodyPosition;  // the jet's water is searched at the jet
    c.physicsFlags |= k.flags;
    c.jetThrust = 1000.0f;
    c.position = Vector3(0.0f, 0.0f, k.above - c.jetBodyPosition.z);
    c.ComputeForces(0.03f);
    EXPECT_NEAR(c.F_jet.x, 1000.0f * k.e, 0.05f);
    EXPECT_NEAR(c.F_jet.y, 0.0f, 1e-3f);
    EXPECT_NEAR(c.F_jet.z, 0.0f, 1e-3f);
  }
}

TEST_F(CraftForces, CpuCraftGetsNoJetForce) {
  float fx[2];
  for (int cpu = 0; cpu < 2; ++cpu) {
    WaterCraft c;
    KeyPointOnly(c, cpu == 1);
    c.jetThrust = 1000.0f;
    c.position = Vector3(0.0f, 0.0f, -1.0f);
    c.cpu_FineTargetPos = Vector2(0.0f, 0.0f);
    c.cpu_TargetAngleV = Vector2(1.0f, 0.0f);
    c.cpu_future_path[0] = Vector2(10.0f, 0.0f);
    c.ComputeForces(0.03f);
    EXPECT_NEAR(c.F_jet.x, 1000.0f, 0.05f);  // stored either way
    fx[cpu] = c.force.x;
  }
  EXPECT_NEAR(fx[0] - fx[1], 1000.0f, 0.05f);
}

TEST_F(CraftForces, PlaningLiftsAKeyPointBelowPlaningHeight) {
  // Key point 1 below planing height at surface speed 8, upright on flat
  // water: ramp 1 - 0.8 / 1.6 = 0.5, force 0.5 x 3600 = 1800 up.
  WaterCraft c;
  KeyPointOnly(c, false);
  c.position = Vector3(0.0f, 0.0f, OndelEngine::cIdeal_HKP_Z - 1.0f - c.hullCMLiftPt.z);
  c.linearVelocity = Vector3(8.0f, 0.0f, 0.0f);
  c.ComputeForces(0.03f);
  EXPECT_NEAR(c.surfaceSpeed, 8.0f, 1e-4f);
  EXPECT_NEAR(c.force.z + OndelEngine::cWaterWorldGravity * c.mass, 1800.0f, 0.05f);
  EXPECT_NEAR(c.force.x, -0.08f, 1e-3f);  // the body drag alone
}

TEST_F(CraftForces, CpuTurningTorqueIsCappedAboveOnly) {
  // Out of the water and still, the CPU craft's yaw torque is the path
  // spring's alone: T1 from the first path point, T2 from the heading.
  const float r = std::sqrt(0.5f);
  struct Case {
    const char* what;
    Vector2 point;   // first path point, relative to the craft (heading +x)
    Vector2 target;  // target heading
    float modulation;
    float torque;
  };
  const Case cases[] = {
      {"dead ahead", Vector2(10.0f, 0.0f), Vector2(1.0f, 0.0f), 1.0f, 0.0f},
      {"ahead left, heading behind left: capped", Vector2(10.0f * r, 10.0f * r), Vector2(-r, r), 1.0f, 2500.0f},
      {"behind right twice", Vector2(-10.0f * r, -10.0f * r), Vector2(-r, -r), 1.0f, -5000.0f},
      {"behind right, near", Vector2(-3.5f * r, -3.5f * r), Vector2(1.0f, 0.0f), 1.0f, -1250.0f},
      {"behind left: no T1", Vector2(-10.0f * r, 10.0f * r), Vector2(1.0f, 0.0f), 1.0f, 0.0f},
      {"abeam left: no T1", Vector2(0.0f, 10.0f), Vector2(1.0f, 0.0f), 1.0f, 0.0f},
      {"half strength", Vector2(-10.0f * r, -10.0f * r), Vector2(-r, -r), 0.5f, -2500.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    WaterCraft c;
    KeyPointOnly(c, true);
    c.position = Vector3(1000.0f, 0.0f, 0.0f);  // no water
    c.cpu_FineTargetPos = Vector2(1000.0f, 0.0f);
    c.cpu_future_path[0] = Vector2(1000.0f, 0.0f) + k.point;
    c.cpu_TargetAngleV = k.target;
    c.cpu_springTensionModulation = k.modulation;
    c.ComputeForces(0.03f);
    EXPECT_NEAR(c.torque.z, k.torque, 0.5f);
  }
}

}  // namespace
