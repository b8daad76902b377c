// The rescue world: the victim and dock records made from the trigger
// regions when they arrive (places, points, indices), the tables it makes
// from the game heap, and lookups that answer null outside them.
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

  // Trigger regions of these object types, handed to the world: region i
  // a 4 m cube with its foot's middle at (10 i, 5, -1), misc i x 50.
  void Regions(std::vector<int> types) {
    list.clear();
    for (int type : types) {
      auto p = std::make_unique<CollisionRegionParams>(CollisionRegionParams{});
      const float i = float(list.size());
      p->tm = KyrMath::Matrix43(4, 0, 0, 0, 4, 0, 0, 0, 4, 10 * i - 2, 3, -1);
      p->misc = 50 * i;
      p->type = uint16_t(type | 0x01);  // a shape in the low byte
      regions.push_back(std::make_unique<CollisionRegion>(p.get()));
      params.push_back(std::move(p));
      list.push_back(regions.back().get());
    }
    world.AddTriggerRegions(list.data(), int(list.size()));
  }
};

TEST_F(RescueWorldRig, MakesAVictimOfEveryVictimRegionAndADockOfEveryDockRegion) {
  Regions({kTriggerTurboGate, kTriggerVictim, kTriggerRescueDock, kTriggerVictim, kTriggerRescueDock,
           kTriggerVictim, kTriggerOutOfBounds});
  EXPECT_EQ(world.GetNumberTriggerRegions(), 7);
  EXPECT_EQ(world.maxNumVictims, 3);
  // Only the victims placed: "all rescued" means these three.
  EXPECT_EQ(world.GetNumVictims(), 3);
  EXPECT_EQ(world.GetNumDocks(), 2);
  const struct {
    int trigger, victim, dock;
  } table[] = {{0, -1, -1}, {1, 0, -1}, {2, -1, 0}, {3, 1, -1}, {4, -1, 1}, {5, 2, -1}, {6, -1, -1}};
  for (const auto& t : table) {
    SCOPED_TRACE(t.trigger);
    EXPECT_EQ(world.trigger2VictimID[t.trigger], t.victim);
    EXPECT_EQ(world.trigger2DockID[t.trigger], t.dock);
    EXPECT_EQ(world.GetVictimByTriggerID(t.trigger), world.GetVictim(t.victim));
    EXPECT_EQ(world.GetRescutDockByTriggerID(t.trigger), world.GetRescueDock(t.dock));
  }
  const HyRescueWorld::Victim& v = *world.GetVictim(1);
  EXPECT_EQ(v.id, 1);
  EXPECT_EQ(v.tid, 3);
  EXPECT_EQ(v.points, 150);  // the region's misc
  EXPECT_EQ(v.status, HyRescueWorld::cNeedsHelp);
  EXPECT_FLOAT_EQ(v.pos.x, 30.0f);
  EXPECT_FLOAT_EQ(v.pos.y, 5.0f);
  const HyRescueWorld::RescueDock& d = *world.GetRescueDock(1);
  EXPECT_EQ(d.id, 1);
  EXPECT_EQ(d.tid, 4);
  EXPECT_FLOAT_EQ(d.pos.x, 40.0f);
  // The records start ready and holding nothing.
  EXPECT_EQ(world.GetRescuePlayer(3)->status, HyRescueWorld::cReady);
  EXPECT_EQ(world.GetRescuePlayer(3)->curVictimID, -1);
  EXPECT_EQ(world.GetVictim(3), nullptr);  // past the victims placed
}

TEST_F(RescueWorldRig, AVictimRegionWithoutPointsIsWorthTheDefault) {
  Regions({kTriggerVictim});  // region 0: misc 0
  EXPECT_EQ(world.GetVictim(0)->points, HyRescueWorld::cDefaultVictimPoints);
}

TEST_F(RescueWorldRig, VictimRegionsPastTheRecordsAreRefused) {
  std::vector<int> types(HyRescueWorld::cNumVictims + 2, kTriggerVictim);
  Regions(types);
  EXPECT_EQ(world.maxNumVictims, HyRescueWorld::cNumVictims + 2);
  EXPECT_EQ(world.GetNumVictims(), HyRescueWorld::cNumVictims);
  EXPECT_EQ(world.GetVictimByTriggerID(HyRescueWorld::cNumVictims - 1)->id, HyRescueWorld::cNumVictims - 1);
  EXPECT_EQ(world.GetVictimByTriggerID(HyRescueWorld::cNumVictims), nullptr);
}

TEST_F(RescueWorldRig, LookupsOutsideTheTablesAnswerNull) {
  // Before any regions arrive there are no tables at all.
  EXPECT_EQ(world.GetVictim(0), nullptr);
  EXPECT_EQ(world.GetRescueDock(0), nullptr);
  EXPECT_EQ(world.GetVictimByTriggerID(0), nullptr);

  Regions({kTriggerVictim, kTriggerRescueDock});
  ASSERT_NE(world.GetVictimByTriggerID(0), nullptr);
  ASSERT_NE(world.GetRescutDockByTriggerID(1), nullptr);
  world.trigger2VictimID[0] = 1;  // past the one victim placed
  world.trigger2DockID[1] = 1;    // one dock only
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

TEST_F(RescueWorldRig, NoRegionsGiveNoVictims) {
  Regions({});
  EXPECT_EQ(world.GetNumDocks(), 0);
  EXPECT_EQ(world.GetNumVictims(), 0);
  EXPECT_EQ(world.GetVictim(0), nullptr);
  EXPECT_EQ(world.GetVictimByTriggerID(0), nullptr);
}

}  // namespace
