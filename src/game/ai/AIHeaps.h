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
#include "game/ai/Script.h"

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

// Room in a root script's private heap for its name table: the table's base
// word, one record per slot (value, link, a name of up to 31 characters and
// its zero, rounded to the record alignment) and the alignment of the heap's
// start.
inline constexpr int kLoaderMaxLnScript = 20;
inline constexpr int kNameTableRoom =
    4 + kLoaderMaxLnScript * ((static_cast<int>(sizeof(int)) + 2 + Script::kMaxActionText + 1 + 3) / 4 * 4) + 4;

// The largest class the unit pool holds: the primitive driving script (about
// 2 KB). A unit class larger than this raises it
// (`static_assert(FitsUnitPool<MyUnit>())` beside it).
inline constexpr int kLargestPooledUnit = 2304;

// The sizes the race loader passes: 120 scripts, 20 slots a script, units
// enough for six computer racers' trees of 17, a unit element of the largest
// pooled class plus its name-table room (16-byte multiple), 10 event ids, 100
// broadcasters, 1000 links.
inline constexpr AIHeapParams kLoaderHeapParams = {
    120,
    kLoaderMaxLnScript,
    128,
    (kLargestPooledUnit + kNameTableRoom + 15) / 16 * 16,
    10,
    100,
    1000,
};
static_assert(kLoaderHeapParams.maxNumberUnits >= 6 * 17);

template <typename T>
constexpr bool FitsUnitPool() {
  return static_cast<int>(sizeof(T)) + kNameTableRoom <= kLoaderHeapParams.maxSizeUnit;
}
static_assert(FitsUnitPool<Script>());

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
