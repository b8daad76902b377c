/*
 * Checks how events travel from a broadcaster along a chain of wires to receivers, at once or
 * deferred. Each test wires listeners to an event id, fires the broadcaster like a function, and
 * compares the shared call list, which shows both who ran and in which order. The pool fixture has
 * to be in place first, because ports and links come from its event pools.
 */
#include <string>
#include <vector>

#include "game/ai/tests/AiTestKit.h"

namespace {

using aitest::AiPools;

// Records the events its handlers see; `fail` makes `onFast` report failure.
struct Listener : ZEvent::Receiver {
  Listener(std::string n, std::vector<std::string>* calls) : name(std::move(n)), calls(calls) {}
  bool eventHandler(ZEvent::Event& e) override {
    calls->push_back(name + ".default(" + std::to_string(e.id) + ")");
    return true;
  }
  bool onFast(ZEvent::Event& e) {
    calls->push_back(name + ".fast(" + std::to_string(e.payload) + ")");
    // Copied so that a test can inspect the event after the broadcast has ended.
    last = e;
    return !fail;
  }
  std::string name;
  std::vector<std::string>* calls;
  ZEvent::Event last;
  bool fail = false;
};

// The cast lets a Listener method be stored as a Receiver handler; it may be called only on
// objects that really are Listeners.
const ZEvent::Handler kOnFast = static_cast<ZEvent::Handler>(&Listener::onFast);

struct FixedClock : ZEvent::Broadcaster::Time {
  int getTime() override { return 77; }
};

using EventTest = AiPools;

TEST_F(EventTest, ChainsRunNewestWireFirstAndEmptyChainsSucceed) {
  std::vector<std::string> calls;
  Listener a("a", &calls), b("b", &calls);
  ZEvent::Broadcaster caster(&a, AI::EventNames::names);
  EXPECT_TRUE(caster(AI::eSlow, 0));  // no wires
  EXPECT_TRUE(caster(99, 0));         // no such chain
  ASSERT_TRUE(ZEvent::wire(&caster, &a, kOnFast, AI::eFast));
  ASSERT_TRUE(ZEvent::wire(&caster, &b, kOnFast, AI::eFast));
  // A null handler selects the receiver's eventHandler. This wire was added last, so it runs
  // first.
  ASSERT_TRUE(ZEvent::wire(&caster, &b, nullptr, AI::eFast));
  EXPECT_TRUE(caster(AI::eFast, 5));
  EXPECT_EQ(calls, (std::vector<std::string>{"b.default(2)", "b.fast(5)", "a.fast(5)"}));
  // Counts chains in use, not wires: three wires on one id make 1.
  EXPECT_EQ(caster.numberEvents(), 1);
  EXPECT_EQ(a.last.sender, &a);
  EXPECT_EQ(a.last.name, nullptr);
  EXPECT_EQ(a.last.time, 0);
}

TEST_F(EventTest, StopOnFailEndsTheChainOnlyWhenSet) {
  std::vector<std::string> calls;
  Listener first("first", &calls), second("second", &calls);
  ZEvent::Broadcaster caster;
  ZEvent::wire(&caster, &first, kOnFast, AI::eFast);
  ZEvent::wire(&caster, &second, kOnFast, AI::eFast);  // runs first
  second.fail = true;
  // Without stop-on-fail a failing handler neither ends the chain nor changes the result.
  EXPECT_TRUE(caster(AI::eFast, 1));
  EXPECT_EQ(calls.size(), 2u);
  calls.clear();
  caster.setStopOnFail(true);
  EXPECT_FALSE(caster(AI::eFast, 2));
  EXPECT_EQ(calls, std::vector<std::string>{"second.fast(2)"});
}

TEST_F(EventTest, OneDeferredEventIsKeptUntilProcessed) {
  std::vector<std::string> calls;
  Listener l("l", &calls);
  ZEvent::Broadcaster caster;
  ZEvent::wire(&caster, &l, kOnFast, AI::eFast, true);
  // Needed to make the refusal visible: a receiver that already keeps an event fails the second
  // one, and only this setting passes the failure on to the caller.
  caster.setStopOnFail(true);
  EXPECT_TRUE(caster(AI::eFast, 1));
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(l.numberDeferredEvents, 1);
  EXPECT_FALSE(caster(AI::eFast, 2));  // refused and lost
  EXPECT_TRUE(l.processDeferredEvents());
  EXPECT_EQ(calls, std::vector<std::string>{"l.fast(1)"});
  EXPECT_EQ(l.numberDeferredEvents, 0);
  EXPECT_TRUE(l.processDeferredEvents());  // nothing kept: still true
  EXPECT_TRUE(caster(AI::eFast, 3));
  l.processDeferredEvents();
  EXPECT_EQ(calls.back(), "l.fast(3)");

  // A deferred wire without a handler reaches the default handler later.
  ZEvent::wire(&caster, &l, nullptr, AI::eWide, true);
  caster(AI::eWide, 0);
  l.processDeferredEvents();
  EXPECT_EQ(calls.back(), "l.default(4)");
}

TEST_F(EventTest, EventsCarryTheirNameAndTheInstalledClocksTime) {
  // Indexed by event id, so eFast, which is 2, finds "fast".
  static const char* const kNames[] = {"none", "path", "fast", "slow", "wide", "narrow"};
  std::vector<std::string> calls;
  Listener l("l", &calls);
  ZEvent::Broadcaster caster(nullptr, kNames);
  ZEvent::wire(&caster, &l, kOnFast, AI::eFast);
  FixedClock clock;
  ZEvent::Broadcaster::setTime(&clock);
  caster(AI::eFast, 9);
  // The clock is static and points at a local, so it must be removed before the test returns.
  ZEvent::Broadcaster::setTime(nullptr);
  EXPECT_STREQ(l.last.name, "fast");
  EXPECT_EQ(l.last.time, 77);
  EXPECT_EQ(l.last.payload, 9);
  // The limit is the same 10 as the loader's maxEventCount, not the six names in this table.
  EXPECT_EQ(caster.maxNumberEvents, 10);
}

}  // namespace
