#include "common/KyrCore/Allocators.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/mem/Memory.h"

namespace KyrCore {

using Host::Mem::FromAddr;
using Host::Mem::ToAddr;

void StackHeap::SetHeap(void* base, int32_t bytes) {
  heap = tos = ToAddr(base);
  size = bytes;
  sizeUsed = 0;
}

void TopDownStackHeap::SetHeap(void* top, BoundaryChecker* checker) {
  heap = tos = ToAddr(top);
  sizeUsed = 0;
  boundaryChecker = checker;
}

void* ZStackAllocator::zmallocAligned(unsigned int size, unsigned int alignLog2) {
  StackHeap& h = *sHeap;
  uint32_t a = 1u << (alignLog2 & 31);
  uint32_t start = ((h.tos - 1u + a) / a) * a;
  uint32_t gap = start - h.tos;
  // Fit check in 64-bit so nothing wraps: the block's end is heap + size.
  uint64_t end = uint64_t{start} + size;
  uint64_t limit = uint64_t{h.heap} + static_cast<uint32_t>(h.size < 0 ? 0 : h.size);
  if (start < h.tos || end > limit) {
    std::fprintf(stderr,
                 "riptyd: out of memory in %s: asked for %u bytes (alignment %u) with %lld bytes free of %d\n",
                 h.name ? h.name : "stack heap", size, a, static_cast<long long>(limit) - h.tos, h.size);
    std::fflush(stderr);
    std::_Exit(71);
  }
  if (gap) std::memset(FromAddr(h.tos), 0, gap);
  pushSize = size + gap;
  topAllocAligned = start;
  h.tos += pushSize;
  h.sizeUsed += static_cast<int32_t>(pushSize);
  return FromAddr(start);
}

void ZStackAllocator::zfree(void* p) {
  if (!p || !topAllocAligned || ToAddr(p) != topAllocAligned) return;
  sHeap->tos -= pushSize;
  sHeap->sizeUsed -= static_cast<int32_t>(pushSize);
  pushSize = 0;
  topAllocAligned = 0;
}

void* ZTopDownStackAllocator::zmallocAligned(unsigned int size, unsigned int alignLog2) {
  TopDownStackHeap& h = *sHeap;
  uint32_t tos0 = h.tos;
  int32_t used0 = h.sizeUsed;
  uint32_t bound = h.boundaryChecker ? h.boundaryChecker->boundary() : 0;
  // A push below the boundary, or one that would wrap below address 0, is refused.
  auto push = [&](uint32_t n) {
    if (n > h.tos || (h.boundaryChecker && h.tos - n < bound)) return false;
    h.tos -= n;
    h.sizeUsed += static_cast<int32_t>(n);
    return true;
  };
  uint32_t a = 1u << (alignLog2 & 31);
  bool ok = push(size);
  uint32_t r = 0;
  if (ok) {
    r = h.tos & (a - 1u);
    if (r) ok = push(r);
  }
  if (!ok) {
    h.tos = tos0;
    h.sizeUsed = used0;
    topAllocAligned = 0;
    return nullptr;
  }
  pushSize = size + r;
  topAllocAligned = h.tos;
  return FromAddr(h.tos);
}

void ZTopDownStackAllocator::zfree(void* p) {
  if (!p || !topAllocAligned || ToAddr(p) != topAllocAligned) return;
  sHeap->tos += pushSize;
  sHeap->sizeUsed -= static_cast<int32_t>(pushSize);
  pushSize = 0;
  topAllocAligned = 0;
}

int ZfHeapAllocator::Init(ZAllocator& parent, int elementLength, int number, bool powerOfTwo) {
  if (number <= 0 || elementLength < 0) return 0;
  uint32_t len = static_cast<uint32_t>(elementLength);
  if (powerOfTwo) {
    uint32_t p = 1;
    while (p < len) p <<= 1;
    len = p;
  }
  uint64_t bytes = uint64_t{static_cast<uint32_t>(number)} * (len + 12u);
  if (bytes > 0x7FFFFFFFu) return 0;
  void* block = parent.zmalloc(static_cast<unsigned int>(bytes));
  if (!block) return 0;
  Init(block, static_cast<int>(bytes), static_cast<int>(len));
  return static_cast<int>(bytes);
}

void ZfHeapAllocator::Init(void* block, int size, int elementLength) {
  heap = static_cast<uint8_t*>(block);
  sizeHeap = size;
  elementLn = elementLength;
  allocatedElementLn = elementLength + 12;
  maxNumberElements = (size > 0 && allocatedElementLn > 0) ? size / allocatedElementLn : 0;
  if (maxNumberElements <= 0) {
    std::fprintf(stderr, "riptyd: a pool of %d bytes cannot hold one element of %d bytes\n", size, elementLength);
    heap = nullptr;
    sizeHeap = 0;
    maxNumberElements = 0;
    numberElementsAllocated = 0;
    freeList = nullptr;
    return;
  }
  Reset();
}

ZfHeapAllocator::Header* ZfHeapAllocator::ByIndex(int i) const {
  return reinterpret_cast<Header*>(heap + static_cast<intptr_t>(i) * allocatedElementLn);
}

void ZfHeapAllocator::Reset() {
  numberElementsAllocated = 0;
  if (!heap || maxNumberElements <= 0) { freeList = nullptr; return; }
  std::memset(heap, 0, static_cast<size_t>(sizeHeap));
  for (int i = 0; i < maxNumberElements; ++i) {
    Header* h = ByIndex(i);
    h->index = i;
    h->time = 0;
    h->next = ToAddr(ByIndex(i + 1 < maxNumberElements ? i + 1 : 0));
  }
  freeList = ByIndex(0);
}

void* ZfHeapAllocator::zmalloc(unsigned int size) {
  if (static_cast<int32_t>(size) > elementLn) return nullptr;
  if (!freeList) return nullptr;
  Header* h = freeList;
  ++numberElementsAllocated;
  freeList = numberElementsAllocated == maxNumberElements ? nullptr : FromAddr<Header>(h->next);
  h->next = 0;
  h->time = 0;
  return reinterpret_cast<uint8_t*>(h) + 12;
}

void ZfHeapAllocator::zfree(void* p) {
  if (!p) return;
  std::memset(p, 0, static_cast<size_t>(elementLn));
  Header* h = reinterpret_cast<Header*>(static_cast<uint8_t*>(p) - 12);
  h->time = 0;
  h->next = ToAddr(freeList ? freeList : h);
  freeList = h;
  --numberElementsAllocated;
}

void ZfHeapAllocator::setTime(void* p, uint32_t t) {
  if (!p) return;
  reinterpret_cast<Header*>(static_cast<uint8_t*>(p) - 12)->time = t;
}

int ZfHeapAllocator::getAllocated(Header** out, int max) {
  int n = 0;
  for (int i = 0; i < maxNumberElements && n < max; ++i) {
    Header* h = ByIndex(i);
    if (h->next == 0) out[n++] = h;
  }
  return n;
}

}  // namespace KyrCore
