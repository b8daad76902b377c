// The water domain: layer scrolling and phases, dynamic regions, ResetWater,
// VU0 around the step, and a point moving over the water with its wake and
// foam.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "WaterTestKit.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/Texture/Swizzle.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "common/KyrEngine/VifDmaConstructor.h"
#include "common/KyrGame/ZGameTimeManager.h"
#include "common/Ondel/OndelVU0/OndelVU0_SimulateH2O.h"
#include "common/Ondel/WaterDomain.h"
#include "common/Ondel/WaveEmitters.h"
#include "platform/diag/Diag.h"

using namespace OndelEngine;
using KyrMath::Vector2;
using KyrMath::Vector3;

namespace {

// 4 x 4 flat patches of 20 m at z = 0 with three scrolling layers, and a
// domain over them (pools at normal resolution).
struct DomainRig : ::testing::Test {
  void SetUp() override {
    OndelTest::LoadPatchProgram();
    RegisterOndelVu0_SimulateH2O_MicroCode();
    Host::Diag::Clear();
    H2oWriter::WaterDesc d = OndelTest::FlatWater(4, 4, 20.0f, 0.0f);
    d.layers[0].uvVelocity = Vector2(0.5f, 0.0f);
    d.layers[0].uvPhase = Vector2(0.99f, 0.25f);
    H2oWriter::LayerDesc foam;
    foam.type = cTypeFoam;
    foam.uvPhase = Vector2(0.5f, 0.5f);
    H2oWriter::LayerDesc env;
    env.type = cTypeEnvmap;
    env.uvVelocity = Vector2(-0.5f, 40.0f);
    env.uvPhase = Vector2(0.01f, 0.5f);
    d.layers.push_back(foam);
    d.layers.push_back(env);
    d.target = arena.NextAligned();
    wf = OndelTest::LoadWater(OndelTest::Image(d), arena.alloc);
    ASSERT_NE(wf, nullptr);
    rc = std::make_unique<KyrEngine::RenderContext>();
    rc->iFrame = 0;
    clock.Reset(30);
    domain = new (arena.alloc.zmallocAligned(sizeof(WaterDomain), 4)) WaterDomain();
    domain->waterFile = wf;
    domain->rc = rc.get();
    domain->gameTimeMan = &clock;
    domain->SetupGridletPools(&arena.alloc, 0);
    domain->ResetWater();
  }
  // One game frame: the step, then the render frame counter moves on.
  void Frame() {
    domain->Simulate();
    rc->iFrame += 1;
  }

  OndelTest::MainArena arena;
  WaterFile* wf = nullptr;
  std::unique_ptr<KyrEngine::RenderContext> rc;
  KyrGame::ZGameTimeManager clock;
  WaterDomain* domain = nullptr;
};

TEST_F(DomainRig, LayersScrollAndStayInTheUnitRange) {
  domain->ScrollLayers(clock.nominalFrameTime, clock.gameFrameTime);
  const WaterSurfaceLayer& base = *wf->Layer(0);
  EXPECT_NEAR(base.uvPhase.x, 0.00667f, 1e-5f);  // 0.99 + 0.5 / 30, wrapped
  EXPECT_FLOAT_EQ(base.uvPhase.y, 0.25f);
  // Foam layers also surge along (cos, sin) of the surge phase (0 here).
  const WaterSurfaceLayer& foam = *wf->Layer(1);
  EXPECT_NEAR(foam.uvPhase.x, 0.5f + 0.2f / 30.0f, 1e-6f);
  EXPECT_FLOAT_EQ(foam.uvPhase.y, 0.5f);
  // A negative scroll wraps up; a scroll of more than one unit a frame stays
  // in range too.
  const WaterSurfaceLayer& env = *wf->Layer(2);
  EXPECT_NEAR(env.uvPhase.x, 0.01f - 0.5f / 30.0f + 1.0f, 1e-5f);
  for (int i = 0; i < 50; ++i) {
    domain->ScrollLayers(clock.nominalFrameTime, clock.gameFrameTime);
    EXPECT_GE(env.uvPhase.y, 0.0f);
    EXPECT_LT(env.uvPhase.y, 1.0f);
  }
}

TEST_F(DomainRig, PhasesAdvanceWithGameTime) {
  domain->AdvancePhases(1.0f / 30.0f);
  // All speeds are negative: one step below 0 comes back from 1.
  EXPECT_NEAR(domain->ripple_state[cRWT_GentleFlat].snakeLowPhase, 1.0f - 1.0f / 30.0f, 1e-6f);
  EXPECT_NEAR(domain->ripple_state[cRWT_LightFlowing].snakeLowPhase, 1.0f - 0.48f / 30.0f, 1e-6f);
  EXPECT_NEAR(domain->proc_wave_state[7].phase, 1.0f - 2.0f / 30.0f, 1e-6f);
  EXPECT_NEAR(domain->foamSurgePhase, 1.5f / 30.0f, 1e-7f);
  for (int i = 0; i < 200; ++i) domain->AdvancePhases(1.0f / 30.0f);
  EXPECT_LE(domain->foamSurgePhase, 6.2832f);
  for (const RippleState& r : domain->ripple_state) {
    EXPECT_GE(r.snakeLowPhase, 0.0f);
    EXPECT_LT(r.snakeLowPhase, 1.0f);
  }
}

TEST_F(DomainRig, DynamicRegionsHoldTwoAndLastOneStep) {
  domain->AddDynamicWaterSimulationRegion(Vector3(10.0f, 10.0f, 0.0f), 30.0f);
  domain->AddDynamicWaterSimulationRegion(Vector3(50.0f, 10.0f, 0.0f), 30.0f);
  domain->AddDynamicWaterSimulationRegion(Vector3(70.0f, 70.0f, 0.0f), 30.0f);
  ASSERT_EQ(domain->nDynamicWaterSimulationRegions, 2);
  EXPECT_EQ(domain->dynamicWaterSimulationRegions[1].simSphere.c.x, 50.0f);
  rc->iFrame = 1;  // the rebuild runs on even render frames only
  Frame();
  EXPECT_EQ(domain->nDynamicWaterSimulationRegions, 0);
  EXPECT_EQ(domain->nGridlets, 0);
  domain->AddDynamicWaterSimulationRegion(Vector3(10.0f, 10.0f, 0.0f), 30.0f);
  Frame();
  EXPECT_EQ(domain->nDynamicWaterSimulationRegions, 0);
  EXPECT_GT(domain->nGridlets, 0);  // the rebuild of that frame used it
  // The phases moved on with the game frame time, once per step.
  EXPECT_NEAR(domain->ripple_state[cRWT_GentleFlat].snakeLowPhase, 1.0f - 2.0f / 30.0f, 1e-5f);
}

TEST_F(DomainRig, PatchProgramIsResidentAfterTheStep) {
  domain->AddDynamicWaterSimulationRegion(Vector3(30.0f, 30.0f, 0.0f), 15.0f);
  Frame();
  EXPECT_EQ(KyrEngine::VU0_MPG_Manager::currentlyLoadedMPG, GetOndelVu0MicroCode());
  EXPECT_TRUE(Host::Vu::VCallMs(cWaterPipeVU0_BoxCullTest));
  EXPECT_EQ(Host::Diag::Count(), 0u);
  EXPECT_EQ(domain->iSimulationFrame, 1u);
  EXPECT_EQ(domain->iCheckRenderFrame, 0u);
}

// A point moving at 20 m/s on a curve across patch borders feeds its wake,
// its foam and a dynamic region; ResetWater then clears the water but keeps
// the bindings.
TEST_F(DomainRig, MovingPointLeavesAWakeAndFoamThatResetClears) {
  WakeEmitter wake(cCraftWakeEmitterRadius);
  CraftWakeSource point;
  point.wake = &wake;
  ASSERT_TRUE(domain->AddWakeSource(&point));
  Vector3 p(12.0f, 18.0f, 0.0f);
  float heading = 0.0f;
  const float dt = clock.nominalFrameTime;
  for (int f = 0; f < 45; ++f) {
    heading += 0.4f * dt;  // a gentle left turn
    const Vector3 forward(std::cos(heading), std::sin(heading), 0.0f);
    p = p + forward * (20.0f * dt);
    point.speed = 20.0f;
    point.speedScale = 20.0f / 45.0f;
    point.forward = forward;
    for (WakePoint* w : {&point.hullKey, &point.jet}) {
      w->world_p = w == &point.jet ? p - forward * 1.0f : p;
      w->flags = 0;
      float z;
      if (domain->FindSurfaceIntersection(w->world_p, z, w->uv, w->wsp)) w->flags = WakePoint::cFoundWater;
    }
    domain->AddDynamicWaterSimulationRegion(p, 25.0f);
    Frame();
  }
  ASSERT_TRUE(point.hullKey.flags & WakePoint::cFoundWater);
  Gridlet* under = point.hullKey.wsp->gridlet.get();
  ASSERT_NE(under, nullptr);
  ASSERT_EQ(under->lod, 0);

  // Foam and a trough along the path; still water far from it.
  float foamMost = 0.0f, lowest = 0.0f;
  int bound0 = 0;
  for (int i = 0; i < domain->nGridlets; ++i) {
    const Gridlet& g = *domain->gridlets[i];
    if (g.lod != 0) continue;
    ++bound0;
    for (int j = 0; j < g.ny; ++j) {
      for (int k = 0; k < g.nx; ++k) {
        foamMost = std::max(foamMost, g.ZRow(g.foam, j)[k]);
        lowest = std::min(lowest, g.ZRow(g.zSim[0], j)[k]);
      }
    }
  }
  EXPECT_GT(bound0, 1);
  EXPECT_GT(foamMost, 0.5f);
  EXPECT_LT(lowest, -0.01f);
  EXPECT_GT(p.x, 20.0f);  // the curve crossed into the next column of patches

  const int bound = domain->nGridlets;
  domain->ResetWater();
  EXPECT_EQ(domain->nGridlets, bound);
  EXPECT_EQ(point.hullKey.wsp->gridlet.get(), under);
  for (int i = 0; i < domain->nGridlets; ++i) {
    const Gridlet& g = *domain->gridlets[i];
    if (g.lod != 0) continue;
    for (int j = 0; j < g.ny; ++j) {
      for (int k = 0; k < g.nx; ++k) {
        ASSERT_EQ(g.ZRow(g.foam, j)[k], 0.0f);
        ASSERT_EQ(g.ZRow(g.zSim[0], j)[k], 0.0f);
        ASSERT_EQ(g.ZRow(g.zSim[1], j)[k], 0.0f);
      }
    }
  }
  EXPECT_EQ(domain->iSimulationFrame, 0u);
  EXPECT_EQ(domain->iCheckRenderFrame, ~0u);
  EXPECT_EQ(domain->foamSurgePhase, 0.0f);
}

TEST_F(DomainRig, APointOverNoWaterOrWithoutGridletMakesNothing) {
  WakeEmitter wake(cCraftWakeEmitterRadius);
  CraftWakeSource point;
  point.wake = &wake;
  point.speed = 30.0f;
  point.speedScale = 30.0f / 45.0f;
  point.hullKey.world_p = Vector3(30.0f, 30.0f, 0.0f);
  float z;
  ASSERT_TRUE(domain->FindSurfaceIntersection(point.hullKey.world_p, z, point.hullKey.uv, point.hullKey.wsp));
  point.hullKey.flags = 0;  // not found this step
  domain->ProcessCraftWake(point);
  EXPECT_EQ(wake.wsp, nullptr);
  EXPECT_FLOAT_EQ(wake.scale, 1.0f);
  // Found, but the patch has no gridlet yet: no wake, no foam, no fault.
  point.hullKey.flags = WakePoint::cFoundWater;
  ASSERT_EQ(point.hullKey.wsp->gridlet.get(), nullptr);
  domain->ProcessCraftWake(point);
  EXPECT_EQ(wake.wsp, point.hullKey.wsp);
  EXPECT_EQ(Host::Diag::Count(), 0u);
  // At most eight sources.
  CraftWakeSource more[9];
  int added = 0;
  for (CraftWakeSource& s : more) added += domain->AddWakeSource(&s) ? 1 : 0;
  EXPECT_EQ(added, 8);
}

// Set-up at both resolutions, with foam frames that rename the foam layer's
// texture to the first frame's.
TEST(WaterDomainSetup, FillsTheDomainFromTheWaterFile) {
  for (const unsigned flags : {0u, unsigned(cUseLowResWater)}) {
    OndelTest::LoadPatchProgram();
    OndelTest::MainArena arena;
    H2oWriter::WaterDesc d = OndelTest::FlatWater(2, 2, 20.0f, 0.0f);
    d.textures = {"SEA", "FOAM"};
    d.layers[0].trin = 0;
    H2oWriter::LayerDesc foam;
    foam.type = cTypeFoam;
    foam.trin = 1;
    d.layers.push_back(foam);
    d.target = arena.NextAligned();
    WaterFile* wf = OndelTest::LoadWater(OndelTest::Image(d), arena.alloc);
    ASSERT_NE(wf, nullptr);
    // One foam frame holding one texture.
    auto* frame = static_cast<KyrEngine::SwzHeader*>(arena.alloc.zmallocAligned(64 + sizeof(KyrEngine::SwzTexture), 6));
    std::memset(static_cast<void*>(frame), 0, 64 + sizeof(KyrEngine::SwzTexture));
    frame->nTextures = 1;
    auto* tex = reinterpret_cast<KyrEngine::SwzTexture*>(reinterpret_cast<uint8_t*>(frame) + 64);
    std::strcpy(tex->name, "FOAM_ANIM_00");
    frame->texture.set(tex);
    KyrEngine::SwzHeader* frames[1] = {frame};

    KyrEngine::TextureManager tm(8, 0x800, &arena.alloc, 0);
    auto rc = std::make_unique<KyrEngine::RenderContext>();
    KyrGame::ZGameTimeManager clock;
    KyrEngine::VifDmaConstructor vdc0, vdc1;
    auto* domain = new (arena.alloc.zmallocAligned(sizeof(WaterDomain), 4)) WaterDomain();
    domain->nEmitters = 3;  // set-up starts every list empty
    domain->iSimulationFrame = 9;
    domain->SetupWaterDomain(wf, &arena.alloc, rc.get(), &tm, &clock, &vdc0, &vdc1, frames, 1, flags);

    const bool low = flags & cUseLowResWater;
    EXPECT_EQ(domain->simulationOuterCullRadius, low ? 400.0f : 700.0f);
    EXPECT_EQ(domain->simulationPrefetchTimeSecs, low ? 0.0f : 1.0f);
    EXPECT_EQ(domain->gridletLodDescriptor[0].nx, low ? 48 : 56);
    EXPECT_EQ(domain->gridletLodDescriptor[0].nGridletsAllocated, low ? 20 : 22);
    EXPECT_EQ(domain->gridletLodDescriptor[1].nGridletsAllocated, low ? 99 : 162);
    EXPECT_EQ(domain->db_frame_vdc[1], &vdc1);
    EXPECT_EQ(domain->numFoamAnimSwzFrames, 1);
    EXPECT_STREQ(wf->TextureRef(1)->name, "FOAM_ANIM_00");
    EXPECT_STREQ(wf->TextureRef(0)->name, "SEA");
    EXPECT_EQ(wf->TextureRef(0)->textureEntryIndex, -1);  // not in the store
    for (int i = 0; i < wf->nLayers; ++i) EXPECT_NE(wf->Layer(i)->runtimeData.get(), nullptr);
    EXPECT_EQ(domain->nEmitters, 0);
    EXPECT_EQ(domain->nGridlets, 0);
    EXPECT_EQ(domain->iSimulationFrame, 0u);
    EXPECT_EQ(domain->iCheckRenderFrame, ~0u);
  }
}

}  // namespace
