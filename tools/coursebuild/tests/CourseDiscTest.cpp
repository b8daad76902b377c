// The courses on the sample disc as the world loader finds them: the
// configuration archive's keys, turned into paths by the catalogue's own
// level fix-up for every race type and difficulty (and for the front end's
// background), name archives the disc holds, and each level item's node is
// where the gob loader looks.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/KyrCore/Allocators.h"
#include "common/gob/Gob.h"
#include "game/audio/EnvSound.h"
#include "game/world/WorldLoadLists.h"
#include "mkdisc/DiscContent.h"
#include "platform/cdvd/Cdvd.h"
#include "platform/mem/Memory.h"
#include "support/TestPaths.h"

namespace {

using WDC = WorldDataCategory;

// The node path the gob loader reads for an item of the category.
std::vector<std::string> NodePath(WDC::CatTypeId type, const char* node) {
  switch (type) {
    case WDC::cKtiListData: return {"Ktis"};
    case WDC::cCameraPathData: return {"Cameras", node};
    case WDC::cSkyKmiData: return {node, "Kmis"};
    default: return {node};
  }
}

TEST(CourseOnDisc, EveryLevelItemFindsItsArchiveAndNode) {
  std::vector<Mkdisc::DiscFile> files;
  std::vector<Mkdisc::LevelEntry> levels;
  std::string error;
  ASSERT_TRUE(Mkdisc::CourseFiles((TestPaths::SourceDir() / "assets/courses").string(), &files, &levels, &error))
      << error;
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels[0].level, "FrontEndLevel");
  EXPECT_EQ(levels[1].level, "LakeLevel");
  // The disc's files by the name the disc layer looks them up by.
  Host::Mem::Init();
  std::map<std::string, const Mkdisc::DiscFile*> disc;
  for (const Mkdisc::DiscFile& f : files)
    if (f.path.rfind("RIPTYD/GOBS/", 0) == 0) disc[Host::Disc::CanonicalName(f.path)] = &f;
  EXPECT_EQ(disc.size(), 10u);

  const std::vector<uint8_t> config = Mkdisc::ConfigArchive(levels);
  uint8_t* at = Host::Mem::MainMemory() + 0x06800000u;
  std::memcpy(at, config.data(), config.size());
  Gobs::Gob configGob;
  ASSERT_TRUE(configGob.Open(at, config.size(), "CFG.GOB"));
  at += (config.size() + 0xFFFF) & ~size_t{0xFFFF};
  // Every archive opened once, in console memory.
  std::map<std::string, Gobs::Gob> opened;
  for (const auto& [name, f] : disc) {
    std::memcpy(at, f->bytes.data(), f->bytes.size());
    ASSERT_TRUE(opened[name].Open(at, f->bytes.size(), name.c_str())) << name;
    at += (f->bytes.size() + 0xFFFF) & ~size_t{0xFFFF};
  }

  // Every race type and difficulty at the lake, and the front end's
  // background as the front end asks for it.
  struct Load {
    const char* level;
    RaceTypeID race;
    const char* difficulty;
    bool frontEnd;
  };
  std::vector<Load> loads;
  for (const RaceTypeID race : {cRaceTypeCombo, cRaceTypeTrick, cRaceTypeTime})
    for (const char* difficulty : {"Easy", "Medium", "Difficult"}) loads.push_back({"LakeLevel", race, difficulty, false});
  loads.push_back({"FrontEndLevel", cRaceTypeCombo, "", true});
  std::set<std::string> used;
  for (const Load& load : loads) {
    {
      const RaceTypeID race = load.race;
      const char* difficulty = load.difficulty;
      SCOPED_TRACE(std::string(load.level) + " " + std::to_string(int(race)) + " " + difficulty);
      KyrCore::StackHeap heap;
      heap.SetHeap(Host::Mem::MainMemory() + 0x06000000u, 0x00400000);
      KyrCore::ZStackAllocator alloc;
      alloc.Init(&heap);
      AppSpecifiedData request{};
      request.levelName = load.level;
      request.difficulty = difficulty;
      request.raceType = race;
      request.gameMode = cModeSingle;
      request.inFrontEnd = load.frontEnd;
      WorldDataDefinition wdd;
      ASSERT_TRUE(BuildWorldLoadCatalogue(wdd, &request, configGob, difficulty, alloc));
      std::vector<std::string> missing;
      for (int c = 0; c < wdd.numCategories; ++c) {
        const WDC& cat = *wdd.dataCategories[c];
        for (int i = 0; i < cat.numCatItems; ++i) {
          const WDC::DataItem& it = cat.item[i];
          if (!it.catGobFileName || std::strncmp(it.catGobFileName, "\\Gobs\\Levels\\", 13) != 0) continue;
          const std::string file = Host::Disc::CanonicalName(std::string("RIPTYD") + it.catGobFileName + ".GOB");
          ASSERT_TRUE(opened.count(file)) << it.catGobFileName << " for " << cat.catLabConfigName;
          used.insert(file);
          Gobs::Node node = opened[file].Root();
          const std::vector<std::string> path = NodePath(cat.catType, it.catItemGobName);
          for (const std::string& part : path) {
            const Gobs::Element& e = node[part.c_str()];
            node = e.IsValid() && e.type == Gobs::Element::cNode ? e.AsNode() : Gobs::Node{};
          }
          if (!node || node.NumberElements() == 0)
            missing.push_back(std::string(it.catItemGobName) + "@" + it.catGobFileName);
        }
      }
      EXPECT_EQ(missing, std::vector<std::string>{});
    }
  }
  // Every archive is asked for by some load.
  EXPECT_EQ(used.size(), disc.size());
}

// The lake's environment sounds lie where the game audio reads them and
// load whole: every sound of the level's row, each kind of source, and the
// reverb zones of the canal.
TEST(CourseOnDisc, LakeEnvironmentSoundsLoadWithEverySound) {
  std::vector<Mkdisc::DiscFile> files;
  std::vector<Mkdisc::LevelEntry> levels;
  std::string error;
  ASSERT_TRUE(Mkdisc::CourseFiles((TestPaths::SourceDir() / "assets/courses").string(), &files, &levels, &error))
      << error;
  const Mkdisc::DiscFile* es = nullptr;
  for (const Mkdisc::DiscFile& f : files)
    if (f.path == "RIPTYD/SOUND/LAKE.ES") es = &f;
  ASSERT_NE(es, nullptr);
  EnvSound env;
  env.Init(nullptr);
  ASSERT_TRUE(env.LoadEnvSounds(reinterpret_cast<const char*>(es->bytes.data()), int(es->bytes.size()), "LAKE.ES",
                                nullptr));
  std::set<int> kinds;
  for (int i = 0; i < env.nSounds; ++i) {
    EXPECT_NE(env.sndList[i].sound_id, cSndNone) << i;
    EXPECT_GE(env.sndList[i].sound_id, cSndWaterfallS) << i;
    kinds.insert(env.sndList[i].type);
  }
  EXPECT_EQ(kinds, (std::set<int>{SndBankEmitter::c3DGlobal, SndBankEmitter::c3DPoint, SndBankEmitter::c3DLine}));
  EXPECT_GE(env.nReverbs, 2);
  // Into the canal from either mouth and out again, a metre a frame.
  const KyrMath::Vector3 inCanal(75, 45, 1);
  for (const KyrMath::Vector3& mouth : {KyrMath::Vector3(150, 90, 1), KyrMath::Vector3(0, 0, 1)}) {
    int depth = 2000;
    for (const auto& [from, to] : {std::pair(mouth, inCanal), std::pair(inCanal, mouth)}) {
      const KyrMath::Vector3 step = (to - from) * (1.0f / (to - from).Mag());
      for (KyrMath::Vector3 p = from; (to - p).Mag() > 1.0f; p = p + step)
        for (int i = 0; i < env.nReverbs; ++i)
          if (env.reverbList[i].start->CrossesPlane(p, p + step)) depth = env.reverbList[i].depth;
      EXPECT_EQ(depth, to.x == inCanal.x ? 6000 : 2000) << mouth.x;
    }
  }
}

}  // namespace
