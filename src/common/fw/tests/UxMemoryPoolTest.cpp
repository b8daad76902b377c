#include <gtest/gtest.h>

#include <cstdint>
#include <new>

#include "common/fw/UxMemoryPool.h"

namespace {

class Pool : public ::testing::Test {
 protected:
  alignas(16) uint8_t buffer[1000];
};

// Blocks start on 16-byte boundaries, for the pointers and vectors kept in
// them: the 10-entry directory ends at 140, so the data area starts at 144.
TEST_F(Pool, ResetLeavesTheDataAreaFreeFromAnAlignedStart) {
  UxMemoryPool* pool = UxMemoryMgr_CreatePool(buffer, 10, sizeof buffer);
  ASSERT_EQ(pool, reinterpret_cast<UxMemoryPool*>(buffer));
  EXPECT_EQ(pool->header.poolSize, 1000u);
  EXPECT_EQ(pool->header.maxBlocks, 10u);
  EXPECT_EQ(UxMemoryMgr_DataStart(pool), 144u);
  EXPECT_EQ(pool->header.availSize, 856u);
}

TEST_F(Pool, BlocksFollowEachOtherAlignedAndRestoringStateFreesThem) {
  UxMemoryPool* pool = UxMemoryMgr_CreatePool(buffer, 10, sizeof buffer);
  UxMemoryPoolState saved;
  UxMemoryMgr_GetState(pool, &saved);
  EXPECT_EQ(UxMemoryMgr_Allocate(pool, 100), 0u);
  EXPECT_EQ(UxMemoryMgr_Allocate(pool, 40), 1u);
  EXPECT_EQ(UxMemoryMgr_GetPtr(pool, 0), buffer + 144);
  EXPECT_EQ(UxMemoryMgr_GetPtr(pool, 1), buffer + 256);  // 100 rounded to 112
  EXPECT_EQ(UxMemoryMgr_GetPtr(pool, 2), nullptr);
  EXPECT_EQ(pool->header.availSize, 856u - 112u - 48u);

  UxMemoryMgr_SetState(pool, &saved);
  EXPECT_EQ(UxMemoryMgr_Allocate(pool, 8), 0u);
  EXPECT_EQ(UxMemoryMgr_GetPtr(pool, 0), buffer + 144);
}

// A record as screens, views and metafile primitives keep them (pointers),
// with a 16-byte vector besides: the strictest alignment the pool promises.
struct Record {
  Record* next;
  alignas(16) float v[4];
};

// Each record is built and read in place, after blocks of odd sizes.
TEST_F(Pool, EveryBlockHoldsARecordOfPointersAndVectors) {
  // Unrounded blocks would put the first at offset 140, misaligned for a pointer.
  UxMemoryPool* pool = UxMemoryMgr_CreatePool(buffer, 10, sizeof buffer);
  Record* last = nullptr;
  for (uint32_t before : {0u, 1u, 3u, 20u, 33u}) {
    if (before) {
      ASSERT_NE(UxMemoryMgr_AllocatePtr(pool, before), nullptr);
    }
    void* p = UxMemoryMgr_AllocatePtr(pool, sizeof(Record));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(Record), 0u) << "after a block of " << before;
    last = new (p) Record{last, {float(before), 0.0f, 0.0f, 1.0f}};
  }
  float sum = 0.0f;
  int count = 0;
  for (const Record* r = last; r; r = r->next, ++count) sum += r->v[0] + r->v[3];
  EXPECT_EQ(count, 5);
  EXPECT_EQ(sum, 1.0f + 3.0f + 20.0f + 33.0f + 5.0f);
}

TEST_F(Pool, ExhaustionOfBytesOrDirectoryGivesNoBlock) {
  UxMemoryPool* pool = UxMemoryMgr_CreatePool(buffer, 2, sizeof buffer);
  const uint32_t avail = pool->header.availSize;
  EXPECT_EQ(UxMemoryMgr_Allocate(pool, avail + 1), kUxMemoryNoBlock);
  EXPECT_EQ(UxMemoryMgr_Allocate(pool, 0xFFFFFFFFu), kUxMemoryNoBlock);  // no wrap when rounding
  EXPECT_EQ(UxMemoryMgr_Allocate(pool, 16), 0u);
  EXPECT_EQ(UxMemoryMgr_Allocate(pool, 16), 1u);
  EXPECT_EQ(UxMemoryMgr_AllocatePtr(pool, 16), nullptr);  // directory full
  EXPECT_EQ(pool->header.numBlocks, 2u);
  EXPECT_EQ(pool->header.availSize, avail - 32);
}

TEST_F(Pool, ABufferTooSmallForItsDirectoryIsRefused) {
  EXPECT_EQ(UxMemoryMgr_CreatePool(buffer, 100, sizeof buffer), nullptr);
  EXPECT_EQ(UxMemoryMgr_CreatePool(buffer + 1, 1, 100), nullptr);  // misaligned
  EXPECT_EQ(UxMemoryMgr_CreatePool(nullptr, 1, 100), nullptr);
}

uint32_t g_notified = 0;

TEST(TempPool, HandedOutOnlyWhenItFitsAndNotifies) {
  static uint8_t card[24576];
  UxMemoryMgr_Init();
  EXPECT_EQ(UxMemoryMgr_GetTempPool(1), nullptr);
  UxMemoryMgr_InitTempPool(card, sizeof card, nullptr);
  EXPECT_EQ(UxMemoryMgr_GetTempPool(24576), card);
  EXPECT_EQ(UxMemoryMgr_GetTempPool(24577), nullptr);
  UxMemoryMgr_InitTempPool(card, sizeof card, [](uint32_t size) { g_notified = size; });
  EXPECT_EQ(UxMemoryMgr_GetTempPool(100), card);
  EXPECT_EQ(g_notified, 100u);
  UxMemoryMgr_Init();
}

}  // namespace
