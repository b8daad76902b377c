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
#include "common/KyrEngine/AACollisionGrid.h"
#include "common/Ondel/FindWaterSurface.h"
#include "common/Ondel/WaterFile.h"
#include "common/gob/Gob.h"
#include "game/audio/EnvSound.h"
#include "game/presentation/LevelPresCamInfo.h"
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
  std::vector<std::string> names;
  for (const Mkdisc::LevelEntry& l : levels) names.push_back(l.level);
  EXPECT_EQ(names, (std::vector<std::string>{"ArcticLevel", "AtlantisLevel", "CanyonLevel", "CityLevel", "FrontEndLevel",
                                              "HawaiiLevel", "JungleLevel", "LakeLevel", "RescueArcticLevel",
                                              "RescueCanyonLevel", "RescueJungleLevel", "SwampLevel"}));
  // The disc's files by the name the disc layer looks them up by.
  Host::Mem::Init();
  std::map<std::string, const Mkdisc::DiscFile*> disc;
  for (const Mkdisc::DiscFile& f : files)
    if (f.path.rfind("RIPTYD/GOBS/", 0) == 0) disc[Host::Disc::CanonicalName(f.path)] = &f;
  EXPECT_EQ(disc.size(), 90u);  // the front end's two archives, eight a course or rescue world

  const std::vector<uint8_t> config = Mkdisc::ConfigArchive(levels);
  // The configuration and then every archive, one after the other, from
  // 16 MiB up: each must fit in main memory.
  uint8_t* at = Host::Mem::MainMemory() + 0x01000000u;
  uint8_t* const end = Host::Mem::MainMemory() + Host::Mem::kMainSize;
  ASSERT_LE(config.size(), size_t(end - at));
  std::memcpy(at, config.data(), config.size());
  Gobs::Gob configGob;
  ASSERT_TRUE(configGob.Open(at, config.size(), "CFG.GOB"));
  at += (config.size() + 0xFFFF) & ~size_t{0xFFFF};
  // Every archive opened once, in console memory.
  std::map<std::string, Gobs::Gob> opened;
  for (const auto& [name, f] : disc) {
    ASSERT_LE(f->bytes.size(), size_t(end - at)) << name << " does not fit in main memory after the others";
    std::memcpy(at, f->bytes.data(), f->bytes.size());
    ASSERT_TRUE(opened[name].Open(at, f->bytes.size(), name.c_str())) << name;
    at += (f->bytes.size() + 0xFFFF) & ~size_t{0xFFFF};
  }

  // Every race type and difficulty of every course, and the front end's
  // background as the front end asks for it.
  struct Load {
    const char* level;
    RaceTypeID race;
    const char* difficulty;
    bool frontEnd;
  };
  std::vector<Load> loads;
  for (const Mkdisc::LevelEntry& l : levels) {
    if (l.level == "FrontEndLevel") continue;
    for (const RaceTypeID race : {cRaceTypeCombo, cRaceTypeTrick, cRaceTypeTime})
      for (const char* difficulty : {"Easy", "Medium", "Difficult"})
        loads.push_back({l.level.c_str(), race, difficulty, false});
  }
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

// Each course's environment sounds lie where its level's audio reads them,
// named after the level, which need not be the course's folder name.
TEST(CourseOnDisc, EnvironmentSoundsAreNamedAfterTheLevel) {
  EXPECT_EQ(Mkdisc::EnvFileName("LakeLevel"), "LAKE.ES");
  EXPECT_EQ(Mkdisc::EnvFileName("AtlantisLevel"), "ATLANTIS.ES");
  EXPECT_EQ(Mkdisc::EnvFileName("RescueJungleLevel"), "RJUNGLE.ES");
  std::vector<Mkdisc::DiscFile> files;
  std::vector<Mkdisc::LevelEntry> levels;
  std::string error;
  ASSERT_TRUE(Mkdisc::CourseFiles((TestPaths::SourceDir() / "assets/courses").string(), &files, &levels, &error))
      << error;
  std::set<std::string> sounds;
  for (const Mkdisc::DiscFile& f : files)
    if (f.path.rfind("RIPTYD/SOUND/", 0) == 0) sounds.insert(f.path.substr(13));
  EXPECT_TRUE(sounds.count("ATLANTIS.ES"));
  EXPECT_FALSE(sounds.count("ATLNTS.ES"));
  for (const Mkdisc::LevelEntry& l : levels) {
    // The front end and the arctic and canyon rescue worlds have no
    // environment sounds.
    if (l.level == "FrontEndLevel" || l.level == "RescueArcticLevel" || l.level == "RescueCanyonLevel") continue;
    EXPECT_TRUE(sounds.count(Mkdisc::EnvFileName(l.level))) << l.level;
  }
}

// The water height under (x, y) of a relocated water file: the plan box of
// a patch holding the point (the courses' water is flat), or none.
bool WaterUnder(const OndelEngine::WaterTreeNode* n, float x, float y, float* z) {
  if (!n || !OndelEngine::InsidePlan(n->boundingBox, KyrMath::Vector3(x, y, 0.0f))) return false;
  for (int i = 0; i < n->nPatches; ++i) {
    const OndelEngine::WaterSurfacePatch* p = n->patches.get()[i].get();
    if (OndelEngine::InsidePlan(p->boundingBox, KyrMath::Vector3(x, y, 0.0f))) {
      *z = p->boundingBox.mx.z;
      return true;
    }
  }
  return WaterUnder(n->left.get(), x, y, z) || WaterUnder(n->right.get(), x, y, z);
}

// Every course on the disc has the riders of its start and finish taunts
// (the compiled-in places of its track) standing on something: on dry
// ground within a hand of it, or on the water over a floor below it; never
// inside the terrain, under the water or in the air. A rescue world has
// water where its craft wait and start instead.
TEST(CourseOnDisc, EveryCoursesTauntRidersStandOnItsGroundOrWater) {
  std::vector<Mkdisc::DiscFile> files;
  std::vector<Mkdisc::LevelEntry> levels;
  std::string error;
  ASSERT_TRUE(Mkdisc::CourseFiles((TestPaths::SourceDir() / "assets/courses").string(), &files, &levels, &error))
      << error;
  // The track ids of the levels (the front end's database order).
  const std::map<std::string, int> tracks = {{"LakeLevel", 1},   {"SwampLevel", 2}, {"CanyonLevel", 3},
                                             {"JungleLevel", 4}, {"ArcticLevel", 5}, {"HawaiiLevel", 6},
                                             {"AtlantisLevel", 7}, {"CityLevel", 8}};
  auto file = [&](const std::string& path) -> const std::vector<uint8_t>* {
    for (const Mkdisc::DiscFile& f : files)
      if (f.path == path) return &f.bytes;
    return nullptr;
  };
  Host::Mem::Init();
  constexpr float kHand = 0.25f;
  int courses = 0;
  for (const Mkdisc::LevelEntry& level : levels) {
    if (level.level == "FrontEndLevel") continue;
    SCOPED_TRACE(level.level);
    const bool rescue = level.level.rfind("Rescue", 0) == 0;
    ASSERT_TRUE(rescue || tracks.count(level.level)) << "a course of no track";
    courses += rescue ? 0 : 1;
    std::map<std::string, std::string> keys(level.keys.begin(), level.keys.end());
    const std::string folder = "RIPTYD/GOBS/LEVELS/" + keys["gob"] + "/";
    const std::vector<uint8_t>* main = file(folder + keys["gob"] + ".GOB");
    const std::vector<uint8_t>* easy = file(folder + keys["gobe"] + ".GOB");
    ASSERT_TRUE(main && easy);
    // Both archives in console memory, opened as the loader opens them.
    uint8_t* at = Host::Mem::MainMemory() + 0x01000000u;
    Gobs::Gob gobs[2];
    const std::vector<uint8_t>* images[2] = {main, easy};
    for (int k = 0; k < 2; ++k) {
      std::memcpy(at, images[k]->data(), images[k]->size());
      ASSERT_TRUE(gobs[k].Open(at, images[k]->size(), "level"));
      at += (images[k]->size() + 0xFFFF) & ~size_t{0xFFFF};
    }
    char diag[256] = {};
    const Gobs::Node terrainNode = gobs[0].Root()["TerrainCollision"].AsNode();
    const Gobs::Node waterNode = gobs[1].Root()["Water"].AsNode();
    ASSERT_TRUE(terrainNode.NumberElements() > 0 && waterNode.NumberElements() > 0);
    const Gobs::Element& cot = terrainNode[0];
    ASSERT_TRUE(AACollisionGridSet::Validate(cot.data, cot.size, "terrain", diag, sizeof diag)) << diag;
    auto* grid = reinterpret_cast<AACollisionGridSet*>(cot.data);
    grid->Inflate();
    const AACollisionGridSet* sets[1] = {grid};
    AACollisionGridClient ground;
    ground.SetGridSets(sets, 1);
    const Gobs::Element& h2o = waterNode[0];
    auto* water = reinterpret_cast<OndelEngine::WaterFile*>(h2o.data);
    ASSERT_TRUE(OndelEngine::WaterFile::Validate(water, h2o.size, "water", diag, sizeof diag)) << diag;
    water->Inflate();

    // A rescue world has no taunts; its craft wait on the diagonal from the
    // origin, 5 m apart, and start at the origin: all on the water.
    if (rescue) {
      for (int i = 0; i < 6; ++i) {
        const float x = 5.0f * float(i);
        float floor = 0, surface = 0;
        KyrMath::Vector3 normal;
        ASSERT_TRUE(ground.GetHeightAtPos(KyrMath::Vector3(x, x, 100.0f), floor, normal));
        EXPECT_TRUE(WaterUnder(water->waterTree.get(), x, x, &surface) && surface > floor + 1.0f)
            << "no water at " << x << ", " << x;
      }
      continue;
    }
    const LevelPresCamInfo& info = GetLevelPresCamInfo(tracks.at(level.level));
    struct Place {
      const char* what;
      KyrMath::Vector3 p;
    };
    for (const Place& place : {Place{"start rider 1", info.preRiderPos[0]}, Place{"start rider 2", info.preRiderPos[1]},
                               Place{"finish rider 1", info.postRiderPos[0]},
                               Place{"finish rider 2", info.postRiderPos[1]}}) {
      const KyrMath::Vector3& p = place.p;
      SCOPED_TRACE(std::string(place.what) + " at " + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " +
                   std::to_string(p.z));
      float floor = 0, surface = 0;
      KyrMath::Vector3 normal;
      ASSERT_TRUE(ground.GetHeightAtPos(KyrMath::Vector3(p.x, p.y, p.z + 100.0f), floor, normal))
          << "no terrain under the place";
      const bool wet = WaterUnder(water->waterTree.get(), p.x, p.y, &surface) && surface > floor;
      const float stand = wet ? surface : floor;
      EXPECT_NEAR(p.z, stand, kHand) << (wet ? "the water" : "the ground") << " is at " << stand;
    }
  }
  EXPECT_GE(courses, 8);
}

}  // namespace
