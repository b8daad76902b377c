#include <gtest/gtest.h>

#include "ModelTestUtil.h"
#include "common/KyrEngine/ZParticle.h"

using namespace ModelTest;
using KyrMath::Box3;
using KyrMath::Vector2;
using KyrMath::Vector3;

namespace {

// An emitter at the origin: points from a small box, a fixed upward
// velocity of 6 units a second, its own box around them.
struct Fountain {
  Rig& rig;
  ZPDBox* source;
  ZPDLine* velocity;
  ZParticleEmitter* emitter;
  ZParticleGroup* group;
  ZParticleManager manager;
  Fountain(Rig& r, float perTick, int maxAge) : rig(r) {
    source = New<ZPDBox>(Vector3(-1, -1, 0), Vector3(1, 1, 1));
    velocity = New<ZPDLine>(Vector3(0, 0, 6), Vector3(0, 0, 6));
    emitter = New<ZParticleEmitter>(source, Box3(5, 5, 40, -5, -5, -0.5f));  // corners in any order
    group = New<ZParticleGroup>();
    group->particlesPerTick = perTick;
    group->params.maxAge = maxAge;
    emitter->SetParticles(nullptr, group);
    emitter->SetVelocity(velocity, Vector3(0, 0, 0), Vector2(0, 0));
    ZParticleEmitter* list[1] = {emitter};
    EXPECT_TRUE(manager.SetParticles(list, 1, &rig.alloc));
  }
  template <class T, class... A>
  T* New(A&&... args) {
    return new (rig.alloc.zmallocAligned(sizeof(T), 4)) T(std::forward<A>(args)...);
  }
};

TEST(Particles, PoolSizesGroupsAndLinksTheirPackets) {
  Rig rig;
  Fountain f(rig, 2.0f, 299);
  EXPECT_EQ(f.emitter->numGroups, 1);
  EXPECT_EQ(f.emitter->boundingBox, Box3(-5, -5, -0.5f, 5, 5, 40));
  EXPECT_EQ(f.group->numParticlePackets, 14);  // int(598 / 43 + 1)
  EXPECT_EQ(f.group->numParticles, 602);
  for (int p = 0; p < 2; ++p) {
    const ZParticlePacket& pk = f.group->particles[p][13];
    EXPECT_EQ(pk.unpack, 0x6C568000u);
    EXPECT_EQ(pk.mscal, 0x1400000Cu);
    const KyrDmaTag& t = f.group->particleDmaTag[p];
    EXPECT_EQ(t.ID, uint32_t(cTagREF));
    EXPECT_EQ(t.QWC, 14u * 88u - 1u);
    EXPECT_EQ(t.ADDR, Host::Mem::ToAddr(f.group->particles[p]) + 16);
    EXPECT_EQ(t.DATA[1], 0x6C568000u);
  }
  EXPECT_EQ(f.manager.packetManager.numParticlePackets, 14);
}

TEST(Particles, SettersAndTheirLimits) {
  ZParticleEmitter e;
  e.SetVelocity(nullptr, Vector3(60, 0, 0), Vector2(0, 6));
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(e.drag[i], 1.0f - 0.1f * float(i) / 7.0f, 1e-6f) << i;
  EXPECT_FLOAT_EQ(e.acceleration.x, 1.0f);
  e.SetFPS(30);
  EXPECT_EQ(e.timeScale, 2);
  e.SetFPS(0);  // refused
  EXPECT_EQ(e.timeScale, 2);
  e.SetFPS(-5);
  EXPECT_EQ(e.timeScale, 2);
  e.SetFPS(200);
  EXPECT_EQ(e.timeScale, 1);
  // The budget: linear between the distances; with no span, nothing beyond.
  ZParticleGroup g;
  g.numParticles = 430;
  g.LODMinDistance = 100;
  g.LODMaxDistance = 300;
  struct Case { float distance, lodMax; int budget; } cases[] = {
      {50, 300, 430}, {200, 300, 215}, {400, 300, 0}, {100.5f, 100, 0}, {100, 100, 430}, {1e30f, 300, 0}};
  for (const Case& c : cases) {
    e.viewDistance = c.distance;
    g.LODMaxDistance = c.lodMax;
    EXPECT_EQ(e.ParticleBudget(&g), c.budget) << c.distance;
  }
}

// Moves through a camera that sees the fountain: counts, ages, box and
// parities.
TEST(Particles, EmitsAgesAndRetires) {
  Rig rig;
  rig.cam->SetShot(Vector3(0, -120, 20), Vector3(0, 0, 10), Vector3(0, 0, 1));
  rig.cam->Update();
  const EssentialCamera* cams[1] = {rig.cam};
  Fountain f(rig, 2.0f, 30);
  f.emitter->SetFPS(30);  // 2 ticks a frame
  f.emitter->Start(0, 0);
  EXPECT_EQ(f.emitter->Move(1, 1, cams, 1), 4);  // 2 ticks x 2
  EXPECT_FALSE(f.emitter->IsClipped());
  EXPECT_LT(f.emitter->viewDistance, 130.0f);
  for (int i = 0; i < 4; ++i) {
    const ZParticle& p = f.group->Particle(1, i);
    EXPECT_TRUE(p.age == 0.0f || p.age == 1.0f);
    EXPECT_FLOAT_EQ(p.velocity.z, 0.1f);
  }
  EXPECT_EQ(f.group->Particle(1, 4).age, -1.0f);
  EXPECT_EQ(f.emitter->Move(2, 0, cams, 1), 8);
  EXPECT_EQ(f.group->Particle(0, 0).age, f.group->Particle(1, 0).age + 2.0f);
  EXPECT_GT(f.group->Particle(0, 0).position.z, f.group->Particle(1, 0).position.z);
  // Steady state: a lifetime of 30 ticks at 2 a tick keeps about 60 alive.
  int live = 0;
  for (int t = 3; t < 40; ++t) live = f.emitter->Move(t, t & 1, cams, 1);
  EXPECT_GE(live, 56);
  EXPECT_LE(live, 60);
  for (int i = 0; i < live; ++i) ASSERT_LT(f.group->Particle(39 & 1, i).age, 30.0f);
  // A long gap simulates at most two frames' worth of ticks.
  const float before = f.group->Particle(39 & 1, 0).age;
  f.emitter->Move(45, 0, cams, 1);
  EXPECT_LE(f.group->Particle(0, 0).age, before + 4.0f);
}

// Not seen by any camera (here: the box crosses the far plane): clipped, no
// simulation, nothing drawn.
TEST(Particles, ClippedEmittersDoNotSimulate) {
  Rig rig;
  rig.cam->SetYon(60.0f);
  rig.cam->SetShot(Vector3(0, -80, 20), Vector3(0, 0, 10), Vector3(0, 0, 1));
  rig.cam->Update();
  const EssentialCamera* cams[2] = {nullptr, rig.cam};
  Fountain f(rig, 2.0f, 30);
  f.emitter->Start(0, 0);
  EXPECT_EQ(f.emitter->Move(5, 1, cams, 2), 0);
  EXPECT_TRUE(f.emitter->IsClipped());
  EXPECT_EQ(f.group->numActiveParticles, 0);
  EXPECT_EQ(f.group->prevTick, 5);
  EXPECT_EQ(f.emitter->AddPackets(rig.rc, &rig.data[0], 1), 0);
}

// Drawing sends the parameter packet and only the packets holding live
// particles, marking the end of a partly filled one.
TEST(Particles, PacketsSentForLiveParticles) {
  Rig rig;
  Fountain f(rig, 2.0f, 299);
  VifDmaConstructor* d = rig.BeginFrame();
  VifDmaConstructor* list = rig.rc->GetConstructionVDC();
  struct Case { int live; uint32_t qwc; bool marked; } cases[] = {{43, 87, false}, {44, 175, true}};
  for (const Case& c : cases) {
    f.group->numActiveParticles = c.live;
    f.group->Particle(1, c.live).age = 5.0f;
    const uint32_t before = list->GetDmaSize();
    EXPECT_EQ(f.emitter->AddPackets(rig.rc, d, 1), c.live);
    ASSERT_EQ(list->GetDmaSize() - before, 64u + 16u);
    const uint8_t* added = list->dmaBase + before;
    EXPECT_EQ(std::memcmp(added, &f.group->params, 64), 0);
    KyrDmaTag t;
    std::memcpy(&t, added + 64, 16);
    EXPECT_EQ(t.QWC, c.qwc);
    EXPECT_EQ(t.ADDR, f.group->particleDmaTag[1].ADDR);
    EXPECT_EQ(f.group->Particle(1, c.live).age == -1.0f, c.marked);
  }
  rig.EndFrame();
}

}  // namespace
