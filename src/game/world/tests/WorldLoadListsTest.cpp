// The item lists of the game's loads: a trick race with one human, the
// same in rescue mode, two humans, a front-end load, and a request with too
// many racers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/KyrCore/Allocators.h"
#include "common/gob/Gob.h"
#include "game/world/WorldLoadLists.h"
#include "game/world/tests/WorldTestKit.h"
#include "gobwriter/GobWriter.h"
#include "platform/mem/Memory.h"

namespace {

using WDC = WorldDataCategory;

// Builds the catalogue of a load from a configuration archive made in memory and checks its item
// lists as text. SetUp describes a trick race of six with one human; a test changes the request
// first and then calls Build, which fills wdd. The request points to players and, for the front
// end, to pres.
struct Lists : testing::Test {
  KyrCore::StackHeap heap;
  KyrCore::ZStackAllocator alloc;
  Gobs::Gob config;
  // Nine entries, one over the limit of eight, so the refused request still has a definition for
  // each racer it claims.
  PlayerDef players[9] = {};
  HyWorldPresentationLoader::PresConfig pres{};
  AppSpecifiedData request{};
  WorldDataDefinition wdd;

  void SetUp() override {
    heap.SetHeap(Host::Mem::MainMemory() + 0x06000000u, 0x00400000);
    heap.SetName("item list test heap");
    alloc.Init(&heap);
    GobWriter::Builder b;
    GobWriter::Node& levels = b.Root().Child("Levels");
    for (const char* level : {"ArcticLevel", "FrontEndLevel"}) {
      GobWriter::Node& n = levels.Child(level);
      // Archive names join the first three letters of the level to the key: ArcticLevel with gobe
      // gives Arc_gobe. The lists below thus show which key an item was taken from.
      for (const char* key : {"gob", "pgob", "gobc", "gobt", "gobr", "gobe", "gobm", "gobd"})
        n.String(key, (std::string(level).substr(0, 3) + "_" + key).c_str());
    }
    const std::vector<uint8_t> bytes = b.Write();
    // The bytes go to main memory because the vector ends with SetUp while config is used
    // afterwards. Offset 0x06800000 is past the heap's end at 0x06400000, so heap allocations do
    // not overwrite the archive.
    uint8_t* image = Host::Mem::MainMemory() + 0x06800000u;
    std::memcpy(image, bytes.data(), bytes.size());
    ASSERT_TRUE(config.Open(image, bytes.size(), "CFG.GOB"));
    const char* teams[] = {"Usa", "France", "Sweden", "Spain", "Russia", "Italy", "Brazil", "Japan", "Usa"};
    for (int i = 0; i < 9; ++i) {
      players[i].riderName = teams[i];
      players[i].craftName = teams[i];
      players[i].riderWetsuitVariation = 0;
      players[i].craftPaintVariation = 1;
    }
    players[0].human = 1;
    request.levelName = "ArcticLevel";
    request.difficulty = "Easy";
    request.raceType = cRaceTypeTrick;
    request.gameMode = cModeSingle;
    request.playerDefs = players;
    request.numberPlayerDefs = 6;
  }
  bool Build(const char* difficulty = "Easy") {
    return BuildWorldLoadCatalogue(wdd, &request, config, difficulty, alloc);
  }
  // "node@gob" of every item of a category.
  std::vector<std::string> Items(WDC::CatTypeId type) const {
    std::vector<std::string> out;
    const WDC* c = wdd.GetWDCbyType(type);
    // Null names become empty text, since a std::string cannot be made from a null pointer.
    for (int i = 0; i < c->numCatItems; ++i)
      out.push_back(std::string(c->item[i].catItemGobName ? c->item[i].catItemGobName : "") + "@" +
                    (c->item[i].catGobFileName ? c->item[i].catGobFileName : ""));
    return out;
  }
  using V = std::vector<std::string>;
};

TEST_F(Lists, TrickRaceWithOneHuman) {
  ASSERT_TRUE(Build());
  EXPECT_EQ(Items(WDC::cWaterData), V{"Water@\\Gobs\\Levels\\ARCTIC\\Arc_gobe"});
  // The level archive and the trick archive, key gobt, supply one Ksi each; collision regions and
  // animated objects below are doubled the same way.
  EXPECT_EQ(Items(WDC::cKsiData), (V{"Ksi@\\Gobs\\Levels\\ARCTIC\\Arc_gob", "Ksi@\\Gobs\\Levels\\ARCTIC\\Arc_gobt"}));
  EXPECT_EQ(Items(WDC::cCollisionRegionData).size(), 2u);
  EXPECT_EQ(Items(WDC::cAnimObjData).size(), 2u);
  EXPECT_EQ(Items(WDC::cConstantsData), (V{"Config@\\Gobs\\Levels\\ARCTIC\\Arc_pgob", "CraftSprayConfig@\\Gobs\\CommonP"}));
  EXPECT_EQ(Items(WDC::cKtiListData),
            (V{"ParticleKtis@\\Gobs\\CommonP", "WaterKtis@\\Gobs\\Levels\\ARCTIC\\Arc_gobe",
               "ObjectsKtis@\\Gobs\\Levels\\ARCTIC\\Arc_gobt", "Ktis@\\Gobs\\Levels\\ARCTIC\\Arc_pgob"}));
  EXPECT_EQ(Items(WDC::cCameraPathData).size(), 5u);
  EXPECT_EQ(Items(WDC::cCameraPathData)[0], "FlyThru@\\Gobs\\Levels\\ARCTIC\\Arc_gob");
  EXPECT_EQ(Items(WDC::cTurboMeterKmiData), V{"TurboMeter@\\Gobs\\Common"});
  for (WDC::CatTypeId t : {WDC::cInGameRiderData, WDC::cRiderSwizData, WDC::cInGameCraftData, WDC::cCraftContactData,
                           WDC::cCraftSwizData})
    EXPECT_EQ(Items(t).size(), 6u) << t;
  EXPECT_EQ(Items(WDC::cPresRiderData).size(), 0u);
  const WDC* craft = wdd.GetWDCbyType(WDC::cInGameCraftData);
  // The value is 0x114401. Under the mask 0x300000 the human's craft gives 0x100000 and the five
  // others 0x200000, the low-resolution kind.
  EXPECT_EQ(craft->item[0].gobNodeTree, 0x100000 | 0x10000 | 0x4400 | 0x1);
  EXPECT_STREQ(craft->item[0].catGobFileName, "\\Gobs\\Teams\\Usa\\UsCr01In");
  for (int i = 1; i < 6; ++i) EXPECT_EQ(craft->item[i].gobNodeTree & 0x300000, 0x200000) << i;
  const WDC* riders = wdd.GetWDCbyType(WDC::cInGameRiderData);
  EXPECT_STREQ(riders->item[1].catItemGobName, "France");
  // The 00 is the wetsuit variation set in SetUp, just as the 01 in UsCr01In is the paint
  // variation.
  EXPECT_STREQ(riders->item[1].catGobFileName, "\\Gobs\\Teams\\France\\FrCh00In");
  EXPECT_TRUE(riders->item[1].purgable && riders->item[1].duplicate);
  const WDC* db = wdd.GetWDCbyType(WDC::cAnimDbData);
  ASSERT_EQ(db->numCatItems, 1);
  EXPECT_STREQ(db->item[0].catItemFileName, "HyAnimG");
  // This item is not taken from an archive, so its name is built into a file path of its own with
  // the ending .AS.
  EXPECT_FALSE(db->item[0].loadFromGob);
  char name[kWorldPathBytes];
  ASSERT_TRUE(db->ConstructFileNameFromEnum(name, 0));
  EXPECT_STREQ(name, "\\Gobs\\HyAnimG.AS");
}

TEST_F(Lists, RescueLeavesTheModeArchiveOut) {
  // The race type stays trick, so the mode alone removes the gobt archive: four texture lists
  // become three and the doubled categories drop to one item.
  request.gameMode = cModeRescue;
  ASSERT_TRUE(Build());
  for (WDC::CatTypeId t : {WDC::cKsiData, WDC::cCollisionRegionData, WDC::cAnimObjData}) EXPECT_EQ(Items(t).size(), 1u);
  for (const std::string& item : Items(WDC::cKtiListData)) EXPECT_EQ(item.find("ObjectsKtis"), std::string::npos);
  // Needed beside the loop, which would also pass on an empty list.
  EXPECT_EQ(Items(WDC::cKtiListData).size(), 3u);
}

TEST_F(Lists, TwoHumansRaceOnLowResolutionCraft) {
  // The second human sits at index 3, not next to the first. With two humans even craft 0 changes
  // from 0x100000 to 0x200000.
  players[3].human = 1;
  ASSERT_TRUE(Build());
  const WDC* craft = wdd.GetWDCbyType(WDC::cInGameCraftData);
  for (int i = 0; i < craft->numCatItems; ++i) EXPECT_EQ(craft->item[i].gobNodeTree & 0x300000, 0x200000) << i;
}

TEST_F(Lists, FrontEndLoad) {
  // Clears the race set by SetUp, definitions included, so the in-game rider list must come out
  // empty.
  request = AppSpecifiedData{};
  request.inFrontEnd = 1;
  request.levelName = "FrontEndLevel";
  request.difficulty = "";
  request.presConfig = &pres;
  pres.numPresRiders = 2;
  pres.presRiderModelName[0] = "Japan";
  pres.presRiderModelName[1] = "Spain";
  pres.numPresCraft = 1;
  pres.presCraftModelName[0] = "Italy";
  ASSERT_TRUE(Build(""));
  // In a race the water comes from the gobe archive, here from gob, and the item is not purgable.
  EXPECT_EQ(Items(WDC::cWaterData), V{"Water@\\Gobs\\Levels\\FE\\Fro_gob"});
  EXPECT_FALSE(wdd.GetWDCbyType(WDC::cWaterData)->item[0].purgable);
  EXPECT_EQ(Items(WDC::cInGameRiderData).size(), 0u);
  EXPECT_EQ(Items(WDC::cPresRiderData), (V{"Japan@\\Gobs\\Teams\\Japan\\JaCh01Pr", "Spain@\\Gobs\\Teams\\Spain\\SpCh01Pr"}));
  EXPECT_EQ(Items(WDC::cPresRiderSwizData).size(), 2u);
  EXPECT_EQ(Items(WDC::cPresCraftData), V{"Italy@\\Gobs\\Teams\\Italy\\ItCr01Pr"});
  EXPECT_EQ(Items(WDC::cCraftContactData).size(), 1u);
  EXPECT_EQ(Items(WDC::cKtiListData), V{"Ktis@\\Gobs\\Levels\\FE\\Fro_pgob"});
  const std::vector<std::string> cams = Items(WDC::cCameraPathData);
  ASSERT_EQ(cams.size(), 10u);
  EXPECT_EQ(cams[0], "MasterShot@\\Gobs\\Levels\\FE\\Fro_gob");
  EXPECT_EQ(cams[9], "Char8Zoom@\\Gobs\\Levels\\FE\\Fro_gob");
  EXPECT_STREQ(wdd.GetWDCbyType(WDC::cAnimDbData)->item[0].catItemFileName, "HyAnimFe");
}

TEST_F(Lists, RefusedRequests) {
  struct Case {
    const char* what;
    int players;
    const char* level;
    const char* report;
  };
  const Case cases[] = {
      {"nine racers", 9, "ArcticLevel", "9 player definitions, at most 8"},
      {"level not in the configuration", 6, "LakeLevel", "config gob info does not exist for level LakeLevel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    request.numberPlayerDefs = c.players;
    request.levelName = c.level;
    // A new definition for each case, so nothing left by the case before can affect the answer.
    WorldDataDefinition fresh;
    WorldTest::Report report;
    EXPECT_FALSE(BuildWorldLoadCatalogue(fresh, &request, config, "Easy", alloc));
    EXPECT_TRUE(report.Has(c.report)) << report.Text();
  }
}

TEST(CameraNames, ByShotId) {
  // Id 10 is the first of the five race shots and 14 the last; the id after that gives null rather
  // than a name.
  EXPECT_STREQ(CamNameFromState(10), "FlyThru");
  EXPECT_STREQ(CamNameFromState(0), "MasterShot");
  EXPECT_STREQ(CamNameFromState(14), "FinishTaunt02");
  EXPECT_EQ(CamNameFromState(15), nullptr);
}

}  // namespace
