// Particle emitters built from stored parameter arrays (written by the
// common builder's particle writer): domains, velocity settings, group
// looks, fade and rate; records beyond the output list or with more
// sub-emitters than groups are cut with a warning; the initializer's level
// and craft particle handlers.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "commonbuild/ParticleWriter.h"
#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/ZParticleDomain.h"
#include "game/world/HyGobs.h"
#include "game/world/HyWorld.h"
#include "game/world/ParticleEmitter.h"
#include "game/world/WorldInitializer.h"
#include "game/world/tests/WorldTestKit.h"
#include "platform/mem/Memory.h"

namespace ParticleTest {

using CommonBuild::EmitterDesc;
using CommonBuild::GroupDesc;
using HyGobs::ParticleEmitterParams;
using HyGobs::ParticleEmitterParamsArray;
using KyrMath::Vector3;
using WorldTest::Report;
using Cat = WorldDataCategory;

GroupDesc Group(int alpha, float fade, int maxAge, int numParticles = 0, float rate = 10.0f) {
  GroupDesc g;
  g.alpha = alpha;
  g.fade = fade;
  g.maxAge = maxAge;
  g.numParticles = numParticles;
  g.particlesPerTick = rate;
  return g;
}

// One emitter of one group with the given counts.
EmitterDesc OneGroup(const GroupDesc& g, int count0 = 4) {
  EmitterDesc e;
  e.particleCounts[0] = count0;
  e.groups = {g};
  return e;
}

std::vector<uint8_t> Element(const std::vector<EmitterDesc>& emitters) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(CommonBuild::WriteParticleArray(emitters, &out, &error)) << error;
  return out;
}

// The stored record i of an element (offsets not yet relocated).
ParticleEmitterParams* StoredRecord(std::vector<uint8_t>& element, int i) {
  uint32_t at;
  std::memcpy(&at, element.data() + 4 * i, 4);
  return reinterpret_cast<ParticleEmitterParams*>(element.data() + at);
}

class Emitters : public testing::Test {
 protected:
  void SetUp() override {
    heap.SetHeap(Host::Mem::MainMemory() + 0x01000000u, 0x01000000);
    heap.SetName("particle test heap");
    alloc.Init(&heap);
  }

  // The element in console memory, inflated without a texture manager.
  ParticleEmitterParamsArray* Inflated(const std::vector<uint8_t>& element) {
    void* p = alloc.zmallocAligned(unsigned(element.size()), 4);
    std::memcpy(p, element.data(), element.size());
    auto* arr = static_cast<ParticleEmitterParamsArray*>(p);
    EXPECT_TRUE(arr->Inflate(uint32_t(element.size()), nullptr));
    return arr;
  }

  // InitEmitters over the element's records.
  int Build(const std::vector<uint8_t>& element, bool useParticleRate, int room = 8) {
    ParticleEmitterParamsArray* arr = Inflated(element);
    std::vector<ParticleEmitterParams*> params;
    for (int i = 0; i < arr->number; ++i) params.push_back(arr->params[i].get());
    out.assign(size_t(room) + 1, nullptr);
    return ParticleEmitter::InitEmitters(params.data(), int(params.size()), &alloc, nullptr, out.data(), room,
                                         useParticleRate);
  }

  KyrCore::StackHeap heap;
  KyrCore::ZStackAllocator alloc;
  std::vector<ParticleEmitter*> out;
};

TEST_F(Emitters, RecordsBecomeEmittersWithTheirDomainsVelocitiesAndGroups) {
  EmitterDesc none = OneGroup(Group(128, 0, 60));
  none.groups.clear();  // numberEmitters 0: no emitter

  // Counts (5, 0, 3, 0): two groups, the second made for the count 3.
  EmitterDesc lineSphere;
  lineSphere.particleCounts[0] = 5;
  lineSphere.particleCounts[2] = 3;
  lineSphere.dragRange[0] = 6.0f;
  lineSphere.dragRange[1] = 12.0f;
  lineSphere.gravity[2] = -9.0f;
  for (int k = 0; k < 3; ++k) lineSphere.lower[k] = -float(k + 1), lineSphere.upper[k] = float(k + 5);
  lineSphere.position.kind = 0;
  lineSphere.position.v = {0, 0, 0, 10, 0, 0};
  lineSphere.velocity.kind = 1;
  lineSphere.velocity.v = {1, 2, 3, 0.5f};
  GroupDesc first = Group(200, 10, 30);
  first.col[0] = 10, first.col[1] = 20, first.col[2] = 30;
  first.width = 0.4f, first.height = 0.6f, first.blur = 2.0f, first.growth = 500.0f;
  GroupDesc second = Group(90, 0, 45);
  second.col[0] = 1;
  lineSphere.groups = {first, second};

  // Box start positions and velocities.
  EmitterDesc boxes = OneGroup(Group(128, 0, 60));
  boxes.position.kind = boxes.velocity.kind = 2;
  boxes.position.v = {1, 2, 3, 4, 0, 0, 0, 5, 0, 0, 0, 6};
  boxes.velocity.v = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  boxes.gravity[0] = 3.0f;

  // No start-velocity domain: the engine's velocity defaults stay.
  EmitterDesc still = OneGroup(Group(128, 0, 60));
  still.position.kind = 1;
  still.position.v = {7, 7, 7, 2};

  std::vector<uint8_t> element = Element({none, lineSphere, boxes, still});
  ParticleEmitterParamsArray* arr = Inflated(element);
  arr->params[1]->emitters[0]->textureIndex = 17;  // as a texture manager would have found it
  ParticleEmitterParams* params[4];
  for (int i = 0; i < 4; ++i) params[i] = arr->params[i].get();
  ParticleEmitter* list[5] = {};
  ASSERT_EQ(ParticleEmitter::InitEmitters(params, 4, &alloc, nullptr, list, 4, false), 3);
  EXPECT_EQ(list[3], nullptr);

  const ParticleEmitter& a = *list[0];
  EXPECT_EQ(Host::Mem::ToAddr(&a) % 16, 0u);
  EXPECT_EQ(a.bounds, KyrMath::Box3(-1, -2, -3, 5, 6, 7));
  EXPECT_EQ(a.boundingBox, KyrMath::Box3(-1, -1, -1, 1, 1, 1));
  EXPECT_EQ(a.left, Vector3(0, 0, 0));
  EXPECT_EQ(a.right, Vector3(10, 0, 0));
  const auto* line = dynamic_cast<const KyrEngine::ZPDLine*>(a.startPositionDomain);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->offset, Vector3(10, 0, 0));
  const auto* shell = dynamic_cast<const KyrEngine::ZPDSphereShell*>(a.startVelocityDomain);
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(shell->position, Vector3(1, 2, 3));
  EXPECT_EQ(shell->minDistance, 0.0f);
  EXPECT_EQ(shell->maxDistance, 0.5f);
  EXPECT_EQ(shell->spatialDistribution, 1u);
  KyrEngine::ZParticleEmitter engine;  // the same velocity settings made by hand
  engine.SetVelocity(nullptr, Vector3(0, 0, -9), KyrMath::Vector2(6, 12));
  EXPECT_EQ(a.acceleration, engine.acceleration);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(a.drag[k], engine.drag[k]) << k;

  ASSERT_EQ(a.numGroups, 2);
  const KyrEngine::ZParticleGroup& g0 = *a.group[0];
  EXPECT_EQ(Host::Mem::ToAddr(&g0) % 16, 0u);
  EXPECT_EQ(g0.params.color.r, 10);
  EXPECT_EQ(g0.params.color.g, 20);
  EXPECT_EQ(g0.params.color.b, 30);
  EXPECT_EQ(g0.params.color.a, 200);
  EXPECT_EQ(g0.params.fadeColor.r, 10);
  EXPECT_EQ(g0.params.fadeColor.a, 0);
  EXPECT_EQ(g0.params.size, KyrMath::Vector2(0.4f, 0.6f));
  EXPECT_EQ(g0.params.blur, 2.0f);
  EXPECT_EQ(g0.params.growth, 0.5f);
  EXPECT_EQ(g0.params.maxAge, 30);
  EXPECT_EQ(g0.textureIndex, 17);
  EXPECT_EQ(g0.LODMinDistance, 50.0f);
  EXPECT_EQ(g0.LODMaxDistance, 500.0f);
  EXPECT_EQ(a.group[1]->params.color.r, 1);
  EXPECT_EQ(a.group[1]->params.maxAge, 45);

  const ParticleEmitter& b = *list[1];
  const auto* box = dynamic_cast<const KyrEngine::ZPDBox*>(b.startPositionDomain);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->position, Vector3(1, 2, 3));
  EXPECT_EQ(box->mtx.m[1][1], 5.0f);
  EXPECT_EQ(box->mtx.m[2][2], 6.0f);
  EXPECT_NE(dynamic_cast<const KyrEngine::ZPDBox*>(b.startVelocityDomain), nullptr);
  EXPECT_GT(b.acceleration.x, 0.0f);
  EXPECT_EQ(b.left, Vector3(0, 0, 0));
  EXPECT_EQ(b.right, Vector3(0, 0, 0));
  EXPECT_EQ(b.numGroups, 1);

  const ParticleEmitter& c = *list[2];
  EXPECT_NE(dynamic_cast<const KyrEngine::ZPDSphereShell*>(c.startPositionDomain), nullptr);
  EXPECT_EQ(c.startVelocityDomain, nullptr);
  EXPECT_EQ(c.acceleration, Vector3(0, 0, 0));
  EXPECT_EQ(c.drag[0], 1.0f);

  // Starting puts the record's box back, whatever the engine made of it.
  list[0]->boundingBox = KyrMath::Box3(0, 0, 0, 1, 1, 1);
  list[0]->SetFPS(30);
  list[0]->Start(10, 0);
  EXPECT_EQ(list[0]->boundingBox, list[0]->bounds);
  EXPECT_EQ(list[0]->group[1]->startTick, 20);
}

// The fade colour is the alpha reached after n ticks of fading, n the
// ticks to alpha 0 (or 255 for a negative fade) and at most the lifetime;
// the count-based rate spreads numParticles over those n ticks.
TEST_F(Emitters, FadeAlphaAndRate) {
  struct Case {
    const char* what;
    GroupDesc group;
    bool useParticleRate;
    int fadeAlpha;
    float perTick;
  };
  const Case cases[] = {
      {"fade ends at 0 after 20 ticks", Group(200, 10, 30, 40), false, 0, 2.0f},
      {"lifetime cuts the fade at 15 ticks", Group(200, 10, 15, 45), false, 50, 3.0f},
      {"negative fade ends at 255", Group(100, -5, 100, 62), false, 255, 2.0f},
      {"no fade lasts the lifetime", Group(128, 0, 60, 120), false, 128, 2.0f},
      {"whole quotient", Group(200, 10, 30, 50), false, 0, 2.0f},
      {"fade done at once: n 0 taken as 1", Group(0, 10, 30, 7), false, 0, 7.0f},
      {"fade shorter than a tick", Group(5, 10, 30, 9), false, 5, 9.0f},
      {"one particle uses the record's rate", Group(200, 10, 30, 1, 25.0f), false, 0, 2.5f},
      {"record's rate asked for", Group(200, 10, 30, 40, 15.0f), true, 0, 1.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Build(Element({OneGroup(c.group)}), c.useParticleRate), 1);
    const KyrEngine::ZParticleGroup& g = *out[0]->group[0];
    EXPECT_EQ(g.params.color.a, c.group.alpha);
    EXPECT_EQ(g.params.fadeColor.a, c.fadeAlpha);
    EXPECT_FLOAT_EQ(g.particlesPerTick, c.perTick);
  }
}

// Records that break the limits are cut, never overrun: emitters beyond the
// output list and sub-emitters beyond the groups are skipped with a warning.
TEST_F(Emitters, SurplusRecordsAndSubEmittersAreSkippedWithAWarning) {
  EmitterDesc empty = OneGroup(Group(128, 0, 60));
  empty.groups.clear();
  std::vector<uint8_t> three = Element({OneGroup(Group(11, 0, 60)), empty, OneGroup(Group(22, 0, 60)),
                                        OneGroup(Group(33, 0, 60))});
  {
    Report rep;
    ASSERT_EQ(Build(three, false, 1), 1);
    EXPECT_TRUE(rep.Has("!! warning: 2 particle emitter records skipped: room for 1")) << rep.Text();
    EXPECT_EQ(out[0]->group[0]->params.color.a, 11);
    EXPECT_EQ(out[1], nullptr);
  }
  {
    Report rep;
    EXPECT_EQ(Build(three, false, 3), 3);
    EXPECT_FALSE(rep.Has("warning")) << rep.Text();
  }

  // Three sub-emitters (the last two missing) for one group; and one
  // missing sub-emitter for one group.
  std::vector<uint8_t> element = Element({OneGroup(Group(44, 0, 60)), OneGroup(Group(55, 0, 60))});
  StoredRecord(element, 0)->numberEmitters = 3;
  StoredRecord(element, 1)->emitters[0].addr = 0;
  Report rep;
  ASSERT_EQ(Build(element, false), 2);
  EXPECT_TRUE(rep.Has("record 0 has 3 sub-emitters but 1 groups: 2 skipped")) << rep.Text();
  EXPECT_TRUE(rep.Has("record 1: sub-emitter 0 is missing")) << rep.Text();
  ASSERT_EQ(out[0]->numGroups, 1);
  EXPECT_EQ(out[0]->group[0]->params.color.a, 44);
  EXPECT_EQ(out[1]->group[0]->params.color.a, 255);  // the engine's default
}

// The initializer's handlers over items of the data pass.
class ParticleItems : public Emitters {
 protected:
  void SetUp() override {
    Emitters::SetUp();
    ASSERT_TRUE(wd.InitStandardGobLoadSettings(alloc, ""));
    wd.appData = &app;
    world = std::make_unique<HyWorld>();
    world->InitWorld(nullptr, nullptr, &alloc, nullptr, nullptr);
    wi.worldAlloc = alloc;
    wi.CacheGlobalInitResources(world.get(), wd);
  }

  // A read item of the category over a copy of the element.
  int Item(Cat::CatTypeId type, const std::vector<uint8_t>& element, const char* node) {
    Cat& c = *wd.GetWDCbyType(type);
    const int i = c.AddGobItem(node, "\\GOBS\\Test", 0, alloc, false, false);
    EXPECT_GE(i, 0);
    void* p = alloc.zmallocAligned(unsigned(element.size()), 4);
    std::memcpy(p, element.data(), element.size());
    c.item[i].data = p;
    c.item[i].fileSize = uint32_t(element.size());
    c.item[i].dataState = Cat::cDataFilesRead;
    return i;
  }

  WorldDataDefinition wd;
  AppSpecifiedData app{};
  std::unique_ptr<HyWorld> world;
  WorldInitializer wi;
};

TEST_F(ParticleItems, LevelItemsHandTheirEmittersToTheWorldInOrder) {
  Item(Cat::cParticleData, Element({OneGroup(Group(1, 0, 60)), OneGroup(Group(2, 0, 60))}), "Particles");
  Item(Cat::cParticleData, Element({OneGroup(Group(3, 0, 60))}), "Particles");
  Report rep;
  wi.AddCategoryDataToWorld(*wd.GetWDCbyType(Cat::cParticleData), wd);
  ASSERT_EQ(world->numberParticleEmitters, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(world->particleEmitters[i]->group[0]->params.color.a, i + 1) << i;
  // The level's rate is the record's: 10 tenths.
  EXPECT_EQ(world->particleEmitters[0]->group[0]->particlesPerTick, 1.0f);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(wd.GetWDCbyType(Cat::cParticleData)->item[i].dataState, Cat::cDataAddedToWorld);
  EXPECT_TRUE(rep.Has("2 level particle emitters built")) << rep.Text();
}

// The craft-particle node's elements fill jet, side and turbo spray in
// order; a fourth finds them set and is not used; an element of two
// emitters gives the first only.
TEST_F(ParticleItems, CraftElementsFillJetSideAndTurboInOrder) {
  Item(Cat::cCraftParticleData, Element({OneGroup(Group(10, 0, 60, 120)), OneGroup(Group(99, 0, 60))}), "jet");
  Item(Cat::cCraftParticleData, Element({OneGroup(Group(20, 0, 60))}), "side");
  Item(Cat::cCraftParticleData, Element({OneGroup(Group(30, 0, 60))}), "turbo");
  Item(Cat::cCraftParticleData, Element({OneGroup(Group(40, 0, 60))}), "extra");
  Report rep;
  wi.AddCategoryDataToWorld(*wd.GetWDCbyType(Cat::cCraftParticleData), wd);
  const ParticleEmitter* slots[3] = {world->GetCraftJetPEmitter(), world->GetCraftSprayPEmitter(),
                                     world->GetCraftTurboPEmitter()};
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(slots[i], nullptr) << i;
    EXPECT_EQ(slots[i]->group[0]->params.color.a, 10 * (i + 1)) << i;
  }
  // The craft's rate is count-based: 120 particles over a 60-tick life.
  EXPECT_EQ(slots[0]->group[0]->particlesPerTick, 2.0f);
  const std::string& text = rep.Text();
  EXPECT_NE(text.find("1 particle emitter records skipped: room for 1"), std::string::npos) << text;
  size_t added = 0;
  for (size_t at = text.find("1 JetSpray, SideSpray and TurboSpray Particle Emitters added."); at != std::string::npos;
       at = text.find("1 JetSpray, SideSpray and TurboSpray Particle Emitters added.", at + 1))
    ++added;
  EXPECT_EQ(added, 3u) << text;
  EXPECT_NE(text.find("JetSpray, SideSpray and TurboSpray Particle Emitters already added\n"), std::string::npos)
      << text;
}

}  // namespace ParticleTest
