/*
 * Carves the AI's memory for a race out of one parent allocator. aiHeapsInit must come first: it
 * places the two pool managers, builds their pools and installs them in static pointers on Unit
 * and Broadcaster. aiHeapsReset then empties the pools through those pointers for another run,
 * keeping the buffers. Whatever was handed out before a reset must not be used afterwards, as its
 * memory can be given out again.
 */
#include "game/ai/AIHeaps.h"

#include <cstdint>
#include <new>

#include "game/ai/Script.h"
#include "game/ai/Unit.h"

namespace ZAI {

namespace {

constexpr int kPoolAlign = 16;
constexpr int kPoolHeader = 12;  // the fixed-element pool's header before each element

}  // namespace

int initAlignedPool(KyrCore::ZfHeapAllocator& pool, KyrCore::ZAllocator& parent, int elementLn, int number) {
  if (number <= 0 || elementLn < 0) return 0;
  // Element pitch a multiple of 16 and the buffer placed so the first element
  // (behind its header) starts on a 16-byte boundary: every element does.
  int64_t pitch = (int64_t{elementLn} + kPoolHeader + kPoolAlign - 1) / kPoolAlign * kPoolAlign;
  // 64-bit sums, so the size check below sees the true total before it is narrowed to int.
  int64_t bytes = pitch * number;
  // The first header starts at byte 4 and ends at 16. An element of 160 bytes gets a pitch of 187
  // / 16 * 16 = 176, and the pool is told 164.
  int64_t lead = kPoolAlign - kPoolHeader;
  if (bytes + lead > 0x7FFFFFFF) return 0;
  auto* block = static_cast<uint8_t*>(parent.zmallocAligned(static_cast<unsigned>(bytes + lead), 4));
  if (!block) return 0;
  pool.Init(block + lead, static_cast<int>(bytes), static_cast<int>(pitch - kPoolHeader));
  return static_cast<int>(bytes + lead);
}

int AIHeapMgr::init(KyrCore::ZAllocator& parent, int scripts, int lnScript, int units, int sizeUnit) {
  maxNumberScripts = scripts;
  maxLnScript = lnScript;
  maxNumberUnits = units;
  maxSizeUnit = sizeUnit;
  totalSize = 0;

  slotArrayAllocatorSize = lnScript * static_cast<int>(sizeof(Slot*));
  // Each script takes two arrays (its dictionary and its program).
  slotArrayAllocatorMaxNumber = 2 * scripts;
  slotArrayAllocatorBufferSize =
      initAlignedPool(slotArrayAllocator, parent, slotArrayAllocatorSize, slotArrayAllocatorMaxNumber);
  // Pools built before a failure keep their buffers; totalSize stays 0.
  if (slotArrayAllocatorBufferSize == 0) return 0;

  slotAllocatorSize = static_cast<int>(sizeof(Slot));
  // Room for every script to be full: 120 scripts of 20 slots need 2400.
  slotAllocatorMaxNumber = scripts * lnScript;
  slotAllocatorBufferSize = initAlignedPool(slotAllocator, parent, slotAllocatorSize, slotAllocatorMaxNumber);
  if (slotAllocatorBufferSize == 0) return 0;

  unitAllocatorSize = sizeUnit;
  unitAllocatorMaxNumber = units;
  unitAllocatorBufferSize = initAlignedPool(unitAllocator, parent, unitAllocatorSize, unitAllocatorMaxNumber);
  if (unitAllocatorBufferSize == 0) return 0;

  totalSize = slotArrayAllocatorBufferSize + slotAllocatorBufferSize + unitAllocatorBufferSize;
  return totalSize;
}

void AIHeapMgr::reset() {
  slotArrayAllocator.Reset();
  slotAllocator.Reset();
  unitAllocator.Reset();
}

int aiHeapsInit(KyrCore::ZStackAllocator& alloc, AIHeapParams& params) {
  void* aiMem = alloc.zmallocAligned(sizeof(AIHeapMgr), 4);
  auto* ai = new (aiMem) AIHeapMgr();
  int aiTotal = ai->init(alloc, params.maxNumberScripts, params.maxLnScript, params.maxNumberUnits, params.maxSizeUnit);
  if (aiTotal != 0) Unit::traceStack[0] = false;
  // Installed even when init returned 0.
  Unit::setAIHeapMgr(ai);

  void* eventMem = alloc.zmallocAligned(sizeof(ZEvent::EventHeapMgr), 4);
  auto* events = new (eventMem) ZEvent::EventHeapMgr();
  int eventTotal = events->init(alloc, params.maxEventCount, params.maxNumberBroadcasters, params.maxNumberLinks);
  ZEvent::Broadcaster::setEventHeapMgr(events);
  return aiTotal + eventTotal;
}

void aiHeapsReset() {
  if (Unit::aiHeapMgr) Unit::aiHeapMgr->reset();
  if (ZEvent::Broadcaster::eventHeapMgr) ZEvent::Broadcaster::eventHeapMgr->reset();
}

}  // namespace ZAI
