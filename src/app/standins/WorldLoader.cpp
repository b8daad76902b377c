#include "app/standins/WorldLoader.h"

#include "app/HyApp.h"
#include "app/standins/HyWorld.h"

StandinLoadLog gStandinLoadLog;

int HyWorldLoader::AddPlayerDefs(PlayerDef* defs, int count) {
  if (count < 0) count = 0;
  if (count > cMaxPlayerDefs) count = cMaxPlayerDefs;
  for (int i = 0; i < count; ++i) playerDefs[i] = defs[i];
  numberPlayerDefs = count;
  gStandinLoadLog.calls.push_back("AddPlayerDefs " + std::to_string(count));
  return count;
}

HyWorldLoaderV2::HyWorldLoaderV2(HyWorld* w, MemStore* s, WorldLoadConfig& c) : world(w), store(s), config(&c) {
  gStandinLoadLog.calls.push_back("HyWorldLoaderV2");
}

int HyWorldLoaderV2::Load(AppSpecifiedData* request) {
  StandinLoadLog& log = gStandinLoadLog;
  log.calls.push_back("Load");
  log.config = *config;
  log.levelName = config->levelName ? config->levelName : "";
  log.difficulty = config->difficulty ? config->difficulty : "";
  if (request) {
    log.request = *request;
    if (request->presConfig) log.presConfig = *request->presConfig;
  }
  if (log.failWorldLoad) return 0;
  worldDataDef.appData = request;
  if (world) {
    if (request && request->playerDefs) world->AddPlayers(request->playerDefs, request->numberPlayerDefs);
    else world->AddPlayers(playerDefs, numberPlayerDefs);
  }
  if (g_HyApp) g_HyApp->world = world;
  return 1;
}

HyRaceLoader::HyRaceLoader(HyRace* r, HyWorldLoader* l, const char* level, const char* diff)
    : race(r), loader(l), levelName(level), difficulty(diff) {}

int HyRaceLoader::Load() {
  StandinLoadLog& log = gStandinLoadLog;
  log.calls.push_back("RaceLoad");
  log.raceLevelName = levelName ? levelName : "";
  log.raceDifficulty = difficulty ? difficulty : "";
  return log.failRaceLoad ? 0 : 1;
}
