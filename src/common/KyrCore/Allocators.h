// Stack, top-down stack and fixed-element pool allocators.
//
// The heap records hold 32-bit console addresses: every heap lies in console
// main memory (or static data), so addresses compare and wrap as 32-bit values.
#pragma once

#include <cstdint>

#include "common/KyrCore/ZAllocator.h"

namespace KyrCore {

struct StackHeap {
  uint32_t heap;      // first byte of the block
  uint32_t tos;       // next free byte
  int32_t size;       // bytes in the block
  int32_t sizeUsed;   // bytes handed out, alignment gaps included
  uint32_t markers[12];
  int32_t numberMarkers;
  const char* name;   // for diagnostics

  StackHeap() : heap(0), tos(0), size(0), sizeUsed(0), numberMarkers(0), name("stack heap") {}
  void SetHeap(void* base, int32_t bytes);
  void SetName(const char* n) { name = n; }
  int32_t Free() const { return size - static_cast<int32_t>(tos - heap); }
};

class BoundaryChecker {
 public:
  // The lowest address a top-down heap's tos may reach.
  virtual uint32_t boundary() = 0;

 protected:
  ~BoundaryChecker() = default;
};

struct TopDownStackHeap {
  uint32_t heap;     // the top address the heap was given
  uint32_t tos;      // lowest byte handed out so far
  int32_t sizeUsed;
  BoundaryChecker* boundaryChecker;

  TopDownStackHeap() : heap(0), tos(0), sizeUsed(0), boundaryChecker(nullptr) {}
  void SetHeap(void* top, BoundaryChecker* checker);
};

class ZStackAllocator : public ZAllocator {
 public:
  ZStackAllocator() = default;
  explicit ZStackAllocator(StackHeap* heap) { Init(heap); }
  void Init(StackHeap* heap) { sHeap = heap; pushSize = 0; topAllocAligned = 0; }

  // A request that does not fit the heap ends the program with a message
  // naming the heap, the request and the free space: an overrun would
  // otherwise corrupt whatever lies above the heap.
  void* zmalloc(unsigned int size) override { return zmallocAligned(size, 4); }
  void* zmallocAligned(unsigned int size, unsigned int alignLog2) override;
  void zfree(void* p) override;
  void* zrealloc(void*, unsigned int) override { return nullptr; }

  int32_t zsize() const { return sHeap->size; }
  int32_t zsizeUsed() const { return sHeap->sizeUsed; }
  uint32_t ztos() const { return sHeap->tos; }
  uint32_t zbase() const { return sHeap->heap; }

  StackHeap* sHeap = nullptr;
  uint32_t pushSize = 0;
  uint32_t topAllocAligned = 0;
};

class ZTopDownStackAllocator : public ZAllocator {
 public:
  ZTopDownStackAllocator() = default;
  explicit ZTopDownStackAllocator(TopDownStackHeap* heap) { Init(heap); }
  void Init(TopDownStackHeap* heap) { sHeap = heap; pushSize = 0; topAllocAligned = 0; }

  void* zmalloc(unsigned int size) override { return zmallocAligned(size, 4); }
  void* zmallocAligned(unsigned int size, unsigned int alignLog2) override;
  void zfree(void* p) override;
  void* zrealloc(void*, unsigned int) override { return nullptr; }

  int32_t zsizeUsed() const { return sHeap->sizeUsed; }
  uint32_t ztos() const { return sHeap->tos; }
  uint32_t zbase() const { return sHeap->heap; }

  TopDownStackHeap* sHeap = nullptr;
  uint32_t pushSize = 0;
  uint32_t topAllocAligned = 0;
};

class ZfHeapAllocator : public ZAllocator {
 public:
  // Elements are elementLn + 12 bytes apart, so a header need not be
  // 4-byte aligned: it is packed so every access is safe.
  struct __attribute__((packed)) Header {
    uint32_t next;   // console address of the next free header; 0 while handed out
    int32_t index;
    uint32_t time;
  };
  static_assert(sizeof(Header) == 12);

  ZfHeapAllocator() = default;
  ZfHeapAllocator(void* block, int sizeHeap, int elementLn) { Init(block, sizeHeap, elementLn); }

  // Returns the bytes taken from the parent, 0 when it had none (or the
  // element count is not positive).
  int Init(ZAllocator& parent, int elementLn, int number, bool powerOfTwo);
  // A block that cannot hold one element is refused: the pool stays empty.
  void Init(void* block, int sizeHeap, int elementLn);
  void Reset();

  void* zmalloc(unsigned int size) override;
  void* zmallocAligned(unsigned int size, unsigned int) override { return zmalloc(size); }
  void zfree(void* p) override;
  void* zrealloc(void*, unsigned int) override { return nullptr; }

  void setTime(void* p, uint32_t t);
  int getAllocated(Header** out, int max);
  Header* ByIndex(int i) const;

  uint8_t* heap = nullptr;
  int32_t sizeHeap = 0;
  int32_t elementLn = 0;
  int32_t allocatedElementLn = 0;
  int32_t maxNumberElements = 0;
  int32_t numberElementsAllocated = 0;
  Header* freeList = nullptr;
};

}  // namespace KyrCore
