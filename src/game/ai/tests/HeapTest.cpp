/*
 * Checks the fixed-size pools behind units, slots, event ports and links: their sizes and
 * alignment, and what happens when they run out, are missing or are reset. The fixture builds both
 * managers before each test, and some tests rebuild them with smaller limits to reach exhaustion
 * quickly. Allocation counters and a constructor counter together show that a refused request
 * leaves nothing behind. A reset empties the pools in one go, but broadcasters keep their port
 * arrays.
 */
#include <cstdint>

#include "game/ai/tests/AiTestKit.h"

namespace {

using aitest::AiPools;

// Counts constructor runs, which a null result from new would not reveal; tests set it to 0 before
// relying on it.
int g_heapTestConstructed = 0;

struct CountedUnit : ZAI::Unit {
  CountedUnit() : ZAI::Unit("Counted") { ++g_heapTestConstructed; }
};

// The payload makes the object larger than a unit pool element, so new must refuse it even when
// elements are free.
struct OversizedUnit : ZAI::Unit {
  OversizedUnit() : ZAI::Unit("Oversized") { ++g_heapTestConstructed; }
  char payload[8192];
};

// Hands out blocks from a stack allocator until `grants` is used up.
struct RationedAllocator : KyrCore::ZAllocator {
  KyrCore::ZStackAllocator* from;
  int grants;
  RationedAllocator(KyrCore::ZStackAllocator* f, int g) : from(f), grants(g) {}
  void* zmalloc(unsigned size) override { return zmallocAligned(size, 2); }
  void* zmallocAligned(unsigned size, unsigned log2) override {
    // The count drops on every request: with grants at 2, two calls get a block and all later ones
    // get null.
    return grants-- > 0 ? from->zmallocAligned(size, log2) : nullptr;
  }
  void zfree(void*) override {}
  void* zrealloc(void*, unsigned) override { return nullptr; }
};

bool Aligned16(const void* p) { return reinterpret_cast<uintptr_t>(p) % 16 == 0; }

using HeapTest = AiPools;

TEST_F(HeapTest, LoaderSizesGivePoolsForSixRacersTrees) {
  const ZAI::AIHeapParams& p = ZAI::kLoaderHeapParams;
  EXPECT_EQ(p.maxNumberScripts, 120);
  EXPECT_EQ(p.maxLnScript, 20);
  EXPECT_GE(p.maxNumberUnits, 6 * 17);
  EXPECT_GE(p.maxSizeUnit, static_cast<int>(sizeof(ZAI::Script)) + 20 * 8);
  EXPECT_EQ(p.maxEventCount, 10);

  // 120 scripts of up to 20 entries each.
  EXPECT_EQ(ai().slotAllocator.maxNumberElements, 2400);
  EXPECT_EQ(ai().slotArrayAllocator.maxNumberElements, 240);  // a dictionary and a program per script
  // At least, not exactly: an element may be longer than its contents to keep the next one
  // aligned.
  EXPECT_GE(ai().slotArrayAllocator.elementLn, 20 * static_cast<int>(sizeof(void*)));
  EXPECT_EQ(ai().unitAllocator.maxNumberElements, p.maxNumberUnits);
  EXPECT_GE(ai().unitAllocator.elementLn, p.maxSizeUnit);
  EXPECT_EQ(events().portAllocator.maxNumberElements, 100);
  EXPECT_GE(events().portAllocator.elementLn, 10 * static_cast<int>(sizeof(void*)));
  EXPECT_EQ(events().linkAllocator.maxNumberElements, 1000);
  EXPECT_GT(ai().totalSize, 0);
  EXPECT_GT(events().totalSize, 0);
  EXPECT_EQ(total, ai().totalSize + events().totalSize);
  EXPECT_FALSE(ZAI::Unit::traceStack[0]);
}

TEST_F(HeapTest, EveryPoolElementIsSixteenAligned) {
  for (KyrCore::ZfHeapAllocator* pool : {&ai().slotArrayAllocator, &ai().slotAllocator, &ai().unitAllocator,
                                         &events().portAllocator, &events().linkAllocator}) {
    void* a = pool->zmalloc(1);
    // The second block shows that the element length keeps the alignment, not just the start of
    // the buffer.
    void* b = pool->zmalloc(1);
    EXPECT_TRUE(Aligned16(a) && Aligned16(b)) << a << " " << b;
  }
  ZAI::Script* s = new ZAI::Script("Aligned");
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(Aligned16(s));
  EXPECT_TRUE(Aligned16(s->dictionary.slots));
  EXPECT_TRUE(Aligned16(s->script.slots));
}

TEST_F(HeapTest, UnitPoolExhaustionAndOversizeConstructNothingAndResetFreesAll) {
  ZAI::AIHeapParams small = ZAI::kLoaderHeapParams;
  small.maxNumberUnits = 3;
  Build(small);
  g_heapTestConstructed = 0;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 3; ++i) EXPECT_NE(new CountedUnit(), nullptr);
    // The pool's operator new returns null, and the language then skips the constructor, so the
    // counter stays at 3 per round.
    EXPECT_EQ(new CountedUnit(), nullptr);
    EXPECT_EQ(g_heapTestConstructed, 3 * (round + 1));
    // Gives back all three elements without delete; without it the second round would get nothing.
    ZAI::aiHeapsReset();
  }
  EXPECT_EQ(new OversizedUnit(), nullptr);
  EXPECT_EQ(g_heapTestConstructed, 6);
  EXPECT_EQ(ai().unitAllocator.numberElementsAllocated, 0);

  // A pooled unit's private heap is the rest of its element; delete returns it.
  CountedUnit* u = new CountedUnit();
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->allocSize, static_cast<int>(sizeof(CountedUnit)));
  // What the object does not use of its element becomes its heap, which starts right behind the
  // object.
  EXPECT_EQ(u->stackHeap.size, small.maxSizeUnit - u->allocSize);
  EXPECT_EQ(u->stackHeap.heap, Host::Mem::ToAddr(reinterpret_cast<uint8_t*>(u) + u->allocSize));
  delete u;
  EXPECT_EQ(ai().unitAllocator.numberElementsAllocated, 0);

  CountedUnit onStack;
  // A unit that did not come from the pool has no element behind it, so its private heap is empty.
  EXPECT_EQ(onStack.allocSize, 0);
  EXPECT_EQ(onStack.stackHeap.size, 0);
}

TEST_F(HeapTest, WithoutPoolsNothingIsMade) {
  Uninstall();
  g_heapTestConstructed = 0;
  EXPECT_EQ(new CountedUnit(), nullptr);
  EXPECT_EQ(g_heapTestConstructed, 0);
  EXPECT_EQ(ZAI::Slot::create(), nullptr);
  ZEvent::Broadcaster b;
  EXPECT_EQ(b.eventPorts, nullptr);
  ZEvent::Receiver r;
  EXPECT_FALSE(ZEvent::wire(&b, &r, nullptr, 0));
  // With no port array there are no chains, and broadcasting still succeeds as it does for an
  // empty chain.
  EXPECT_TRUE(b(0, 0));
}

TEST_F(HeapTest, ManagerStopsAtTheFirstPoolThatGetsNoBuffer) {
  for (int grants = 0; grants <= 3; ++grants) {
    RationedAllocator parent(&alloc, grants);
    ZAI::AIHeapMgr mgr;
    int t = mgr.init(parent, 4, 5, 6, 200);
    // Three buffers are needed, in the order slot arrays, slots, units. With two grants the first
    // two sizes are set but the total is still 0, so a zero return does not mean that nothing was
    // taken.
    EXPECT_EQ(t == 0, grants < 3) << grants;
    EXPECT_EQ(mgr.slotArrayAllocatorBufferSize > 0, grants >= 1);
    EXPECT_EQ(mgr.slotAllocatorBufferSize > 0, grants >= 2);
    EXPECT_EQ(mgr.unitAllocatorBufferSize > 0, grants >= 3);
    EXPECT_EQ(mgr.maxSizeUnit, 200);
  }
  for (int grants = 0; grants <= 2; ++grants) {
    RationedAllocator parent(&alloc, grants);
    ZEvent::EventHeapMgr mgr;
    // The event manager needs two buffers, and links can be handed out only once the second is
    // granted.
    EXPECT_EQ(mgr.init(parent, 4, 5, 6) == 0, grants < 2) << grants;
    EXPECT_EQ(mgr.allocateLink() != nullptr, grants >= 2);
  }
}

TEST_F(HeapTest, FreePortsReturnsEveryLinkOfEveryChain) {
  ZEvent::Receiver r1, r2;
  // Built in place so that the destructor can be run by hand and its effect on the pools checked;
  // the memory itself stays with the test heap.
  auto* b = new (alloc.zmallocAligned(sizeof(ZEvent::Broadcaster), 4)) ZEvent::Broadcaster();
  ASSERT_NE(b->eventPorts, nullptr);
  // Six wires on four distinct ids, 0, 3, 5 and 9, hence six links but four events.
  for (int id : {0, 0, 3, 5, 5, 9}) EXPECT_TRUE(ZEvent::wire(b, id % 2 ? &r1 : &r2, nullptr, id));
  EXPECT_EQ(events().linkAllocator.numberElementsAllocated, 6);
  EXPECT_EQ(b->numberEvents(), 4);
  b->~Broadcaster();
  EXPECT_EQ(events().linkAllocator.numberElementsAllocated, 0);
  EXPECT_EQ(events().portAllocator.numberElementsAllocated, 0);
}

TEST_F(HeapTest, ResetClearsChainsButBroadcastersKeepTheirPorts) {
  ZEvent::Receiver r;
  ZEvent::Broadcaster b;
  ZEvent::Broadcaster::Link** ports = b.eventPorts;
  ASSERT_TRUE(ZEvent::wire(&b, &r, nullptr, AI::eSlow));
  ASSERT_TRUE(ZEvent::wire(&b, &r, nullptr, AI::eFast));
  ZAI::aiHeapsReset();
  EXPECT_EQ(b.eventPorts, ports);
  EXPECT_EQ(b.numberEvents(), 0);
  EXPECT_EQ(events().linkAllocator.numberElementsAllocated, 0);
  // The array b holds still counts as allocated; were it freed, the next broadcaster could share
  // it and both would change the same chains.
  EXPECT_EQ(events().portAllocator.numberElementsAllocated, 1);
  // Another broadcaster cannot be handed the same array.
  ZEvent::Broadcaster other;
  EXPECT_NE(other.eventPorts, ports);
  EXPECT_TRUE(ZEvent::wire(&b, &r, nullptr, AI::eSlow));
  EXPECT_EQ(b.numberEvents(), 1);

  // init returns the previous array (and its links) before taking a fresh one.
  EXPECT_TRUE(b.init(&r, AI::EventNames::names));
  // One array each for b and other; 3 would mean that init had leaked the previous one.
  EXPECT_EQ(events().portAllocator.numberElementsAllocated, 2);
  EXPECT_EQ(events().linkAllocator.numberElementsAllocated, 0);
  EXPECT_EQ(b.numberEvents(), 0);
  EXPECT_EQ(b.sender, &r);
}

TEST_F(HeapTest, LinkPoolExhaustionRefusesTheWireAndChangesNothing) {
  ZAI::AIHeapParams small = ZAI::kLoaderHeapParams;
  // Two links in all, so the third wire fails although its chain is free and valid.
  small.maxNumberLinks = 2;
  Build(small);
  ZEvent::Receiver r;
  ZEvent::Broadcaster b;
  EXPECT_TRUE(ZEvent::wire(&b, &r, nullptr, 1));
  EXPECT_TRUE(ZEvent::wire(&b, &r, nullptr, 2));
  EXPECT_FALSE(ZEvent::wire(&b, &r, nullptr, 3));
  EXPECT_EQ(b.numberEvents(), 2);
  EXPECT_FALSE(ZEvent::wire(&b, &r, nullptr, 10));  // beyond the chains
  EXPECT_FALSE(ZEvent::wire(&b, &r, nullptr, -1));
}

}  // namespace
