// The links of a load's rider and craft models to their swizzled textures
// and hulls, the players made from them (and the failures that fail the
// load, each naming its file), presentation craft sharing their links, the
// presentation camera manager from the camera groups, and the in-game
// presentation riders.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/Texture/Swizzle.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "game/world/HyGobs.h"
#include "game/world/HyWorld.h"
#include "game/world/WorldInitializer.h"
#include "game/world/WorldLoadLists.h"
#include "game/world/tests/WorldTestKit.h"
#include "ktiwriter/SwzWriter.h"
#include "platform/mem/Memory.h"

namespace {

using WDC = WorldDataCategory;

// Fixture that builds by hand what a load holds once its files are read, so a test can run the
// linking and the making of players without a disc. The usual order is SetUp, changes to the
// request, Catalogue, then Unread or damage to an item, LinkDependentData and InitPlayers. The
// request, the world and the initializer hold plain pointers to other members of the fixture.
struct Links : testing::Test {
  KyrCore::StackHeap heap;
  KyrCore::ZStackAllocator alloc;
  std::unique_ptr<KyrEngine::TextureManager> txMan;
  std::unique_ptr<KyrEngine::RenderContext> rc;
  std::unique_ptr<HyWorld> world;
  WorldInitializer wi;
  WorldDataDefinition wdd;
  HyWorldLoader::WorldLoadConfig load{};
  HyWorldPresentationLoader::PresConfig pres{};
  AppSpecifiedData request{};
  PlayerDef defs[8] = {};
  std::vector<uint8_t> swzImage;

  // Two tests also call this at the top of each case, so it assigns fresh values instead of
  // relying on member initializers. Otherwise human flags, item states and failedRequiredFile
  // would carry over from the case before.
  void SetUp() override {
    wi = WorldInitializer();
    wdd = WorldDataDefinition();
    load = {};
    pres = {};
    request = {};
    for (PlayerDef& d : defs) d = PlayerDef{};
    // The heap is set before the allocator is bound to it, and the allocator before the texture
    // manager, which is constructed with it.
    heap.SetHeap(Host::Mem::MainMemory() + 0x07000000u, 0x00800000);
    heap.SetName("links test heap");
    alloc.Init(&heap);
    txMan = std::make_unique<KyrEngine::TextureManager>(64, 0, &alloc, 0);
    rc = std::make_unique<KyrEngine::RenderContext>();
    world = std::make_unique<HyWorld>();
    world->allocator = &alloc;
    world->rc = rc.get();
    world->txManStatic = txMan.get();
    world->riderSwzBufAddress = world->presRiderSwzBufAddress = 0;
    world->craftSwzBufAddress = 2048;
    wi.world = world.get();
    wi.rc = rc.get();
    wi.txMan = txMan.get();
    wi.worldAlloc = alloc;
    wi.wdd = &wdd;

    // The sides are powers of two: tw and th of 3 mean 8 by 8 texels, hence the 64 colours of the
    // single level.
    KtiTool::EncodedTexture t;
    t.name = "skin";
    t.tw = t.th = 3;
    t.levels.push_back(std::vector<uint32_t>(64, 0xFF336699u));
    KtiTool::SwzWriter sw;
    std::string err;
    ASSERT_TRUE(sw.AddTexture(t, &err)) << err;
    swzImage = sw.Build();

    const char* teams[] = {"Usa", "France", "Sweden", "Spain", "Russia", "Italy", "Brazil", "Japan"};
    for (int i = 0; i < 8; ++i) {
      defs[i].playerInfo = PlayerInfo(teams[i]);
      defs[i].riderName = teams[i];
      defs[i].craftName = teams[i];
      defs[i].craftPaintVariation = 1;
    }
    defs[0].human = 1;
    load.loadInGameRiders = 1;
    request.loadConfig = &load;
    request.presConfig = &pres;
    request.levelName = "LakeLevel";
    request.playerDefs = defs;
    request.numberPlayerDefs = 6;
    request.gameMode = cModeSingle;
    request.raceType = cRaceTypeCombo;
  }

  // Each call returns a separate copy, so comparing addresses shows which item a link leads to.
  void* Swz() {
    void* p = alloc.zmallocAligned(unsigned(swzImage.size()), 4);
    std::memcpy(p, swzImage.data(), swzImage.size());
    return p;
  }
  // A model header with its fields zeroed. The clearing matters because the heap covers the same
  // memory in later cases, where old bytes may remain.
  void* Model() {
    auto* k = static_cast<HyGobs::Kmi*>(alloc.zmallocAligned(sizeof(HyGobs::Kmi), 4));
    std::memset(k, 0, sizeof(*k));
    return k;
  }
  void* Hull() { return alloc.zmallocAligned(64, 4); }

  // The catalogue's player items as the load builds them, every one read.
  void Catalogue() {
    wdd.appData = &request;
    ASSERT_TRUE(wdd.InitStandardGobLoadSettings(alloc, "LAKE\\"));
    for (WDC::CatTypeId t : {WDC::cInGameRiderData, WDC::cInGameCraftData, WDC::cPresRiderData, WDC::cPresCraftData,
                             WDC::cCraftContactData, WDC::cRiderSwizData, WDC::cPresRiderSwizData,
                             WDC::cCraftSwizData}) {
      WDC& c = Cat(t);
      ASSERT_TRUE(WorldLoadLists::AddPlayersInfo(c, request, alloc));
      for (int i = 0; i < c.numCatItems; ++i) {
        const bool swz = t == WDC::cRiderSwizData || t == WDC::cPresRiderSwizData || t == WDC::cCraftSwizData;
        c.item[i].data = t == WDC::cCraftContactData ? Hull() : swz ? Swz() : Model();
        c.item[i].dataState = WDC::cDataFilesRead;
      }
    }
    wdd.FixupTeamFolderReferences(alloc);
  }
  WDC& Cat(WDC::CatTypeId t) { return *wdd.GetWDCbyType(t); }
  // An item whose archive node could not be read.
  void Unread(WDC::CatTypeId t, int i) {
    // Data and state change together, or an item with null data would still claim to be read. Call
    // it after Catalogue, which marks items as read, and before LinkDependentData.
    Cat(t).item[i].data = nullptr;
    Cat(t).item[i].dataState = WDC::cDataNamesRead;
  }
};

// Definition p must give rider item p, craft item p and player p, while textures and hulls are
// found by a matching gobNodeTree whatever their place in the list.
TEST_F(Links, SixDefinitionsGiveSixPlayersInOrderEachLinkedToItsOwnItems) {
  Catalogue();
  // The swizzle items in another order: the links go by gob flags.
  std::swap(Cat(WDC::cRiderSwizData).item[0], Cat(WDC::cRiderSwizData).item[4]);
  std::swap(Cat(WDC::cCraftSwizData).item[1], Cat(WDC::cCraftSwizData).item[2]);
  wi.LinkDependentData(wdd);
  WorldTest::Report report;
  ASSERT_TRUE(wi.InitPlayers(wdd, alloc)) << report.Text();
  EXPECT_EQ(wi.failedRequiredFile, nullptr);

  WDC& riders = Cat(WDC::cInGameRiderData);
  WDC& crafts = Cat(WDC::cInGameCraftData);
  // Finds the expected data by gobNodeTree, since after the swaps the index no longer tells: the
  // texture of rider 0 is now at index 4.
  auto depOf = [&](WDC::CatTypeId t, const WDC::DataItem& main) -> void* {
    const WDC& c = Cat(t);
    for (int i = 0; i < c.numCatItems; ++i)
      if (c.item[i].gobNodeTree == main.gobNodeTree) return c.item[i].data;
    return nullptr;
  };
  ASSERT_EQ(world->numberAllPlayers, 6);
  EXPECT_EQ(world->numberHumanPlayers, 1);
  EXPECT_EQ(world->numberCpuPlayers, 5);
  EXPECT_EQ(world->allPlayers[0], world->humanPlayers[0]);
  for (int p = 0; p < 6; ++p) {
    SCOPED_TRACE(p);
    const WDC::DataItem& r = riders.item[p];
    const WDC::DataItem& c = crafts.item[p];
    ASSERT_NE(r.depData, nullptr);
    ASSERT_EQ(r.depData->count, 1);
    EXPECT_EQ(r.depData->data[0], depOf(WDC::cRiderSwizData, r));
    ASSERT_EQ(c.depData->count, 2);  // swizzle, then hull
    EXPECT_EQ(c.depData->data[0], depOf(WDC::cCraftSwizData, c));
    EXPECT_EQ(c.depData->data[1], depOf(WDC::cCraftContactData, c));
    EXPECT_EQ(r.dataState, WDC::cDataAddedToWorld);
    EXPECT_EQ(c.dataState, WDC::cDataAddedToWorld);
    BasePlayer* player = world->allPlayers[p];
    EXPECT_EQ(player->IsCpuPlayer(), p != 0);
    EXPECT_STREQ(player->playerInfo.name, defs[p].riderName);
    EXPECT_EQ(player->GetCraftModel(), c.data);
    EXPECT_EQ(player->GetCpFile(), c.depData->data[1]);
    // A player holds an index into the world's swzTex, not the texture's address, so the index is
    // resolved before it is compared with the linked data.
    EXPECT_EQ(world->swzTex[player->GetCraftSwzIndex()], c.depData->data[0]);
    EXPECT_EQ(world->swzTex[player->GetRiderSwzIndex()], r.depData->data[0]);
  }
  for (WDC::CatTypeId t : {WDC::cCraftContactData, WDC::cRiderSwizData, WDC::cCraftSwizData})
    for (int i = 0; i < Cat(t).numCatItems; ++i) EXPECT_EQ(Cat(t).item[i].dataState, WDC::cDataAddedToWorld);
}

// Every player's five team items are required: one that is missing fails
// the load, which names its archive; the other racers are still made.
TEST_F(Links, APlayerWhoseItemIsMissingFailsTheLoadNamingTheFile) {
  // item is both the index of the player that fails and the index within the category whose
  // archive is named. unread and named differ only for the third human, where nothing is missing
  // and the rider model's archive stands for the refused player.
  struct Case {
    const char* what;
    WDC::CatTypeId unread;  // cNumCatTypes: none
    int item;
    int humans;
    const char* linkMessage;  // printed by the linking, or null
    WDC::CatTypeId named;     // whose item's archive is named
    int players;              // made all the same
    bool damaged = false;     // the item was read but its file is refused
  };
  // Each row loses one of six players. With three humans, definitions 0, 1 and 2 are human and the
  // one at index 2 is refused.
  const Case cases[] = {
      {"craft swizzle", WDC::cCraftSwizData, 2, 1, "looking for link of type: ", WDC::cCraftSwizData, 5},
      {"craft hull", WDC::cCraftContactData, 3, 1, "looking for link of type: ", WDC::cCraftContactData, 5},
      {"rider swizzle", WDC::cRiderSwizData, 0, 1, "looking for link of type: ", WDC::cRiderSwizData, 5},
      {"rider model", WDC::cInGameRiderData, 4, 1, nullptr, WDC::cInGameRiderData, 5},
      {"a third human", WDC::cNumCatTypes, 2, 3, nullptr, WDC::cInGameRiderData, 5},
      {"damaged craft swizzle", WDC::cCraftSwizData, 1, 1, "unusable swz file", WDC::cCraftSwizData, 5, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SetUp();
    for (int h = 0; h < k.humans; ++h) defs[h].human = 1;
    Catalogue();
    if (k.damaged) {
      // The image holds one texture, so a count of 65536 contradicts it. The item stays in the
      // read state, so it has to be refused for its contents.
      static_cast<KyrEngine::SwzHeader*>(Cat(k.unread).item[k.item].data)->nTextures = 0x10000;
    } else if (k.unread != WDC::cNumCatTypes) {
      Unread(k.unread, k.item);
    }
    const std::string file = Cat(k.named).item[k.item].catGobFileName;
    WorldTest::Report report;
    wi.LinkDependentData(wdd);
    EXPECT_FALSE(wi.InitPlayers(wdd, alloc));
    ASSERT_NE(wi.failedRequiredFile, nullptr);
    EXPECT_EQ(std::string(wi.failedRequiredFile), file);
    // Guards against an empty name on both sides, which would compare equal and prove nothing.
    EXPECT_NE(file.find("Teams"), std::string::npos) << file;
    EXPECT_TRUE(report.Has(file.c_str())) << report.Text();
    if (k.linkMessage) {
      EXPECT_TRUE(report.Has(k.linkMessage)) << report.Text();
    }
    // The message says swz even for a missing hull, so the hull row expects it too. A damaged file
    // is present, so its row does not.
    if (k.linkMessage && !k.damaged) {
      EXPECT_TRUE(report.Has("needed a swz file link, but data not present")) << report.Text();
    }
    EXPECT_EQ(world->numberAllPlayers, k.players);
    // The missing item is not reported as added.
    if (k.unread != WDC::cNumCatTypes && !k.damaged) {
      EXPECT_EQ(Cat(k.unread).item[k.item].dataState, WDC::cDataNamesRead);
    }
  }
}

// The catalogue lists a hull and a texture for each of the two craft, yet linking gives both craft
// item 0 of each category.
TEST_F(Links, PresentationCraftOfOneTeamShareTheFirstHullAndSwizzle) {
  request.inFrontEnd = 1;
  request.numberPlayerDefs = 0;
  load.loadInGameRiders = 0;
  pres.numPresCraft = 2;
  pres.presCraftModelName[0] = pres.presCraftModelName[1] = "Usa";
  Catalogue();
  const WDC& hulls = Cat(WDC::cCraftContactData);
  const WDC& swz = Cat(WDC::cCraftSwizData);
  ASSERT_EQ(hulls.numCatItems, 2);
  ASSERT_EQ(swz.numCatItems, 2);
  wi.LinkDependentData(wdd);
  for (int c = 0; c < 2; ++c) {
    // The link order is the reverse of an in-game craft's, where the texture comes first; code
    // that reads depData by index must know which kind it has.
    const WDC::DataItem& it = Cat(WDC::cPresCraftData).item[c];
    EXPECT_EQ(it.dataState, WDC::cDataLinkSuccessful);
    ASSERT_EQ(it.depData->count, 2);  // hull, then swizzle
    EXPECT_EQ(it.depData->data[0], hulls.item[0].data);
    EXPECT_EQ(it.depData->data[1], swz.item[0].data);
  }
  // Without water the craft cannot float: each is left out, said so.
  world->water = nullptr;
  WorldTest::Report report;
  // Absent water is reported but does not fail the load, so the answer stays true and the item
  // keeps its linked state instead of becoming added.
  EXPECT_TRUE(wi.InitPlayers(wdd, alloc));
  EXPECT_TRUE(report.Has("<< err: water domain must be defined before craft are added.\n")) << report.Text();
  EXPECT_EQ(Cat(WDC::cPresCraftData).item[0].dataState, WDC::cDataLinkSuccessful);
}

// Presentation riders are placed by their heading and position; one
// without its texture ends the presentation set-up (craft included)
// without failing the load.
TEST_F(Links, AFailedPresentationRiderEndsThePresentationSetUp) {
  request.inFrontEnd = 1;
  request.numberPlayerDefs = 0;
  load.loadInGameRiders = 0;
  pres.numPresRiders = 3;
  const char* names[] = {"USA", "Italy", "Japan"};
  for (int r = 0; r < 3; ++r) pres.presRiderModelName[r] = names[r];
  pres.riderPos[1] = KyrMath::Vector3(4.0f, 5.0f, 6.0f);
  pres.riderFacingAngle[1] = 90.0f;
  pres.numPresCraft = 1;
  pres.presCraftModelName[0] = "Usa";
  Catalogue();
  // The last of three riders loses its texture, so riders 0 and 1 are made first and the count
  // below is 2.
  Unread(WDC::cPresRiderSwizData, 2);
  wi.LinkDependentData(wdd);
  // With no water, an attempt to add the craft would print the water message; its absence at the
  // end shows the craft was skipped.
  world->water = nullptr;
  WorldTest::Report report;
  EXPECT_TRUE(wi.InitPlayers(wdd, alloc));
  EXPECT_EQ(wi.failedRequiredFile, nullptr);
  ASSERT_EQ(world->numPresRiders, 2);
  const WDC& riders = Cat(WDC::cPresRiderData);
  EXPECT_EQ(world->presRider[1]->riderId, PresentationLayer::PlayerEnumFromName("Italy"));
  EXPECT_EQ(world->presRider[1]->swiz, riders.item[1].depData->data[0]);
  EXPECT_EQ(world->presRider[1]->swiz, Cat(WDC::cPresRiderSwizData).item[1].data);
  // A heading of 90 degrees has cosine 0 and sine 1, so row 0 becomes (0, 1, 0). Row 3 holds the
  // position, of which x = 4 and y = 5 are checked.
  const KyrMath::Matrix44& m = world->presRider[1]->riderMTX;
  EXPECT_NEAR(m.m[0][1], 1.0f, 1e-6f);  // x turned onto y
  EXPECT_NEAR(m.m[3][0], 4.0f, 1e-6f);
  EXPECT_NEAR(m.m[3][1], 5.0f, 1e-6f);
  EXPECT_EQ(riders.item[1].dataState, WDC::cDataAddedToWorld);
  EXPECT_EQ(riders.item[2].dataState, WDC::cDataLinkFailed);
  EXPECT_TRUE(report.Has("needed a swz file link, but data not present")) << report.Text();
  // The craft were not reached.
  EXPECT_FALSE(report.Has("water domain must be defined")) << report.Text();
}

// Shots follow the order of five fixed names, not the catalogue's. One missing name leaves the
// manager with no shots at all, though the manager itself is still made.
TEST_F(Links, TheCameraManagerHasAShotPerGroupOrNoneAtAll) {
  const char* kGame[] = {"FlyThru", "StartTaunt01", "StartTaunt02", "FinishTaunt01", "FinishTaunt02"};
  struct Case {
    const char* what;
    std::vector<const char*> groups;  // in catalogue order
    int shots;
    std::vector<const char*> messages;
  };
  // The last row has five groups, so it gets past the count check and fails only when
  // FinishTaunt02 is looked up by name.
  const Case cases[] = {
      {"five groups in another order", {kGame[1], kGame[0], kGame[2], kGame[4], kGame[3]}, 5, {}},
      {"four groups",
       {kGame[0], kGame[1], kGame[2], kGame[3]},
       0,
       {"<< err: camera shot initialization is rigid in that it expects all cameras to be defined.\n",
        "<<      4 cameras were defined, at least 5 are expected.\n"}},
      {"a group not named", {kGame[0], kGame[1], kGame[2], kGame[3], "Other"}, 0,
       {"<< err: couldn't find shotgroup FinishTaunt02 defined in data.\n"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SetUp();
    wdd.appData = &request;
    ASSERT_TRUE(wdd.InitStandardGobLoadSettings(alloc, "LAKE\\"));
    WDC& cams = Cat(WDC::cCameraPathData);
    std::vector<CamShotGroup*> groups;
    for (const char* name : k.groups) {
      const int i = cams.AddGobItem(name, "Level", 0, alloc, false, false);
      auto* g = static_cast<CamShotGroup*>(alloc.zmallocAligned(sizeof(CamShotGroup), 4));
      *g = CamShotGroup{nullptr, 0};
      cams.item[i].data = g;
      cams.item[i].dataState = WDC::cDataFilesRead;
      // groups keeps catalogue order, so one index serves k.groups, groups and cams.item alike.
      groups.push_back(g);
    }
    WorldTest::Report report;
    wi.InitGamePresCamMan(wdd, alloc);
    PresentationCameraMan* man = world->presentation.presCamMan;
    ASSERT_NE(man, nullptr);
    ASSERT_EQ(man->NumCamDefs(), k.shots);
    for (const char* m : k.messages) EXPECT_TRUE(report.Has(m)) << report.Text();
    // Without shots the active state is the end-of-list value, not the 0 that a filled manager
    // starts with.
    if (k.shots == 0) {
      EXPECT_EQ(man->activeState, PresCamDef::cTerminateList);
      continue;
    }
    for (int s = 0; s < k.shots; ++s) {
      SCOPED_TRACE(s);
      const PresCamDef* d = man->camDefs[s];
      EXPECT_EQ(d->state, cLevelFlyThruShot + s);
      EXPECT_EQ(d->playOptions, PresCamDef::cPlayOnceAndStop);
      // Finds where the shot's group was put: in the first row FlyThru is at 1 and FinishTaunt01
      // at 4. The search ends because a row with shots contains each of the five names.
      int g = 0;
      while (std::strcmp(k.groups[g], kGame[s]) != 0) ++g;
      EXPECT_EQ(d->shotGroup, groups[g]);
      EXPECT_EQ(cams.item[g].dataState, WDC::cDataAddedToWorld);
    }
    EXPECT_EQ(man->activeState, 0);
  }
}

// The models come straight from inGamePresData, so no catalogue or linking is involved. Three
// riders asked for against two held gives none; two against two gives both.
TEST_F(Links, InGamePresentationRidersComeOnlyWhenTheDataHoldsThemAll) {
  InGamePresData data{};
  KyrEngine::ZModel** models = data.presRiderKmis;
  models[0] = static_cast<KyrEngine::ZModel*>(Hull());
  models[1] = static_cast<KyrEngine::ZModel*>(Hull());
  data.numPresRiders = 2;
  request.inGamePresData = &data;
  pres.presRiderModelName[0] = "USA";
  pres.presRiderModelName[1] = "Japan";
  pres.riderPos[1] = KyrMath::Vector3(1.0f, 2.0f, 3.0f);
  pres.riderFacingAngle[1] = 90.0f;
  {
    // None is made here, not even the two whose models are held, and the creation message is not
    // printed.
    pres.numPresRiders = 3;
    WorldTest::Report report;
    wi.HandOfGodPresLoader(alloc, &request);
    EXPECT_EQ(world->numPresRiders, 0);
    EXPECT_FALSE(report.Has("creating Pres Riders")) << report.Text();
  }
  pres.numPresRiders = 2;
  wi.HandOfGodPresLoader(alloc, &request);
  ASSERT_EQ(world->numPresRiders, 2);
  EXPECT_EQ(world->presRider[1]->characterModelKmi, models[1]);
  EXPECT_EQ(world->presRider[1]->riderId, PresentationLayer::PlayerEnumFromName("Japan"));
  const KyrMath::Matrix44& m = world->presRider[1]->riderMTX;
  EXPECT_NEAR(m.m[0][1], 1.0f, 1e-6f);  // x turned onto y
  EXPECT_NEAR(m.m[3][0], 1.0f, 1e-6f);
  EXPECT_NEAR(m.m[3][2], 3.0f, 1e-6f);
}

}  // namespace
