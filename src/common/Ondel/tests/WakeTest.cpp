// Wakes: strength from speed, the ellipsoid's reach, the limited downward
// step, neighbours, and a moving source fed through the domain.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "WaveRig.h"
#include "common/Ondel/WaveEmitters.h"

using namespace OndelEngine;
using KyrMath::IBox2;
using KyrMath::Vector2;
using KyrMath::Vector3;
using WaveRigs::GridletRig;
using WaveRigs::MainMemoryHeap;

namespace {

TEST(Wake, StrengthGrowsFromSpeedFiveToTwenty) {
  const struct {
    float speed, strength;
  } cases[] = {{0.0f, 0.0f}, {5.0f, 0.0f}, {8.0f, 0.2f}, {12.5f, 0.5f}, {20.0f, 1.0f}, {45.0f, 1.0f}, {-3.0f, 0.0f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(WakeStrength(c.speed), c.strength) << c.speed;
}

// A 16 x 16 gridlet, samples 0.2 apart; the wake's centre on sample (4, 6)
// at (1.2, 0.8), heading along +x, water at z = 0.
struct WakeOnFlatWater : ::testing::Test {
  WakeOnFlatWater() : domain(std::make_unique<WaterDomain>()), mem(0x400000), rig(mem, *domain, 16) {
    rig.LayOut(0.0f, 0.0f, 0.2f);
    domain->iSimulationFrame = 1;
  }
  // Whether the wake touched sample (j, i).
  bool Touched(int j, int i) {
    const int par = domain->SimParity();
    return rig.At(rig.g->zSim[1 - par], j, i) != 0.0f || rig.At(rig.g->zSim[par], j, i) != 0.0f;
  }
  void Apply(float scale) {
    WakeEmitter wake(cCraftWakeEmitterRadius);
    wake.SetupWake(Vector3(1.2f, 0.8f, 0.0f), scale, Vector2(1.0f, 0.0f));
    wake.ProcessGridlet(rig.g, IBox2(0, 0, 15, 15));
  }

  std::unique_ptr<WaterDomain> domain;
  MainMemoryHeap mem;
  GridletRig rig;
};

TEST_F(WakeOnFlatWater, ReachesTheRadiusAlongHalfOfItAcrossAThirdOfItUp) {
  const int par = 1;
  const struct {
    int j, i;
    float height;
    bool inside;
  } cases[] = {
      {4, 11, 0.0f, true},    // 1.0 ahead
      {4, 1, 0.0f, true},     // 1.0 behind
      {10, 6, 0.0f, true},    // 1.2 aside: across counts double, 2.4 < 2.75
      {11, 6, 0.0f, false},   // 1.4 aside: 2.8 > 2.75
      {4, 11, 0.5f, true},    // 1.0 ahead, 0.5 up
      {4, 11, 0.9f, false},   // 1.0 ahead, 0.9 up: vertical counts triple
  };
  for (const auto& c : cases) {
    rig.Fill(rig.g->zSim[0], 0.0f);
    rig.Fill(rig.g->zSim[1], 0.0f);
    rig.Fill(rig.g->zGrid[par], 0.0f);
    rig.At(rig.g->zGrid[par], c.j, c.i) = c.height;
    Apply(1.0f);
    EXPECT_EQ(Touched(c.j, c.i), c.inside) << "sample " << c.j << "," << c.i << " h " << c.height;
  }
  // No strength, no wake.
  rig.Fill(rig.g->zSim[0], 0.0f);
  rig.Fill(rig.g->zSim[1], 0.0f);
  Apply(0.0f);
  EXPECT_FALSE(Touched(4, 6));
}

TEST_F(WakeOnFlatWater, StepsDownAtMostEightCentimetresPerStep) {
  // At the centre e = 1, so w = the strength: both levels pulled toward 0 by
  // at most 0.15 w, then b = a + max(-0.08, (b - a) - 0.075 w).
  const struct {
    float a, b, scale, wantA, wantB;
  } cases[] = {
      {0.0f, 0.0f, 1.0f, 0.0f, -0.075f},
      {0.0f, 0.0f, 0.5f, 0.0f, -0.0375f},
      {0.1f, 0.3f, 1.0f, 0.0f, 0.075f},
      {0.5f, -0.5f, 1.0f, 0.35f, 0.27f},
      {0.3f, 0.1f, 1.0f, 0.15f, 0.07f},
  };
  const int par = domain->SimParity();
  for (const auto& c : cases) {
    rig.At(rig.g->zSim[par], 4, 6) = c.a;
    rig.At(rig.g->zSim[1 - par], 4, 6) = c.b;
    Apply(c.scale);
    const float a = rig.At(rig.g->zSim[par], 4, 6), b = rig.At(rig.g->zSim[1 - par], 4, 6);
    EXPECT_NEAR(a, c.wantA, 1e-6f) << c.a << "," << c.b;
    EXPECT_NEAR(b, c.wantB, 1e-6f) << c.a << "," << c.b;
  }
  // Over many steps on any start, b - a never falls below -0.08.
  for (int s = 0; s < 200; ++s) {
    Apply(1.0f);
    for (int j = 0; j < 16; ++j)
      for (int i = 0; i < 16; ++i)
        ASSERT_GE(rig.At(rig.g->zSim[1 - par], j, i) - rig.At(rig.g->zSim[par], j, i), -0.08f - 1e-6f);
  }
}

// A wake near the right edge of one gridlet, its right neighbour of the
// same or of the other LOD.
TEST(Wake, CrossesIntoASameLodNeighbourOnly) {
  for (const uint32_t code : {Gridlet::cTC_Equal, Gridlet::cTC_Lower}) {
    auto domain = std::make_unique<WaterDomain>();
    MainMemoryHeap mem(0x400000);
    GridletRig a(mem, *domain, 16), b(mem, *domain, 16);
    a.LayOut(0.0f, 0.0f, 0.2f);
    b.LayOut(3.2f, 0.0f, 0.2f);
    WaveRigs::LinkLeftRight(a, b, code);
    domain->iSimulationFrame = 1;
    WakeEmitter wake(cCraftWakeEmitterRadius);
    wake.SetupWake(Vector3(3.0f, 1.6f, 0.0f), 1.0f, Vector2(1.0f, 0.0f));
    wake.wsp = a.patch;
    wake.uv = Vector2(3.0f / 3.2f, 0.5f);
    wake.Process();
    const int par = domain->SimParity();
    EXPECT_NE(a.At(a.g->zSim[1 - par], 8, 15), 0.0f);
    EXPECT_EQ(b.At(b.g->zSim[1 - par], 8, 2) != 0.0f, code == Gridlet::cTC_Equal) << "code " << code;
  }
}

}  // namespace
