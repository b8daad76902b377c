// Test kit of the watercraft: flat water with a domain over it, a small
// contact hull made with the hull writer, a model box, and craft added
// through the domain.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "WaterTestKit.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/ZModel.h"
#include "common/KyrGame/ZGameTimeManager.h"
#include "common/Ondel/OndelVU0/OndelVU0_SimulateH2O.h"
#include "common/Ondel/WaterCraft.h"
#include "common/Ondel/WaterDomain.h"
#include "hcpwriter/HcpWriter.h"

namespace OndelTest {

// A hull of the craft's size: eight points around the deck's edge, four
// under the keel, edges joining each ring.
inline HcpWriter::HullDesc BoxHull() {
  HcpWriter::HullDesc h;
  h.AddRing(8, 1.5f, 0.55f, 0.2f);
  h.AddRing(4, 1.2f, 0.3f, -0.3f);
  return h;
}

// The writer's image copied into the arena and checked; null (and *why)
// when the check refuses it.
inline OndelEngine::ContactPointArray* LoadHull(const std::vector<uint8_t>& image, KyrCore::ZAllocator& alloc,
                                                std::string* why = nullptr) {
  void* mem = alloc.zmallocAligned(uint32_t(image.size() + 16), 4);
  std::memcpy(mem, image.data(), image.size());
  char diag[256] = {};
  if (!OndelEngine::ContactPointArray::Validate(mem, image.size(), "test.hcp", diag, sizeof diag)) {
    if (why) *why = diag;
    return nullptr;
  }
  return static_cast<OndelEngine::ContactPointArray*>(mem);
}

// `n` x `n` flat patches of 20 m at z = 0 from the origin, a domain over
// them at 30 frames a second, a craft model box and a contact hull.
struct CraftRig : ::testing::Test {
  void SetUp() override {
    LoadPatchProgram();
    OndelEngine::RegisterOndelVu0_SimulateH2O_MicroCode();
    H2oWriter::WaterDesc d = FlatWater(6, 6, 20.0f, 0.0f);
    d.target = arena.NextAligned();
    wf = LoadWater(Image(d), arena.alloc);
    ASSERT_NE(wf, nullptr);
    rc = std::make_unique<KyrEngine::RenderContext>();
    rc->iFrame = 0;
    clock.Reset(30);
    domain = new (arena.alloc.zmallocAligned(sizeof(OndelEngine::WaterDomain), 4)) OndelEngine::WaterDomain();
    domain->waterFile = wf;
    domain->rc = rc.get();
    domain->gameTimeMan = &clock;
    domain->SetupGridletPools(&arena.alloc, 0);
    domain->ResetWater();
    std::memset(&model, 0, sizeof model);
    model.boundingBox = KyrMath::Box3(-1.5f, -0.55f, -0.35f, 1.5f, 0.55f, 0.75f);
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(HcpWriter::Write(BoxHull(), &image, &error)) << error;
    hull = LoadHull(image, arena.alloc);
    ASSERT_NE(hull, nullptr);
  }
  OndelEngine::WaterCraft* Add(bool cpu, const KyrMath::Vector3& at) {
    OndelEngine::WaterCraft* c = domain->AddCraft(&model, hull, &arena.alloc, cpu);
    if (c != nullptr) c->SetPosition(at);
    return c;
  }
  // One game frame: the step, then the render frame counter moves on.
  void Frame() {
    domain->Simulate();
    rc->iFrame += 1;
  }
  float FrameStep() const { return clock.gameFrameTime * OndelEngine::kCraftStepTimeScale; }

  MainArena arena;
  OndelEngine::WaterFile* wf = nullptr;
  std::unique_ptr<KyrEngine::RenderContext> rc;
  KyrGame::ZGameTimeManager clock;
  OndelEngine::WaterDomain* domain = nullptr;
  KyrEngine::ZModel model;
  OndelEngine::ContactPointArray* hull = nullptr;
};

}  // namespace OndelTest
