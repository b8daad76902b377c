// The table-driven world load: the catalogue, the purgeable and static
// passes with the purge between them, the required items, and the load
// report.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/core/MemStore.h"
#include "common/KyrCore/Allocators.h"
#include "common/KyrCore/ZLog.h"
#include "common/Ondel/WaterDomain.h"
#include "common/gob/Gob.h"
#include "game/config/Config.h"
#include "game/world/GobLoader.h"
#include "game/world/HyWorld.h"
#include "game/world/WorldApp.h"
#include "game/world/WorldLoadLists.h"
#include "game/world/WorldLoadReport.h"
#include "game/world/WorldLoader.h"
#include "platform/mem/Memory.h"

using KyrCore::zprintf;
using WDC = WorldDataCategory;

namespace {

const char* Text(const char* s) { return s ? s : "(none)"; }

// The archive key of the configuration's level entry that a level gob name
// stands for in this load; null for a name that is not a level gob.
const char* LevelKey(const char* gob, const AppSpecifiedData& request, const char* difficulty) {
  if (std::strcmp(gob, "Level") == 0) return "gob";
  if (std::strcmp(gob, "LevelP") == 0) return "pgob";
  if (std::strcmp(gob, "LevelMode") == 0)
    return request.raceType == cRaceTypeTrick ? "gobt" : request.raceType == cRaceTypeTime ? "gobr" : "gobc";
  if (std::strcmp(gob, "LevelDif") == 0) {
    if (difficulty && std::strcmp(difficulty, "Easy") == 0) return "gobe";
    if (difficulty && std::strcmp(difficulty, "Medium") == 0) return "gobm";
    return "gobd";
  }
  return nullptr;
}

// The first key of the level's entry that the configuration archive does not
// give as a usable file name (the entry itself when it is missing), for the
// level gobs the load asks for; empty when all are there.
std::string MissingConfigKey(Gobs::Gob& configGob, const AppSpecifiedData& request, const char* difficulty) {
  const char* level = Text(request.levelName);
  const std::string entry = std::string("Levels/") + level;
  if (!configGob) return entry;
  const Gobs::Element& levels = configGob.Root()["Levels"];
  if (!levels.IsValid() || levels.type != Gobs::Element::cNode) return "Levels";
  // The reader hands lookups back in one shared element: keep the node.
  const Gobs::Element& found = levels.AsNode()[level];
  if (!found.IsValid() || found.type != Gobs::Element::cNode) return entry;
  const Gobs::Node node = found.AsNode();
  const bool game = !request.inFrontEnd;
  const bool rescue = request.gameMode == cModeRescue;
  const char* gobs[] = {"Level", "LevelP", game && !rescue ? "LevelMode" : nullptr, game ? "LevelDif" : nullptr};
  for (const char* gob : gobs) {
    if (!gob) continue;
    const char* key = LevelKey(gob, request, difficulty);
    const Gobs::Element& e = node[key];
    if (!e.IsValid() || e.type != Gobs::Element::cString || std::memchr(e.String(), 0, e.size + 1u) == nullptr ||
        !IsSafePathPart(e.String(), kWorldPathBytes))
      return entry + "/" + key;
  }
  return {};
}

// The items a load cannot do without: the water, the animation database and
// the five team items (rider model and texture, craft model, hull and
// texture) of every racer. The presentation riders' and craft's items of a
// front-end load are not racers' items.
bool IsRequired(const WDC& wc, const WDC::DataItem& it) {
  switch (wc.catType) {
    case WDC::cWaterData:
    case WDC::cAnimDbData: return true;
    case WDC::cInGameRiderData:
    case WDC::cRiderSwizData:
    case WDC::cInGameCraftData:
    case WDC::cCraftContactData:
    case WDC::cCraftSwizData:
      return (it.gobNodeTree & WorldGobFlags::kInGame) != 0 && (it.gobNodeTree & WorldGobFlags::kPresentation) == 0;
    default: return false;
  }
}

bool WasRead(const WDC::DataItem& it) {
  return it.dataState != WDC::cUnInitialized && it.dataState != WDC::cDataNamesRead &&
         it.dataState != WDC::cDataFlaggedForRefresh;
}

// The first required item of the pass that was not read, named on standard
// error with the file it comes from; false when there is one.
bool RequiredItemsRead(const WorldDataDefinition& wdd, bool purgeablePass, const char* levelName) {
  for (int c = 0; c < wdd.numCategories; ++c) {
    const WDC* wc = wdd.dataCategories[c];
    if (!wc) continue;
    for (int i = 0; i < wc->numCatItems && i < WDC::kMaxItems; ++i) {
      const WDC::DataItem& it = wc->item[i];
      if ((it.purgable != 0) != purgeablePass || !IsRequired(*wc, it) || WasRead(it)) continue;
      std::string file, fault;
      if (it.loadFromGob) {
        file = std::string(Text(it.catGobFileName)) + ".GOB";
        fault = it.gobFile ? std::string("has no usable ") + Text(it.catItemGobName) + " for " +
                                 Text(it.catItemFileName)
                           : std::string("cannot be read");
      } else {
        char name[kWorldPathBytes] = "";
        if (!wc->ConstructFileNameFromEnum(name, i)) std::snprintf(name, sizeof name, "%s", Text(it.catItemFileName));
        file = name;
        fault = "cannot be read or is damaged";
      }
      zprintf("<< error!!: required item %s of %s missing\n", Text(it.catItemFileName), Text(wc->catLabConfigName));
      std::fprintf(stderr, "riptyd: the world %s needs the file %s, which %s\n", Text(levelName),
                   MemStore::Where("", file.c_str()).c_str(), fault.c_str());
      return false;
    }
  }
  return true;
}

// A racer the initializer could not make: its first missing file (an
// archive as the catalogue holds it, or a note in parentheses).
void RacerNotMade(const char* file, const char* levelName) {
  std::string name = Text(file);
  if (!name.empty() && name[0] != '(') {
    name += ".GOB";
    name = MemStore::Where("", name.c_str());
  }
  std::fprintf(stderr, "riptyd: the world %s needs the file %s for its racers, which is missing or unusable\n",
               Text(levelName), name.c_str());
}

// The water was read but the world could not take it: named like a missing
// item. False then.
bool WaterTaken(const HyWorld& world, const WorldDataDefinition& wdd, const char* levelName) {
  if (world.water && world.water->waterFile) return true;
  const WDC* wc = wdd.GetWDCbyType(WDC::cWaterData);
  const char* gob = wc && wc->numCatItems > 0 ? wc->item[0].catGobFileName : nullptr;
  const std::string file = std::string(Text(gob)) + ".GOB";
  std::fprintf(stderr, "riptyd: the world %s needs the file %s, whose Water the world could not take\n",
               Text(levelName), MemStore::Where("", file.c_str()).c_str());
  return false;
}

// The racers the world holds: 2 human players and 6 computer racers.
bool RacersFit(const AppSpecifiedData& request, const char* levelName) {
  int humans = 0, cpus = 0;
  for (int i = 0; request.playerDefs && i < request.numberPlayerDefs && i < cMaxPlayerDefs; ++i)
    (request.playerDefs[i].human ? humans : cpus) += 1;
  if (humans <= 2 && cpus <= 6 && request.numberPlayerDefs >= 0 && request.numberPlayerDefs <= cMaxPlayerDefs)
    return true;
  zprintf("<< error!!: %d racers (%d human), at most 2 human and 6 computer racers\n",
          static_cast<int>(request.numberPlayerDefs), humans);
  std::fprintf(stderr, "riptyd: the world %s cannot hold %d racers (%d human): at most 2 human and 6 computer\n",
               Text(levelName), static_cast<int>(request.numberPlayerDefs), humans);
  return false;
}

}  // namespace

HyWorldLoaderV2::HyWorldLoaderV2(HyWorld* w, MemStore* store, WorldLoadConfig& options)
    : HyWorldLoader(w, store, options), memStore_(store) {}

void HyWorldLoaderV2::ConstructDataPath() { WorldDataDefinition::GetLevelGobFolder(masterFolder, levelName); }

void HyWorldLoaderV2::PurgeTempHeap(KyrCore::TopDownStackHeap& tempHeap) {
  zprintf("/****************************************************************\n");
  zprintf("/   Purging Temp Heap And MemSet to ZERO \n");
  zprintf("/****************************************************************\n\n");
  if (tempHeap.sizeUsed > 0 && tempHeap.tos != 0)
    std::memset(Host::Mem::FromAddr(tempHeap.tos), 0, static_cast<size_t>(tempHeap.sizeUsed));
  tempHeap.sizeUsed = 0;
}

bool HyWorldLoaderV2::InitWorldDataDefinition(AppSpecifiedData* appData, KyrCore::ZStackAllocator& allocator) {
  alloc = allocator;
  wdd.appData = appData;
  wdd.config = &config;  // the level's fog and the craft spray settings go into the program's configuration
  ConstructDataPath();
  if (!appData) return false;
  return BuildWorldLoadCatalogue(wdd, appData, configGob, difficulty, allocator);
}

int HyWorldLoaderV2::Load(AppSpecifiedData* appData) {
  if (!appData || !world) {
    zprintf("<< error!!: world load without a request or a world\n");
    return 0;
  }
  KyrCore::ZStackAllocator& game = gameAllocator;
  KyrCore::ZAllocator& temp = tmpAllocator;
  KyrCore::TopDownStackHeap& tempHeap = memStore_->tmpHeap;
  const char* level = appData->levelName ? appData->levelName : levelName;

  if (!RacersFit(*appData, level)) return 0;
  if (!InitWorldDataDefinition(appData, game)) {
    const std::string key = MissingConfigKey(configGob, *appData, difficulty);
    const std::string cfg = std::string(Config::System::gobFolder) + Config::FileNames::configGob;
    if (!key.empty())
      std::fprintf(stderr, "riptyd: the world %s needs the key %s of the configuration archive %s, which it lacks\n",
                   Text(level), key.c_str(), MemStore::Where("", cfg.c_str()).c_str());
    else
      std::fprintf(stderr, "riptyd: the world %s could not be catalogued (--log says why)\n", Text(level));
    return 0;
  }

  GobLoader gobLoader;
  gobLoader.Reset();

  // The purgeable pass: its archives go to the temporary heap; what must
  // outlive them is copied into the game heap as it is read.
  gobLoader.LoadGobs(wdd, temp, true);
  if (!worldInit.LoadWorldData(wdd, game, game, temp, true) || !RequiredItemsRead(wdd, true, level)) {
    GobLoader::ForgetPurgedGobs(wdd);
    PurgeTempHeap(tempHeap);
    return 0;
  }
  worldInit.InitWorldData(world, wdd, true);
  GobLoader::ForgetPurgedGobs(wdd);
  PurgeTempHeap(tempHeap);

  // The static pass: archives and disc files into the game heap.
  gobLoader.LoadGobs(wdd, game, false);
  if (!worldInit.LoadWorldData(wdd, game, game, temp, false) || !RequiredItemsRead(wdd, false, level)) return 0;
  worldInit.LinkDependentData(wdd);
  bool initialised = worldInit.InitWorldData(world, wdd, false);
  if (worldInit.failedRequiredFile) {
    RacerNotMade(worldInit.failedRequiredFile, level);
    initialised = false;
  } else if (initialised && !WaterTaken(*world, wdd, level)) {
    initialised = false;
  }
  if (!appData->inFrontEnd) worldInit.HandOfGodPresLoader(game, appData);

  if (const WDC* db = wdd.GetWDCbyType(WDC::cAnimDbData); db && db->numCatItems > 0)
    animDb = static_cast<WrapDB*>(db->item[0].data);
  if (!initialised) return 0;
  WorldApp::SetApplicationWorld(world);
  PrintWorldLoadReport(*world, level);
  return 1;
}
