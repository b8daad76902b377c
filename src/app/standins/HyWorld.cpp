#include "app/standins/HyWorld.h"

#include "app/standins/WorldLoader.h"
#include "common/KyrCore/ZAllocator.h"

void HyWorld::InitWorld(KyrEngine::RenderContext* context, KyrEngine::ZGC*, KyrCore::ZAllocator* alloc,
                        KyrEngine::TextureManager*, KyrCore::ZFileSystem*) {
  rc = context;
  allocator = alloc;
  gStandinLoadLog.calls.push_back("InitWorld");
}

void HyWorld::PostInit() {
  loaded = 1;
  gStandinLoadLog.calls.push_back("PostInit");
}

void HyWorld::ResetAllPlayersAndCraft() { gStandinLoadLog.calls.push_back("ResetAllPlayersAndCraft"); }

void HyWorld::ResetWayPoints() { gStandinLoadLog.calls.push_back("ResetWayPoints"); }

void* HyWorld::PrepareInGamePres(int rider, int rider2, KyrCore::ZAllocator& alloc, void*) {
  presRiders[0] = rider;
  presRiders[1] = rider2;
  return alloc.zmallocAligned(16, 4);
}
