// The race loader: which map files a level reads, the AI race it builds
// (humans first, one controller pair per computer player, the difficulty),
// the mode put on its starting line with the race in hand, and damaged or
// missing maps refused by name while the race is still built.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "aimapwriter/AiMapWriter.h"
#include "app/core/MemStore.h"
#include "common/KyrCore/ZFileSystem.h"
#include "game/ai/Race.h"
#include "game/race/CpuAdapters.h"
#include "game/race/Players.h"
#include "game/race/tests/RaceTestKit.h"
#include "game/world/HyWorld.h"
#include "game/world/RaceLoader.h"
#include "game/world/WorldLoader.h"
#include "game/world/tests/WorldTestKit.h"
#include "platform/cdvd/Cdvd.h"
#include "platform/mem/Memory.h"
#include "support/TestPaths.h"

namespace {

// A straight course: start, a bend, the finish.
const char kCourse[] = R"(
map LAKE
grid 2.5 4 0
runout 20
node ainodestart
node bend
node ainodefinish
segment out ainodestart bend
path out 10 10
point 0 0
point 0 60
pylon 0 40 0 1
segment home bend ainodefinish
path home 10 10
point 0 60
point 30 100
)";

// A mode that notes what the loader had handed it when it was put on the
// starting line.
class StartingLineMode : public RaceTest::TestMode {
 public:
  void EnterStartingLine() override {
    ++entered;
    raceAtEntry = aiRace;
  }
  int entered = 0;
  AI::Race* raceAtEntry = nullptr;
  WrapDB* animDb = reinterpret_cast<WrapDB*>(1);
  AI::Map* aiMap = nullptr;
  AI::Map* aiZoneMap = nullptr;
  AI::Race* aiRace = nullptr;
  RaceAiSlots Slots() { return RaceAiSlots{&animDb, &aiMap, &aiZoneMap, &aiRace}; }
};

class RaceLoad : public testing::Test {
 protected:
  void SetUp() override {
    disc = TestPaths::ScratchDir("race-loader-disc");
    std::filesystem::create_directories(disc / "RIPTYD" / "GOBS");
    AiMapWriter::Course course;
    std::string error;
    ASSERT_TRUE(AiMapWriter::ParseCourse(kCourse, &course, &error)) << error;
    ASSERT_TRUE(AiMapWriter::BuildMaps(course, &pathMap, &zoneMap, &error)) << error;
    WriteMap("LAKE.mp", pathMap);
    WriteMap("LAKE.mpz", zoneMap);
    ASSERT_TRUE(Host::Disc::Mount(disc.string()));
    fs.Initialize(KyrCore::ZFileSystem::cFSM_DVD, false);
    fs.SetDeviceAndRoot_CD_Files("\\RIPTYD");
    MemStore::SetFileSystem(&fs);
    store = std::make_unique<MemStore>();
    store->gameHeap.SetHeap(Host::Mem::MainMemory() + 0x06000000u, 0x00400000);
    store->gameHeap.SetName("race loader test heap");
    store->gameHeapAllocator.Init(&store->gameHeap);

    static const char* const kNations[] = {"USA", "France", "Sweden", "Italy", "Russia", "Spain"};
    human = std::make_unique<HumanPlayer>();
    human->playerInfo = PlayerInfo(kNations[0]);
    human->craftInfo = CraftInfo("Generic1");
    world.humanPlayers[0] = human.get();
    world.numberHumanPlayers = 1;
    for (int i = 0; i < 5; ++i) {
      cpus[i] = std::make_unique<CpuPlayer>();
      cpus[i]->playerInfo = PlayerInfo(kNations[i + 1]);
      cpus[i]->craftInfo = CraftInfo(kNations[i + 1]);
      world.cpuPlayers[i] = cpus[i].get();
    }
    world.numberCpuPlayers = 5;
  }
  void TearDown() override { MemStore::SetFileSystem(nullptr); }

  void WriteMap(const char* name, const std::vector<uint8_t>& bytes) {
    std::ofstream(disc / "RIPTYD" / "GOBS" / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // One load of level in difficulty into a fresh game heap.
  bool Load(const char* level, const char* difficulty) {
    store->gameHeap.SetHeap(Host::Mem::MainMemory() + 0x06000000u, 0x00400000);
    store->gameHeapAllocator.Init(&store->gameHeap);
    options = HyWorldLoader::InGameLoadConfig(level, difficulty);
    loader = std::make_unique<HyWorldLoader>(&world, store.get(), options);
    loader->animDb = reinterpret_cast<WrapDB*>(0x1230);
    mode = std::make_unique<StartingLineMode>();
    HyRaceLoader raceLoader(mode.get(), mode->Slots(), loader.get(), level, difficulty);
    return raceLoader.Load();
  }

  std::filesystem::path disc;
  std::vector<uint8_t> pathMap, zoneMap;
  KyrCore::ZFileSystem fs;
  std::unique_ptr<MemStore> store;
  HyWorld world;
  std::unique_ptr<HumanPlayer> human;
  std::unique_ptr<CpuPlayer> cpus[5];
  HyWorldLoader::WorldLoadConfig options{};
  std::unique_ptr<HyWorldLoader> loader;
  std::unique_ptr<StartingLineMode> mode;
};

TEST(RaceLoaderNames, LevelsToShortMapNames) {
  const char* const cases[][2] = {{"LakeLevel", "LAKE"},          {"ArcticLevel", "ARCTIC"},
                                  {"RescueCanyonLevel", "RCANYON"}, {"SwampLevel", "SWAMP"},
                                  {"lakelevel", nullptr},          {"FrontEndLevel", nullptr},
                                  {nullptr, nullptr}};
  for (const auto& c : cases) {
    const char* name = ConvertLevelName(c[0]);
    if (c[1])
      EXPECT_STREQ(name, c[1]) << c[0];
    else
      EXPECT_EQ(name, nullptr) << (c[0] ? c[0] : "(null)");
  }
}

// LAKE: both maps read by their names, the race built with the human first
// and a controller pair per computer player, then the starting line.
TEST_F(RaceLoad, BuildsTheRaceHumansFirstThenPutsTheModeOnTheLine) {
  WorldTest::Report report;
  ASSERT_TRUE(Load("LakeLevel", "Medium"));
  EXPECT_TRUE(report.Has("..file: LAKE.mp\n")) << report.Text();
  EXPECT_TRUE(report.Has("..file: LAKE.mpz\n")) << report.Text();
  EXPECT_TRUE(report.Has("..sizeAIHeaps = ")) << report.Text();
  EXPECT_FALSE(report.Has("no aiMap")) << report.Text();

  EXPECT_EQ(mode->animDb, reinterpret_cast<WrapDB*>(0x1230));
  ASSERT_NE(mode->aiMap, nullptr);
  ASSERT_NE(mode->aiZoneMap, nullptr);
  AI::Race* race = mode->aiRace;
  ASSERT_NE(race, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(race) % 16, 0u);
  EXPECT_EQ(mode->entered, 1);
  EXPECT_EQ(mode->raceAtEntry, race);
  EXPECT_FALSE(race->active);
  EXPECT_EQ(race->difficulty, 1);

  ASSERT_EQ(race->numberGuys, 6);
  EXPECT_TRUE(race->guys[0]->isHuman());
  EXPECT_STREQ(race->guys[0]->guyInfo.name, "USA");
  ASSERT_EQ(race->numberAiGuys, 5);
  for (int k = 0; k < 5; ++k) {
    auto* boat = dynamic_cast<CpuBoatController*>(race->aiGuys[k]->boatController);
    ASSERT_NE(boat, nullptr) << k;
    EXPECT_EQ(boat->cpuPlayer, cpus[k].get()) << k;
    EXPECT_STREQ(boat->boatInfo->name, cpus[k]->craftInfo.name) << k;
    EXPECT_STREQ(race->guys[k + 1]->guyInfo.name, cpus[k]->playerInfo.name) << k;
    EXPECT_FALSE(race->guys[k + 1]->isHuman()) << k;
  }
}

TEST_F(RaceLoad, DifficultyNames) {
  const std::pair<const char*, int> cases[] = {{"Easy", 0}, {"Medium", 1}, {"Difficult", 2}, {"Hard", 2}};
  for (const auto& c : cases) {
    ASSERT_TRUE(Load("LakeLevel", c.first)) << c.first;
    ASSERT_NE(mode->aiRace, nullptr) << c.first;
    EXPECT_EQ(mode->aiRace->difficulty, c.second) << c.first;
  }
}

// A path map cut short, pointing its map record outside the file, leaving no
// room for the record, or refused by the AI's own check: no path map, the
// warning names the file, the zone map and the race are still there.
TEST_F(RaceLoad, DamagedMapsAreRefusedByName) {
  struct Damage {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> shortFile(pathMap.begin(), pathMap.begin() + 4);
  std::vector<uint8_t> outside = pathMap, noRoom = pathMap, badMagic = pathMap;
  const uint32_t far = static_cast<uint32_t>(pathMap.size()) + 64;
  const uint32_t late = (static_cast<uint32_t>(pathMap.size()) - 8) & ~3u;
  std::memcpy(outside.data() + 4, &far, 4);
  std::memcpy(noRoom.data() + 4, &late, 4);
  std::memset(badMagic.data(), 0, 4);
  const Damage damages[] = {{"short", shortFile},
                            {"offset outside", outside},
                            {"record does not fit", noRoom},
                            {"bad magic", badMagic}};
  for (const Damage& d : damages) {
    WriteMap("LAKE.mp", d.bytes);
    ASSERT_TRUE(Host::Disc::Mount(disc.string()));  // the disc's layout is taken at mounting
    WorldTest::Report report;
    ASSERT_TRUE(Load("LakeLevel", "Easy")) << d.what;
    EXPECT_EQ(mode->aiMap, nullptr) << d.what;
    EXPECT_NE(mode->aiZoneMap, nullptr) << d.what;
    EXPECT_NE(mode->aiRace, nullptr) << d.what;
    EXPECT_EQ(mode->entered, 1) << d.what;
    EXPECT_TRUE(report.Has("no aiMap: level=LAKE, difficulty=Easy, mapName=LAKE.mp is damaged")) << report.Text();
  }
}

// A missing zone map, and a level with no AI map at all.
TEST_F(RaceLoad, MissingMapsLeaveTheRaceWithoutThem) {
  std::filesystem::remove(disc / "RIPTYD" / "GOBS" / "LAKE.mpz");
  ASSERT_TRUE(Host::Disc::Mount(disc.string()));
  {
    WorldTest::Report report;
    ASSERT_TRUE(Load("LakeLevel", "Medium"));
    EXPECT_NE(mode->aiMap, nullptr);
    EXPECT_EQ(mode->aiZoneMap, nullptr);
    EXPECT_TRUE(report.Has("no aiMap: level=LAKE, difficulty=Medium, mapName=LAKE.mpz - cpu players will not be active"))
        << report.Text();
  }
  WorldTest::Report report;
  ASSERT_TRUE(Load("MoonLevel", "Medium"));
  EXPECT_EQ(mode->aiMap, nullptr);
  EXPECT_EQ(mode->aiZoneMap, nullptr);
  EXPECT_NE(mode->aiRace, nullptr);
  EXPECT_EQ(mode->entered, 1);
  EXPECT_TRUE(report.Has("no aiMap: level=MoonLevel, difficulty=Medium: the level has no AI map")) << report.Text();
  EXPECT_FALSE(report.Has("..file:")) << report.Text();
}

}  // namespace
