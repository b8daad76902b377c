#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/mem/Memory.h"
#include "platform/mem/ZeroFill.h"
#include "platform/mem/Ptr32.h"

using namespace Host::Mem;

namespace {
const uint32_t kStaticWord = 0x12345678;
}

TEST(Memory, UncachedAliasesShareTheSamePages) {
  uint8_t* cached = MainMemory() + 0x1230;
  uint32_t a = ToAddr(cached);
  EXPECT_EQ(a, kMainBase + 0x1230);
  uint32_t* viaUncached = FromAddr<uint32_t>(a | kUncachedBit);
  uint32_t* viaAccel = FromAddr<uint32_t>(a | kUncachedAccelBits);
  *viaUncached = 0xDEADBEEF;
  uint32_t back;
  std::memcpy(&back, cached, 4);
  EXPECT_EQ(back, 0xDEADBEEFu);
  EXPECT_EQ(*viaAccel, 0xDEADBEEFu);
  EXPECT_EQ(Uncached(reinterpret_cast<uint32_t*>(cached)), viaUncached);
  EXPECT_EQ(Physical(a | kUncachedBit), a);
}

TEST(Memory, ConsoleAddressesRoundTrip) {
  struct Rec { Ptr32<uint32_t> p; };
  static_assert(sizeof(Rec) == 4);
  auto* target = reinterpret_cast<uint32_t*>(MainMemory() + 0x4000);
  Rec r{};
  r.p = target;
  EXPECT_EQ(r.p.addr, kMainBase + 0x4000);
  EXPECT_EQ(r.p.get(), target);
  *r.p = 7;
  EXPECT_EQ(*target, 7u);

  // Static data and the scratchpad have console addresses too.
  EXPECT_EQ(Classify(ToAddr(&kStaticWord)), Region::Static);
  EXPECT_EQ(Classify(ToAddr(Scratchpad() + 16)), Region::Scratchpad);
  EXPECT_EQ(Classify(kMainBase | kUncachedBit), Region::MainUncached);
  EXPECT_EQ(Classify(kMainBase + kMainSize - 4, 8), Region::None);
  int onStack = 0;
  EXPECT_FALSE(HasConsoleAddress(&onStack));
  EXPECT_DEATH(ToAddr(&onStack), "no console address");
}

TEST(Memory, DmaAddressesResolve) {
  EXPECT_EQ(DmaPointer(kMainBase + 0x100, 16), MainMemory() + 0x100);
  EXPECT_EQ(DmaPointer((kMainBase + 0x100) | kUncachedBit, 16), MainMemory() + 0x100);
  EXPECT_EQ(DmaPointer(kDmaScratchBit | 0x20, 16), Scratchpad() + 0x20);
  EXPECT_EQ(DmaPointer(kDmaScratchBit | 0x3FF8, 16), nullptr);
  EXPECT_EQ(DmaPointer(kMainBase + kMainSize - 8, 16), nullptr);
  EXPECT_EQ(DmaPointer(0x10, 16), nullptr);
  uint32_t s = ToAddr(&kStaticWord);
  EXPECT_EQ(DmaPointer(s, 4), reinterpret_cast<const uint8_t*>(&kStaticWord));
}

// Zeroing skips the pages never written; it must still clear every written
// byte of the range (through any alias), keep the bytes around it, and
// behave as memset outside main memory.
TEST(Memory, ZeroFillClearsWrittenPagesAndNothingAround) {
  constexpr uint32_t kOff = 0x07F00000;  // near the top, where no other test writes
  uint8_t* const area = MainMemory() + kOff;
  area[0x0FFF] = 0x11;                  // the byte before the range
  area[0x1000 + 0x10] = 0x22;           // unaligned start: first partial page
  area[0x3000 + 0x800] = 0x33;          // a whole page in the middle
  FromAddr<uint8_t>(ToAddr(area + 0x6000) | kUncachedBit)[5] = 0x44;  // written through the alias
  area[0x9000 + 0x20] = 0x55;           // the last, partial page
  area[0x9000 + 0x40] = 0x66;           // the byte after the range
  // Pages 0x2000, 0x4000-0x5FFF and 0x7000-0x8FFF were never written.
  ZeroFill(FromAddr<uint8_t>(ToAddr(area + 0x1008) | kUncachedAccelBits), 0x9040 - 0x1008);
  for (uint32_t i = 0x1008; i < 0x9040; ++i) ASSERT_EQ(area[i], 0) << "offset " << std::hex << i;
  EXPECT_EQ(area[0x0FFF], 0x11);
  EXPECT_EQ(area[0x9040], 0x66);

  std::vector<uint8_t> host(10000, 0xAB);  // outside main memory: plain memset
  ZeroFill(host.data() + 3, 9000);
  EXPECT_EQ(host[2], 0xAB);
  EXPECT_EQ(host[3], 0);
  EXPECT_EQ(host[9002], 0);
  EXPECT_EQ(host[9003], 0xAB);
}
