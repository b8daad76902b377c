/*
 * Divides one block of main memory into low memory, with the application heap at the bottom and
 * the game heap above it, and high memory for the debug heap. A temporary heap starts just below
 * high memory and works down towards the stack heap beneath it. Init must come first: it fixes the
 * bounds and enters the application phase, after which SetState moves between phases. A phase
 * change lays heaps out anew instead of freeing their blocks, so pointers into a reset heap are
 * dead afterwards. Each change also marks heap use, from which later reports work out growth.
 */
#include "app/core/MemPartition.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/KyrCore/ZLog.h"
#include "platform/mem/Memory.h"
#include "platform/mem/ZeroFill.h"

using KyrCore::zprintf;
using Host::Mem::ToAddr;

namespace {

const char* const kDashes = "    ----------------------------------------------------------------------\n";

}  // namespace

// Gives the lowest address the temporary heap may reach, worked out on each call so that it
// follows the lower heap as that grows. With a minimum of 4000, a lower top of 5000 gives 5000 and
// a lower top of 3000 gives 4000.
uint32_t MemPartition::TmpHeapBoundaryChecker::boundary() {
  uint32_t lower = (lowerAllocator && lowerAllocator->sHeap) ? lowerAllocator->sHeap->tos : 0;
  return lower > boundaryMinimum ? lower : boundaryMinimum;
}

MemPartition::Region MemPartition::MainMemoryRegion() {
  return Region{Host::Mem::MainMemory(), static_cast<int32_t>(Host::Mem::kMainSize),
                static_cast<int32_t>(Host::Mem::kMainSize)};
}

// Only names the heaps and ties each allocator to its heap; they have no memory until Init.
MemPartition::MemPartition()
    : params{0, 0, 0, 0},
      store(nullptr),
      mallocAttempts(0),
      storeSize(0),
      stackSize(0),
      highMemory(0),
      lowMemory(0),
      highMemoryStart(nullptr),
      state(cAppInit),
      reporting(0),
      systemReporting(0),
      appHeapMarkedSize(0),
      gameHeapMarkedSize(0),
      tmpHeapMarkedSize(0),
      debugHeapMarkedSize(0),
      presHeapMarkedSize(0),
      heapAvailableMarkedSize(0),
      heapArenaMarkedSize(0),
      markLabel(nullptr) {
  appHeap.SetName("appHeap");
  gameHeap.SetName("gameHeap");
  debugHeap.SetName("debugHeap");
  presHeap.SetName("presHeap");
  appHeapAllocator.Init(&appHeap);
  gameHeapAllocator.Init(&gameHeap);
  debugHeapAllocator.Init(&debugHeap);
  presHeapAllocator.Init(&presHeap);
  tmpHeapAllocator.Init(&tmpHeap);
}

bool MemPartition::Init(Params& p) { return Init(p, MainMemoryRegion()); }

bool MemPartition::Init(Params& p, const Region& region) {
  params = p;
  KyrCore::MemStats stats;
  KyrCore::GetMemStats(&stats);
  stackSize = static_cast<int32_t>(stats.stackMax);
  mallocAttempts = 0;
  store = nullptr;
  // Worked out in 64 bits so the subtraction cannot overflow. With 10000 bytes available and a pad
  // of 1000, the first try is 6952 and the next 5952.
  int64_t size = int64_t{region.available} - (int64_t{params.mallocPad} + 2048);
  for (;;) {
    ++mallocAttempts;
    if (size >= 0 && size + 1 <= region.capacity) {
      store = region.base;
      break;
    }
    if (mallocAttempts >= kMaxMallocAttempts) break;
    // params.mallocPad gathers the total held back, which reportInitial prints, while p.mallocPad
    // stays the step between tries.
    params.mallocPad += p.mallocPad;
    size -= p.mallocPad;
  }
  storeSize = static_cast<int32_t>(size);
  if (!store) return false;

  // A block within the limit has no high memory: the debug heap gets size 0, and highMemoryStart
  // marks the block's end, which still serves as the temporary heap's top.
  if (storeSize <= kLowMemoryLimit) {
    highMemory = 0;
    lowMemory = storeSize - stackSize;
    highMemoryStart = store + storeSize;
  } else {
    // High memory starts at a fixed distance from the block's start, never
    // past its end.
    int64_t start = int64_t{kLowMemoryLimit} + params.lowMemoryExtension;
    if (start > storeSize) start = storeSize;
    if (start < 0) start = 0;
    highMemoryStart = store + start;
    highMemory = storeSize - static_cast<int32_t>(start);
    // Low memory is everything before high memory less the stack: a store of 100 with high memory
    // starting at 80 and a stack of 10 gives 20 high and 70 low.
    lowMemory = storeSize - highMemory - stackSize;
  }
  if (lowMemory <= 0) {
    // Too small a block to hold the heaps at all.
    store = nullptr;
    return false;
  }
  if (highMemory > 0) {
    Host::Mem::ZeroFill(highMemoryStart, static_cast<size_t>(highMemory));
    debugHeap.SetHeap(highMemoryStart, highMemory);
  } else {
    debugHeap.SetHeap(highMemoryStart, 0);
  }
  debugHeapAllocator.Init(&debugHeap);
  // Comes last because entering the phase lays the application and temporary heaps over the bounds
  // just computed.
  SetState(cAppInit, nullptr);
  return true;
}

// Discards whatever the temporary heap holds and sets its new floor. A minimum of 0 leaves the
// lower allocator's top as the only limit.
void MemPartition::EmptyTmpHeap(KyrCore::ZStackAllocator* lower, uint32_t minimum) {
  tmpHeapBoundaryChecker.lowerAllocator = lower;
  tmpHeapBoundaryChecker.boundaryMinimum = minimum;
  tmpHeap.SetHeap(highMemoryStart - 1, &tmpHeapBoundaryChecker);
  tmpHeapAllocator.Init(&tmpHeap);
}

void MemPartition::enterAppInit() {
  Host::Mem::ZeroFill(store, static_cast<size_t>(lowMemory));
  // The application heap takes all of low memory for now; enterGameInit later cuts it down to make
  // room for the game heap.
  appHeap.SetHeap(store, lowMemory);
  appHeapAllocator.Init(&appHeap);
  EmptyTmpHeap(&appHeapAllocator, 0);
  state = cAppInit;
}

bool MemPartition::enterGameInit(bool fromGame) {
  if (tmpHeap.sizeUsed != 0)
    zprintf("    ..warning: tmpHeap is not empty entering game init (contents will be deleted)\n");
  // Coming from the game phase, the application heap keeps its present size. Otherwise it is
  // trimmed: 300 bytes in use with an over-allocation of 50 keeps 350, and low memory of 1000 then
  // leaves 650 for the game heap. A negative over-allocation falls back to the 300 in use, so live
  // contents are not cut.
  int64_t appSize = appHeap.size;
  if (!fromGame) {
    // The trim: the application heap keeps its use plus the over-allocation.
    int64_t trimmed = int64_t{appHeap.sizeUsed} + params.appInit_overAllocate;
    appSize = trimmed > appHeap.sizeUsed ? trimmed : appHeap.sizeUsed;
  }
  int64_t gameSize = int64_t{lowMemory} - appSize;
  if (gameSize <= 0) {
    // Nothing changes: the old game heap (and its contents) stay, and the
    // caller must not go on as if a new phase had begun.
    Report("    ..error: out of memory entering gameInit", true, nullptr);
    std::fprintf(stderr,
                 "riptyd: out of memory entering a new phase: the application heap needs %lld of the %d bytes of "
                 "low memory, leaving no game heap\n",
                 static_cast<long long>(appSize), lowMemory);
    std::fflush(stderr);
    return false;
  }
  // Sets the size alone, without SetHeap, so the application heap's base, top and contents carry
  // over into the new phase.
  appHeap.size = static_cast<int32_t>(appSize);
  uint8_t* gameBase = store + appSize;
  Host::Mem::ZeroFill(gameBase, static_cast<size_t>(gameSize));
  gameHeap.SetHeap(gameBase, static_cast<int32_t>(gameSize));
  gameHeapAllocator.Init(&gameHeap);
  // The floor moves from the application heap to the new game heap, which now lies directly below.
  EmptyTmpHeap(&gameHeapAllocator, 0);
  state = cGameInit;
  return true;
}

// Leaves the application and game heaps as loaded and empties only the temporary heap, so nothing
// needed in the game may still be in it.
void MemPartition::enterGame() {
  if (tmpHeap.sizeUsed != 0) {
    zprintf("    ..warning: tmpHeap is not empty entering game init (contents will be deleted)\n");
    ReportTmpHeap(markLabel);
  }
  uint32_t top = ToAddr(highMemoryStart - 1);
  // A top of 10000 with a maximum of 3000 puts the floor at 7000; a maximum of 0 means no fixed
  // floor, only the game heap's top.
  uint32_t minimum = params.tmpHeapMaxSize != 0 ? top - static_cast<uint32_t>(params.tmpHeapMaxSize) : 0;
  EmptyTmpHeap(&gameHeapAllocator, minimum);
  state = cGame;
}

// Returns false for an unknown state or when there is no room for a game heap. In the second case
// the old state stands, though the report, the mark and the validation still run. A failed
// validation is only reported and does not change the result.
bool MemPartition::SetState(State s, const char* label) {
  const char* name;
  bool ok = true;
  switch (s) {
    case cAppInit:
      name = "MemPartition:cAppInit";
      enterAppInit();
      reportInitial(name);
      Mark(name);
      break;
    case cGameInit:
      name = "MemPartition::cGameInit";
      // The old state is read before enterGameInit replaces it, and decides whether the
      // application heap is trimmed.
      ok = enterGameInit(state == cGame);
      Report(name, false, label);
      Mark(name);
      break;
    case cGame:
      name = "MemPartition::cGame";
      enterGame();
      // The report must precede the mark, since Mark overwrites the figures that growth is
      // measured against. A game heap marked at 400 and now at 900 prints GROWTH=500 with the
      // earlier mark's label.
      Report(name, false, label);
      Mark(name);
      break;
    default:
      return false;
  }
  if (!validate()) {
    // The first failure switches reporting on to get a full report; as it stays on, later failures
    // print just one line.
    if (!reporting) {
      reporting = 1;
      Report(name, true, "MemPartition FAILED validation!!");
    } else {
      zprintf("    ..error:  MemParition FAILED validation after %s\n\n", name);
    }
  }
  return ok;
}

// Summed in 64 bits to avoid overflow. The temporary heap is left out because it has no size of
// its own and shares the space above the lower heap.
bool MemPartition::validate() {
  return int64_t{lowMemory} + highMemory >= int64_t{appHeap.size} + gameHeap.size + debugHeap.size;
}

void MemPartition::Mark(const char* label) {
  markLabel = label;
  appHeapMarkedSize = appHeap.sizeUsed;
  gameHeapMarkedSize = gameHeap.sizeUsed;
  tmpHeapMarkedSize = tmpHeap.sizeUsed;
  debugHeapMarkedSize = debugHeap.sizeUsed;
  // Without system reporting the two system marks keep their earlier values.
  if (systemReporting) {
    KyrCore::MemStats stats;
    KyrCore::GetMemStats(&stats);
    heapAvailableMarkedSize = stats.heapAvailable;
    heapArenaMarkedSize = stats.heapArena;
  }
}

void MemPartition::ReportStackHeap(const char* name, const KyrCore::StackHeap& h, int32_t marked,
                                   const char* label) {
  // Free space is measured from the top pointer, not from sizeUsed, so allocated and free need not
  // add up to size.
  zprintf("    %s:  size=%d,  allocated=%d,  free=%d", name, h.size, h.sizeUsed,
          h.size - static_cast<int32_t>(h.tos - h.heap));
  int32_t growth = h.sizeUsed - marked;
  if (label && growth != 0) zprintf("    GROWTH=%d since %s\n", growth, label);
  else zprintf("\n");
}

// No size or free figure is printed, as the heap's floor moves with the heap below it.
void MemPartition::ReportTmpHeap(const char* label) {
  if (!reporting) return;
  zprintf("    %s:  allocated=%d", "tmpHeap", tmpHeap.sizeUsed);
  int32_t growth = tmpHeap.sizeUsed - tmpHeapMarkedSize;
  if (label && growth != 0) zprintf("    GROWTH=%d since %s\n", growth, label);
  else zprintf("\n");
}

void MemPartition::Report(const char* name, bool full, const char* label) {
  if (!reporting) return;
  zprintf("\n");
  zprintf("%s", kDashes);
  if (name) {
    if (label) zprintf("    %s    (%s)\n", name, label);
    else zprintf("    %s\n", name);
    zprintf("%s", kDashes);
  }
  switch (state) {
    case cAppInit:
      ReportStackHeap("appHeap", appHeap, appHeapMarkedSize, nullptr);
      ReportTmpHeap(nullptr);
      if (highMemory > 0) ReportStackHeap("debugHeap", debugHeap, debugHeapMarkedSize, nullptr);
      break;
    case cGameInit:
      ReportStackHeap("appHeap", appHeap, appHeapMarkedSize, nullptr);
      ReportStackHeap("gameHeap", gameHeap, gameHeapMarkedSize, nullptr);
      ReportTmpHeap(nullptr);
      ReportStackHeap("debugHeap", debugHeap, debugHeapMarkedSize, nullptr);
      break;
    case cGame:
      // Only the game phase passes markLabel; the null labels elsewhere suppress the growth
      // figures.
      ReportStackHeap("appHeap", appHeap, appHeapMarkedSize, markLabel);
      ReportStackHeap("gameHeap", gameHeap, gameHeapMarkedSize, markLabel);
      ReportTmpHeap(markLabel);
      ReportStackHeap("debugHeap", debugHeap, debugHeapMarkedSize, nullptr);
      break;
    default:
      break;
  }
  if (full) {
    zprintf("\n");
    zprintf("    from OS:");
    KyrCore::MemStats stats;
    KyrCore::GetMemStats(&stats);
    KyrCore::DumpMemStats(stats, nullptr);
    if (stats.heapArena > heapArenaMarkedSize || stats.heapAvailable < heapAvailableMarkedSize)
      zprintf("    heapAvailable decrease=%d, heapArena decrease: %d\n", heapAvailableMarkedSize - stats.heapAvailable,
              heapArenaMarkedSize - stats.heapArena);
  }
  zprintf("\n");
}

void MemPartition::reportInitial(const char* name) {
  if (!reporting) return;
  if (systemReporting) {
    KyrCore::MemStats stats;
    KyrCore::GetMemStats(&stats);
    KyrCore::DumpMemStats(stats, "after the malloc");
  }
  zprintf("\n");
  zprintf("   %s:\n", name);
  zprintf("    %s\n", std::string(111, '-').c_str());
  zprintf("    stackSize=%d, storeSize(malloc)= %d,  mallocAttempts=%d,  mallocPad(unavailable memory)=%d\n",
          stackSize, storeSize, mallocAttempts, params.mallocPad);
  if (params.lowMemoryExtension != 0)
    zprintf("    lowMemory=%d (extended %d), highMemory=%d\n", lowMemory, params.lowMemoryExtension, highMemory);
  else
    zprintf("    lowMemory=%d, highMemory=%d\n", lowMemory, highMemory);
  if (highMemory > 0) zprintf("    WARNING:  running with 128 megabytes!!\n");
  zprintf("\n");
}
