/*
 * Finds, loads and registers the presentation model and texture of one craft or rider variation.
 * Team and variation become flags, the flags become an archive name, and Load reads that archive
 * into the caller's stack heap, prepares both items and registers the texture with the world. The
 * results point into that heap, so it must keep its contents while they are in use. RemoveSwz
 * later takes the texture out of the world but leaves the heap alone.
 */
#include "game/world/PresVariations.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/core/MemStore.h"
#include "common/KyrCore/Allocators.h"
#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "game/world/GobLoader.h"
#include "game/world/HyGobs.h"
#include "game/world/HyWorld.h"
#include "game/world/WorldData.h"
#include "game/world/WorldInitializer.h"

using KyrCore::zprintf;

namespace {

using WDC = WorldDataCategory;

// Crafts and riders have separate team checks but share the same range of variation slots.
bool InTables(bool craft, int team, int variation) {
  const bool teamOk = craft ? PresPlayerVarietyMgr::CraftTeam(team) : PresPlayerVarietyMgr::RiderTeam(team);
  return teamOk && variation >= 0 && variation < PresPlayerVarietyMgr::kSlots;
}

// What the load takes from the heap besides the archive: the names and
// reference arrays of the catalogue and the gob loader, the archive's
// handle, the model record and alignment.
constexpr int kLoadOverhead = 8 * 1024;

}  // namespace

int32_t WorldPresVariations::VariationFlags(bool craft, int team, int variation) {
  const int32_t kind = craft ? (WorldGobFlags::kCraft | WorldGobFlags::kPresentation)
                             : (WorldGobFlags::kRider | WorldGobFlags::kPresentation);
  return GetFlagForTeam(team) | GetFlagForVariation(variation) | kind | WorldGobFlags::kHiRes;
}

// The table check comes first, so flags are never built from a team or variation outside the
// tables.
bool WorldPresVariations::ArchiveName(bool craft, int team, int variation, char* path, unsigned bytes) {
  return InTables(craft, team, variation) && TeamGobPath(VariationFlags(craft, team, variation), path, bytes);
}

namespace {

// The archive's bytes and what reading it takes from an allocator (whole
// sectors); false when it is absent, empty or beyond 2 GB.
bool ArchiveSizes(const char* name, unsigned* bytes, unsigned* allocSize) {
  // The 8 extra bytes leave room for the four characters of the extension after a name of full
  // length.
  char file[kWorldPathBytes + 8];
  std::snprintf(file, sizeof file, "%s.GOB", name);
  *bytes = *allocSize = 0;
  // The 2 GB limit lets ArchiveBytes return the size as an int without it turning negative, which
  // would look like its -1 for failure.
  return MemStore::GetFileSizes(file, bytes, allocSize) && *bytes > 0 && *bytes <= 0x7FFFFFFFu &&
         *allocSize <= 0x7FFFFFFFu;
}

}  // namespace

int WorldPresVariations::ArchiveBytes(bool craft, int team, int variation) {
  char name[kWorldPathBytes];
  unsigned bytes = 0, allocSize = 0;
  if (!ArchiveName(craft, team, variation, name, sizeof name) || !ArchiveSizes(name, &bytes, &allocSize)) return -1;
  return int(bytes);
}

bool WorldPresVariations::Load(bool craft, int team, int variation, KyrCore::ZStackAllocator& heap, Loaded* out) {
  const char* what = craft ? "craft" : "rider";
  char name[kWorldPathBytes];
  if (!world || !out || !heap.sHeap || !ArchiveName(craft, team, variation, name, sizeof name)) {
    zprintf("<< err: no %s variation %d for team %d\n", what, variation, team);
    return false;
  }
  unsigned bytes = 0, allocSize = 0;
  if (!ArchiveSizes(name, &bytes, &allocSize)) {
    zprintf("<< err: %s.GOB is not on the disc\n", name);
    return false;
  }
  // The larger of file size and read size counts, since reading takes whole sectors. A file of
  // 100000 bytes that takes 102400 to read needs 110592 free with the overhead. The sum is made in
  // 64 bits so that it cannot overflow.
  if (int64_t(std::max(bytes, allocSize)) + kLoadOverhead > int64_t(heap.sHeap->Free())) {
    zprintf("<< err: %s.GOB (%u bytes) does not fit the variation heap's %d free bytes; not read\n", name, bytes,
            heap.sHeap->Free());
    return false;
  }
  // A failed load hands its bytes back.
  const uint32_t tos = heap.sHeap->tos;
  const int32_t used = heap.sHeap->sizeUsed;
  auto fail = [&](const char* why) {
    zprintf("<< err: %s variation %d of team %d (%s.GOB): %s\n", what, variation, team, name, why);
    heap.sHeap->tos = tos;
    heap.sHeap->sizeUsed = used;
    return false;
  };

  // The model and its texture, one "player" item each in the team's
  // archive, read in place (the archive stays in the heap).
  const WDC::CatTypeId types[2] = {craft ? WDC::cPresCraftData : WDC::cPresRiderData,
                                   craft ? WDC::cCraftSwizData : WDC::cPresRiderSwizData};
  // Index 0 is the model and index 1 the texture; the code after the read relies on this order.
  // The categories are local and wdd only points at them, so they serve this call alone.
  WDC cats[2];
  WorldDataDefinition wdd;
  const int32_t flags = VariationFlags(craft, team, variation);
  for (int c = 0; c < 2; ++c) {
    std::memset(static_cast<void*>(&cats[c]), 0, sizeof cats[c]);
    cats[c].Init(heap, craft ? "PRES_CRAFT_VARIATION" : "PRES_RIDER_VARIATION", types[c], true);
    cats[c].SetFolder(heap, ".\\Gobs");
    // Anything but index 0 is refused, because the rest of the function looks at item[0] only.
    if (cats[c].AddGobItem("player", "Team", flags, heap, false, false) != 0) return fail("no catalogue item");
    wdd.dataCategories[c] = &cats[c];
  }
  wdd.numCategories = 2;
  wdd.FixupTeamFolderReferences(heap);

  GobLoader gobs;
  gobs.LoadGobs(wdd, heap, false);
  WorldInitializer wi;
  wi.world = world;
  wi.rc = world->GetRC();
  wi.txMan = world->GetTxMan();
  wi.worldAlloc = heap;
  wi.wdd = &wdd;
  for (WDC& c : cats) {
    // LoadGobs gives no result that is checked here; a missing gobFile is what shows that the
    // archive was not read.
    if (!c.item[0].gobFile) return fail("the archive could not be read");
    if (!wi.LoadItemFromGob(c, 0, heap) || !c.item[0].data) return fail("no usable model or texture in it");
    c.item[0].dataState = WDC::cDataFilesRead;
  }
  auto* kmi = static_cast<HyGobs::Kmi*>(cats[0].item[0].data)->kmi.get();
  auto* swz = static_cast<KyrEngine::SwzHeader*>(cats[1].item[0].data);
  if (!kmi) return fail("no model");

  KyrEngine::TextureManager* txMan = world->GetTxMan();
  // A negative address, or a world without a texture manager, skips this step and the load still
  // goes on.
  const int32_t area = world->presRiderSwzBufAddress;
  if (txMan && area >= 0 && !txMan->LoadSwizzleFile(swz, unsigned(area), nullptr))
    return fail("unusable swz file");
  // Registering with the world is the last step that can fail. No later path rewinds the heap, so
  // the world is not left holding a texture whose bytes were handed back.
  const int slot = world->AddSwzToWorld(swz);
  if (slot < 0) return fail("no free texture slot in the world");
  if (KyrEngine::RenderContext* rc = world->GetRC()) rc->LoadModel(kmi, txMan, nullptr, 0.0f, false);
  for (WDC& c : cats) c.item[0].dataState = WDC::cDataAddedToWorld;
  // The output is filled in only on success; after a failure the caller's Loaded is unchanged.
  out->swz = swz;
  out->swzIndex = slot;
  out->kmi = kmi;
  zprintf("loaded %s variation %d of team %d from %s.GOB\n", what, variation, team, name);
  return true;
}

// Takes the slot and header that Load put in its output.
void WorldPresVariations::RemoveSwz(int swzIndex, KyrEngine::SwzHeader* swz) {
  if (world) world->RemoveSwzRef(swzIndex, swz);
}
