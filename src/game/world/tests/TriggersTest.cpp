// The trigger dispatch and the level hooks: which game-mode handler a
// crossing reaches, the once-per-crossing rule and its exemptions, computer
// racers, the multipliers with and without an owner, the rescue mode's
// victims and docks, the static crossing table; the hook of each track and the Atlantis sky switch.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/Camera.h"
#include "common/KyrEngine/CollisionRegion.h"
#include "common/Ondel/OndelVU0/OndelVU0_MicroCode.h"
#include "common/Ondel/OndelVU0/VU0_MPG_Manager.h"
#include "common/Ondel/WaterCraft.h"
#include "game/race/HyBaseGame.h"
#include "game/race/HyCamera.h"
#include "game/race/Players.h"
#include "game/world/AnimatedObjects.h"
#include "game/world/HyWorld.h"
#include "game/world/LevelHooks.h"
#include "game/world/Triggers.h"
#include "game/world/WorldApp.h"
#include "animwriter/AnimWriter.h"
#include "platform/dma/Dma.h"
#include "platform/mem/Memory.h"
#include "platform/vu/Vu.h"

using KyrMath::Vector3;

namespace {

// A region frame from its three edge rows and its origin row.
KyrMath::Matrix43 Frame(Vector3 a, Vector3 b, Vector3 c, Vector3 o) {
  return KyrMath::Matrix43(a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z, o.x, o.y, o.z);
}

// A region whose segment test answers what the test says; its box is the
// frame's (a 200 m cube round the origin unless moved).
class ScriptedRegion : public CollisionRegion {
 public:
  explicit ScriptedRegion(const CollisionRegionParams* p) : CollisionRegion(p) {}
  using CollisionRegion::Collision;
  bool Collision(const KyrMath::LineSeg3&, Vector3&, Vector3&, bool directional) const override {
    ++tests;
    sawDirectional = directional;
    return hit;
  }
  bool hit = false;
  mutable int tests = 0;
  mutable bool sawDirectional = false;
};

// Writes down every handler call as "<handler> p<player id> <region name>".
struct RecordingMode : HyBaseGame {
  RecordingMode() : HyBaseGame(nullptr, nullptr) {}
  void EnterStartingLine() override {}
  void StartRace() override {}
  void Reset() override {}
  void Process() override {}
  void Display() override {}
  void InitOSD() override {}
  void DrawOSD() override {}

  void ProcessTurboGate(BasePlayer* p, CollisionRegion* r) override { Note("turbo", p, r); }
  void ProcessStartLine(BasePlayer* p) override { Note("start", p, nullptr); }
  void ProcessFinishLine(BasePlayer* p) override { Note("finish", p, nullptr); }
  void ProcessOutOfBounds(BasePlayer* p) override { Note("out", p, nullptr); }
  void ProcessTimedOutOfBounds(BasePlayer* p, CollisionRegion* r) override { Note("timed", p, r); }
  void ProcessMultiplier(BasePlayer* p, CollisionRegion* r) override { Note("multiplier", p, r); }
  void ProcessVictim(BasePlayer* p, int t) override { Note(("victim #" + std::to_string(t)).c_str(), p, nullptr); }
  void ProcessRescueDock(BasePlayer* p, int t) override { Note(("dock #" + std::to_string(t)).c_str(), p, nullptr); }

  void Note(const char* what, BasePlayer* p, CollisionRegion* r) {
    std::string s = std::string(what) + " p" + std::to_string(p->GetId());
    if (r) s += " " + (names.count(r) ? names[r] : std::string("?"));
    calls.push_back(s);
  }

  std::map<const CollisionRegion*, std::string> names;
  std::vector<std::string> calls;
};

// A world without a load: the tables are set by hand; players 0 and 1 are
// human, player 2 a computer racer, each moving 1 m along x every frame.
struct TriggerRig : ::testing::Test {
  void SetUp() override {
    objects = std::make_unique<AnimatedObjects>();
    world.animObjs = objects.get();
    for (int i = 0; i < 3; ++i) {
      crafts[i] = std::make_unique<OndelEngine::WaterCraft>();
      crafts[i]->previousPosition = Vector3(0.0f, 0.0f, 0.0f);
      crafts[i]->position = Vector3(1.0f, 0.0f, 0.0f);
    }
    humans[0] = std::make_unique<HumanPlayer>();
    humans[1] = std::make_unique<HumanPlayer>();
    cpu = std::make_unique<CpuPlayer>();
    BasePlayer* players[3] = {humans[0].get(), humans[1].get(), cpu.get()};
    for (int i = 0; i < 3; ++i) {
      players[i]->id_player = i;
      players[i]->SetWaterCraft(crafts[i].get());
      players[i]->SetRace(&mode);
      world.allPlayers[i] = players[i];
    }
    world.numberAllPlayers = 3;
  }
  void TearDown() override {
    world.animObjs = nullptr;
    world.triggerRegions = nullptr;
  }

  // A region of object type `type` named `name` (a 200 m cube round the
  // origin, or round `centre`).
  ScriptedRegion* Region(int type, const std::string& name, Vector3 centre = Vector3(0.0f, 0.0f, 0.0f)) {
    auto p = std::make_unique<CollisionRegionParams>(CollisionRegionParams{});
    p->tm = Frame(Vector3(200, 0, 0), Vector3(0, 200, 0), Vector3(0, 0, 200),
                              Vector3(centre.x - 100, centre.y - 100, centre.z - 100));
    p->type = uint16_t(type);
    auto r = std::make_unique<ScriptedRegion>(p.get());
    ScriptedRegion* raw = r.get();
    mode.names[raw] = name;
    params.push_back(std::move(p));
    regions.push_back(std::move(r));
    return raw;
  }
  void SetStatic(std::vector<CollisionRegion*> list) {
    staticList = std::move(list);
    world.AddTriggerRegions(staticList.data(), int(staticList.size()));
  }
  void SetDynamic(std::vector<CollisionRegion*> list) {
    world.numberDynamicTriggerRegions = 0;
    world.AddDynamicTriggerRegions(list.data(), int(list.size()));
  }
  // A one-second rise of 4 m, not looped (the objects sample it).
  KyrEngine::SRT_LinearAnimation* Animation() {
    if (animation.empty()) {
      AnimTool::LinearTrack t;
      t.looped = false;
      t.keys.resize(30);
      for (int k = 0; k < 30; ++k) t.keys[size_t(k)].T = Vector3(0.0f, 0.0f, 4.0f * float(k) / 29.0f);
      std::string error;
      EXPECT_TRUE(AnimTool::WriteLinearAnimation(t, &animation, &error)) << error;
    }
    return reinterpret_cast<KyrEngine::SRT_LinearAnimation*>(animation.data());
  }
  // An animated object carrying dynamic trigger regions first .. first + n - 1.
  int Carrier(const char* name, int first, int n) {
    AnimatedObjects::AnimatedObject o;
    std::strcpy(o.animName, name);
    std::strcpy(o.animGroup, "none");
    o.worldDTCrgIndex = first;
    o.nTCrgs = n;
    o.srt = Animation();
    EXPECT_TRUE(objects->AddAnimatedObject(o));
    return objects->numAnimObjs - 1;
  }

  HyWorld world;
  std::unique_ptr<AnimatedObjects> objects;
  std::unique_ptr<OndelEngine::WaterCraft> crafts[3];
  std::unique_ptr<HumanPlayer> humans[2];
  std::unique_ptr<CpuPlayer> cpu;
  RecordingMode mode;
  std::vector<std::unique_ptr<CollisionRegionParams>> params;
  std::vector<std::unique_ptr<ScriptedRegion>> regions;
  std::vector<CollisionRegion*> staticList;
  std::vector<uint8_t> animation;
};

// One crossing of static region 2 by a human: the handler by type, whether
// the region becomes the player's last, and the crossing table entry set
// whatever the type.
TEST_F(TriggerRig, AStaticCrossingReachesTheHandlerOfItsType) {
  struct Case {
    int type;
    const char* call;  // "" for none
    bool setsLast;
  };
  const Case cases[] = {
      {0x0000, "", false},
      {0x0100, "turbo p0 gate", true},
      {0x0200, "start p0", false},
      {0x0300, "finish p0", false},
      {0x0400, "out p0", true},
      {0x0500, "dock #2 p0", true},    // rescue mode: the region's index
      {0x0600, "victim #2 p0", true},
      {0x0700, "", false},
      {0x0800, "multiplier p0 gate", true},
      {0x0A00, "timed p0 gate", true},
      {0x0103, "turbo p0 gate", true},  // the low byte is the shape
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    HumanPlayer& p = *humans[0];
    p.lastTriggerIndex = -1;
    std::memset(p.crossedTrigger, 0, sizeof p.crossedTrigger);
    mode.calls.clear();
    ScriptedRegion* quiet = Region(0x100, "quiet");
    ScriptedRegion* gate = Region(c.type, "gate");
    gate->hit = true;
    SetStatic({quiet, quiet, gate});
    world.ProcessTrigger(&p);
    EXPECT_EQ(mode.calls, *c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{});
    EXPECT_EQ(p.lastTriggerIndex, c.setsLast ? 2 : -1);
    EXPECT_TRUE(p.crossedTrigger[2]);
    EXPECT_FALSE(p.crossedTrigger[0]);
    EXPECT_TRUE(gate->sawDirectional) << "the region's one-way test is asked for";
  }
}

// Hits on consecutive frames ('H' hit, '.' miss) and the calls they make: a
// gate fires once per crossing and again after a frame without a hit; start
// and finish lines fire on every hitting frame.
TEST_F(TriggerRig, AGateFiresOncePerCrossingAndTheLinesOnEveryHittingFrame) {
  struct Case {
    int type;
    bool dynamic;
    const char* frames;
    int calls;
  };
  const Case cases[] = {
      {0x100, false, "HH", 1},    {0x100, false, "HH.H", 2}, {0x400, false, "HHH", 1},
      {0xA00, false, "HH.HH", 2}, {0x800, false, "H.H", 2},  {0x300, false, "HH", 2},
      {0x200, false, "H.HH", 3},  {0x100, true, "HH", 1},    {0x100, true, "HH.H", 2},
      {0x400, true, "H.H.H", 3},  {0xA00, true, "HHH", 1},   {0x800, true, "HH.HH", 2},
      {0x500, false, "HH.H", 2},  {0x600, false, "HHH", 1},  {0x600, true, "HH", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + (c.dynamic ? " dynamic " : " static ") + c.frames);
    HumanPlayer& p = *humans[0];
    p.lastTriggerIndex = p.lastDynamicTriggerIndex = -1;
    mode.calls.clear();
    ScriptedRegion* r = Region(c.type, "r");
    if (c.dynamic) {
      SetStatic({});
      SetDynamic({r});
    } else {
      SetStatic({r});
      SetDynamic({});
    }
    for (const char* f = c.frames; *f; ++f) {
      r->hit = *f == 'H';
      world.ProcessTrigger(&p);
    }
    EXPECT_EQ(int(mode.calls.size()), c.calls);
  }
}

// A computer racer: no static trigger at all, and of the dynamic ones only
// the animated-object switches and the multipliers.
TEST_F(TriggerRig, AComputerRacerIgnoresStaticTriggersButStartsObjects) {
  CpuPlayer& p = *cpu;
  std::vector<CollisionRegion*> statics;
  for (int type : {0x100, 0x200, 0x300, 0x400, 0x500, 0x600, 0x800, 0xA00}) {
    ScriptedRegion* r = Region(type, "static");
    r->hit = true;
    statics.push_back(r);
  }
  SetStatic(statics);
  p.lastTriggerIndex = 4;
  world.ProcessTrigger(&p);
  EXPECT_TRUE(mode.calls.empty());
  EXPECT_EQ(p.lastTriggerIndex, 4) << "the static pass is skipped whole";
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(p.crossedTrigger[i]);

  SetStatic({});
  struct Case {
    int type;
    std::vector<std::string> calls;
    int last;
  };
  const Case cases[] = {
      {0x100, {}, -1},
      {0x400, {}, -1},
      {0xA00, {}, -1},
      {0x800, {"multiplier p2 dyn"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    mode.calls.clear();
    p.lastDynamicTriggerIndex = -1;
    ScriptedRegion* r = Region(c.type, "dyn");
    r->hit = true;
    SetDynamic({r});
    world.ProcessTrigger(&p);
    EXPECT_EQ(mode.calls, c.calls);
    EXPECT_EQ(p.lastDynamicTriggerIndex, c.last);
  }

  // A door's switch: region 1 of the dynamic table belongs to the door.
  ScriptedRegion* pad = Region(0x700, "door switch");
  pad->hit = true;
  SetDynamic({Region(0x100, "quiet"), pad});
  const int door = Carrier("door", 1, 1);
  objects->animObj[door].triggerable = true;
  p.lastDynamicTriggerIndex = -1;
  world.ProcessTrigger(&p);
  EXPECT_TRUE(objects->animObj[door].animating);
  EXPECT_EQ(p.lastDynamicTriggerIndex, 1);
}

// A multiplier carried by an object pays the first craft to cross it and
// vanishes until the objects' reset shows it again; one without an owner
// pays every crossing of every craft.
TEST_F(TriggerRig, ACarriedMultiplierPaysOnceUntilResetAndAnOwnerlessOneEveryCrossing) {
  ScriptedRegion* carried = Region(0x800, "carried");
  ScriptedRegion* loose = Region(0x800, "loose");
  SetStatic({});
  SetDynamic({carried, loose});
  const int owner = Carrier("Multiplier01", 0, 1);

  struct Step {
    int player;
    bool carriedHit, looseHit;
    std::vector<std::string> calls;
  };
  const Step steps[] = {
      {0, true, false, {"multiplier p0 carried"}},
      {1, true, false, {}},  // already collected
      {2, true, false, {}},
      {0, false, true, {"multiplier p0 loose"}},
      {0, false, false, {}},
      {0, false, true, {"multiplier p0 loose"}},  // a second crossing pays again
      {1, false, true, {"multiplier p1 loose"}},
      {2, false, true, {"multiplier p2 loose"}},
  };
  BasePlayer* players[3] = {humans[0].get(), humans[1].get(), cpu.get()};
  for (const Step& s : steps) {
    mode.calls.clear();
    carried->hit = s.carriedHit;
    loose->hit = s.looseHit;
    world.ProcessTrigger(players[s.player]);
    EXPECT_EQ(mode.calls, s.calls);
  }
  EXPECT_FALSE(objects->animObj[owner].drawObject) << "the collected multiplier disappears";

  // The objects' reset shows it again: the next crossing pays.
  objects->animObj[owner].drawObject = true;
  mode.calls.clear();
  carried->hit = true;
  loose->hit = false;
  humans[1]->lastDynamicTriggerIndex = -1;
  world.ProcessTrigger(humans[1].get());
  EXPECT_EQ(mode.calls, std::vector<std::string>{"multiplier p1 carried"});
}

// Only static crossings are written down, and only the first 300 indices.
TEST_F(TriggerRig, TheCrossingTableHoldsStaticIndicesBelowThreeHundred) {
  HumanPlayer& p = *humans[0];
  ScriptedRegion* quiet = Region(0x100, "quiet");
  ScriptedRegion* hit = Region(0x600, "victim");
  hit->hit = true;

  std::vector<CollisionRegion*> dynamic(6, quiet);
  dynamic[5] = hit;
  SetDynamic(dynamic);
  world.ProcessTrigger(&p);
  EXPECT_FALSE(p.crossedTrigger[5]) << "dynamic region 5";

  SetDynamic({});
  std::vector<CollisionRegion*> statics(6, quiet);
  statics[5] = hit;
  SetStatic(statics);
  world.ProcessTrigger(&p);
  EXPECT_TRUE(p.crossedTrigger[5]) << "static region 5";

  // A table longer than the crossing table (the world refuses to build
  // one; the dispatch still must not write past it, which the sanitizer
  // build would stop on).
  ScriptedRegion* gate = Region(0x100, "gate 300");
  gate->hit = true;
  std::vector<CollisionRegion*> many(301, quiet);
  many[300] = gate;
  world.triggerRegions = many.data();
  world.numberTriggerRegions = 301;
  std::memset(p.crossedTrigger, 0, sizeof p.crossedTrigger);
  mode.calls.clear();
  world.ProcessTrigger(&p);
  EXPECT_EQ(mode.calls, std::vector<std::string>{"turbo p0 gate 300"});
  EXPECT_EQ(p.lastTriggerIndex, 300);
  for (bool b : p.crossedTrigger) EXPECT_FALSE(b);
}

// The exact test runs only when the region's box meets the motion's box;
// real regions: a two-way plane gate across the craft's path at x = 10.
TEST_F(TriggerRig, ARegionIsTestedOnlyWhenItsBoxMeetsTheMotion) {
  HumanPlayer& p = *humans[0];
  ScriptedRegion* far = Region(0x100, "far", Vector3(1000.0f, 0.0f, 0.0f));
  far->hit = true;
  SetStatic({far});
  world.ProcessTrigger(&p);
  EXPECT_EQ(far->tests, 0);
  EXPECT_TRUE(mode.calls.empty());

  CollisionRegionParams gateParams{};
  gateParams.tm = Frame(Vector3(0, 10, 0), Vector3(0, 0, 10), Vector3(1, 0, 0), Vector3(9.5f, -5, -5));
  gateParams.type = 0x100 | kCollisionPlane;
  KyrCore::StackHeap heap;
  heap.SetHeap(Host::Mem::MainMemory() + 0x01000000u, 0x00100000);
  KyrCore::ZStackAllocator alloc;
  alloc.Init(&heap);
  CollisionRegion* gate = CollisionRegion::CreateCollisionRegion(&alloc, &gateParams);
  ASSERT_NE(gate, nullptr);
  mode.names[gate] = "plane";
  std::vector<CollisionRegion*> list{gate};
  world.AddTriggerRegions(list.data(), 1);

  struct Case {
    float from, to;
    bool fires;
  };
  const Case cases[] = {{9.0f, 11.0f, true}, {11.0f, 9.0f, true}, {8.0f, 9.5f, false}, {10.5f, 12.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    mode.calls.clear();
    p.lastTriggerIndex = -1;
    crafts[0]->previousPosition = Vector3(c.from, 0.0f, 0.0f);
    crafts[0]->position = Vector3(c.to, 0.0f, 0.0f);
    world.ProcessTrigger(&p);
    EXPECT_EQ(mode.calls, c.fires ? std::vector<std::string>{"turbo p0 plane"} : std::vector<std::string>{});
  }
}

// Every player in table order; a player without a craft is passed over.
TEST_F(TriggerRig, EveryPlayerIsDispatchedInOrder) {
  ScriptedRegion* r = Region(0x800, "m");
  r->hit = true;
  SetStatic({});
  SetDynamic({r});
  humans[1]->SetWaterCraft(nullptr);
  world.ProcessTriggers();
  EXPECT_EQ(mode.calls, (std::vector<std::string>{"multiplier p0 m", "multiplier p2 m"}));
}

// ---- level hooks ----

TEST(LevelHooks, EachTrackHasItsCourseAndOtherIdsNone) {
  struct Case {
    int track;
    std::type_index type;
    int level;
  };
  const Case cases[] = {
      {1, typeid(Lake), 6},     {2, typeid(Swamp), 7},  {3, typeid(Canyon), 2},   {4, typeid(Jungle), 5},
      {5, typeid(Arctic), 0},   {6, typeid(Hawaii), 4}, {7, typeid(Atlantis), 1}, {8, typeid(City), 3},
  };
  KyrCore::StackHeap heap;
  heap.SetHeap(Host::Mem::MainMemory() + 0x01000000u, 0x00010000);
  KyrCore::ZStackAllocator alloc;
  alloc.Init(&heap);
  HyWorld world;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.track);
    Level* l = NewLevel(c.track, &world, &alloc);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(std::type_index(typeid(*l)), c.type);
    EXPECT_EQ(l->world, &world);
    int n = -1;
    if (auto* x = dynamic_cast<Lake*>(l)) n = x->GetLevel();
    if (auto* x = dynamic_cast<Swamp*>(l)) n = x->GetLevel();
    if (auto* x = dynamic_cast<Canyon*>(l)) n = x->GetLevel();
    if (auto* x = dynamic_cast<Jungle*>(l)) n = x->GetLevel();
    if (auto* x = dynamic_cast<Arctic*>(l)) n = x->GetLevel();
    if (auto* x = dynamic_cast<Hawaii*>(l)) n = x->GetLevel();
    if (auto* x = dynamic_cast<Atlantis*>(l)) n = x->GetLevel();
    if (auto* x = dynamic_cast<City*>(l)) n = x->GetLevel();
    EXPECT_EQ(n, c.level);
  }
  for (int track : {0, 9, -1}) EXPECT_EQ(NewLevel(track, &world, &alloc), nullptr) << track;
}

// InitWorld makes the hook of the front end's track.
TEST(LevelHooks, InitWorldMakesTheHookOfTheChosenTrack) {
  KyrCore::StackHeap heap;
  heap.SetHeap(Host::Mem::MainMemory() + 0x01000000u, 0x02000000);
  KyrCore::ZStackAllocator alloc;
  alloc.Init(&heap);
  Host::Dma::ResetAll();
  Host::Vu::ClearPrograms();
  OndelEngine::RegisterOndelVu0MicroCode();
  KyrEngine::VU0_MPG_Manager::ForceInvalidate();
  struct Case {
    int track;
    bool atlantis, none;
  };
  for (const Case& c : {Case{7, true, false}, Case{1, false, false}, Case{0, false, true}}) {
    SCOPED_TRACE(c.track);
    static int track;
    track = c.track;
    const WorldApp::Services services{nullptr, {nullptr, nullptr}, nullptr, [] { return track; }, nullptr, nullptr};
    WorldApp::Use(&services);
    auto world = std::make_unique<HyWorld>();
    world->InitWorld(nullptr, nullptr, &alloc, nullptr, nullptr);
    WorldApp::Use(nullptr);
    EXPECT_EQ(world->level == nullptr, c.none);
    EXPECT_EQ(dynamic_cast<Atlantis*>(world->level) != nullptr, c.atlantis);
    if (world->level) {
      EXPECT_EQ(world->level->world, world.get());
    }
  }
}

// The Atlantis sky by the height of the viewing camera; sky models 3 to 7
// keep their switches, and on other courses nothing changes.
TEST(LevelHooks, AtlantisSwitchesItsSkyByTheCameraHeight) {
  HyWorld world;
  for (int i = 0; i < 8; ++i) world.SetDrawSkyKmi(i, true);
  Atlantis atlantis(&world);
  Lake lake(&world);

  KyrEngine::EssentialCamera eCam(640.0f, 1.0f, 800.0f, 320.0f, 224.0f);
  HyGame::HyCamera camera;
  camera.eCam = &eCam;
  HumanPlayer player;
  player.cameraMan = &camera;

  struct Case {
    float z;
    bool sky0, sky1, sky2;
  };
  const Case cases[] = {
      {10.0f, true, false, false},   {-153.9f, true, false, false}, {-154.0f, false, true, false},
      {-200.0f, false, true, false}, {-290.0f, false, true, true},  {-500.0f, false, true, true},
      {-100.0f, true, false, false},  // back up: the next view's camera decides
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.z);
    eCam.position = Vector3(0.0f, 0.0f, c.z);
    Level& hook = atlantis;
    hook.Process(&player);
    EXPECT_EQ(world.GetDrawSkyKmi(0), c.sky0);
    EXPECT_EQ(world.GetDrawSkyKmi(1), c.sky1);
    EXPECT_EQ(world.GetDrawSkyKmi(2), c.sky2);
    for (int i = 3; i < 8; ++i) EXPECT_TRUE(world.GetDrawSkyKmi(i));
  }

  for (int i = 0; i < 8; ++i) world.SetDrawSkyKmi(i, true);
  eCam.position = Vector3(0.0f, 0.0f, -500.0f);
  static_cast<Level&>(lake).Process(&player);
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(world.GetDrawSkyKmi(i));
  // A player without a camera leaves the switches alone.
  HumanPlayer noCamera;
  atlantis.Process(&noCamera);
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(world.GetDrawSkyKmi(i));
  player.cameraMan = nullptr;
}

}  // namespace
