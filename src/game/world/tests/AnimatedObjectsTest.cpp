// The animated level objects: grouping, the start states a reset gives,
// stepping in whole frame steps (a run ends only on a step that lands on
// the duration), triggers and the count-down, the regions that follow an
// object (or stay, for the multipliers), and the tables' limits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "WorldTestKit.h"
#include "animwriter/AnimWriter.h"
#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/CollisionRegion.h"
#include "common/KyrEngine/CollisionRegionFile.h"
#include "common/KyrEngine/SRT_LinearAnimation.h"
#include "common/KyrEngine/ZModel.h"
#include "common/KyrGame/ZGameTimeManager.h"
#include "crgwriter/CrgWriter.h"
#include "game/race/RaceApp.h"
#include "common/Ondel/OndelVU0/OndelVU0_MicroCode.h"
#include "common/Ondel/OndelVU0/VU0_MPG_Manager.h"
#include "game/world/AnimatedObjects.h"
#include "game/world/HyWorld.h"
#include "kmic/KmiCompiler.h"
#include "platform/dma/Dma.h"
#include "platform/mem/Memory.h"
#include "platform/vu/Vu.h"

namespace ObjectsTest {

using KyrMath::Box3;
using KyrMath::Vector3;

constexpr float kStep = 1.0f / 30.0f;

// What a region file of an object holds, in frame units of metres.
struct RegionSpec {
  int objectType;  // 0 solid, 7 animated-object trigger, 8 multiplier ...
  float misc;
};

// An object table with the world's two dynamic region tables beside it,
// over a heap in console memory, and a game clock the objects read.
struct Objects : ::testing::Test {
  void SetUp() override {
    heap.SetHeap(Host::Mem::MainMemory() + 0x01000000u, 0x01000000);
    heap.SetName("objects test heap");
    alloc.Init(&heap);
    clock.Reset(30);
    clock.gameFrameTime = kStep;
    const RaceApp::Services services{&clock, nullptr, nullptr};
    RaceApp::Use(&services);
    objs = new (alloc.zmallocAligned(sizeof(AnimatedObjects), 4)) AnimatedObjects();
  }
  void TearDown() override { RaceApp::Use(nullptr); }

  template <class T>
  T* Copy(const std::vector<uint8_t>& image) {
    void* mem = alloc.zmallocAligned(uint32_t(image.size()), 4);
    std::memcpy(mem, image.data(), image.size());
    return static_cast<T*>(mem);
  }

  // A linear animation of `frames` keys at 30 a second moving one metre
  // along x per key from x0 (a run of frames / 30 seconds).
  KyrEngine::SRT_LinearAnimation* Anim(int frames, bool looped, float x0 = 0.0f) {
    AnimTool::LinearTrack t;
    t.looped = looped;
    t.keys.resize(size_t(frames));
    for (int k = 0; k < frames; ++k) t.keys[size_t(k)].T = Vector3(x0 + float(k), 0.0f, 0.0f);
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(AnimTool::WriteLinearAnimation(t, &out, &error)) << error;
    return Copy<KyrEngine::SRT_LinearAnimation>(out);
  }

  KyrEngine::ZModel* Model() {
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(Kmic::Compile(Kmic::Box("prop", {-1, -1, 0}, {1, 1, 2}, Kmic::Color{}, ""), Kmic::Options{}, &image,
                              &error))
        << error;
    return Copy<KyrEngine::ZModel>(image);
  }

  // A region file of unit cubes at the origin made by the region writer,
  // loaded: solids and triggers in file order.
  CollisionRegionList Regions(const char* name, const std::vector<RegionSpec>& regions) {
    CrgWriter::CrgDesc d;
    for (const RegionSpec& s : regions) {
      CrgWriter::RegionDesc r;
      r.params = CrgWriter::Params(kCollisionCube, s.objectType, CrgWriter::BoxFrame(Box3({0, 0, 0}, {1, 1, 1})), 0.5f,
                                   0.3f);
      r.params.misc = s.misc;
      d.regions.push_back(r);
    }
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(CrgWriter::Write(d, &image, &error)) << error;
    CollisionRegionList list;
    EXPECT_TRUE(CollisionRegionFile::Load(Copy<uint8_t>(image), image.size(), name, &alloc, list));
    return list;
  }

  // Adds an object as the world does: its region file made by the region
  // writer and loaded, its solids and triggers appended to the dynamic
  // tables and their first indices given to the object. Returns its index.
  int Add(const char* name, const char* group, KyrEngine::SRT_LinearAnimation* srt,
          const std::vector<RegionSpec>& regions = {}) {
    AnimatedObjects::AnimatedObject ao;
    std::strcpy(ao.animName, name);
    std::strcpy(ao.animGroup, group);
    ao.kmi = model ? model : (model = Model());
    ao.srt = srt;
    if (!regions.empty()) {
      const CollisionRegionList list = Regions(name, regions);
      ao.nCrgs = list.nSolids;
      ao.nTCrgs = list.nTriggers;
      ao.worldDCrgIndex = list.nSolids ? nSolids : -1;
      ao.worldDTCrgIndex = list.nTriggers ? nTriggers : -1;
      for (int i = 0; i < list.nSolids; ++i) solids[nSolids++] = list.solids[i];
      for (int i = 0; i < list.nTriggers; ++i) triggers[nTriggers++] = list.triggers[i];
    }
    EXPECT_TRUE(objs->AddAnimatedObject(ao));
    return objs->numAnimObjs - 1;
  }

  // The world's reset: Reset, then a step and the regions at the reset pose.
  void Reset() {
    objs->Reset(triggers, nTriggers);
    for (int i = 0; i < objs->numAnimObjs; ++i) {
      objs->Process(i);
      objs->MoveRegions(i, solids, nSolids, triggers, nTriggers, true);
    }
  }
  // One frame of the world's pass.
  void Frame() {
    for (int i = 0; i < objs->numAnimObjs; ++i) {
      objs->Process(i);
      objs->MoveRegions(i, solids, nSolids, triggers, nTriggers, false);
    }
  }
  float X(int i) const { return objs->animObj[i].currMtx.m[3][0]; }

  KyrCore::StackHeap heap;
  KyrCore::ZStackAllocator alloc;
  KyrGame::ZGameTimeManager clock;
  AnimatedObjects* objs = nullptr;
  KyrEngine::ZModel* model = nullptr;
  CollisionRegion* solids[250] = {};
  int nSolids = 0;
  CollisionRegion* triggers[250] = {};
  int nTriggers = 0;
};

TEST_F(Objects, GroupsGatherTheirMembersInTableOrderAndNoneMakesAGroupOfItsOwn) {
  KyrEngine::SRT_LinearAnimation* a = Anim(10, true);
  Add("BuoyA", "none", a);
  Add("DoorLeft", "Doors", a);
  Add("BuoyB", "none", a);
  Add("Flag", "Flags", a);
  Add("DoorRight", "Doors", a);
  {
    WorldTest::Report report;
    objs->PostInit();
    EXPECT_TRUE(report.Has("AnimatedObjectSound: \"Doors\" & \"DoorLeft\" don't map to any sounds")) << report.Text();
  }
  const struct {
    const char* group;
    std::vector<int> members;
  } groups[] = {{"BuoyA", {0}}, {"Doors", {1, 4}}, {"BuoyB", {2}}, {"Flags", {3}}};
  ASSERT_EQ(objs->numAnimGroups, 4);
  for (int g = 0; g < 4; ++g) {
    SCOPED_TRACE(groups[g].group);
    EXPECT_EQ(objs->FindGroupID(groups[g].group), g);
    ASSERT_EQ(objs->numAnimGroupMembers[g], int(groups[g].members.size()));
    for (size_t k = 0; k < groups[g].members.size(); ++k) EXPECT_EQ(objs->animGroupMembers[g][k], groups[g].members[k]);
  }
  EXPECT_STREQ(objs->animObj[2].animGroup, "BuoyB") << "\"none\" is replaced by the object's name";
  EXPECT_EQ(objs->FindGroupID("doors"), -1) << "names compare case-sensitively";
  EXPECT_EQ(objs->FindGroupID("none"), -1);
}

TEST_F(Objects, ResetGivesEachKindOfGroupItsStartState) {
  KyrEngine::SRT_LinearAnimation* once = Anim(30, false);
  const int loop = Add("Windmill", "none", Anim(30, true));
  const int door = Add("DoorL", "Door", once, {{0, 0.0f}, {7, 0.0f}});
  const int doorMate = Add("DoorR", "Door", once, {{0, 0.0f}});  // the group's trigger is its mate's
  const int kicker = Add("Kicker", "none", once, {{7, 1.5f}});
  const int gate = Add("Gate", "StartGate", once, {{0, 0.0f}});
  const int gateTriggered = Add("GateT", "StartGate2", once, {{7, 0.0f}});
  const int mult = Add("X2", "Multipliers", once, {{0, 0.0f}, {8, 2.0f}});
  const int mult5 = Add("X5", "Multipliers_5", once, {{8, 5.0f}});
  const int plain = Add("Bird", "none", once, {{8, 0.0f}});  // a trigger of another kind starts nothing
  objs->PostInit();

  // A run in progress, a collected multiplier: reset puts them back.
  objs->currTime[door] = 0.5f;
  objs->animObj[door].animating = true;
  objs->animObj[mult].drawObject = false;
  objs->Reset(triggers, nTriggers);

  const struct {
    int index;
    bool animating, triggerable, reTriggerable, animateColReg;
  } rows[] = {
      {loop, true, false, false, true},          {door, false, true, false, true},
      {doorMate, false, true, false, true},      {kicker, false, true, true, true},
      {gate, false, false, false, true},         {gateTriggered, false, true, false, true},
      {mult, true, false, false, false},         {mult5, true, false, false, false},
      {plain, true, false, false, true},
  };
  for (const auto& r : rows) {
    const AnimatedObjects::AnimatedObject& o = objs->animObj[r.index];
    SCOPED_TRACE(o.animName);
    EXPECT_EQ(o.animating, r.animating);
    EXPECT_EQ(o.triggerable, r.triggerable);
    EXPECT_EQ(o.reTriggerable, r.reTriggerable);
    EXPECT_EQ(o.animateColReg, r.animateColReg);
    EXPECT_TRUE(o.drawObject);
    EXPECT_EQ(objs->currTime[r.index], 0.0f);
    EXPECT_EQ(X(r.index), 0.0f);
  }
}

TEST_F(Objects, ANonLoopedRunEndsOnlyOnAStepThatLandsOnItsDuration) {
  const struct {
    const char* what;
    bool looped, reTrigger;
    float dt;
    int stepsBeforeEnd;  // still animating after these; -1: never ends
    int steps;
    float time;  // after `steps`
    bool triggerable;
  } rows[] = {
      {"1/30 s steps end on step 30, keeping the last pose", false, false, kStep, 29, 30, 29 * kStep, false},
      {"a re-triggerable run goes back to its start", false, true, kStep, 29, 30, 0.0f, true},
      {"0.3 s steps hold at 0.9 s and keep animating", false, false, 0.3f, -1, 10, 0.9f, true},
      {"a looped run wraps", true, false, kStep, -1, 45, 15 * kStep, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    objs = new (alloc.zmallocAligned(sizeof(AnimatedObjects), 4)) AnimatedObjects();
    nTriggers = nSolids = 0;
    const int i = Add("Door", "Door", Anim(30, r.looped), {{7, r.reTrigger ? 1.0f : 0.0f}});
    static int stops;
    stops = 0;
    objs->PostInit();  // binds the sounds: "Door" maps to none, so a counting one goes in afterwards
    objs->animObj[i].sound.stopProc = [](AnimatedObjectSound&, const Vector3&) { ++stops; };
    clock.gameFrameTime = r.dt;
    objs->Reset(triggers, nTriggers);
    objs->ProcessTriggerCrossed(0);
    ASSERT_TRUE(objs->IsAnimating(i));
    for (int s = 1; s <= r.steps; ++s) {
      objs->Process(i);
      const bool animating = r.stepsBeforeEnd < 0 || s <= r.stepsBeforeEnd;
      ASSERT_EQ(objs->IsAnimating(i), animating) << "step " << s;
    }
    EXPECT_NEAR(objs->currTime[i], r.time, 1e-4f);
    EXPECT_NEAR(X(i), std::fmod(r.time * 30.0f, 30.0f), 2e-3f) << "currMtx follows the time";
    EXPECT_EQ(objs->IsTriggerable(i), r.triggerable);
    EXPECT_EQ(stops, r.stepsBeforeEnd >= 0 ? 1 : 0);
    clock.gameFrameTime = kStep;
  }
}

TEST_F(Objects, TriggersStartTheirGroupAndAPlayingGroupContinues) {
  KyrEngine::SRT_LinearAnimation* once = Anim(30, false);
  const int left = Add("DoorL", "Door", once, {{7, 0.0f}, {7, 0.0f}});
  const int right = Add("DoorR", "Door", once);
  const int kicker = Add("Kicker", "Kicker", once, {{7, 1.5f}});
  const int gate = Add("Gate", "StartGate", once);
  objs->PostInit();
  Reset();

  objs->ProcessTriggerCrossed(5);  // no object's range
  objs->StartAnimatingGroup("NoSuchGroup");
  for (int i : {left, right, kicker, gate}) EXPECT_FALSE(objs->IsAnimating(i)) << i;

  objs->ProcessTriggerCrossed(1);  // the door's second trigger starts the whole group
  EXPECT_TRUE(objs->IsAnimating(left));
  EXPECT_TRUE(objs->IsAnimating(right));
  EXPECT_FALSE(objs->IsAnimating(kicker));
  for (int s = 0; s < 10; ++s) Frame();
  objs->ProcessTriggerCrossed(0);
  Frame();
  EXPECT_NEAR(objs->currTime[left], 11 * kStep, 1e-5f) << "crossing again continues the run";
  for (int s = 0; s < 19; ++s) Frame();
  EXPECT_FALSE(objs->IsAnimating(left)) << "ended on step 30";
  objs->ProcessTriggerCrossed(0);
  EXPECT_FALSE(objs->IsAnimating(left)) << "a run that ended ignores triggers until the reset";

  objs->ProcessTriggerCrossed(2);
  for (int s = 0; s < 30; ++s) Frame();
  EXPECT_FALSE(objs->IsAnimating(kicker));
  EXPECT_EQ(objs->currTime[kicker], 0.0f);
  objs->ProcessTriggerCrossed(2);
  EXPECT_TRUE(objs->IsAnimating(kicker)) << "a re-triggerable object runs again";

  EXPECT_FALSE(objs->IsTriggerable(gate));
  objs->StartAnimatingGroup("StartGate");
  EXPECT_TRUE(objs->IsAnimating(gate)) << "the count-down starts the gate, triggerable or not";
  Frame();
  EXPECT_NEAR(X(gate), 1.0f, 1e-3f);

  Reset();
  EXPECT_FALSE(objs->IsAnimating(gate));
  EXPECT_TRUE(objs->IsTriggerable(left)) << "reset makes an ended door triggerable again";
  EXPECT_EQ(X(left), 0.0f);
}

TEST_F(Objects, RegionsFollowTheObjectExceptTheMultipliersAndTheObjectTriggers) {
  KyrEngine::SRT_LinearAnimation* loop = Anim(30, true);
  const int door = Add("Door", "none", loop, {{0, 0.0f}, {7, 0.0f}, {8, 0.0f}});
  const int mult = Add("X2", "Multipliers", loop, {{0, 0.0f}, {8, 2.0f}});
  objs->PostInit();
  Reset();
  objs->StartAnimatingGroup("Door");
  ASSERT_EQ(nSolids, 2);
  ASSERT_EQ(nTriggers, 3);
  const Box3 before[5] = {solids[0]->boundingBox, triggers[0]->boundingBox, triggers[1]->boundingBox,
                          solids[1]->boundingBox, triggers[2]->boundingBox};
  for (int s = 0; s < 10; ++s) Frame();
  EXPECT_NEAR(X(door), 10.0f, 1e-3f);
  EXPECT_NEAR(X(mult), 11.0f, 1e-3f) << "the multiplier's model animates (it took a step at the reset)";

  const struct {
    const char* what;
    const CollisionRegion* region;
    const Box3& before;
    float moved;
  } rows[] = {
      {"the door's solid", solids[0], before[0], 10.0f},
      {"the door's own trigger stays at its start pose", triggers[0], before[1], 0.0f},
      {"the door's other trigger", triggers[1], before[2], 10.0f},
      {"the multiplier's solid", solids[1], before[3], 0.0f},
      {"the multiplier's trigger", triggers[2], before[4], 0.0f},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_NEAR(r.region->boundingBox.mn.x - r.before.mn.x, r.moved, 1e-3f);
    EXPECT_NEAR(r.region->boundingBox.mx.x - r.before.mx.x, r.moved, 1e-3f);
    EXPECT_NEAR(r.region->boundingBox.mn.y, r.before.mn.y, 1e-4f);
  }
  EXPECT_EQ(objs->GetAnimIndexWithWorldDTriggerIndex(2), mult);
  EXPECT_EQ(objs->GetAnimIndexWithWorldDTriggerIndex(1), door);
  EXPECT_EQ(objs->GetAnimIndexWithWorldDTriggerIndex(3), -1);

  objs->animObj[mult].drawObject = false;  // collected
  Reset();
  EXPECT_TRUE(objs->GetAnimDrawObject(mult));
  EXPECT_NEAR(solids[0]->boundingBox.mn.x, before[0].mn.x, 1e-4f) << "a reset puts the regions back";
}

TEST_F(Objects, ObjectsPastTwoHundredFiftyAreIgnoredAndSoNeverAGroupOrMemberPastIt) {
  KyrEngine::SRT_LinearAnimation* loop = Anim(30, true);
  const struct {
    const char* what;
    bool ownGroups;
    int groups, members;
  } rows[] = {{"251 objects of their own", true, 250, 1}, {"251 objects of one group", false, 1, 250}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    objs = new (alloc.zmallocAligned(sizeof(AnimatedObjects), 4)) AnimatedObjects();
    char name[32];
    for (int i = 0; i < 250; ++i) {
      std::snprintf(name, sizeof name, "Buoy%d", i);
      Add(name, r.ownGroups ? "none" : "Buoys", loop);
    }
    AnimatedObjects::AnimatedObject extra;
    std::strcpy(extra.animName, "Extra");
    std::strcpy(extra.animGroup, r.ownGroups ? "none" : "Buoys");
    {
      WorldTest::Report report;
      EXPECT_FALSE(objs->AddAnimatedObject(extra));
      EXPECT_TRUE(report.Has("!! warning: animated object Extra refused")) << report.Text();
    }
    objs->PostInit();
    EXPECT_EQ(objs->numAnimObjs, 250);
    EXPECT_EQ(objs->numAnimGroups, r.groups);
    EXPECT_EQ(objs->numAnimGroupMembers[r.groups - 1], r.members);
    EXPECT_EQ(objs->FindGroupID("Extra"), -1);
    objs->StartAnimatingGroup("Extra");
    Reset();
    Frame();
    EXPECT_TRUE(objs->IsAnimating(249));
    EXPECT_NEAR(X(249), 2.0f, 1e-3f);
  }
}

TEST_F(Objects, TheWorldsResetPutsEveryObjectsRegionsAtItsResetPose) {
  Host::Dma::ResetAll();
  Host::Vu::ClearPrograms();
  OndelEngine::RegisterOndelVu0MicroCode();
  KyrEngine::VU0_MPG_Manager::ForceInvalidate();
  auto world = std::make_unique<HyWorld>();
  world->InitWorld(nullptr, nullptr, &alloc, nullptr, nullptr);

  // A gate waiting at x = 100, a windmill that plays (one step at the reset).
  const struct {
    const char *name, *group;
    float x0;
    std::vector<RegionSpec> regions;
    float x;  // where its regions are after the reset
  } rows[] = {{"Gate", "StartGate", 100.0f, {{0, 0.0f}, {8, 0.0f}}, 100.0f},
              {"Windmill", "none", 50.0f, {{0, 0.0f}, {8, 0.0f}}, 51.0f}};
  for (const auto& r : rows) {
    AnimatedObjects::AnimatedObject ao;
    std::strcpy(ao.animName, r.name);
    std::strcpy(ao.animGroup, r.group);
    ao.srt = Anim(30, true, r.x0);
    CollisionRegionList list = Regions(r.name, r.regions);
    ao.nCrgs = list.nSolids;
    ao.nTCrgs = list.nTriggers;
    AnimatedObjects::AnimatedObject* one[] = {&ao};
    ASSERT_EQ(world->AddAnimatedObject(one, 1), 1);
    world->AddDynamicCollisionRegions(list.solids, list.nSolids);
    world->AddDynamicTriggerRegions(list.triggers, list.nTriggers);
  }
  AnimatedObjects& wobjs = *world->GetAnimatedObjects();
  wobjs.PostInit();
  world->ResetAnimatedObjects();
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_NEAR(world->dynamicCollisionRegions[i]->boundingBox.mn.x, rows[i].x, 0.02f);
    EXPECT_NEAR(world->dynamicTriggerRegions[i]->boundingBox.mn.x, rows[i].x, 0.02f);
  }
  EXPECT_FALSE(wobjs.IsAnimating(0));
  EXPECT_TRUE(wobjs.IsAnimating(1));
}

}  // namespace ObjectsTest
