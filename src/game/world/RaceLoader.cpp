#include "game/world/RaceLoader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "app/core/MemStore.h"
#include "common/KyrCore/Allocators.h"
#include "common/KyrCore/ZAllocator.h"
#include "common/KyrCore/ZLog.h"
#include "game/ai/AIHeaps.h"
#include "game/ai/GuyInfo.h"
#include "game/ai/Map.h"
#include "game/ai/Race.h"
#include "game/config/Debug.h"
#include "game/race/CpuAdapters.h"
#include "game/race/HyBaseGame.h"
#include "game/race/Players.h"
#include "game/world/HyWorld.h"
#include "game/world/WorldLoaderBase.h"

using KyrCore::zprintf;

namespace {

struct LevelMap {
  const char* level;
  const char* map;
};
constexpr LevelMap kLevelMaps[] = {
    {"ArcticLevel", "ARCTIC"}, {"AtlantisLevel", "ATLANTIS"},       {"CanyonLevel", "CANYON"},
    {"CityLevel", "CITY"},     {"HawaiiLevel", "HAWAII"},           {"JungleLevel", "JUNGLE"},
    {"LakeLevel", "LAKE"},     {"SwampLevel", "SWAMP"},             {"RescueJungleLevel", "RJUNGLE"},
    {"RescueArcticLevel", "RARCTIC"}, {"RescueCanyonLevel", "RCANYON"},
};

// Why a map file cannot be relocated before the AI's own check looks at it:
// null when its header is sound (at least two words, the map record's offset
// in word 1 inside the file, 4-aligned, the record fitting).
const char* HeaderFault(const void* image, uint32_t size) {
  if (size < 8) return "shorter than its 8-byte header";
  uint32_t offset = 0;
  std::memcpy(&offset, static_cast<const uint8_t*>(image) + 4, sizeof offset);
  if (offset >= size) return "the map record's offset lies outside the file";
  if (offset % 4 != 0) return "the map record's offset is not 4-aligned";
  if (size - offset < sizeof(AI::Map)) return "the map record does not fit in the file";
  return nullptr;
}

}  // namespace

const char* ConvertLevelName(const char* levelName) {
  static char mapFileName[32];
  if (!levelName) return nullptr;
  for (const LevelMap& m : kLevelMaps) {
    if (std::strcmp(levelName, m.level) != 0) continue;
    std::snprintf(mapFileName, sizeof mapFileName, "%s", m.map);
    return mapFileName;
  }
  return nullptr;
}

HyRaceLoader::HyRaceLoader(HyBaseGame* r, const RaceAiSlots& s, HyWorldLoader* loader, const char* level,
                           const char* diff)
    : race(r), slots(s), worldLoader(loader), levelName(level), difficulty(diff) {}

bool HyRaceLoader::Load() {
  const char* level = levelName ? levelName : "(none)";
  const char* diff = difficulty ? difficulty : "(none)";
  debugBigNotice("Begin loading HyRace:  level=%s, difficulty=%s", level, diff);
  if (slots.animDb) *slots.animDb = worldLoader ? worldLoader->animDb : nullptr;

  const char* shortName = ConvertLevelName(levelName);
  if (shortName) {
    aiMap = LoadAiMap(shortName, difficulty, false);
    aiZoneMap = LoadAiMap(shortName, difficulty, true);
  } else {
    debugBigWarning("no aiMap: level=%s, difficulty=%s: the level has no AI map - cpu players will not be active",
                    level, diff);
  }
  if (slots.aiMap) *slots.aiMap = aiMap;
  if (slots.aiZoneMap) *slots.aiZoneMap = aiZoneMap;

  AI::Race* aiRace = CreateAIRace(levelName, difficulty);
  if (slots.aiRace) *slots.aiRace = aiRace;
  if (race) race->EnterStartingLine();
  zprintf("\n\n");
  return true;
}

AI::Map* HyRaceLoader::LoadAiMap(const char* mapName, const char* diff, bool zones) {
  static char buf[100];
  std::snprintf(buf, sizeof buf, "%s%s", mapName ? mapName : "", zones ? ".mpz" : ".mp");
  const char* name = mapName ? mapName : "(none)";
  const char* difficultyName = diff ? diff : "(none)";
  if (!worldLoader) return nullptr;
  const char* folder = worldLoader->gobFileFolder ? worldLoader->gobFileFolder : "";
  void* image = worldLoader->ReadFile(folder, buf, worldLoader->gameAllocator, true);
  if (!image) {
    debugBigWarning("no aiMap: level=%s, difficulty=%s, mapName=%s - cpu players will not be active", name,
                    difficultyName, buf);
    return nullptr;
  }
  char path[128];
  unsigned int bytes = 0, allocSize = 0;
  const bool sized = std::snprintf(path, sizeof path, "%s%s", folder, buf) < static_cast<int>(sizeof path) &&
                     MemStore::GetFileSizes(path, &bytes, &allocSize);
  const char* fault = sized ? HeaderFault(image, bytes) : "its size cannot be read";
  AI::MapCheck check;
  AI::Map* map = nullptr;
  if (!fault) {
    map = AI::InflateMapImage(image, bytes, check);
    if (!map) fault = check.message;
  }
  if (!map) {
    debugBigWarning("no aiMap: level=%s, difficulty=%s, mapName=%s is damaged (%s) - cpu players will not be active",
                    name, difficultyName, buf, fault);
    return nullptr;
  }
  return map;
}

AI::Race* HyRaceLoader::CreateAIRace(const char*, const char* diff) {
  if (!worldLoader) return nullptr;
  KyrCore::ZStackAllocator& alloc = worldLoader->gameAllocator;
  HyWorld* world = worldLoader->world;

  // The pools: the sizes measured from the AI's own objects.
  ZAI::AIHeapParams params = ZAI::kLoaderHeapParams;
  zprintf("  ..sizeAIHeaps = %d bytes\n", ZAI::aiHeapsInit(alloc, params));

  AI::GuyInfoDb* db = KyrCore::NewAligned<AI::GuyInfoDb>(&alloc, alloc);
  if (!db) {
    zprintf("<< err: HyRaceLoader: no room for the racer profiles - cpu players will not be active\n");
    return nullptr;
  }
  // The racers: the humans in the world's order, then its computer players.
  HumanPlayer* humanList[AI::Arena::kMaxHumans] = {};
  CpuPlayer* cpuList[AI::GuyInfoDb::kMaxGuys] = {};
  int humans = 0, cpus = 0;
  for (int h = 0; world && h < world->numberHumanPlayers && h < cMaxNumberHumanPlayers; ++h)
    if (world->humanPlayers[h] && humans < AI::Arena::kMaxHumans) humanList[humans++] = world->humanPlayers[h];
  for (int i = 0; world && i < world->numberCpuPlayers && i < cMaxNumberCpuPlayers; ++i)
    if (world->cpuPlayers[i] && humans + cpus < AI::GuyInfoDb::kMaxGuys) cpuList[cpus++] = world->cpuPlayers[i];
  int k = 0;
  const auto addProfile = [&](const BasePlayer* p) {
    db->playerInfo[k] = p->playerInfo;
    db->boatInfo[k] = AI::BoatInfo(p->craftInfo.name);
    db->boatInfo[k].initDefaults();
    ++k;
  };
  for (int h = 0; h < humans; ++h) addProfile(humanList[h]);
  for (int i = 0; i < cpus; ++i) addProfile(cpuList[i]);
  db->numberBoatInfo = db->numberPlayerInfo = k;
  db->CreatePersonality(0);
  db->LoadGuyInfo(humans, cpus, diff);

  for (int h = 0; h < humans; ++h) {
    HyHumanBoat* boat = KyrCore::NewAligned<HyHumanBoat>(&alloc, humanList[h]);
    if (boat) db->AddHumanBoat(boat);
  }
  for (int i = 0; i < cpus; ++i) {
    CpuPlayer* cpu = cpuList[i];
    auto* boat = KyrCore::NewAligned<CpuBoatController>(&alloc, &db->guyInfo[humans + i].boatInfo, cpu);
    auto* tricks = KyrCore::NewAligned<CpuTrickController>(&alloc, cpu);
    if (!boat || !tricks) {
      zprintf("<< err: HyRaceLoader: no room for the controllers of cpu player %d\n", i);
      break;
    }
    db->AddBoatController(boat);
    db->AddTrickController(tricks);
  }

  AI::Race* aiRace = KyrCore::NewAligned<AI::Race>(&alloc, alloc, aiMap, aiZoneMap, diff);
  if (!aiRace) {
    zprintf("<< err: HyRaceLoader: no room for the AI race - cpu players will not be active\n");
    return nullptr;
  }
  aiRace->setActive(false);
  aiRace->addGuys(db, aiMap);
  aiRace->reinit();
  return aiRace;
}
