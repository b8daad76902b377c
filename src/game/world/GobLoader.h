// The gob loader: reads the gob archives one pass of a world load refers to,
// each once, and hands every referring item of the catalogue its archive.
//
// The load road keeps one on its stack for the whole load and calls
// LoadGobs at the start of each pass (purgeable first, then static), before
// the initializer's data pass. The archives and the slots' reference arrays
// come from the allocator given to the pass (the temporary heap for the
// purgeable pass, the game heap for the static pass); the loader owns
// nothing beyond its slots.
//
// Between the passes: the purgeable pass's archives go with the temporary
// heap. The load road calls ForgetPurgedGobs(wdd) after the purgeable pass's
// InitWorldData and before PurgeTempHeap; it clears the gobFile of every
// purgeable gob item, so that the static pass never reads purged memory (it
// leaves those items alone). LoadGobs of the static pass does the same first,
// so a road that forgets the call still reads nothing purged; calling both
// is harmless.
//
// Failure: archives are read through the memory store and opened checked
// (Gobs::Gob::Validate); a missing or damaged archive is reported with its
// name and fault ("<< err: loading gob file ...") and its items keep no
// archive, so the data pass reports them and leaves them waiting. A slot
// holds at most 40 references and a pass at most 20 distinct archives: a
// 41st reference to one archive, or a reference to a 21st archive, is
// refused with a message and that item gets no archive. Nothing stops the
// pass.
#pragma once

#include <cstdint>

#include "game/world/WorldData.h"

namespace Gobs {
class Gob;
}
namespace KyrCore {
class ZAllocator;
}

class GobLoader {
 public:
  static constexpr int kMaxGobs = 20;
  static constexpr int kMaxGobReferences = 40;

  // One archive of the pass and the items that refer to it: entry n of
  // itemWDC and wdcIndex together name one item.
  struct GobLoad {
    GobLoad() : numItems(0), loaded(false) {}

    const char* gobFileName = nullptr;  // the first referring item's catGobFileName
    Gobs::Gob* gobFile = nullptr;       // the opened archive, null until loaded
    WorldDataCategory** itemWDC = nullptr;
    int32_t* wdcIndex = nullptr;
    int32_t numItems;
    bool loaded;
  };

  // Collects the archives of the pass (items whose purgable flag equals
  // purgable and that load from a gob), reads each into alloc and gives
  // every referring item its gobFile. Items of an archive that failed keep
  // the gobFile they had.
  void LoadGobs(WorldDataDefinition& wdd, KyrCore::ZAllocator& alloc, bool purgable);
  // Records that item iItem of wdc refers to gobFileName (compared without
  // regard to case). False, recording nothing, for a null name or category,
  // a full slot or a 21st distinct archive.
  bool AddItemReference(const char* gobFileName, WorldDataCategory* wdc, int iItem, KyrCore::ZAllocator& alloc);
  // The two halves of LoadGobs after the collection: reading every slot's
  // archive (name + ".GOB") and handing the loaded ones out.
  void LoadReferencedGobs(KyrCore::ZAllocator& alloc);
  void UpdateGobFileReferences();
  // Clears the gobFile of every purgeable item that loads from a gob: their
  // archives lived in the temporary heap. See the comment at the top.
  static void ForgetPurgedGobs(WorldDataDefinition& wdd);
  void Reset() { gobCount = 0; }

  KyrCore::ZAllocator* allocator = nullptr;  // not used by the operations
  GobLoad gobLoads[kMaxGobs];
  int32_t gobCount = 0;
};
