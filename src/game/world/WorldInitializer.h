// The world initializer: turns the items of the world-data catalogue into
// world content. The load road owns one for a load and runs it in two
// passes: the data pass (LoadWorldData) reads every waiting item from its
// gob or disc file and post-processes it in place (relocations, the gob
// records of HyGobs.h); InitWorldData then hands every finished item to the
// HyWorld through one handler per kind of data and, at the end of the static
// pass, adds the water, the players, the presentation camera manager, the
// collision data and the turbo-meter models. LinkDependentData attaches the
// rider and craft models to their swizzled textures and contact hulls
// before that.
//
// Holds a copy of the world allocator (the game heap) from which every
// list, record, copy and array it makes comes; it owns nothing else: the
// world, the catalogue, the render context and texture manager are cached
// pointers.
//
// Failure: no step stops a pass. An item that cannot be read, found or
// relocated is reported through zprintf and stays in its state (the load
// road decides whether a required item's absence fails the load); every
// relocation checks counts and offsets inside its element first.
#pragma once

#include <cstdint>

#include "common/KyrCore/Allocators.h"
#include "game/world/WorldData.h"
#include "game/world/WorldLoadLists.h"

class HyWorld;
struct WrapDB;
namespace KyrEngine {
class RenderContext;
class TextureManager;
struct KtiHeader;
struct SwzHeader;
}  // namespace KyrEngine

// The texture files of one texture-list item, in node order.
struct KtiList {
  KyrEngine::KtiHeader** ktis;
  int32_t numKtis;
};

// The swizzled-texture files of one list item; uploadAddress is -1 until the
// list is given a place in graphics memory.
struct SwizList {
  KyrEngine::SwzHeader** swzFiles;
  int32_t numSwz;
  int32_t uploadAddress;
};

class WorldInitializer {
 public:
  // An empty world allocator; nothing cached.
  WorldInitializer() = default;

  // --- the data pass -------------------------------------------------------

  // Reads every waiting item of the pass (purgeable items only when
  // loadPurgableOnly) and post-processes it; a read item becomes
  // cDataFilesRead, a failed one keeps its state. worldAlloc becomes a copy
  // of staticAlloc. Gob items go to the world allocator; disc items to
  // tempAlloc (purgeable memory class), reloadAlloc (incrementalReLoad) or
  // the world allocator. In the static pass a purgeable gob item whose gob
  // went with the temporary heap (gobFile cleared, see GobLoader.h) is not
  // read again. Always true.
  bool LoadWorldData(WorldDataDefinition& wd, KyrCore::ZStackAllocator& staticAlloc,
                     KyrCore::ZStackAllocator& reloadAlloc, KyrCore::ZAllocator& tempAlloc, bool loadPurgableOnly);
  // One item from its gob (expanding a node of many elements into further
  // items, each post-processed) or from its disc file; true when item iItem
  // was read and post-processed.
  bool LoadItemFromGob(WorldDataCategory& wc, int iItem, KyrCore::ZAllocator& alloc);
  bool LoadItemFromDisk(WorldDataCategory& wc, int iItem, KyrCore::ZAllocator& alloc);
  // Reads the disc file fileName whole into alloc: *ptrToData and fileSize.
  // False (with " << err loading!" when verbose) when it is missing, empty
  // or unreadable.
  bool LoadFile(void** ptrToData, const char* fileName, KyrCore::ZAllocator& alloc, unsigned int& fileSize,
                bool verbose);

  // --- post-processing and initialisation (WorldInitializer.cpp) ----------

  // Caches the world's render context and texture manager, the world, the
  // catalogue and the animation database (item 0 of cAnimDbData).
  void CacheGlobalInitResources(HyWorld* w, WorldDataDefinition& wd);
  // Post-processes item iItem right after it was loaded; true on success.
  bool PostProcessItemLoad(WorldDataCategory& wc, int iItem, KyrCore::ZAllocator& alloc);
  // Adds the finished items to the world after the purgeable pass
  // (initPurgableOnly) or the static pass. True.
  bool InitWorldData(HyWorld* w, WorldDataDefinition& wd, bool initPurgableOnly);
  void AddCategoryDataToWorld(WorldDataCategory& wc, WorldDataDefinition& wd);
  // True when a handler took the item.
  bool AddItemToWorld(WorldDataCategory& wc, int iItem, WorldDataDefinition& wd);

  // The handlers, each given the item's data.
  void AddKtiToWorld(void* item);
  void AddKtisFromList(void* item);
  void AddSkyToWorld(void* item);
  void AddKmiToWorld(void* item);
  void RegisterKmiTextures(void* item);
  void AddParticlesToWorld(void* item);
  void AddCraftParticlesToWorld(void* item);
  void AddSprToWorld(void* item);
  void AddSwzFromList(void* item);
  void AddAnimObjToWorld(void* item);
  void AddKsiToWorld(void* item, unsigned int fileSize, bool inflate);

  void AddCollisionDataToWorld(WorldDataDefinition& wd, KyrCore::ZStackAllocator& alloc);
  void AddTurboMeterKmiData(WorldDataDefinition& wd, KyrCore::ZStackAllocator& alloc);

  // --- links, players and presentation set-up (WorldLinks.cpp) ------------

  // Attaches every rider and craft model item to its swizzled texture and
  // contact hull items.
  void LinkDependentData(WorldDataDefinition& wd);
  // Creates the race's players (or the front end's presentation riders and
  // craft) from the linked items. False when a racer cannot be created (a
  // model, swizzled texture or hull missing or unusable, no item or no room
  // for it): failedRequiredFile then names the first missing file.
  bool InitPlayers(WorldDataDefinition& wd, KyrCore::ZStackAllocator& alloc);
  // Builds the presentation camera manager from the camera groups of the
  // shots; any failure leaves an empty manager.
  void InitPresCamMan(WorldDataDefinition& wd, KyrCore::ZAllocator& alloc, int* camShots,
                      PresCamDef::PlayOptions* playOptions, int numShots);
  void InitGamePresCamMan(WorldDataDefinition& wd, KyrCore::ZAllocator& alloc);
  void InitFEPresCamMan(WorldDataDefinition& wd, KyrCore::ZAllocator& alloc);
  // Builds the in-game presentation riders from the front end's data.
  void HandOfGodPresLoader(KyrCore::ZAllocator& alloc, AppSpecifiedData* appData);

  KyrCore::ZStackAllocator worldAlloc;
  bool forcePresRiderInit = false;
  WrapDB* animDB = nullptr;
  KyrEngine::RenderContext* rc = nullptr;
  KyrEngine::TextureManager* txMan = nullptr;
  HyWorld* world = nullptr;
  WorldDataDefinition* wdd = nullptr;
  // Set by InitPlayers when a racer could not be made (the load fails naming
  // it): the archive of the first missing or unusable item as the catalogue
  // holds it (catGobFileName, no extension), or a note in parentheses when
  // the racer had no item at all; null while none.
  const char* failedRequiredFile = nullptr;
};
