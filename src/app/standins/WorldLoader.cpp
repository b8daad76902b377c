#include "app/standins/WorldLoader.h"

#include "app/core/HyApp.h"
#include "app/standins/HyWorld.h"

int HyWorldLoader::AddPlayerDefs(PlayerDef* defs, int count) {
  if (count < 0) count = 0;
  if (count > cMaxPlayerDefs) count = cMaxPlayerDefs;
  for (int i = 0; i < count; ++i) playerDefs[i] = defs[i];
  numberPlayerDefs = count;
  return count;
}

HyWorldLoaderV2::HyWorldLoaderV2(HyWorld* w, MemStore* s, WorldLoadConfig& c) : world(w), store(s), config(&c) {}

int HyWorldLoaderV2::Load(AppSpecifiedData* request) {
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

int HyRaceLoader::Load() { return 1; }
