// The table-driven world loader: the one the program uses for both of its
// world loads, the race world of a game load and the front end's background
// world. For one load it builds the world-data catalogue with the item lists
// of that load, reads the purgeable items (into the temporary heap) and adds
// them to the world, purges the temporary heap, reads the static items (into
// the game heap), links the rider and craft models to their textures and
// hulls, adds the rest and makes the world the application's world.
//
// The application constructs one on its stack per load over the world it
// made, the memory store and the load options, hands it the player
// definitions (AddPlayerDefs, WorldLoaderBase.h) and calls Load once. The
// loader owns its catalogue and initializer; everything they allocate lives
// in the game heap until the next game, the purgeable archives in the
// temporary heap until the purge.
//
// Failure: Load answers 0 when the load cannot make a usable world: the
// configuration archive lacks the level's entry or one of its archive keys,
// the request has more racers than the world holds (2 humans, 6 computer
// racers), or a required item is missing (the water, every racer's five team
// items, the animation database). Each such failure is named on standard
// error with the file it needed (the archive or disc file and where it
// would be on the disc); the world is then not the application's world and
// the caller drops it. Every other missing or damaged item is reported
// through zprintf and left out of the world.
#pragma once

#include <cstdint>

#include "game/world/WorldData.h"
#include "game/world/WorldInitializer.h"
#include "game/world/WorldLoaderBase.h"

class MemStore;
namespace KyrCore {
struct TopDownStackHeap;
}

class HyWorldLoaderV2 : public HyWorldLoader {
 public:
  static constexpr unsigned kFolderBytes = 256;

  // The base over the store and options, an empty allocator and initializer.
  HyWorldLoaderV2(HyWorld* world, MemStore* memStore, WorldLoadConfig& loadConfig);

  // The whole load: 1 when the world is loaded and made the application's
  // world, else 0 (the failures in the header comment).
  int Load(AppSpecifiedData* appData);
  // The catalogue of this load into wdd, built from alloc (whose state alloc
  // takes over). False when the configuration archive lacks the level's
  // entry or keys, or the request cannot be catalogued.
  bool InitWorldDataDefinition(AppSpecifiedData* appData, KyrCore::ZStackAllocator& allocator);
  // masterFolder: the level's folder name followed by "\".
  void ConstructDataPath();
  // Zeroes the bytes the temporary heap has handed out and sets its use to
  // 0; its top of stack stays, so the purged bytes are not handed out again
  // before the heap is next reset.
  static void PurgeTempHeap(KyrCore::TopDownStackHeap& tempHeap);

  char subFolder[kFolderBytes] = {};  // not used by the load
  KyrCore::ZStackAllocator alloc;
  WorldInitializer worldInit;
  WorldDataDefinition wdd;
  char masterFolder[kFolderBytes] = {};

 private:
  MemStore* memStore_;
};
