#include <gtest/gtest.h>

#include <cstring>

#include "common/KyrCore/Allocators.h"
#include "platform/mem/Memory.h"

using namespace KyrCore;
using Host::Mem::FromAddr;
using Host::Mem::ToAddr;

namespace {

uint8_t* Arena(uint32_t offset) { return Host::Mem::MainMemory() + 0x100000 + offset; }

TEST(StackAllocator, AlignsFreesOnlyTheLatestAndZeroFillsGaps) {
  StackHeap heap;
  std::memset(Arena(0), 0xEE, 256);
  heap.SetHeap(Arena(0), 256);
  ZStackAllocator a(&heap);

  void* p1 = a.zmalloc(10);
  EXPECT_EQ(p1, Arena(0));  // already aligned: no gap
  EXPECT_EQ(heap.tos, ToAddr(Arena(10)));
  void* p2 = a.zmallocAligned(4, 6);  // 64-byte alignment: gap 10..63 is cleared
  EXPECT_EQ(p2, Arena(64));
  EXPECT_EQ(Arena(10)[0], 0);
  EXPECT_EQ(Arena(63)[0], 0);
  EXPECT_EQ(heap.sizeUsed, 68);

  a.zfree(p1);  // not the latest: ignored
  EXPECT_EQ(heap.sizeUsed, 68);
  a.zfree(p2);  // restores tos and sizeUsed, gap included
  EXPECT_EQ(heap.tos, ToAddr(Arena(10)));
  EXPECT_EQ(heap.sizeUsed, 10);
  a.zfree(p2);
  EXPECT_EQ(heap.sizeUsed, 10);

  void* z = a.zmalloc(0);  // size 0 still aligns
  EXPECT_EQ(z, Arena(16));
  EXPECT_EQ(a.zrealloc(z, 4), nullptr);
}

TEST(StackAllocator, OverrunEndsTheProgramWithADiagnostic) {
  StackHeap heap;
  heap.SetHeap(Arena(0x1000), 64);
  heap.SetName("game heap");
  ZStackAllocator a(&heap);
  a.zmalloc(48);
  EXPECT_DEATH(a.zmalloc(17), "out of memory in game heap: asked for 17 bytes.*16 bytes free of 64");
  EXPECT_DEATH(a.zmallocAligned(0xFFFFFFF0u, 4), "out of memory in game heap");  // must not wrap
  EXPECT_NE(a.zmalloc(16), nullptr);  // exactly fills the heap
}

struct FixedBoundary : BoundaryChecker {
  uint32_t b;
  uint32_t boundary() override { return b; }
};

TEST(TopDownAllocator, PushesDownAlignsAndRefusesPastTheBoundary) {
  FixedBoundary chk;
  chk.b = ToAddr(Arena(0x2004));
  TopDownStackHeap heap;
  heap.SetHeap(Arena(0x2100), &chk);
  ZTopDownStackAllocator a(&heap);

  void* p = a.zmallocAligned(20, 4);  // 20 bytes with alignment 16 move tos by 32
  EXPECT_EQ(p, Arena(0x2100 - 32));
  EXPECT_EQ(heap.sizeUsed, 32);
  a.zfree(p);
  EXPECT_EQ(heap.tos, ToAddr(Arena(0x2100)));

  void* q = a.zmallocAligned(0xF0, 4);
  EXPECT_EQ(q, Arena(0x2010));
  // 12 bytes fit above the boundary but their alignment gap does not.
  uint32_t tos = heap.tos;
  int32_t used = heap.sizeUsed;
  EXPECT_EQ(a.zmallocAligned(12, 4), nullptr);
  EXPECT_EQ(heap.tos, tos);
  EXPECT_EQ(heap.sizeUsed, used);
  EXPECT_EQ(a.topAllocAligned, 0u);
  EXPECT_EQ(a.zmallocAligned(0x20, 4), nullptr);  // the size itself crosses
  EXPECT_EQ(a.zmallocAligned(12, 2), Arena(0x2004));  // exactly to the boundary
}

TEST(PoolAllocator, HandsOutEveryElementOnceAndReusesTheLastFreed) {
  constexpr int kLen = 20, kCount = 5;
  uint8_t* block = Arena(0x3000);
  ZfHeapAllocator pool(block, kCount * (kLen + 12) + 7, kLen);
  EXPECT_EQ(pool.maxNumberElements, kCount);
  void* got[kCount];
  for (int i = 0; i < kCount; ++i) {
    got[i] = pool.zmalloc(kLen);
    ASSERT_EQ(got[i], block + i * (kLen + 12) + 12) << i;  // index order after a reset
  }
  EXPECT_EQ(pool.zmalloc(1), nullptr);
  std::memset(got[2], 0x55, kLen);
  pool.zfree(got[2]);
  EXPECT_EQ(pool.numberElementsAllocated, kCount - 1);
  uint8_t* again = static_cast<uint8_t*>(pool.zmalloc(kLen));
  EXPECT_EQ(again, got[2]);
  for (int i = 0; i < kLen; ++i) EXPECT_EQ(again[i], 0);
  EXPECT_EQ(pool.zmalloc(kLen + 1), nullptr);

  pool.setTime(got[1], 77);
  EXPECT_EQ(pool.ByIndex(1)->time, 77u);
  ZfHeapAllocator::Header* hs[8];
  pool.zfree(got[0]);
  EXPECT_EQ(pool.getAllocated(hs, 8), kCount - 1);
  EXPECT_EQ(hs[0]->index, 1);
  pool.Reset();
  EXPECT_EQ(pool.getAllocated(hs, 8), 0);
}

TEST(PoolAllocator, InitFromAParentRoundsToPowersOfTwo) {
  StackHeap heap;
  heap.SetHeap(Arena(0x4000), 4096);
  ZStackAllocator parent(&heap);
  struct { int in, rounded; } cases[] = {{12, 16}, {16, 16}, {17, 32}, {0, 1}};
  for (auto c : cases) {
    ZfHeapAllocator pool;
    int bytes = pool.Init(parent, c.in, 3, true);
    EXPECT_EQ(pool.elementLn, c.rounded) << c.in;
    EXPECT_EQ(bytes, 3 * (c.rounded + 12));
  }
  ZfHeapAllocator tooSmall(Arena(0x5000), 8, 4);  // cannot hold one 16-byte stride
  EXPECT_EQ(tooSmall.maxNumberElements, 0);
  EXPECT_EQ(tooSmall.zmalloc(1), nullptr);
}

}  // namespace
