// The rescue world: the victim and dock regions counted when the trigger
// regions arrive, the tables it makes from the game heap, and lookups that
// answer null for what no course has placed.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/CollisionRegion.h"
#include "game/modes/Rescue.h"
#include "game/world/Triggers.h"
#include "platform/mem/Memory.h"

namespace {

struct RescueWorldRig : testing::Test {
  KyrCore::StackHeap heap;
  KyrCore::ZStackAllocator alloc;
  HyRescueWorld world;
  std::vector<std::unique_ptr<CollisionRegionParams>> params;
  std::vector<std::unique_ptr<CollisionRegion>> regions;
  std::vector<CollisionRegion*> list;

  RescueWorldRig() {
    heap.SetHeap(Host::Mem::MainMemory() + 0x03000000u, 0x00100000);
    heap.SetName("rescue test heap");
    alloc.Init(&heap);
    world.allocator = &alloc;
  }
  ~RescueWorldRig() override { world.triggerRegions = nullptr; }

  // Trigger regions of these object types, handed to the world.
  void Regions(std::vector<int> types) {
    list.clear();
    for (int type : types) {
      auto p = std::make_unique<CollisionRegionParams>(CollisionRegionParams{});
      p->type = uint16_t(type | 0x01);  // a shape in the low byte
      regions.push_back(std::make_unique<CollisionRegion>(p.get()));
      params.push_back(std::move(p));
      list.push_back(regions.back().get());
    }
    world.AddTriggerRegions(list.data(), int(list.size()));
  }
};

TEST_F(RescueWorldRig, CountsVictimAndDockRegionsAndMakesClearedTables) {
  Regions({kTriggerTurboGate, kTriggerVictim, kTriggerRescueDock, kTriggerVictim, kTriggerRescueDock,
           kTriggerVictim, kTriggerOutOfBounds});
  EXPECT_EQ(world.GetNumberTriggerRegions(), 7);
  EXPECT_EQ(world.maxNumVictims, 3);
  EXPECT_EQ(world.GetNumDocks(), 2);
  EXPECT_EQ(world.GetNumVictims(), HyRescueWorld::cNumVictims);
  ASSERT_NE(world.GetVictim(29), nullptr);
  EXPECT_EQ(world.GetVictim(29)->status, HyRescueWorld::cNeedsHelp);
  EXPECT_EQ(world.GetVictim(29)->points, 0);
  ASSERT_NE(world.GetRescueDock(1), nullptr);
  // No course places victims or docks yet: no region stands for one.
  for (int t = 0; t < 7; ++t) {
    EXPECT_EQ(world.GetVictimByTriggerID(t), nullptr) << t;
    EXPECT_EQ(world.GetRescutDockByTriggerID(t), nullptr) << t;
  }
}

TEST_F(RescueWorldRig, LookupsOutsideTheTablesAnswerNull) {
  // Before any regions arrive there are no tables at all.
  EXPECT_EQ(world.GetVictim(0), nullptr);
  EXPECT_EQ(world.GetRescueDock(0), nullptr);
  EXPECT_EQ(world.GetVictimByTriggerID(0), nullptr);

  Regions({kTriggerVictim, kTriggerRescueDock});
  world.trigger2VictimID[0] = 4;
  world.trigger2DockID[1] = 0;
  EXPECT_EQ(world.GetVictimByTriggerID(0), world.GetVictim(4));
  EXPECT_EQ(world.GetRescutDockByTriggerID(1), world.GetRescueDock(0));
  world.trigger2VictimID[0] = HyRescueWorld::cNumVictims;  // past the records
  world.trigger2DockID[1] = 1;                              // one dock only
  EXPECT_EQ(world.GetVictimByTriggerID(0), nullptr);
  EXPECT_EQ(world.GetRescutDockByTriggerID(1), nullptr);
  for (int bad : {-1, 2, 300}) {
    EXPECT_EQ(world.GetVictimByTriggerID(bad), nullptr) << bad;
    EXPECT_EQ(world.GetRescutDockByTriggerID(bad), nullptr) << bad;
    EXPECT_EQ(world.GetVictim(bad < 0 ? bad : bad + 28), nullptr) << bad;
  }
  EXPECT_EQ(world.GetRescuePlayer(-1), nullptr);
  EXPECT_EQ(world.GetRescuePlayer(cMaxNumberPlayers), nullptr);
  ASSERT_NE(world.GetRescuePlayer(7), nullptr);
  EXPECT_EQ(world.GetRescuePlayer(7)->rescueScore, 0);
}

TEST_F(RescueWorldRig, ASecondLoadPassCountsAfresh) {
  Regions({kTriggerVictim, kTriggerRescueDock, kTriggerRescueDock});
  Regions({kTriggerRescueDock});
  EXPECT_EQ(world.maxNumVictims, 0);
  EXPECT_EQ(world.GetNumDocks(), 1);
  EXPECT_EQ(world.GetRescueDock(1), nullptr);
}

TEST_F(RescueWorldRig, NoRegionsStillGiveTheVictimRecords) {
  Regions({});
  EXPECT_EQ(world.GetNumDocks(), 0);
  EXPECT_EQ(world.GetNumVictims(), HyRescueWorld::cNumVictims);
  EXPECT_EQ(world.GetVictimByTriggerID(0), nullptr);
}

}  // namespace
