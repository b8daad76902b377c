// The AI's pools. Every AI object made while a race is set up or restarted
// (units, scripts, slots, slot arrays, event port arrays and links) comes from
// fixed-element pools, so the AI never touches a general heap and a race is
// thrown away at once by emptying the pools (no destructor runs).
//
// The race loader builds the two pool managers once per loaded race with
// `aiHeapsInit`, inside its stack allocator; they live as long as that heap.
// Every pool element is 16-aligned. A pool whose buffer cannot be taken makes
// its manager's `init` return 0; later allocations from it return null and
// the callers (unit `new`, slot and link creation) construct nothing.
#pragma once

#include "common/KyrCore/Allocators.h"
#include "game/ai/Event.h"

namespace ZAI {

struct AIHeapParams {
  int maxNumberScripts;
  int maxLnScript;
  int maxNumberUnits;
  int maxSizeUnit;
  int maxEventCount;
  int maxNumberBroadcasters;
  int maxNumberLinks;
};

// The sizes the race loader passes (`kLoaderHeapParams`, defined in
// AIHeaps.cpp): the unit size is the largest pooled class plus the name-table
// room of a root script, checked at compile time.
extern const AIHeapParams kLoaderHeapParams;

class AIHeapMgr {
 public:
  // Records the sizes, then creates the slot-array, slot and unit pools from
  // `parent`; 0 at the first pool that cannot get its buffer, else totalSize.
  int init(KyrCore::ZAllocator& parent, int maxNumberScripts, int maxLnScript, int maxNumberUnits, int maxSizeUnit);
  // Empties the three pools.
  void reset();

  int slotArrayAllocatorSize = 0;
  int slotArrayAllocatorMaxNumber = 0;
  int slotArrayAllocatorBufferSize = 0;
  KyrCore::ZfHeapAllocator slotArrayAllocator;
  int slotAllocatorSize = 0;
  int slotAllocatorMaxNumber = 0;
  int slotAllocatorBufferSize = 0;
  KyrCore::ZfHeapAllocator slotAllocator;
  int unitAllocatorSize = 0;
  int unitAllocatorMaxNumber = 0;
  int unitAllocatorBufferSize = 0;
  KyrCore::ZfHeapAllocator unitAllocator;
  int totalSize = 0;
  int maxNumberScripts = 0;
  int maxLnScript = 0;
  int maxNumberUnits = 0;
  int maxSizeUnit = 0;
};

// Takes both managers from `alloc` (16-aligned), builds their pools and
// installs them (`Unit::aiHeapMgr`, `Broadcaster::eventHeapMgr`). Returns the
// sum of the two totals; a manager whose pools failed counts 0.
int aiHeapsInit(KyrCore::ZStackAllocator& alloc, AIHeapParams& params);
// Empties the pools of both installed managers.
void aiHeapsReset();

// Sets up `pool` with `number` elements of at least `elementLn` bytes, each
// 16-aligned, in a buffer from `parent`. Returns the bytes taken, 0 when
// refused. Shared by the AI and event pools.
int initAlignedPool(KyrCore::ZfHeapAllocator& pool, KyrCore::ZAllocator& parent, int elementLn, int number);

}  // namespace ZAI
