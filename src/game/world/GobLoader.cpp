/*
 * Gathers the catalogue items that need an archive in the current pass, reads each distinct
 * archive once and writes the opened archive back into its items. LoadGobs drives the steps in a
 * fixed order: collect references into slots, read the slots, then hand out the results. The slots
 * are the only state between the steps, and a slot whose read failed is skipped when handing out.
 */
#include "game/world/GobLoader.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>

#include "app/core/MemStore.h"
#include "common/KyrCore/ZAllocator.h"
#include "common/KyrCore/ZLog.h"
#include "common/gob/Gob.h"

using KyrCore::zprintf;

namespace {

constexpr const char* kBanner = "/****************************************************************\n";
// Alignment is passed as a power of two, so 4 means 16 bytes.
constexpr unsigned kAlignLog2 = 4;

// Reads the archive path whole into alloc and opens it checked. Null, with
// the fault in why, when it is missing, unreadable or damaged.
Gobs::Gob* ReadGob(const char* path, KyrCore::ZAllocator& alloc, char* why, size_t whyBytes) {
  unsigned int bytes = 0, allocSize = 0;
  // The size is asked for first because Open needs the byte count along with the image.
  if (!MemStore::GetFileSizes(path, &bytes, &allocSize) || bytes == 0) {
    std::snprintf(why, whyBytes, "missing or empty");
    return nullptr;
  }
  void* image = MemStore::ReadFile("", path, alloc);
  if (!image) {
    std::snprintf(why, whyBytes, "cannot be read");
    return nullptr;
  }
  void* at = alloc.zmallocAligned(sizeof(Gobs::Gob), kAlignLog2);
  if (!at) {
    std::snprintf(why, whyBytes, "no room");
    return nullptr;
  }
  auto* gob = new (at) Gobs::Gob();
  if (!gob->Open(image, bytes, path, why, whyBytes)) return nullptr;
  return gob;
}

}  // namespace

bool GobLoader::AddItemReference(const char* gobFileName, WorldDataCategory* wdc, int iItem,
                                 KyrCore::ZAllocator& alloc) {
  if (!gobFileName || !wdc) return false;
  // Existing slots are searched before a new one is taken, so "Desert" and "DESERT" share one slot
  // and are read once, under the spelling that came first.
  for (int i = 0; i < gobCount; ++i) {
    GobLoad& slot = gobLoads[i];
    if (strcasecmp(slot.gobFileName, gobFileName) != 0) continue;
    if (slot.numItems >= kMaxGobReferences) {
      zprintf("too many references to this gob. please increase max gob reference count.\n");
      return false;
    }
    slot.itemWDC[slot.numItems] = wdc;
    slot.wdcIndex[slot.numItems] = iItem;
    ++slot.numItems;
    return true;
  }
  if (gobCount >= kMaxGobs) {
    zprintf("too many gob files in this pass; %s is not loaded.\n", gobFileName);
    return false;
  }
  auto* wdcs = static_cast<WorldDataCategory**>(
      alloc.zmallocAligned(sizeof(WorldDataCategory*) * kMaxGobReferences, kAlignLog2));
  auto* indices = static_cast<int32_t*>(alloc.zmallocAligned(sizeof(int32_t) * kMaxGobReferences, kAlignLog2));
  // Both arrays must exist before the slot is touched; on failure gobCount is unchanged and no
  // half-filled slot appears.
  if (!wdcs || !indices) {
    zprintf("no room for the references of gob %s.\n", gobFileName);
    return false;
  }
  GobLoad& slot = gobLoads[gobCount];
  // Reset only zeroes the count, so this assignment clears what an earlier pass left, above all
  // its loaded flag and archive pointer.
  slot = GobLoad();
  // Only the pointer is kept, so the item's name must stay in place until the archives are read.
  slot.gobFileName = gobFileName;
  slot.itemWDC = wdcs;
  slot.wdcIndex = indices;
  slot.itemWDC[0] = wdc;
  slot.wdcIndex[0] = iItem;
  slot.numItems = 1;
  ++gobCount;
  return true;
}

void GobLoader::LoadReferencedGobs(KyrCore::ZAllocator& alloc) {
  for (int i = 0; i < gobCount; ++i) {
    GobLoad& slot = gobLoads[i];
    char path[kWorldPathBytes + 8];
    const int n = std::snprintf(path, sizeof path, "%s.GOB", slot.gobFileName);
    char why[256] = "the name is too long";
    // snprintf returns the length it needed, so a value of sizeof path or more means the name was
    // cut. No read is then attempted and the preset reason is reported.
    Gobs::Gob* gob = n > 0 && static_cast<size_t>(n) < sizeof path ? ReadGob(path, alloc, why, sizeof why) : nullptr;
    if (gob) {
      slot.gobFile = gob;
      slot.loaded = true;
      zprintf("    loaded %s\n", path);
    } else {
      zprintf("<< err: loading gob file %s\n", path);
      zprintf("         %s: %s\n", MemStore::Where("", path).c_str(), why);
    }
  }
}

void GobLoader::UpdateGobFileReferences() {
  for (int i = 0; i < gobCount; ++i) {
    const GobLoad& slot = gobLoads[i];
    // Skipping failed slots matters: their gobFile is null and would overwrite the value the items
    // already hold.
    if (!slot.loaded) continue;
    for (int r = 0; r < slot.numItems; ++r) slot.itemWDC[r]->item[slot.wdcIndex[r]].gobFile = slot.gobFile;
  }
}

void GobLoader::ForgetPurgedGobs(WorldDataDefinition& wdd) {
  for (int c = 0; c < wdd.numCategories; ++c) {
    WorldDataCategory* wc = wdd.dataCategories[c];
    if (!wc) continue;
    for (int i = 0; i < wc->numCatItems; ++i) {
      WorldDataCategory::DataItem& it = wc->item[i];
      // Both flags are required, so items that are not purgeable or do not come from a gob keep
      // their pointer.
      if (it.purgable && it.loadFromGob) it.gobFile = nullptr;
    }
  }
}

void GobLoader::LoadGobs(WorldDataDefinition& wdd, KyrCore::ZAllocator& alloc, bool purgable) {
  Reset();
  // Clearing comes before the collection because the static pass does not revisit purgeable items,
  // whose pointers would otherwise survive it.
  if (!purgable) ForgetPurgedGobs(wdd);
  for (int c = 0; c < wdd.numCategories; ++c) {
    WorldDataCategory* wc = wdd.dataCategories[c];
    if (!wc) continue;
    for (int i = 0; i < wc->numCatItems; ++i) {
      const WorldDataCategory::DataItem& it = wc->item[i];
      // The stored flag is reduced to true or false before comparing, so any nonzero value counts
      // as purgeable.
      if ((it.purgable != 0) != purgable || !it.loadFromGob) continue;
      // The result is not needed here: a refused reference has printed its message, and collecting
      // goes on with the next item.
      AddItemReference(it.catGobFileName, wc, i, alloc);
    }
  }
  zprintf("%s", kBanner);
  zprintf(purgable ? "/   Loading Purgable Gob files...\n" : "/   Loading Non Purgable Gob files...\n");
  zprintf("%s\n", kBanner);
  LoadReferencedGobs(alloc);
  zprintf("%s", kBanner);
  zprintf("/   Completed Loading Gob files...\n");
  zprintf("%s", kBanner);
  UpdateGobFileReferences();
}
