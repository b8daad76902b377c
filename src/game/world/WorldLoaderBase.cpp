/*
 * Prepares what a game load and a front-end load have in common. Each load starts from one of two
 * option records, which the constructor joins to the store's configuration and heaps before player
 * definitions are added or files read. Options and allocators are held by reference and the names
 * as bare pointers, so they must outlive the loader.
 */
#include "game/world/WorldLoaderBase.h"

#include <cstring>

#include "app/core/MemStore.h"
#include "common/KyrCore/ZLog.h"
#include "game/config/Config.h"

using KyrCore::zprintf;

HyWorldLoader::WorldLoadConfig HyWorldLoader::InGameLoadConfig(const char* levelName, const char* difficulty) {
  return WorldLoadConfig{levelName, difficulty, 1, 1, 1, 1, 0, 1, 1, 1, 1};
}

HyWorldLoader::WorldLoadConfig HyWorldLoader::FrontEndLoadConfig(const char* levelName) {
  // The values follow the field order of WorldLoadConfig: the front-end animation database
  // replaces the in-game one, and in-game riders and textures are off.
  return WorldLoadConfig{levelName, "", 1, 1, 1, 1, 1, 0, 1, 0, 0};
}

HyWorldLoader::HyWorldLoader(HyWorld* w, MemStore* memStore, WorldLoadConfig& options)
    : world(w),
      config(memStore->config),
      configGob(memStore->configGob),
      loadConfig(options),
      gameAllocator(memStore->gameHeapAllocator),
      tmpAllocator(memStore->tmpHeapAllocator),
      gobFileFolder(Config::System::gobFolder),
      levelName(options.levelName),
      difficulty(options.difficulty) {}

bool HyWorldLoader::AddPlayerDefs(const PlayerDef* defs, int count) {
  if (count < 0 || count > cMaxPlayerDefs || (count > 0 && !defs)) {
    zprintf("<< error!!: %d player definitions, at most %d\n", count, cMaxPlayerDefs);
    return false;
  }
  // A bytewise copy, so the rider and craft name strings stay shared with the caller.
  if (count > 0) std::memcpy(playerDefs, defs, sizeof(PlayerDef) * static_cast<size_t>(count));
  numberPlayerDefs = count;
  return true;
}

void* HyWorldLoader::ReadFile(const char* folder, const char* fileName, KyrCore::ZAllocator& allocator,
                              bool logging) {
  if (logging) zprintf("      ..file: %s\n", fileName);
  void* data = MemStore::ReadFile(folder, fileName, allocator);
  if (!data) zprintf("failed opening file = %s\\%s", folder, fileName);
  return data;
}
