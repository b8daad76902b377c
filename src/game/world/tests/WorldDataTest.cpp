// The world-data catalogue: the table's categories, item overflow, the
// level and team archive paths, disc names, the team mappings, and level
// archive names that cannot be used in a path.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/KyrCore/Allocators.h"
#include "common/KyrCore/ZLog.h"
#include "common/gob/Gob.h"
#include "game/world/WorldData.h"
#include "gobwriter/GobWriter.h"
#include "platform/mem/Memory.h"
#include "game/world/tests/WorldTestKit.h"

namespace {

using WDC = WorldDataCategory;

using WorldTest::Report;

// Gives each test its own definition, already initialised with the standard categories for an
// Arctic combo race. The definition keeps only a pointer to `request`, so both are members and
// last as long as the test body needs them.
struct Catalogue : testing::Test {
  KyrCore::StackHeap heap;
  KyrCore::ZStackAllocator alloc;
  AppSpecifiedData request{};
  WorldDataDefinition def;
  void SetUp() override {
    // The heap runs from 0x04000000 for 0x00400000 bytes and so ends at 0x04400000, below the
    // 0x04800000 where the level test places its archive image. Moving or growing it must keep the
    // two apart.
    heap.SetHeap(Host::Mem::MainMemory() + 0x04000000u, 0x00400000);
    heap.SetName("catalogue test heap");
    alloc.Init(&heap);
    request.levelName = "ArcticLevel";
    request.raceType = cRaceTypeCombo;
    def.appData = &request;
    // The request must be filled in and attached before this call. A fatal failure here makes
    // gtest skip the test body, so no test runs on a half-built table.
    ASSERT_TRUE(def.InitStandardGobLoadSettings(alloc, ""));
  }
};

TEST_F(Catalogue, EveryTypeHasOneCategoryInTableOrder) {
  ASSERT_EQ(def.numCategories, 30);
  for (int t = 0; t < WDC::cNumCatTypes; ++t) {
    const WDC* c = def.GetWDCbyType(WDC::CatTypeId(t));
    ASSERT_NE(c, nullptr) << t;
    int found = 0;
    // The comparison adds 0 or 1 for each entry, so a sum of 1 rules out both a missing type and a
    // duplicate one.
    for (int i = 0; i < 30; ++i) found += def.dataCategories[i]->catType == t;
    EXPECT_EQ(found, 1) << t;
  }
  // Ids just outside either end of the table yield null, so a caller must check the result before
  // using it.
  EXPECT_EQ(def.GetWDCbyType(WDC::CatTypeId(30)), nullptr);
  EXPECT_EQ(def.GetWDCbyType(WDC::CatTypeId(-1)), nullptr);
  const WDC* water = def.GetWDCbyType(WDC::cWaterData);
  EXPECT_STREQ(water->catLabConfigName, "WATER");
  EXPECT_STREQ(water->item[0].catGobFileName, "LevelDif");
  EXPECT_EQ(water->item[0].catFolder, 0x2);
  EXPECT_EQ(water->item[0].loadFromGob, 1);
  EXPECT_EQ(water->gobMemUsage, WDC::cMemGobPurgable);
  EXPECT_EQ(water->appData, &request);
  EXPECT_TRUE(WDC::ShouldDuplicate(WDC::cWaterData));
  EXPECT_FALSE(WDC::ShouldDuplicate(WDC::cKsiData));
  // The static lookups do not share one failure value for an unknown type: the gob name is a
  // printable text, the extension is null and the folder is 1.
  EXPECT_STREQ(WDC::DefaultGobForType(WDC::CatTypeId(40)), "not in gob");
  EXPECT_EQ(WDC::ExtensionForFileType(WDC::CatTypeId(40)), nullptr);
  EXPECT_EQ(WDC::DefaultFolderForFileType(WDC::CatTypeId(40)), 1);
}

TEST_F(Catalogue, AThirtyFirstItemIsRefused) {
  WDC* kmis = def.GetWDCbyType(WDC::cKmiData);
  // Each add returns the slot it filled, 0 to 29 here. The refused one below returns -1 and leaves
  // the count at 30.
  for (int i = 0; i < 30; ++i) EXPECT_EQ(kmis->AddGobItem("Kmi", alloc, false, false), i);
  Report report;
  EXPECT_EQ(kmis->AddGobItem("Extra", alloc, false, false), -1);
  EXPECT_NE(report.Text().find("too many items in this catagory: Extra\n"), std::string::npos);
  EXPECT_EQ(kmis->numCatItems, 30);
  EXPECT_EQ(kmis->item[29].dataState, WDC::cDataNamesRead);
  // Slot 0 keeps the gob name it was given at initialisation even after an item is added there.
  // Later slots added without a gob name stay null, and the level fix-up relies on that to pass
  // over them.
  EXPECT_STREQ(kmis->item[0].catGobFileName, "Level");
  EXPECT_EQ(kmis->item[1].catGobFileName, nullptr);
}

// A configuration archive with the levels' gob names under "Levels".
std::vector<uint8_t> ConfigArchive(const char* arcticGobm) {
  GobWriter::Builder b;
  GobWriter::Node& levels = b.Root().Child("Levels");
  GobWriter::Node& arctic = levels.Child("ArcticLevel");
  // `gob` serves both as the level's folder and as the file for "Level". The other keys supply
  // only the file part, and `gobm` alone varies so that a case can plant a bad name.
  arctic.String("gob", "ARCTIC").String("pgob", "ARCTICP").String("gobc", "ARCTICC").String("gobt", "ARCTICT");
  arctic.String("gobr", "ARCTICR").String("gobe", "ARCTICE").String("gobm", arcticGobm).String("gobd", "ARCTICD");
  GobWriter::Node& lake = levels.Child("LakeLevel");
  lake.String("gob", "LAKE");  // no other keys
  return b.Write();
}

TEST_F(Catalogue, LevelGobNamesComeFromTheConfigurationArchive) {
  const std::string longName(300, 'a');
  struct Case {
    const char* gob;
    const char* level;
    RaceTypeID raceType;
    const char* difficulty;
    const char* gobm;  // the archive's "gobm" text
    const char* path;
    const char* report;  // nullptr: none
  };
  // A path is the level folder plus one name picked by gob kind: "LevelDif" with "Medium" reads
  // `gobm` and gives ARCTIC\ARCTICM. "LevelMode" picks by race type instead. When the name is
  // missing or refused, the path stops after the folder's separator, and an unknown level leaves
  // the folder empty too, hence the doubled separator. Difficulty is case-sensitive: "medium"
  // finds nothing.
  const Case cases[] = {
      {"Level", "ArcticLevel", cRaceTypeCombo, "Easy", "ARCTICM", "\\Gobs\\Levels\\ARCTIC\\ARCTIC", nullptr},
      {"levelp", "ArcticLevel", cRaceTypeCombo, "Easy", "ARCTICM", "\\Gobs\\Levels\\ARCTIC\\ARCTICP", nullptr},
      {"LevelMode", "ArcticLevel", cRaceTypeTrick, "Easy", "ARCTICM", "\\Gobs\\Levels\\ARCTIC\\ARCTICT", nullptr},
      {"LevelMode", "ArcticLevel", cRaceTypeTime, "Easy", "ARCTICM", "\\Gobs\\Levels\\ARCTIC\\ARCTICR", nullptr},
      {"LevelMode", "ArcticLevel", RaceTypeID(9), "Easy", "ARCTICM", "\\Gobs\\Levels\\ARCTIC\\",
       "raceType unknown: 9"},
      {"LevelDif", "ArcticLevel", cRaceTypeCombo, "Medium", "ARCTICM", "\\Gobs\\Levels\\ARCTIC\\ARCTICM", nullptr},
      {"LevelDif", "ArcticLevel", cRaceTypeCombo, "Difficult", "ARCTICM", "\\Gobs\\Levels\\ARCTIC\\ARCTICD", nullptr},
      {"LevelDif", "ArcticLevel", cRaceTypeCombo, "medium", "ARCTICM", "\\Gobs\\Levels\\ARCTIC\\",
       "config gob info does not exist for level ArcticLevel"},
      {"LevelDif", "LakeLevel", cRaceTypeCombo, "Easy", "ARCTICM", "\\Gobs\\Levels\\LAKE\\",
       "config gob info does not exist for level LakeLevel"},
      {"Level", "NoSuchLevel", cRaceTypeCombo, "Easy", "ARCTICM", "\\Gobs\\Levels\\\\",
       "config gob info does not exist for level NoSuchLevel"},
      {"Common", "ArcticLevel", cRaceTypeCombo, "Easy", "ARCTICM", "\\Gobs\\Common", nullptr},
      // Names from the archive that would leave the archive folder or the path.
      {"LevelDif", "ArcticLevel", cRaceTypeCombo, "Medium", "..\\..\\SYSTEM", "\\Gobs\\Levels\\ARCTIC\\",
       "not a file name"},
      {"LevelDif", "ArcticLevel", cRaceTypeCombo, "Medium", "A/B", "\\Gobs\\Levels\\ARCTIC\\", "not a file name"},
      {"LevelDif", "ArcticLevel", cRaceTypeCombo, "Medium", "cdrom0:X", "\\Gobs\\Levels\\ARCTIC\\",
       "not a file name"},
      {"LevelDif", "ArcticLevel", cRaceTypeCombo, "Medium", longName.c_str(), "\\Gobs\\Levels\\ARCTIC\\",
       "not a file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.gob) + " " + c.level + " " + c.difficulty + " " + std::to_string(c.raceType));
    const std::vector<uint8_t> bytes = ConfigArchive(c.gobm);
    uint8_t* image = Host::Mem::MainMemory() + 0x04800000u;
    std::memcpy(image, bytes.data(), bytes.size());
    Gobs::Gob config;
    ASSERT_TRUE(config.Open(image, bytes.size(), "CFG.GOB"));
    // The fix-up overwrites gob names in place, so each case needs an untouched definition. The
    // allocator is shared and is not reset between cases, so the fixture's heap has to hold the
    // allocations of them all.
    WorldDataDefinition d;
    AppSpecifiedData r{};
    r.levelName = c.level;
    r.raceType = c.raceType;
    d.appData = &r;
    ASSERT_TRUE(d.InitStandardGobLoadSettings(alloc, ""));
    WDC* cat = d.GetWDCbyType(WDC::cWaterData);
    // The kind is swapped in after initialisation and before the fix-up, which reads it as a
    // selector and then replaces the pointer with the finished path.
    cat->item[0].catGobFileName = const_cast<char*>(c.gob);
    Report report;
    const bool ok = d.FixupLevelFolderReferences(config, c.difficulty, alloc);
    EXPECT_STREQ(cat->item[0].catGobFileName, c.path);
    EXPECT_EQ(cat->item[1].catGobFileName, nullptr);  // items without a gob name are left alone
    if (c.report) {
      EXPECT_NE(report.Text().find(c.report), std::string::npos) << report.Text();
      EXPECT_FALSE(ok);
    } else if (c.level == std::string("ArcticLevel")) {
      EXPECT_TRUE(ok) << report.Text();
    }
    // Team items wait for the team fix-up.
    EXPECT_STREQ(d.GetWDCbyType(WDC::cInGameRiderData)->item[0].catGobFileName, "Team");
  }
}

TEST_F(Catalogue, TeamGobPathsFollowTheGobFlags) {
  struct Case {
    int32_t flags;
    const char* path;
  };
  // In the first row 0x1 selects Usa and "Us", 0x4000 "Cr", 0x10000 "01" and 0x400 "In", giving
  // UsCr01In; 0x200000 leaves no trace in the path. Where two variation bits are set, as in the
  // fifth row, the lower one wins and gives 02. With no team bit, both the team folder and the
  // two-letter prefix drop out.
  const Case cases[] = {
      {0x200000 | 0x10000 | 0x4400 | 0x1, "\\Gobs\\Teams\\Usa\\UsCr01In"},
      {0x2000 | 0x8000 | 0x400 | 0x1, "\\Gobs\\Teams\\Usa\\UsCh00In"},
      {0x2000 | 0x80000 | 0x1000 | 0x100, "\\Gobs\\Teams\\Generic1\\GeCh04Pr"},
      {0x4000 | 0x400 | 0x40 | 0x2, "\\Gobs\\Teams\\Brazil\\BrCr01In"},  // lowest team bit; no variation: 01
      {0x4000 | 0x20000 | 0x40000 | 0x400 | 0x200, "\\Gobs\\Teams\\Generic2\\GeCr02In"},
      {0x2000 | 0x400, "\\Gobs\\Teams\\Ch01In"},
  };
  WDC* riders = def.GetWDCbyType(WDC::cInGameRiderData);
  // All items are added before the single fix-up. The category starts with no counted items, so
  // slot i belongs to case i in the comparison below.
  for (const Case& c : cases) ASSERT_GE(riders->AddGobItem("RiderModels", "Team", c.flags, alloc, true, true), 0);
  def.FixupTeamFolderReferences(alloc);
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_STREQ(riders->item[i].catGobFileName, cases[i].path) << i;
}

TEST_F(Catalogue, DiscNamesOfItems) {
  WDC* db = def.GetWDCbyType(WDC::cAnimDbData);
  ASSERT_EQ(db->AddGobItem("no node", alloc, false, false), 0);
  db->item[0].catItemFileName = const_cast<char*>("HyAnimG");
  char buf[kWorldPathBytes];
  ASSERT_TRUE(db->ConstructFileNameFromEnum(buf, 0));
  EXPECT_STREQ(buf, "\\Gobs\\HyAnimG.AS");
  // No modulo: an item past the count is refused.
  Report report;
  // Only slot 0 has been added, so index 1 fails rather than wrapping round to it.
  EXPECT_FALSE(db->ConstructFileNameFromEnum(buf, 1));
  // An item name that climbs out of its folder is refused, just as in the level archive names.
  db->item[0].catItemFileName = const_cast<char*>("..\\CFG");
  EXPECT_FALSE(db->ConstructFileNameFromEnum(buf, 0));

  WDC* water = def.GetWDCbyType(WDC::cWaterData);
  water->AddGobItem("Water", alloc, false, false);
  // The item name is used twice here, as the level's folder and as the file's stem.
  water->item[0].catItemFileName = const_cast<char*>("ARCTIC");
  ASSERT_TRUE(water->ConstructFileNameFromEnum(buf, 0));
  EXPECT_STREQ(buf, "Levels\\ARCTIC\\ARCTIC.H2O");

  WDC* craft = def.GetWDCbyType(WDC::cInGameCraftData);
  craft->AddGobItem("CraftModels", alloc, false, false);
  // These folder bits combine into one nested path. The item name becomes the team folder, while
  // the file itself is always called "craft".
  craft->item[0].catFolder = 0x4 | 0x20 | 0x8 | 0x800 | 0x40;
  craft->item[0].catItemFileName = const_cast<char*>("Usa");
  ASSERT_TRUE(craft->ConstructFileNameFromEnum(buf, 0));
  EXPECT_STREQ(buf, "Common\\Teams\\Usa\\Craft\\Paint01\\InGame_LoRes\\craft.KMI");
}

TEST(TeamFlags, Mappings) {
  // The position in this list is the expected loading index. It is not the order of the flag bits:
  // Brazil is index 6 but has flag 0x2.
  const char* const order[] = {"Usa", "France", "Sweden", "Spain", "Russia", "Italy", "Brazil", "Japan",
                               "Generic1", "Generic2"};
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(GetLoadingIndexForTeam(order[i]), i);
    EXPECT_EQ(GetFlagForTeam(i), GetFlagForTeam(order[i])) << order[i];
  }
  // Team names match whatever their case. An unknown name or an index past the list falls back to
  // the first team, Usa, with flag 0x1 and index 0.
  EXPECT_EQ(GetFlagForTeam("jApAn"), 0x10);
  EXPECT_EQ(GetFlagForTeam("Atlantis"), 0x1);
  EXPECT_EQ(GetLoadingIndexForTeam("Atlantis"), 0);
  EXPECT_EQ(GetFlagForTeam(12), 0x1);
  // Variations 0 to 4 each have their own bit, doubling from 0x8000. Anything outside that range,
  // here 5 and the -1 that stands in for v == 6, gets the bit of variation 1, which agrees with
  // the "01" a path receives when no variation bit is set.
  const int32_t variations[] = {0x8000, 0x10000, 0x20000, 0x40000, 0x80000, 0x10000, 0x10000};
  for (int v = 0; v < 7; ++v) EXPECT_EQ(GetFlagForVariation(v == 6 ? -1 : v), variations[v]) << v;
}

}  // namespace
