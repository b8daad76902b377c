// The memory partition: one block laid out as heaps.
//
//   application heap  upward from the block's start; trimmed to its use plus
//                     an over-allocation when the first phase begins
//   game heap         above it up to the end of low memory; emptied and
//                     zero-filled at the start of every phase
//   temporary heap    downward from one byte below the start of high memory
//                     to the top of the heap below it
//   debug heap        high memory, when the block has more than 32 MiB
//
// The block is the console's main memory (Host::Mem::MainMemory), not the C
// library's heap: every heap then has a console address, and the block is
// the same on every run. Where high memory starts is measured from the
// block's start (32 MiB + lowMemoryExtension above it) and, on a block of at
// most 32 MiB, the temporary heap's top is the block's end, so no heap lies
// outside the block.
#pragma once

#include <cstdint>

#include "common/KyrCore/Allocators.h"
#include "game/config/Config.h"

class MemPartition {
 public:
  // The parameters come with the configuration (Config::Memory::memParams).
  using Params = MemPartitionParams;

  enum State { cAppInit = 0, cGameInit = 1, cGame = 2, cNumberStates = 3 };

  // The temporary heap may not grow below the top of the heap beneath it nor
  // below a minimum address.
  class TmpHeapBoundaryChecker final : public KyrCore::BoundaryChecker {
   public:
    uint32_t boundary() override;
    KyrCore::ZStackAllocator* lowerAllocator = nullptr;
    uint32_t boundaryMinimum = 0;
  };

  // Where the block comes from: `available` is what the region reports free
  // (the first size asked for), `capacity` what it can really give.
  struct Region {
    uint8_t* base;
    int32_t available;
    int32_t capacity;
  };
  static constexpr int32_t kLowMemoryLimit = 32 * 1024 * 1024;
  static constexpr int kMaxMallocAttempts = 11;
  // The console main memory, whole.
  static Region MainMemoryRegion();

  MemPartition();
  MemPartition(const MemPartition&) = delete;
  MemPartition& operator=(const MemPartition&) = delete;

  // Takes the block from main memory and enters cAppInit. False when no block
  // could be taken (the partition is then unusable).
  bool Init(Params& params);
  bool Init(Params& params, const Region& region);
  // Moves the partition to a state. False for an unknown state, and when the
  // game heap would have no room (the partition then stays as it was).
  bool SetState(State state, const char* label);
  void Report(const char* name, bool full, const char* label);
  void Mark(const char* label);
  bool validate();

  // Steps of SetState.
  void enterAppInit();
  bool enterGameInit(bool fromGame);
  void enterGame();
  void reportInitial(const char* name);

  Params params;
  uint8_t* store;
  int32_t mallocAttempts;
  int32_t storeSize;
  int32_t stackSize;
  int32_t highMemory;
  int32_t lowMemory;
  uint8_t* highMemoryStart;
  State state;
  int32_t reporting;        // truth value
  int32_t systemReporting;  // truth value
  KyrCore::StackHeap appHeap;
  KyrCore::ZStackAllocator appHeapAllocator;
  int32_t appHeapMarkedSize;
  KyrCore::StackHeap gameHeap;
  KyrCore::ZStackAllocator gameHeapAllocator;
  int32_t gameHeapMarkedSize;
  KyrCore::TopDownStackHeap tmpHeap;
  KyrCore::ZTopDownStackAllocator tmpHeapAllocator;
  int32_t tmpHeapMarkedSize;
  KyrCore::StackHeap debugHeap;
  KyrCore::ZStackAllocator debugHeapAllocator;
  int32_t debugHeapMarkedSize;
  KyrCore::StackHeap presHeap;
  KyrCore::ZStackAllocator presHeapAllocator;
  int32_t presHeapMarkedSize;
  int32_t heapAvailableMarkedSize;
  int32_t heapArenaMarkedSize;
  const char* markLabel;
  TmpHeapBoundaryChecker tmpHeapBoundaryChecker;

 private:
  void EmptyTmpHeap(KyrCore::ZStackAllocator* lower, uint32_t minimum);
  void ReportStackHeap(const char* name, const KyrCore::StackHeap& heap, int32_t marked, const char* label);
  void ReportTmpHeap(const char* label);
};
