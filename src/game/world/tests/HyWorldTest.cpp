// The world object: its fixed tables refuse the surplus with a warning, the
// swizzled-texture slots are reused, the players' ids and start places, the
// craft spray emitters made from the templates, and the water's resolution
// by the number of human players.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "WorldTestKit.h"
#include "common/Ondel/tests/WaterTestKit.h"
#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/CollisionRegion.h"
#include "common/KyrEngine/Texture/Swizzle.h"
#include "common/KyrEngine/ZModel.h"
#include "common/Ondel/OndelVU0/OndelVU0_MicroCode.h"
#include "common/Ondel/OndelVU0/VU0_MPG_Manager.h"
#include "common/Ondel/WaterCraft.h"
#include "common/Ondel/WaterDomain.h"
#include "common/Ondel/WaterFile.h"
#include "game/world/HyGobs.h"
#include "game/world/HyWorld.h"
#include "game/world/ParticleEmitter.h"
#include "h2owriter/H2oWriter.h"
#include "hcpwriter/HcpWriter.h"
#include "platform/dma/Dma.h"
#include "platform/mem/Memory.h"
#include "platform/vu/Vu.h"

using KyrMath::Vector3;

namespace {

// A world initialised over a heap in console main memory, without render
// context or texture manager, with the water library's VU0 program ready.
struct WorldRig : ::testing::Test {
  // Runs once per test through gtest, and again inside the loops of two tests below, so it must
  // rebuild the whole state. The heap is set before the allocator that draws on it, and the
  // allocator before InitWorld, which receives its address.
  void SetUp() override {
    heap.SetHeap(Host::Mem::MainMemory() + 0x01000000u, 0x02000000);
    heap.SetName("world test heap");
    alloc.Init(&heap);
    // DMA and VU state sits behind plain functions, outside this fixture, so it would carry over
    // from one test to the next. The program table is emptied before the water library registers
    // its own program; the other way round the registration would be lost.
    Host::Dma::ResetAll();
    Host::Vu::ClearPrograms();
    OndelEngine::RegisterOndelVu0MicroCode();
    KyrEngine::VU0_MPG_Manager::ForceInvalidate();
    world = std::make_unique<HyWorld>();
    world->InitWorld(nullptr, nullptr, &alloc, nullptr, nullptr);
  }

  template <class T>
  T* New() {
    return new (alloc.zmallocAligned(sizeof(T), 4)) T();
  }

  // A craft model record: a model with only its box (a jet ski's size).
  HyGobs::Kmi* CraftModel() {
    // The model's constructor is not run: its bytes are cleared and then only the box is filled
    // in. The box measures 3.0 x 1.1 x 1.1, reaching from -0.35 to 0.75 in height. Code that needs
    // meshes or other model data can't be tested with this record.
    auto* model = static_cast<KyrEngine::ZModel*>(alloc.zmallocAligned(sizeof(KyrEngine::ZModel), 4));
    std::memset(model, 0, sizeof *model);
    model->boundingBox = KyrMath::Box3(-1.5f, -0.55f, -0.35f, 1.5f, 0.55f, 0.75f);
    auto* rec = static_cast<HyGobs::Kmi*>(alloc.zmallocAligned(sizeof(HyGobs::Kmi), 4));
    std::memset(rec, 0, sizeof *rec);
    rec->kmi = model;
    rec->blend = 1.0f;
    return rec;
  }

  // A contact hull made by the hull writer, checked.
  OndelEngine::ContactPointArray* Hull() {
    HcpWriter::HullDesc hd;
    // The larger ring uses the same 1.5 and 0.55 as the half length and half width of CraftModel's
    // box, so hull and model agree in size.
    hd.AddRing(8, 1.5f, 0.55f, 0.2f);
    hd.AddRing(4, 1.2f, 0.3f, -0.3f);
    std::vector<uint8_t> image;
    std::string error;
    // The checks here are EXPECT and not ASSERT because a gtest ASSERT returns without a value and
    // compiles only in a function returning void.
    EXPECT_TRUE(HcpWriter::Write(hd, &image, &error)) << error;
    void* mem = alloc.zmallocAligned(uint32_t(image.size()), 4);
    std::memcpy(mem, image.data(), image.size());
    EXPECT_TRUE(OndelEngine::ContactPointArray::Validate(mem, image.size(), "test.hcp", nullptr, 0));
    return static_cast<OndelEngine::ContactPointArray*>(mem);
  }

  // 4 x 4 flat patches of 50 m at z = 0 made by the water writer, checked
  // and relocated in the heap.
  OndelEngine::WaterFile* Water() {
    // Four patches of 50 m from -100 cover -100 to 100 on both axes, which puts the origin and the
    // players' start places well inside the water.
    H2oWriter::WaterDesc d = OndelTest::FlatWater(4, 4, 50.0f, 0.0f, -100.0f, -100.0f);
    // Rounds the heap top up to a multiple of 64: a top ending in 0x10 gives 0x40, since 0x10 +
    // 0x3f = 0x4f and the mask drops the low six bits. Allocate nothing between this line and the
    // load, or the address no longer matches the heap top.
    d.target = (heap.tos + 63u) & ~63u;
    std::string why;
    OndelEngine::WaterFile* wf = OndelTest::LoadWater(OndelTest::Image(d), alloc, &why);
    EXPECT_NE(wf, nullptr) << why;
    return wf;
  }

  // Adds humans then computer racers, each with a craft model and a hull.
  void AddPlayers(int humans, int cpus) {
    // One model and one hull serve all the players added by this call. The textures are null, so
    // the players take no swizzled-texture slots. An ASSERT failing here leaves only this helper,
    // and the calling test runs on.
    HyGobs::Kmi* model = CraftModel();
    OndelEngine::ContactPointArray* hull = Hull();
    for (int i = 0; i < humans + cpus; ++i) {
      PlayerInfo info{};
      std::strcpy(info.name, "USA");
      CraftInfo craft{};
      std::strcpy(craft.name, "Generic1");
      if (i < humans) {
        ASSERT_NE(world->AddHumanPlayer(model, nullptr, hull, info, craft), nullptr);
      } else {
        ASSERT_NE(world->AddCpuPlayer(model, nullptr, hull, info, craft), nullptr);
      }
    }
  }

  // A spray template with two particle groups in opaque white.
  ParticleEmitter* Template() {
    auto* e = static_cast<ParticleEmitter*>(alloc.zmallocAligned(sizeof(ParticleEmitter), 4));
    // The counts 10 and 20 make the two groups; the zero counts make none. The spray test relies
    // on finding exactly two.
    return new (e) ParticleEmitter(&alloc, nullptr, KyrMath::Box3(-2, -2, -2, 2, 2, 2), 10, 0, 20, 0);
  }

  // Members are destroyed in reverse order, so the world goes first, while the allocator and heap
  // it was initialised with still exist. Keep the world declared last.
  KyrCore::StackHeap heap;
  KyrCore::ZStackAllocator alloc;
  std::unique_ptr<HyWorld> world;
};

// Distinct stand-in records for the tables that only keep pointers.
template <class T>
std::vector<T*> Fakes(int n) {
  std::vector<T*> v;
  // The addresses run 0x1000, 0x1010, 0x1020 and so on: distinct and not null, but with no object
  // behind them. Use them only where the code under test stores or compares the pointer; a table
  // that reads or copies the record needs real ones.
  for (int i = 0; i < n; ++i) v.push_back(reinterpret_cast<T*>(uintptr_t(0x1000 + 16 * i)));
  return v;
}

TEST_F(WorldRig, SwizzleSlotsFillUpAndAFreedSlotIsReused) {
  // Of the 66 headers, 64 fill the table, the next is turned away, and the last is kept to show
  // which slot is reused.
  KyrEngine::SwzHeader swz[66] = {};
  for (int i = 0; i < 64; ++i) ASSERT_EQ(world->AddSwzToWorld(&swz[i]), i);
  EXPECT_EQ(world->AddSwzToWorld(&swz[64]), -1) << "the 65th texture finds no slot";
  EXPECT_EQ(world->numberSwzTex, 64);

  // Freeing needs the slot number and the texture to agree, so an outdated index can't release a
  // slot that now belongs to another texture.
  EXPECT_FALSE(world->RemoveSwzRef(3, &swz[4])) << "slot 3 holds another texture";
  EXPECT_TRUE(world->RemoveSwzRef(3, &swz[3]));
  EXPECT_FALSE(world->RemoveSwzRef(3, &swz[3])) << "already free";
  // The slots are 0 to 63, so 64 is the first index out of range.
  EXPECT_FALSE(world->RemoveSwzRef(64, &swz[3]));
  EXPECT_EQ(world->numberSwzTex, 63);
  // Slot 3 is the only gap, so the new texture must land there and not at the end.
  EXPECT_EQ(world->AddSwzToWorld(&swz[65]), 3);
  EXPECT_EQ(world->swzTex[3], &swz[65]);
  EXPECT_EQ(world->AddSwzToWorld(nullptr), -1) << "no texture takes no slot";
}

TEST_F(WorldRig, PresentationModelsStopAtEightAndTakeATextureSlotOnlyWithATexture) {
  KyrEngine::SwzHeader swz{};
  HyGobs::Kmi* model = CraftModel();
  KyrMath::Matrix44 mtx;
  mtx.SetTranslation(Vector3(1.0f, 2.0f, 3.0f));
  world->AddPresModel(model, nullptr, nullptr, &alloc, "Japan", mtx);
  world->AddPresModel(model, &swz, nullptr, &alloc, "Italy", mtx);
  // Seven more calls after the two above make nine in all, one over the limit.
  for (int i = 2; i < 9; ++i) world->AddPresModel(model, nullptr, nullptr, &alloc, "USA", mtx);

  ASSERT_EQ(world->numPresRiders, 8) << "the ninth is ignored";
  EXPECT_EQ(world->presentation.NumPresRiders(), 8);
  PresentationRider* first = world->GetPresRider(0);
  EXPECT_EQ(first->swzIndex, -1);
  // The id comes from the country name passed in and not from the order of adding: the first rider
  // is 7 for Japan, the second 1 for Italy.
  EXPECT_EQ(first->riderId, 7);
  EXPECT_EQ(first->characterModelKmi, model->kmi.get());
  EXPECT_EQ(std::memcmp(&first->riderMTX, &mtx, sizeof mtx), 0);
  EXPECT_EQ(world->presentation.presRiders[0], first);
  PresentationRider* second = world->GetPresRider(1);
  // The first rider brought no texture and used up no slot, so this one gets slot 0 although it is
  // the second rider.
  EXPECT_EQ(second->swzIndex, 0);
  EXPECT_EQ(second->swiz, &swz);
  EXPECT_EQ(second->riderId, 1);
  EXPECT_EQ(world->numberSwzTex, 1);
}

TEST_F(WorldRig, ParticleEmittersPastTwoHundredFiftyAreDroppedWithTheWarning) {
  // Made-up pointers will do because the emitters are only stored here, never started or drawn.
  std::vector<ParticleEmitter*> emitters = Fakes<ParticleEmitter>(251);
  WorldTest::Report report;
  // The result is the number taken, not the number offered, and the entries kept are the first 250
  // in their order.
  EXPECT_EQ(world->AddParticleEmitters(emitters.data(), 251), 250);
  EXPECT_TRUE(report.Has("too many particleEmitters")) << report.Text();
  ASSERT_EQ(world->numberParticleEmitters, 250);
  EXPECT_EQ(world->particleEmitters[0], emitters[0]);
  EXPECT_EQ(world->particleEmitters[249], emitters[249]);
}

TEST_F(WorldRig, AWaypointListOverTwoHundredIsRefused) {
  auto* wp = New<HyGobs::VectorArray>();
  // One over the limit. The whole list is refused, unlike the tables that keep what fits.
  wp->count = 201;
  {
    WorldTest::Report report;
    world->AddWayPoints(wp);
    EXPECT_TRUE(report.Has("number WayPoints > cMaxNumberWayPoints (201 > 200)")) << report.Text();
  }
  EXPECT_EQ(world->wayPoints, nullptr);
  EXPECT_EQ(world->numberWayPoints, 0);
  EXPECT_EQ(wp->count, 0) << "the list is emptied";

  // The refusal set the count to 0, so it has to be written again before the same list can be
  // offered. Exactly 200 is still accepted.
  wp->count = 200;
  world->AddWayPoints(wp);
  EXPECT_EQ(world->wayPoints, wp);
  EXPECT_EQ(world->numberWayPoints, 200);
}

// Each table takes entries up to its capacity, in two calls, and refuses
// the surplus of the second with a warning.
TEST_F(WorldRig, EveryTableRefusesItsSurplusWithAWarning) {
  // These regions are real objects because trigger registration changes a flag inside them. The
  // largest table that takes them holds 300 and is offered 301, so 400 is enough. The vector has
  // its full size from the start, so the parameter addresses stay put while the regions are built.
  std::vector<CollisionRegionParams> params(400);
  std::vector<CollisionRegion*> regions;
  for (auto& p : params) {
    p = CollisionRegionParams{};
    regions.push_back(new (alloc.zmallocAligned(sizeof(CollisionRegion), 4)) CollisionRegion(&p));
  }

  HyWorld& w = *world;
  struct Case {
    // Also the text looked for in the warning, so it must match the wording the world prints for
    // that table.
    const char* what;
    int capacity;
    std::function<int(int first, int n)> add;  // entries first .. first + n - 1; the number taken
    std::function<int()> count;
  };
  auto ksi = Fakes<HyGobs::Ksi>(300);
  auto kmi = Fakes<HyGobs::Kmi>(300);
  auto arrays = Fakes<KmimArr>(30);
  auto grids = Fakes<const AACollisionGridSet>(20);
  std::vector<HyGobs::AnimatedSpriteParams> spriteRecords(450);  // the manager copies each record
  std::vector<HyGobs::AnimatedSpriteParams*> sprites;
  for (auto& r : spriteRecords) sprites.push_back(&r);
  const Case cases[] = {
      {"scenes", 256, [&](int f, int n) { return w.AddKsi(&ksi[f], n); }, [&] { return w.numberKsi; }},
      {"transparent scenes", 256, [&](int f, int n) { return w.AddTransparentKsi(&ksi[f], n); },
       [&] { return w.numberTransparentKsi; }},
      {"models", 256, [&](int f, int n) { return w.AddKmis(&kmi[f], n); }, [&] { return w.numberKmis; }},
      {"sky models", 8, [&](int f, int n) { return w.AddSkyKmis(&kmi[f], n); }, [&] { return w.numberSkyKmis; }},
      {"turbo-meter models", 12, [&](int f, int n) { return w.AddTurboKmis(&kmi[f], n); },
       [&] { return w.numberTurboKmis; }},
      {"model arrays", 20, [&](int f, int n) { return w.AddKmimArr(&arrays[f], n); },
       [&] { return w.numberKmimArr; }},
      {"terrain grid sets", 15, [&](int f, int n) { return w.AddTerrainCollisionGrids(grids.data(), f + n) - f; },
       [&] { return w.numberTerrainCollisionGrids; }},
      {"dynamic collision regions", 250, [&](int f, int n) { return w.AddDynamicCollisionRegions(&regions[f], n); },
       [&] { return w.numberDynamicCollisionRegions; }},
      {"dynamic trigger regions", 250, [&](int f, int n) { return w.AddDynamicTriggerRegions(&regions[f], n); },
       [&] { return w.numberDynamicTriggerRegions; }},
      {"trigger regions", 300,
       [&](int f, int n) {
         // This call takes the list from its start with the total length, so the entries already
         // held are subtracted. On the second call f is 299 and n is 2: 301 are passed, the table
         // stops at 300, and 300 - 299 gives 1 taken. The terrain grid case does the same with its
         // returned total.
         w.AddTriggerRegions(regions.data(), f + n);
         return w.numberTriggerRegions - f;
       },
       [&] { return w.numberTriggerRegions; }},
      {"animated sprites", 400, [&](int f, int n) { return w.AddAnimatedSprites(&sprites[f], n, &alloc); },
       [&] { return w.animatedSpriteManager.numSprites; }},
  };
  // For the sky models, capacity 8, the first call adds entries 0 to 6 and the second offers 7 and
  // 8; entry 7 fits and the count stays at 8.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.add(0, c.capacity - 1), c.capacity - 1);
    // Made after the first call so that only the warning about the surplus can satisfy the checks.
    WorldTest::Report report;
    EXPECT_EQ(c.add(c.capacity - 1, 2), 1) << "one of the two fits";
    EXPECT_TRUE(report.Has("!! warning: ")) << report.Text();
    EXPECT_TRUE(report.Has(c.what)) << report.Text();
    EXPECT_EQ(c.count(), c.capacity);
  }
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(w.GetDrawSkyKmi(i));
  for (int i = 0; i < 300; ++i) EXPECT_FALSE(regions[size_t(i)]->OneWay()) << "trigger regions are two-way";
  // Region 300 was offered to the trigger table as its 301st entry. Its flag shows that
  // registration changes only the regions it accepts, and that a region starts out one-way.
  EXPECT_TRUE(regions[300]->OneWay()) << "a refused region keeps its flag";
}

TEST_F(WorldRig, AnimatedObjectsGetTheirRegionRangesAndAreRefusedWhenTheyDoNotFit) {
  AnimatedObjects::AnimatedObject gate, buoy, big;
  std::strcpy(gate.animName, "gate");
  std::strcpy(gate.animGroup, "StartGate");
  // The object only states how many regions it needs: two for collision and one trigger. The
  // regions themselves are registered by a separate call.
  gate.nCrgs = 2;
  gate.nTCrgs = 1;
  std::strcpy(buoy.animName, "buoy");
  std::strcpy(buoy.animGroup, "none");
  std::strcpy(big.animName, "big");
  std::strcpy(big.animGroup, "none");
  big.nCrgs = 249;
  std::vector<CollisionRegion*> none = Fakes<CollisionRegion>(2);

  AnimatedObjects::AnimatedObject* list[] = {&gate};
  // The gate goes in while the region table is still empty, so its range begins at index 0. Its
  // two regions follow, and they then count against the space left for later objects.
  ASSERT_EQ(world->AddAnimatedObject(list, 1), 1);
  world->AddDynamicCollisionRegions(none.data(), 2);
  list[0] = &buoy;
  ASSERT_EQ(world->AddAnimatedObject(list, 1), 1);
  {
    WorldTest::Report report;
    list[0] = &big;
    EXPECT_EQ(world->AddAnimatedObject(list, 1), 0) << "2 + 249 regions do not fit in 250";
    EXPECT_TRUE(report.Has("!! warning: animated object big refused")) << report.Text();
  }
  AnimatedObjects& objs = *world->GetAnimatedObjects();
  ASSERT_EQ(objs.numAnimObjs, 2);
  EXPECT_EQ(objs.animObj[0].worldDCrgIndex, 0);
  EXPECT_EQ(objs.animObj[0].worldDTCrgIndex, 0);
  // An object without regions gets -1 and not an index, so -1 must be checked before the value is
  // used to reach a table.
  EXPECT_EQ(objs.animObj[1].worldDCrgIndex, -1);
  EXPECT_EQ(objs.animObj[1].worldDTCrgIndex, -1);
  EXPECT_EQ(gate.worldDCrgIndex, -1) << "the caller's object is copied, not changed";

  // Group ids are looked up only after this call. The gate has a named group and the buoy asks for
  // none, which gives ids 0 and 1 in the order the objects were added.
  objs.PostInit();
  EXPECT_EQ(objs.FindGroupID("StartGate"), 0);
  EXPECT_EQ(objs.FindGroupID("buoy"), 1) << "\"none\" makes a group of the object's own name";
}

TEST_F(WorldRig, TheTableOfObjectsStopsAtTwoHundredFifty) {
  // The objects are left as constructed, with no region counts set, so the object table itself is
  // the limit that is reached.
  std::vector<AnimatedObjects::AnimatedObject> objs(251);
  std::vector<AnimatedObjects::AnimatedObject*> list;
  for (auto& o : objs) list.push_back(&o);
  WorldTest::Report report;
  EXPECT_EQ(world->AddAnimatedObject(list.data(), 251), 250);
  EXPECT_TRUE(report.Has("!! warning: animated object")) << report.Text();
  EXPECT_EQ(world->GetAnimatedObjects()->numAnimObjs, 250);
}

TEST_F(WorldRig, PlayersGetTheirIdsInOrderAndTheSurplusIsRefused) {
  HyGobs::Kmi* model = CraftModel();
  KyrEngine::SwzHeader swz[8] = {};
  PlayerInfo info[8] = {};
  CraftInfo craft{};
  // Humans and computer racers interleaved as a loader adds them.
  const bool human[8] = {false, true, false, false, true, false, false, false};
  for (int i = 0; i < 8; ++i) {
    // The two calls return pointers to different classes, and the conditional operator needs a
    // common type. Casting one side to the base lets the other convert by itself.
    BasePlayer* p = human[i] ? static_cast<BasePlayer*>(world->AddHumanPlayer(model, &swz[i], nullptr, info[i], craft))
                             : world->AddCpuPlayer(model, &swz[i], nullptr, info[i], craft);
    ASSERT_NE(p, nullptr) << i;
    EXPECT_EQ(p->id_player, i);
    EXPECT_EQ(info[i].id, i) << "the caller's record is given the id";
    EXPECT_EQ(p->playerInfo.id, i);
    // Each player brings its own texture and nothing else uses the slots, so slot number and
    // player id run together.
    EXPECT_EQ(p->craftSwzIndex, i);
    EXPECT_EQ(p->craftModel, model);
    EXPECT_EQ(world->GetPlayer(i), p);
  }
  EXPECT_EQ(world->GetNumberHumanPlayers(), 2);
  EXPECT_EQ(world->GetNumberCpuPlayers(), 6);
  // Humans are numbered among themselves as well as among all players: the second human has
  // id_human 1 but id_player 4. Likewise computer racer 5 is player 7, as the computer racers hold
  // ids 0, 2, 3, 5, 6 and 7.
  EXPECT_EQ(world->GetHumanPlayer(1)->id_human, 1);
  EXPECT_EQ(world->GetHumanPlayer(1)->id_player, 4);
  EXPECT_EQ(world->GetCpuPlayer(5)->id_player, 7);

  WorldTest::Report report;
  PlayerInfo more{};
  // The limit of eight is shared by both kinds: a third human is refused because six computer
  // racers hold the remaining places.
  EXPECT_EQ(world->AddHumanPlayer(model, nullptr, nullptr, more, craft), nullptr);
  EXPECT_EQ(world->AddCpuPlayer(model, nullptr, nullptr, more, craft), nullptr);
  EXPECT_TRUE(report.Has("!! warning: human player refused")) << report.Text();
  EXPECT_TRUE(report.Has("!! warning: computer player refused")) << report.Text();
  EXPECT_EQ(world->GetNumberTotalPlayers(), 8);
}

TEST_F(WorldRig, ARiderIsMadeForThePlayerWithItsTextureSlot) {
  // The craft of both players come without textures, so slot 0 is still free for the human's
  // rider.
  AddPlayers(1, 1);
  KyrEngine::SwzHeader swz{};
  world->AddHumanPlayerRiderModel(world->GetHumanPlayer(0), nullptr, &swz, nullptr, &alloc);
  world->AddCpuPlayerRiderModel(world->GetCpuPlayer(0), nullptr, nullptr, nullptr, &alloc);
  EXPECT_NE(world->GetHumanPlayer(0)->rider, nullptr);
  EXPECT_EQ(world->GetHumanPlayer(0)->riderSwzIndex, 0);
  EXPECT_NE(world->GetCpuPlayer(0)->rider, nullptr);
  EXPECT_EQ(world->GetCpuPlayer(0)->riderSwzIndex, -1);
}

TEST_F(WorldRig, EachPlayerStartsTenMetresFurtherAlongYFacingNinetyDegrees) {
  world->AddWater(Water(), 1);
  // One human and three computer racers show that start places follow the overall player order,
  // giving y = 0, 10, 20 and 30.
  AddPlayers(1, 3);
  world->InitCrafts();
  ASSERT_EQ(world->GetWaterDomain()->GetNumWaterCraft(), 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    OndelEngine::WaterCraft* craft = world->GetWaterCraft(i);
    ASSERT_NE(craft, nullptr);
    EXPECT_EQ(craft, world->GetWaterDomain()->GetWaterCraft(i)) << "added in player order";
    EXPECT_NEAR(craft->position.x, 0.0f, 1e-5f);
    EXPECT_NEAR(craft->position.y, 10.0f * float(i), 1e-5f);
    EXPECT_NEAR(craft->position.z, 0.0f, 1e-5f);
    // The nose of a craft points along +x in its own space. Rotating that axis tests the heading
    // without depending on how the orientation is stored.
    const Vector3 forward = craft->orientation * Vector3(1.0f, 0.0f, 0.0f);
    EXPECT_NEAR(forward.x, 0.0f, 1e-5f);
    EXPECT_NEAR(forward.y, 1.0f, 1e-5f) << "heading 90 degrees: nose along +y";
    EXPECT_EQ(world->GetPlayer(i)->craftSpray.waterCraft, craft);
  }
}

// Which craft emitters each craft gets from the templates present.
TEST_F(WorldRig, CraftSprayEmittersFollowTheTemplates) {
  struct Case {
    const char* what;
    bool jet, spray, turbo;
    int perCraft;
    bool redTurbo;
  };
  const Case cases[] = {
      {"all three", true, true, true, 3, false},
      {"no turbo: a red copy of the spray", true, true, false, 3, true},
      {"spray alone", false, true, false, 2, true},
      {"jet alone: no turbo", true, false, false, 1, false},
      {"none", false, false, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Gives each case a fresh heap and world, so that emitters and players from the case before
    // aren't counted.
    SetUp();
    world->AddWater(Water(), 1);
    AddPlayers(1, 1);
    ParticleEmitter* spray = c.spray ? Template() : nullptr;
    ParticleEmitter* turboT = c.turbo ? Template() : nullptr;
    // The templates are handed over before InitCrafts, and the emitters are counted after it. With
    // two players, three emitters per craft give 6, and no templates give 0.
    world->AddCraftParticleEmitters(c.jet ? Template() : nullptr, spray, turboT);
    world->InitCrafts();
    EXPECT_EQ(world->numberCraftSprayEmitters, 2 * c.perCraft);
    for (int i = 0; i < 2; ++i) {
      const OndelEngine::CraftSpray& s = world->GetPlayer(i)->craftSpray;
      EXPECT_EQ(s.craftJetEmitter != nullptr, c.jet);
      EXPECT_EQ(s.craftSprayEmitter != nullptr, c.spray);
      KyrEngine::ZCraftPEmitter* turbo = s.turboSprayEmitter;
      // A turbo emitter comes from its own template or, failing that, from the spray. A jet
      // template alone yields none. ASSERT is used because the code below follows this pointer.
      ASSERT_EQ(turbo != nullptr, c.spray || c.turbo);
      if (c.jet) {
        EXPECT_NE(s.craftJetEmitter->startVelocityDomain, nullptr);
        EXPECT_NE(s.craftJetEmitter->startPositionDomain, s.craftJetEmitter->startVelocityDomain);
      }
      if (!turbo) continue;
      // Even when derived from the spray template, the turbo is a separate emitter, so colouring
      // it leaves the craft's ordinary spray alone.
      EXPECT_NE(turbo, s.craftSprayEmitter);
      EXPECT_NE(turbo->startPositionDomain, nullptr);
      // The turbo uses one domain object for both position and velocity, while the jet has two. A
      // change to the turbo's position domain therefore moves its velocities too.
      EXPECT_EQ(turbo->startPositionDomain, turbo->startVelocityDomain);
      ASSERT_EQ(turbo->numGroups, 2);
      for (int g = 0; g < 2; ++g) {
        const KyrEngine::ZParticleParams& p = turbo->group[g]->params;
        // The derived turbo is red at alpha 128 and fades to fully clear; one from its own
        // template keeps that template's opaque white. Both groups must match, so recolouring only
        // the first would fail.
        const KyrEngine::RGBA8 want = c.redTurbo ? KyrEngine::RGBA8{255, 0, 0, 128} : KyrEngine::RGBA8{255, 255, 255, 255};
        EXPECT_EQ(std::memcmp(&p.color, &want, sizeof want), 0) << g;
        if (c.redTurbo) {
          const KyrEngine::RGBA8 clear{0, 0, 0, 0};
          EXPECT_EQ(std::memcmp(&p.fadeColor, &clear, sizeof clear), 0) << g;
        }
      }
    }
    if (spray) {
      const KyrEngine::RGBA8 white{255, 255, 255, 255};
      // The red belongs to the copies made for the crafts. Were it written into the template,
      // crafts made from it later would have red spray as well.
      EXPECT_EQ(std::memcmp(&spray->group[0]->params.color, &white, sizeof white), 0)
          << "the template keeps its colour";
      EXPECT_EQ(spray->boundingBox, spray->bounds);
    }
  }
}

TEST_F(WorldRig, TwoHumanPlayersMakeLowResolutionWater) {
  struct Case {
    int humans;
    float radius;
  };
  for (const Case& c : {Case{1, OndelEngine::cSimulationOuterCullRadiusHi},
                        Case{2, OndelEngine::cSimulationOuterCullRadiusLow}}) {
    SCOPED_TRACE(c.humans);
    SetUp();
    OndelEngine::WaterFile* wf = Water();
    // The resolution follows the number passed in here; no players have been added to the world at
    // this point.
    world->AddWater(wf, c.humans);
    EXPECT_EQ(world->GetWaterDomain()->waterFile, wf);
    EXPECT_EQ(world->GetWaterDomain()->simulationOuterCullRadius, c.radius);
  }
}

TEST_F(WorldRig, PresentationSwitchesWithTheLayerAndInGamePresentationIsNotMadeYet) {
  EXPECT_TRUE(world->presEnabled) << "InitWorld enables the presentation";
  world->DeactivatePres();
  // Two flags must change together: the world's own and the one inside the presentation object.
  EXPECT_FALSE(world->presEnabled);
  EXPECT_FALSE(world->presentation.active);
  EXPECT_TRUE(world->ActivatePres());
  EXPECT_TRUE(world->presEnabled);
  EXPECT_TRUE(world->presentation.active);
  KyrMath::PseudoRandomNumber rand;
  EXPECT_EQ(world->PrepareInGamePres(0, -1, alloc, rand), nullptr);
}

TEST_F(WorldRig, PostInitCompletesARaceWorld) {
  world->AddWater(Water(), 1);
  AddPlayers(1, 1);
  AnimatedObjects::AnimatedObject gate;
  std::strcpy(gate.animName, "gate");
  std::strcpy(gate.animGroup, "StartGate");
  AnimatedObjects::AnimatedObject* list[] = {&gate};
  world->AddAnimatedObject(list, 1);
  // The water, players and animated objects are all in place before this call. InitCrafts and the
  // objects' own PostInit are not called here, so the water craft and group ids checked below must
  // come from it.
  world->PostInit();

  EXPECT_TRUE(world->GetLevelLoaded());
  HumanPlayer* human = world->GetHumanPlayer(0);
  EXPECT_NE(human->craftController, nullptr);
  ASSERT_NE(human->cameraMan, nullptr);
  EXPECT_EQ(world->GetPresCamera(), human->cameraMan);
  // The human was added first and has craft 0, so the computer racer has craft 1.
  EXPECT_EQ(world->GetCpuPlayer(0)->GetWaterCraft(), world->GetWaterCraft(1));
  EXPECT_EQ(world->GetAnimatedObjects()->FindGroupID("StartGate"), 0);
}

}  // namespace
