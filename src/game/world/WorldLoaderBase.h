// The world loader's base and the records of a load: the options the
// application gives each load (WorldLoadConfig), the racers (PlayerDef), the
// placement of presentation riders and craft (PresConfig) and the load
// request (AppSpecifiedData). The catalogue (WorldData.h) reads the records;
// the table-driven loader built on this base is in WorldLoader.h.
//
// The application constructs the table-driven loader, whose base this is,
// for one game or front-end load and hands it the player definitions; the
// base holds the world being filled, the configuration and its archive, the
// game and temporary heaps, the archive folder, the level name and
// difficulty, up to eight player definitions and the rider animation
// database. It owns none of them.
//
// Failure: AddPlayerDefs refuses more than eight definitions (or a negative
// count) with a message and keeps what it had; ReadFile returns null with a
// message naming the file.
#pragma once

#include <cstdint>

#include "app/core/GameChoices.h"
#include "common/Math/La.h"
#include "common/gob/Gob.h"
#include "game/ai/BoatInfo.h"
#include "game/ai/GuyInfo.h"

class Config;
class HyWorld;
class MemStore;
struct WrapDB;
namespace KyrCore {
class ZAllocator;
class ZStackAllocator;
}  // namespace KyrCore

// One racer of the coming race.
struct PlayerDef {
  PlayerInfo playerInfo;
  CraftInfo craftInfo;
  int32_t human;  // truth value: driven by a pad
  const char* riderName;
  int32_t riderWetsuitVariation;
  const char* craftName;
  int32_t craftPaintVariation;
};

constexpr int cMaxPlayerDefs = 8;

struct HyWorldPresentationLoader {
  // Presentation riders and craft: names, places and headings (degrees
  // about Z).
  struct PresConfig {
    int32_t loadHiResCraft;  // truth value
    const char* presRiderModelName[8];
    const char* presRiderKtiName[8];
    KyrMath::Vector3 riderPos[8];
    float riderFacingAngle[8];
    int32_t numPresRiders;
    const char* presCraftModelName[8];
    const char* presCraftKtiName[8];
    KyrMath::Vector3 craftPos[8];
    float craftFacingAngle[8];
    int32_t numPresCraft;
  };
};

class HyWorldLoader {
 public:
  // What to load; the truth values are 32-bit.
  struct WorldLoadConfig {
    const char* levelName;
    const char* difficulty;  // "" for a front-end load
    int32_t loadWorldParticles, loadCraftParticles, loadCollisionRegions, loadAnimatedSprites;
    int32_t loadFeAnimationDB, loadInGameAnimationDB, loadLevelTerrain, loadInGameRiders, loadInGameTextures;
  };

  // The options of an in-game load and of a front-end background load.
  static WorldLoadConfig InGameLoadConfig(const char* levelName, const char* difficulty);
  static WorldLoadConfig FrontEndLoadConfig(const char* levelName);

  // Takes the store's configuration, configuration archive (an empty
  // archive when it holds none), heaps and archive folder, and the level
  // name and difficulty of the options.
  HyWorldLoader(HyWorld* world, MemStore* memStore, WorldLoadConfig& loadConfig);

  // Copies the definitions. More than eight, or a negative count, are
  // refused with a message: nothing changes and the answer is false.
  bool AddPlayerDefs(const PlayerDef* defs, int count);
  // The whole file folder + fileName read from allocator; null, with a
  // message naming it, when it cannot be read.
  void* ReadFile(const char* folder, const char* fileName, KyrCore::ZAllocator& allocator, bool logging);

  HyWorld* world;
  Config& config;
  Gobs::Gob configGob;
  WorldLoadConfig& loadConfig;
  KyrCore::ZStackAllocator& gameAllocator;
  KyrCore::ZAllocator& tmpAllocator;
  const char* gobFileFolder;
  const char* levelName;
  const char* difficulty;
  PlayerDef playerDefs[cMaxPlayerDefs] = {};
  int32_t numberPlayerDefs = 0;
  WrapDB* animDb = nullptr;  // the loaded database, set by the table-driven load
};

// The load request the application hands to the world loader.
struct AppSpecifiedData {
  int32_t inFrontEnd;  // truth value: a front-end background world
  HyWorldLoader::WorldLoadConfig* loadConfig;
  HyWorldPresentationLoader::PresConfig* presConfig;
  PlayerDef* playerDefs;
  int32_t numberPlayerDefs;
  const char* difficulty;
  const char* levelName;
  RaceTypeID raceType;
  ModeID gameMode;
  void* inGamePresData;
};
