// Stand-in of the world and race loaders and of the load records the
// application fills. The loaders read nothing: the world load gives the
// world one racer per player definition and makes it the application's
// world; the race load succeeds without an AI race.
#pragma once

#include <cstdint>

#include "app/core/GameChoices.h"
#include "common/Math/La.h"
#include "game/ai/AI.h"

class HyWorld;
class HyRace;
class MemStore;

// One racer of a load.
struct PlayerDef {
  PlayerInfo playerInfo;
  CraftInfo craftInfo;
  int32_t human;  // truth value
  const char* riderName;
  int32_t riderWetsuitVariation;
  const char* craftName;
  int32_t craftPaintVariation;
};

constexpr int cMaxPlayerDefs = 8;

struct HyWorldPresentationLoader {
  struct PresConfig {
    int32_t loadHiResCraft;  // truth value
    const char* presRiderModelName[8];
    const char* presRiderZazName[8];
    KyrMath::Vector3 riderPos[8];
    float riderFacingAngle[8];
    int32_t numPresRiders;
    const char* presCraftModelName[8];
    const char* presCraftZazName[8];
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
    const char* difficulty;
    int32_t loadWorldParticles, loadCraftParticles, loadCollisionRegions, loadAnimatedSprites;
    int32_t loadFeAnimationDB, loadInGameAnimationDB, loadLevelTerrain, loadInGameRiders, loadInGameTextures;
  };

  // Copies the definitions (8 at most); returns the number kept.
  int AddPlayerDefs(PlayerDef* defs, int count);

  PlayerDef playerDefs[cMaxPlayerDefs] = {};
  int32_t numberPlayerDefs = 0;
};

// The load request.
struct AppSpecifiedData {
  int32_t inFrontEnd;  // truth value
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

// The loaded world's data definition: holds the request after a load.
struct WorldDataDef {
  AppSpecifiedData* appData = nullptr;
};

class HyWorldLoaderV2 : public HyWorldLoader {
 public:
  HyWorldLoaderV2(HyWorld* world, MemStore* store, WorldLoadConfig& config);
  // The two-pass world load: 1 with the world stored in the application's
  // world, else 0. The world gets one racer per player definition of the
  // request (of the loader when the request has none).
  int Load(AppSpecifiedData* request);

  HyWorld* world;
  MemStore* store;
  WorldLoadConfig* config;
  WorldDataDef worldDataDef;
};

class HyRaceLoader {
 public:
  HyRaceLoader(HyRace* race, HyWorldLoader* loader, const char* levelName, const char* difficulty);
  // Loads the course's AI map and creates the AI race; 0 on failure.
  int Load();

  HyRace* race;
  HyWorldLoader* loader;
  const char* levelName;
  const char* difficulty;
};
