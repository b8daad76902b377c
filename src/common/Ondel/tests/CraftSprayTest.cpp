// The craft's spray: which hull sections spray and how fast for the craft's
// motion and depth, the particle budget, the jet, and a spray missing an
// emitter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "common/KyrEngine/ZParticle.h"
#include "common/KyrEngine/ZParticleDomain.h"
#include "common/Ondel/CraftSpray.h"
#include "common/Ondel/WaterCraft.h"
#include "common/Ondel/tests/WaterTestKit.h"

using KyrMath::Vector3;
using OndelEngine::CraftSpray;
using OndelEngine::WaterCraft;

namespace {

class CraftSprayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A box hull: corners at the bow and the stern, either side.
    const float pts[4][3] = {{1.5f, 0.5f, 0.0f}, {1.5f, -0.5f, 0.0f}, {-1.5f, 0.5f, 0.0f}, {-1.5f, -0.5f, 0.0f}};
    auto* img = static_cast<uint8_t*>(arena.alloc.zmallocAligned(16 + 24 * 4, 4));
    std::memset(img, 0, 16 + 24 * 4);
    auto* hull = reinterpret_cast<OndelEngine::ContactPointArray*>(img);
    hull->nCPs = 4;
    auto* cp = reinterpret_cast<OndelEngine::ContactPointArray::CP*>(img + 16);
    for (int i = 0; i < 4; ++i) cp[i] = {{pts[i][0], pts[i][1], pts[i][2]}, {0.0f, 0.0f, 1.0f}};
    craft.Initialize(&arena.alloc, nullptr, hull, false);
    craft.craftVsWater = OndelEngine::cWS_PartiallySubmerged;

    spray.craftSprayEmitter = &sprayEmitter;
    spray.craftJetEmitter = &jetEmitter;
    spray.turboSprayEmitter = &turboEmitter;
    spray.Init(&craft, &config, 2.0f);
  }

  // Every buoyancy point in calm water at this depth.
  void Depth(float d) {
    for (int i = 0; i < craft.nBuoyancy; ++i) {
      OndelEngine::BuoyancyPoint& b = craft.buoyancy[i];
      b.flags = OndelEngine::BuoyancyPoint::cFoundWater;
      b.depth = d;
      b.nominal_gradientNormal = Vector3(0.0f, 0.0f, 1.0f);
    }
  }

  void Frame(const Vector3& v, float yawRate) {
    craft.linearVelocity = v;
    craft.angularVelocity = Vector3(0.0f, 0.0f, yawRate);
    spray.prev_craftVel = v;  // no impact
    ++time;
    spray.Process(time, time & 1, nullptr, 0);
  }

  OndelTest::MainArena arena;
  WaterCraft craft;
  OndelEngine::CraftSprayConfig config;
  KyrEngine::ZPDTandemLines lines{Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(0, 0, 0)};
  KyrEngine::ZPDTandemLines turboLines{Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(0, 0, 0)};
  KyrEngine::ZPDSphereShell jetShell{Vector3(0, 0, 0), 0.0f, 0.1f, true};
  KyrEngine::ZPDSphereShell jetVelocity{Vector3(0, 0, 0), 0.0f, 0.4f, true};
  KyrEngine::ZCraftPEmitter sprayEmitter{&lines, KyrMath::Box3(-1, -1, -1, 1, 1, 1)};
  KyrEngine::ZCraftPEmitter jetEmitter{&jetShell, KyrMath::Box3(-1, -1, -1, 1, 1, 1)};
  KyrEngine::ZCraftPEmitter turboEmitter{&turboLines, KyrMath::Box3(-1, -1, -1, 1, 1, 1)};
  CraftSpray spray;
  int time = 0;
};

TEST_F(CraftSprayTest, InitPicksTheHullEndsAndDirections) {
  // Sections 0 and 2 on the left, 2 and 3 at the front.
  EXPECT_EQ(spray.sprays[2].cpLeading.cp_pos, Vector3(1.5f, 0.5f, 0.0f));
  EXPECT_EQ(spray.sprays[2].cpTrailing.cp_pos, Vector3(0.0f, 0.5f, 0.0f));
  EXPECT_EQ(spray.sprays[0].cpLeading.cp_pos, Vector3(0.0f, 0.5f, 0.0f));
  EXPECT_EQ(spray.sprays[0].cpTrailing.cp_pos, Vector3(-1.5f, 0.5f, 0.0f));
  EXPECT_EQ(spray.sprays[3].cpLeading.cp_pos, Vector3(1.5f, -0.5f, 0.0f));
  EXPECT_EQ(spray.sprays[1].cpTrailing.cp_pos, Vector3(-1.5f, -0.5f, 0.0f));
  for (const auto& s : spray.sprays) EXPECT_NE(s.bp, nullptr);
  EXPECT_NEAR(spray.craftLeftFrontSprayDirection.x, std::sin(-81.0f * 3.14159265f / 180.0f), 1e-5f);
  EXPECT_NEAR(spray.craftLeftRearSprayDirection.y, std::cos(-80.0f * 3.14159265f / 180.0f), 1e-5f);
}

TEST_F(CraftSprayTest, SectionsSprayByMotionAndDepth) {
  // Sections: 0 left rear, 1 right rear, 2 left front, 3 right front.
  struct Case {
    const char* what;
    float depth;
    Vector3 v;
    float yawRate;
    float vel[4];   // both ends (turnTaperLT is 0)
    float rate[4];
  };
  const Case cases[] = {
      {"straight at 10", 0.1f, Vector3(10, 0, 0), 0.0f, {2.5f, 2.5f, 2.5f, 2.5f}, {2.5f, 2.5f, 2.5f, 2.5f}},
      // sqrt(yaw) 1 > 0.5: the inside (left) loses its turning term; at
      // speed 10 half of it is at the front, half at the rear.
      {"hard left turn at 10", 0.1f, Vector3(10, 0, 0), 1.0f, {2.5f, 5.0f, 2.5f, 5.0f},
       {2.5f, 4.375f, 2.5f, 4.375f}},
      // sqrt(yaw) 0.25: both sides keep it.
      {"gentle left turn at 10", 0.1f, Vector3(10, 0, 0), 0.0625f, {3.125f, 3.125f, 3.125f, 3.125f},
       {2.96875f, 2.96875f, 2.96875f, 2.96875f}},
      // Standing still, the turning term is all at the rear; the front's
      // rate is below rateMin and dropped.
      {"spinning right at rest", 0.1f, Vector3(0, 0, 0), -1.0f, {5.0f, 0.0f, 0.0f, 0.0f}, {3.75f, 0.0f, 0.0f, 0.0f}},
      // Sliding left: the side term on the outside only, doubled at the rear.
      {"sliding left", 0.1f, Vector3(0, 4, 0), 0.0f, {3.0f, 1.0f, 2.0f, 1.0f}, {1.2f, 1.0f, 1.1f, 1.0f}},
      {"clear of the water", 0.6f, Vector3(10, 0, 0), 0.0f, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"deep under it", -1.0f, Vector3(10, 0, 0), 0.0f, {0, 0, 0, 0}, {0, 0, 0, 0}},
      // Diving at 5 lowers the bottom limit from -1.0 to -1.5.
      {"diving at 5, 1.2 under", -1.2f, Vector3(0, 0, -5), 0.0f, {11.25f, 11.25f, 11.25f, 11.25f},
       {11.25f, 11.25f, 11.25f, 11.25f}},
      {"diving at 5, 1.5 under", -1.5f, Vector3(0, 0, -5), 0.0f, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"speed limit", 0.1f, Vector3(120, 0, 0), 0.0f, {25, 25, 25, 25}, {30, 30, 30, 30}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Depth(k.depth);
    Frame(k.v, k.yawRate);
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(spray.sprays[i].cpLeading.sprayVel, k.vel[i], 1e-4f);
      EXPECT_NEAR(spray.sprays[i].cpTrailing.sprayVel, k.vel[i], 1e-4f);
      EXPECT_NEAR(spray.sprays[i].sprayRate, k.rate[i], 1e-4f);
      EXPECT_EQ(spray.sprays[i].prev_sprayRate, spray.sprays[i].sprayRate);
    }
  }
}

TEST_F(CraftSprayTest, ParticleBudget) {
  // Total rate 20 at rateScale 2 is a count of 20 before the limits.
  struct Case {
    const char* what;
    bool cpu;
    float distance;  // to the nearest camera; < 0: no camera
    float count;
  };
  const Case cases[] = {
      {"human, near", false, 5.0f, 20.0f},   {"human at 10", false, 10.0f, 20.0f},
      {"human at 30", false, 30.0f, 18.0f},  {"CPU, near", true, 5.0f, 10.0f},
      {"no camera", false, -1.0f, 0.0f},     {"far away", false, 1000.0f, 0.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const float d2 = k.distance < 0.0f ? 1e10f : k.distance * k.distance;
    EXPECT_NEAR(CraftSpray::HullSprayCount(config, 20.0f, 2.0f, k.cpu, d2), k.count, 1e-4f);
  }
}

TEST_F(CraftSprayTest, JetFollowsTheJetForce) {
  Depth(0.6f);  // out of the water: the jet still plumes
  craft.F_jet = Vector3(4000.0f, 0.0f, 0.0f);
  Frame(Vector3(10, 0, 0), 0.0f);
  // Unchanged: the jet emitter's velocity domain is the world's to give.
  EXPECT_EQ(jetEmitter.startVelocityDomain, nullptr);
  jetEmitter.startVelocityDomain = &jetVelocity;
  Frame(Vector3(10, 0, 0), 0.0f);
  // Centred on the craft's velocity less F_jet x speedJet / 100.
  EXPECT_NEAR(jetVelocity.position.x, 10.0f - 10.0f, 1e-4f);
  // The jet's start domain sits at the nozzle.
  EXPECT_NEAR(jetShell.position.x, craft.position.x - 2.0f, 1e-5f);
  EXPECT_NEAR(jetShell.position.z, craft.position.z + 0.3f, 1e-5f);
}

TEST_F(CraftSprayTest, AMissingEmitterStopsEverything) {
  Depth(0.1f);
  spray.turboSprayEmitter = nullptr;
  craft.linearVelocity = Vector3(10, 0, 0);
  spray.Process(1, 1, nullptr, 0);
  EXPECT_EQ(spray.prev_craftVel, Vector3(0, 0, 0));
  for (const auto& s : spray.sprays) EXPECT_EQ(s.sprayRate, 0.0f);
}

TEST_F(CraftSprayTest, ACraftWithoutContactPointsSpraysFromItsCentre) {
  // The nearest-point searches of an empty hull find nothing: every end sits
  // at the craft's origin, and the sections still follow the water.
  WaterCraft bare;
  bare.Initialize(&arena.alloc, nullptr, nullptr, false);
  bare.craftVsWater = OndelEngine::cWS_PartiallySubmerged;
  CraftSpray s;
  s.craftSprayEmitter = &sprayEmitter;
  s.craftJetEmitter = &jetEmitter;
  s.turboSprayEmitter = &turboEmitter;
  s.Init(&bare, &config, 2.0f);
  for (const auto& section : s.sprays) {
    EXPECT_EQ(section.cpLeading.cp_pos, Vector3(0, 0, 0));
    EXPECT_EQ(section.cpTrailing.cp_pos, Vector3(0, 0, 0));
  }
  for (int i = 0; i < bare.nBuoyancy; ++i) {
    bare.buoyancy[i].flags = OndelEngine::BuoyancyPoint::cFoundWater;
    bare.buoyancy[i].depth = 0.1f;
    bare.buoyancy[i].nominal_gradientNormal = Vector3(0.0f, 0.0f, 1.0f);
  }
  bare.linearVelocity = Vector3(10, 0, 0);
  s.prev_craftVel = bare.linearVelocity;
  s.Process(1, 1, nullptr, 0);
  for (const auto& section : s.sprays) EXPECT_NEAR(section.sprayRate, 2.5f, 1e-4f);
}

TEST_F(CraftSprayTest, ResetForgetsTheLastRates) {
  Depth(0.1f);
  Frame(Vector3(10, 0, 0), 0.0f);
  spray.SetTurboRate(1.0f);
  spray.Reset();
  EXPECT_EQ(spray.turboRate, 0.0f);
  for (const auto& s : spray.sprays) EXPECT_EQ(s.prev_sprayRate, 0.0f);
}

}  // namespace
