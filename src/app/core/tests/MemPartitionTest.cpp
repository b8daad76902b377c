#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "app/core/MemPartition.h"
#include "common/KyrCore/ZLog.h"
#include "game/config/Config.h"
#include "platform/mem/Memory.h"

using Host::Mem::ToAddr;

namespace {

constexpr int32_t MiB = 1024 * 1024;
uint8_t* Base() { return Host::Mem::MainMemory(); }

// Runs f with diagnostics on; returns what went to standard error.
template <class F>
std::string Output(F f) {
  bool was = KyrCore::DiagnosticsEnabled();
  KyrCore::SetDiagnosticsEnabled(true);
  testing::internal::CaptureStderr();
  f();
  std::string out = testing::internal::GetCapturedStderr();
  KyrCore::SetDiagnosticsEnabled(was);
  return out;
}

bool AllZero(const uint8_t* p, size_t n) { return std::all_of(p, p + n, [](uint8_t b) { return b == 0; }); }

int32_t StackSize() {
  KyrCore::MemStats s;
  KyrCore::GetMemStats(&s);
  return static_cast<int32_t>(s.stackMax);
}

}  // namespace

TEST(MemPartition, BlockSizeAttempts) {
  struct {
    int32_t available, capacity, pad;
    bool ok;
    int attempts;
    int32_t storeSize, padAfter;
  } cases[] = {
      {30000000, 30000000, 32768, true, 1, 29965184, 32768},
      {30000000, 29899649, 32768, true, 3, 29899648, 98304},  // fails twice
      {30000000, 29899648, 32768, true, 4, 29866880, 131072},
      {30000000, 0, 32768, false, 11, 29965184 - 10 * 32768, 11 * 32768},  // every attempt fails
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.capacity);
    auto p = std::make_unique<MemPartition>();
    MemPartition::Params prm{0x8000, 0x3E8000, c.pad, 0};
    EXPECT_EQ(p->Init(prm, {Base(), c.available, c.capacity}), c.ok);
    EXPECT_EQ(p->mallocAttempts, c.attempts);
    EXPECT_EQ(p->storeSize, c.storeSize);
    EXPECT_EQ(p->params.mallocPad, c.padAfter);
    EXPECT_EQ(prm.mallocPad, c.pad);  // the caller's parameters are a copy
    EXPECT_EQ(p->store, c.ok ? Base() : nullptr);
  }
}

TEST(MemPartition, LayoutOfSmallAndLargeBlocks) {
  const int32_t stack = StackSize();
  ASSERT_GT(stack, 0);
  struct {
    int32_t storeSize, extension;
    int32_t highStart;  // offset from the block's start
  } cases[] = {
      {30 * MiB, 0, 30 * MiB},            // no high memory: the temporary heap tops the block
      {32 * MiB, 0, 32 * MiB},
      {40 * MiB, 0, 32 * MiB},            // debug heap above 32 MiB
      {40 * MiB, 4 * MiB, 36 * MiB},
      {40 * MiB, 64 * MiB, 40 * MiB},     // an extension past the block's end stops there
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.storeSize << " ext " << c.extension);
    std::memset(Base(), 0xAA, static_cast<size_t>(c.storeSize) + 1);
    auto p = std::make_unique<MemPartition>();
    p->reporting = 1;
    MemPartition::Params prm{0x8000, 0x3E8000, 0, c.extension};
    std::string out = Output([&] { ASSERT_TRUE(p->Init(prm, {Base(), c.storeSize + 2048, c.storeSize + 1})); });
    ASSERT_EQ(p->storeSize, c.storeSize);
    int32_t high = c.storeSize - c.highStart;
    EXPECT_EQ(p->highMemoryStart, Base() + c.highStart);
    EXPECT_EQ(p->highMemory, high);
    EXPECT_EQ(p->lowMemory, c.highStart - stack);
    EXPECT_EQ(p->state, MemPartition::cAppInit);
    // Application heap over all of low memory, zero-filled.
    EXPECT_EQ(p->appHeap.heap, ToAddr(Base()));
    EXPECT_EQ(p->appHeap.size, p->lowMemory);
    EXPECT_EQ(p->appHeap.sizeUsed, 0);
    EXPECT_TRUE(AllZero(Base(), static_cast<size_t>(p->lowMemory)));
    // The temporary heap grows down from one byte below high memory.
    EXPECT_EQ(p->tmpHeap.heap, ToAddr(Base() + c.highStart - 1));
    EXPECT_EQ(p->tmpHeap.tos, p->tmpHeap.heap);
    EXPECT_EQ(p->tmpHeapBoundaryChecker.lowerAllocator, &p->appHeapAllocator);
    // Debug heap over high memory, zero-filled.
    EXPECT_EQ(p->debugHeap.heap, ToAddr(Base() + c.highStart));
    EXPECT_EQ(p->debugHeap.size, high);
    EXPECT_TRUE(AllZero(Base() + c.highStart, static_cast<size_t>(high)));
    EXPECT_TRUE(p->validate());
    EXPECT_EQ(out.find("WARNING:  running with 128 megabytes!!") != std::string::npos, high > 0);
    if (c.extension) {
      EXPECT_NE(out.find("lowMemory=" + std::to_string(p->lowMemory) + " (extended " + std::to_string(c.extension) +
                         "), highMemory=" + std::to_string(high) + "\n"),
                std::string::npos);
    }
    EXPECT_NE(out.find("mallocAttempts=1,  mallocPad(unavailable memory)=0\n"), std::string::npos) << out;
  }
}

TEST(MemPartition, HostConfigurationTakesMainMemory) {
  auto c = std::make_unique<Config>();
  c->Init();
  c->Edit();
  auto p = std::make_unique<MemPartition>();
  ASSERT_TRUE(p->Init(c->memoryConfig.memParams));
  EXPECT_EQ(p->store, Base());
  EXPECT_EQ(p->storeSize, static_cast<int32_t>(Host::Mem::kMainSize) - 0x8000 - 2048);
  EXPECT_EQ(p->highMemoryStart, Base() + 64 * MiB);
  EXPECT_EQ(p->lowMemory, 64 * MiB - StackSize());
  EXPECT_EQ(p->highMemory, p->storeSize - 64 * MiB);
  // Every heap lies inside main memory.
  EXPECT_LE(p->debugHeap.heap + static_cast<uint32_t>(p->debugHeap.size), Host::Mem::kMainBase + Host::Mem::kMainSize);
}

class PartitionStates : public ::testing::Test {
 protected:
  static constexpr int32_t kOver = 4096;
  static constexpr int32_t kTmpMax = 65536;

  void SetUp() override {
    p = std::make_unique<MemPartition>();
    MemPartition::Params prm{kOver, kTmpMax, 0, 0};
    ASSERT_TRUE(p->Init(prm, {Base(), 8 * MiB + 2048, 8 * MiB + 1}));
    L = p->lowMemory;
    top = ToAddr(p->highMemoryStart - 1);
  }
  uint8_t* GameBase() const { return Host::Mem::FromAddr<uint8_t>(p->gameHeap.heap); }

  std::unique_ptr<MemPartition> p;
  int32_t L = 0;
  uint32_t top = 0;
};

TEST_F(PartitionStates, GameInitTrimsAndZeroFills) {
  ASSERT_NE(p->appHeapAllocator.zmalloc(1000), nullptr);
  std::memset(Base() + 1000, 0xCC, static_cast<size_t>(L - 1000));

  for (int round = 0; round < 2; ++round) {  // front end after front end: same layout
    SCOPED_TRACE(round);
    ASSERT_TRUE(p->SetState(MemPartition::cGameInit, "fe"));
    EXPECT_EQ(p->state, MemPartition::cGameInit);
    EXPECT_EQ(p->appHeap.size, 1000 + kOver);
    EXPECT_EQ(p->gameHeap.heap, ToAddr(Base() + 1000 + kOver));
    EXPECT_EQ(p->gameHeap.size, L - 1000 - kOver);
    EXPECT_EQ(p->gameHeap.sizeUsed, 0);
    EXPECT_TRUE(AllZero(GameBase(), static_cast<size_t>(p->gameHeap.size)));
    EXPECT_EQ(p->tmpHeap.tos, top);
    EXPECT_EQ(p->tmpHeapBoundaryChecker.lowerAllocator, &p->gameHeapAllocator);
    EXPECT_EQ(p->tmpHeapBoundaryChecker.boundaryMinimum, 0u);
    EXPECT_TRUE(p->validate());
    std::memset(p->gameHeapAllocator.zmalloc(5000), 0x77, 5000);
  }
}

TEST_F(PartitionStates, TemporaryHeapStopsAtTheHeapBelowAndAtItsCap) {
  ASSERT_TRUE(p->SetState(MemPartition::cGameInit, nullptr));
  // In game init only the game heap's top bounds it.
  ASSERT_NE(p->gameHeapAllocator.zmallocAligned(static_cast<unsigned>(p->gameHeap.size - 300000), 4), nullptr);
  uint32_t room = top - p->gameHeap.tos;
  EXPECT_NE(p->tmpHeapAllocator.zmallocAligned(room - 64, 4), nullptr);
  EXPECT_EQ(p->tmpHeapAllocator.zmallocAligned(128, 4), nullptr);
  EXPECT_GT(p->tmpHeap.sizeUsed, kTmpMax);

  // Entering the game empties it (after a warning) and caps it.
  p->reporting = 1;
  std::string out = Output([&] { ASSERT_TRUE(p->SetState(MemPartition::cGame, "load")); });
  EXPECT_NE(out.find("    ..warning: tmpHeap is not empty entering game init (contents will be deleted)\n"),
            std::string::npos);
  EXPECT_EQ(p->state, MemPartition::cGame);
  EXPECT_EQ(p->tmpHeap.tos, top);
  EXPECT_EQ(p->tmpHeap.sizeUsed, 0);
  EXPECT_EQ(p->tmpHeapBoundaryChecker.boundaryMinimum, top - kTmpMax);
  EXPECT_NE(p->tmpHeapAllocator.zmallocAligned(kTmpMax - 32, 4), nullptr);
  EXPECT_EQ(p->tmpHeapAllocator.zmallocAligned(64, 4), nullptr);
  EXPECT_GE(p->tmpHeap.tos, top - kTmpMax);
}

TEST_F(PartitionStates, GameKeepsTheGameHeapAndReportsGrowth) {
  ASSERT_TRUE(p->SetState(MemPartition::cGameInit, "game"));
  auto* data = static_cast<uint8_t*>(p->gameHeapAllocator.zmalloc(4096));
  std::memset(data, 0x5A, 4096);
  p->reporting = 1;
  std::string out = Output([&] { ASSERT_TRUE(p->SetState(MemPartition::cGame, "load")); });
  EXPECT_TRUE(std::all_of(data, data + 4096, [](uint8_t b) { return b == 0x5A; }));
  EXPECT_EQ(p->gameHeap.sizeUsed, 4096);
  const int32_t g = p->gameHeap.size;
  EXPECT_NE(out.find("    MemPartition::cGame    (load)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("    gameHeap:  size=" + std::to_string(g) + ",  allocated=4096,  free=" +
                     std::to_string(g - 4096) + "    GROWTH=4096 since MemPartition::cGameInit\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("    appHeap:  size=" + std::to_string(kOver) + ",  allocated=0,  free=" +
                     std::to_string(kOver) + "\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(p->markLabel, std::string("MemPartition::cGame"));
}

TEST_F(PartitionStates, LeavingTheGameDoesNotTrimAgain) {
  ASSERT_TRUE(p->SetState(MemPartition::cGameInit, nullptr));
  ASSERT_TRUE(p->SetState(MemPartition::cGame, nullptr));
  ASSERT_NE(p->appHeapAllocator.zmalloc(2000), nullptr);  // inside the over-allocation
  ASSERT_TRUE(p->SetState(MemPartition::cGameInit, nullptr));
  EXPECT_EQ(p->appHeap.size, kOver);
  EXPECT_EQ(p->gameHeap.heap, ToAddr(Base() + kOver));
  // A second entry not from the game trims to the new use.
  ASSERT_TRUE(p->SetState(MemPartition::cGameInit, nullptr));
  EXPECT_EQ(p->appHeap.size, 2000 + kOver);
  EXPECT_EQ(p->gameHeap.heap, ToAddr(Base() + 2000 + kOver));
  EXPECT_EQ(p->gameHeap.size, L - 2000 - kOver);
}

TEST_F(PartitionStates, OutOfMemoryEnteringGameInitChangesNothingAndFails) {
  // First entry: the over-allocation leaves no game heap.
  p->params.appInit_overAllocate = L;
  p->reporting = 1;
  std::string err = Output([&] { EXPECT_FALSE(p->SetState(MemPartition::cGameInit, "fe")); });
  EXPECT_NE(err.find("    ..error: out of memory entering gameInit"), std::string::npos);
  EXPECT_NE(err.find("riptyd: out of memory entering a new phase"), std::string::npos);
  EXPECT_EQ(p->state, MemPartition::cAppInit);
  EXPECT_EQ(p->appHeap.size, L);
  EXPECT_EQ(p->gameHeap.size, 0);

  // A later entry: the old game heap and its contents stay.
  p->params.appInit_overAllocate = kOver;
  ASSERT_TRUE(p->SetState(MemPartition::cGameInit, "fe"));
  KyrCore::StackHeap before = p->gameHeap;
  int32_t appSize = p->appHeap.size;
  std::memset(p->gameHeapAllocator.zmalloc(64), 0x33, 64);
  before.tos = p->gameHeap.tos;
  before.sizeUsed = p->gameHeap.sizeUsed;
  p->params.appInit_overAllocate = L;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(p->SetState(MemPartition::cGameInit, "fe again"));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("riptyd: out of memory"), std::string::npos);
  EXPECT_EQ(p->state, MemPartition::cGameInit);
  EXPECT_EQ(p->appHeap.size, appSize);
  EXPECT_EQ(p->gameHeap.heap, before.heap);
  EXPECT_EQ(p->gameHeap.tos, before.tos);
  EXPECT_EQ(p->gameHeap.size, before.size);
  EXPECT_EQ(GameBase()[0], 0x33);
}

TEST_F(PartitionStates, UnknownStateAndFailedValidation) {
  EXPECT_FALSE(p->SetState(MemPartition::cNumberStates, nullptr));
  EXPECT_EQ(p->state, MemPartition::cAppInit);

  // A heap grown past low memory fails validation: reporting switches on.
  ASSERT_TRUE(p->SetState(MemPartition::cGameInit, nullptr));
  p->gameHeap.size += 16;
  p->reporting = 0;
  std::string out = Output([&] { p->SetState(MemPartition::cGame, nullptr); });
  EXPECT_TRUE(p->reporting);
  EXPECT_NE(out.find("    MemPartition::cGame    (MemPartition FAILED validation!!)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("    from OS:"), std::string::npos);
  out = Output([&] { p->SetState(MemPartition::cGame, nullptr); });
  EXPECT_NE(out.find("    ..error:  MemParition FAILED validation after MemPartition::cGame\n\n"), std::string::npos);
}
