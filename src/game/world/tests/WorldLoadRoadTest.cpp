// The table-driven load road: the purge between the passes and the loads
// that cannot make a usable world, each named on standard error with the
// file it needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/core/MemStore.h"
#include "common/KyrCore/Allocators.h"
#include "common/KyrCore/ZFileSystem.h"
#include "game/world/World.h"
#include "game/world/tests/WorldTestKit.h"
#include "gobwriter/GobWriter.h"
#include "platform/cdvd/Cdvd.h"
#include "platform/mem/Memory.h"
#include "support/TestPaths.h"

namespace {

// Purging clears the bytes and the used count but leaves the heap's top where it was, so memory
// given out before a purge is not given out again after it.
TEST(PurgeTempHeap, ZeroesWhatWasHandedOutAndKeepsItsPlace) {
  KyrCore::TopDownStackHeap heap;
  heap.SetHeap(Host::Mem::MainMemory() + 0x04800000u, nullptr);
  KyrCore::ZTopDownStackAllocator alloc(&heap);
  auto* a = static_cast<uint8_t*>(alloc.zmallocAligned(100, 4));
  auto* b = static_cast<uint8_t*>(alloc.zmallocAligned(50, 4));
  ASSERT_TRUE(a && b);
  // Both fills are non-zero, so the zero counts below can only come from the purge.
  std::memset(a, 0xAB, 100);
  std::memset(b, 0xCD, 50);
  const uint32_t tos = heap.tos;
  ASSERT_GT(heap.sizeUsed, 0);

  HyWorldLoaderV2::PurgeTempHeap(heap);
  EXPECT_EQ(heap.sizeUsed, 0);
  EXPECT_EQ(heap.tos, tos) << "the purged bytes are not handed out again";
  EXPECT_EQ(std::count(a, a + 100, 0), 100);
  EXPECT_EQ(std::count(b, b + 50, 0), 50);
  auto* c = static_cast<uint8_t*>(alloc.zmallocAligned(16, 4));
  // The end of c may equal b, as c + 16 < b + 1 allows, but may not reach into it.
  EXPECT_LT(c + 16, b + 1) << "a later allocation lies below the purged bytes";
}

// A disc with a configuration archive and whatever files a case adds; a
// memory store whose game and temporary heaps lie in main memory.
class LoadRoad : public testing::Test {
 protected:
  // Mounts a disc that has the GOBS folder but no archives, so a load that passes the
  // configuration and racer checks stops at a required file it cannot read.
  void SetUp() override {
    disc = TestPaths::ScratchDir("world-road-disc");
    std::filesystem::create_directories(disc / "RIPTYD" / "GOBS");
    ASSERT_TRUE(Host::Disc::Mount(disc.string()));
    fs.Initialize(KyrCore::ZFileSystem::cFSM_DVD, false);
    fs.SetDeviceAndRoot_CD_Files("\\RIPTYD");
    // MemStore keeps this pointer to a fixture member in static state, so TearDown takes it away
    // again before fs is destroyed.
    MemStore::SetFileSystem(&fs);
    store = std::make_unique<MemStore>();
    // The game heap ends at 0x04400000, short of the temporary heap's address 0x04800000; the
    // configuration is copied to 0x04900000, apart from both.
    store->gameHeap.SetHeap(Host::Mem::MainMemory() + 0x04000000u, 0x00400000);
    store->gameHeap.SetName("road test game heap");
    store->gameHeapAllocator.Init(&store->gameHeap);
    store->tmpHeap.SetHeap(Host::Mem::MainMemory() + 0x04800000u, nullptr);
    store->tmpHeapAllocator.Init(&store->tmpHeap);

    // The configuration: the front end's level complete, the lake's
    // without its archive for the medium difficulty.
    GobWriter::Builder b;
    GobWriter::Node& levels = b.Root().Child("Levels");
    levels.Child("FrontEndLevel").String("gob", "FE").String("pgob", "FEP");
    GobWriter::Node& lake = levels.Child("LakeLevel");
    lake.String("gob", "LAKE").String("pgob", "LAKEP").String("gobc", "LAKEC").String("gobt", "LAKET");
    lake.String("gobr", "LAKER").String("gobe", "LAKEW").String("gobd", "LAKEW");
    const std::vector<uint8_t> image = b.Write();
    uint8_t* cfg = Host::Mem::MainMemory() + 0x04900000u;
    // image ends with SetUp but configGob is a plain pointer, so the archive needs a copy that
    // stays.
    std::memcpy(cfg, image.data(), image.size());
    store->configGob = cfg;

    for (PlayerDef& d : defs) d = PlayerDef{};
    const char* const riders[] = {"USA", "France", "Sweden", "Spain", "Russia", "Italy", "Brazil", "Japan"};
    for (int i = 0; i < 8; ++i) {
      defs[i].riderName = riders[i];
      defs[i].craftName = riders[i];
      defs[i].riderWetsuitVariation = defs[i].craftPaintVariation = 1;
    }
  }
  void TearDown() override { MemStore::SetFileSystem(nullptr); }

  // A load of level; racers are definitions 0.. of defs, the first humans of
  // them human. Its answer; the report the load printed in *text.
  int Load(const char* level, const char* difficulty, int racers, int humans, bool frontEnd, std::string* text) {
    HyWorldLoader::WorldLoadConfig options = frontEnd ? HyWorldLoader::FrontEndLoadConfig(level)
                                                      : HyWorldLoader::InGameLoadConfig(level, difficulty);
    // Written for all eight definitions so that no human flag remains from an earlier load in the
    // same test.
    for (int i = 0; i < 8; ++i) defs[i].human = i < humans;
    HyWorldPresentationLoader::PresConfig pres{};
    AppSpecifiedData request{};
    request.inFrontEnd = frontEnd;
    request.loadConfig = &options;
    request.presConfig = &pres;
    request.playerDefs = defs;
    request.numberPlayerDefs = racers;
    request.levelName = level;
    request.raceType = cRaceTypeCombo;
    request.gameMode = cModeSingle;
    // A new world for each load, initialised on the game heap before the loader is given it.
    world = std::make_unique<HyWorld>();
    world->InitWorld(nullptr, nullptr, &store->gameHeapAllocator, nullptr, nullptr);
    HyWorldLoaderV2 loader(world.get(), store.get(), options);
    loader.AddPlayerDefs(defs, racers);
    // applicationWorld is the slot for the application's world; it starts null, and the test
    // checks that a failed load leaves it so.
    const WorldApp::Services services{nullptr, {nullptr, nullptr}, &applicationWorld, nullptr, nullptr, nullptr};
    WorldApp::Use(&services);
    WorldTest::Report report;
    const int result = loader.Load(&request);
    // services is a local, so it is withdrawn before the function returns.
    WorldApp::Use(nullptr);
    *text = report.Text();
    tmpUsedAfter = store->tmpHeap.sizeUsed;
    return result;
  }

  std::filesystem::path disc;
  KyrCore::ZFileSystem fs;
  std::unique_ptr<MemStore> store;
  std::unique_ptr<HyWorld> world;
  PlayerDef defs[8];
  // Starts at -1 so that the check for 0 fails if no load has run.
  int32_t tmpUsedAfter = -1;
  HyWorld* applicationWorld = nullptr;
};

// Each load fails and its standard error names the file (console path and
// where it is on the host disc) or the key it needed.
TEST_F(LoadRoad, ALoadWithoutARequiredItemFailsNamingTheFile) {
  // said holds fragments that are searched for one by one, because the text between them is not
  // fixed here. DISC stands for the scratch directory, which is known only at run time.
  const struct Case {
    const char* name;
    const char* level;
    const char* difficulty;
    int racers, humans;
    bool frontEnd;
    std::vector<std::string> said;
  } cases[] = {
      {"no archive key for the difficulty", "LakeLevel", "Medium", 6, 1, false,
       {"riptyd: the world LakeLevel needs the key Levels/LakeLevel/gobm of the configuration archive \\GOBS\\CFG.GOB"}},
      {"no entry for the level", "ArcticLevel", "Easy", 6, 1, false,
       {"needs the key Levels/ArcticLevel of the configuration archive \\GOBS\\CFG.GOB"}},
      {"three human players", "LakeLevel", "Easy", 6, 3, false,
       {"riptyd: the world LakeLevel cannot hold 6 racers (3 human)"}},
      {"seven computer racers", "LakeLevel", "Easy", 8, 1, false, {"cannot hold 8 racers (1 human)"}},
      {"the first racer's team archive", "LakeLevel", "Easy", 6, 1, false,
       {"riptyd: the world LakeLevel needs the file \\Gobs\\Teams\\Usa\\UsCh01In.GOB (cdrom0:",
        "on the host DISC/RIPTYD/", "UsCh01In.GOB), which cannot be read"}},
      {"the front end's water (static pass)", "FrontEndLevel", "", 0, 0, true,
       {"riptyd: the world FrontEndLevel needs the file \\Gobs\\Levels\\FE\\FE.GOB (cdrom0:", "which cannot be read"}},
  };
  // The rows fail at different stages: a configuration key, the racer count, or a file. Eight
  // racers with one human means seven computer racers, which is refused although the definitions
  // number no more than eight.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    EXPECT_EQ(Load(c.level, c.difficulty, c.racers, c.humans, c.frontEnd, &text), 0);
    // Taken by value, since DISC is replaced in the copy while the table stays const.
    for (std::string s : c.said) {
      if (const size_t at = s.find("DISC"); at != std::string::npos) s.replace(at, 4, disc.string());
      EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
    }
    EXPECT_EQ(text.find("world " + std::string(c.level) + " loaded"), std::string::npos) << "no load report";
    EXPECT_EQ(tmpUsedAfter, 0) << "the temporary heap is purged on the way out";
    EXPECT_EQ(applicationWorld, nullptr) << "a failed load's world is not the application's";
  }
}

}  // namespace
