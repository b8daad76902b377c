/*
 * Checks the AI unit base: when run steps a unit and when it only hands back the stored state, the
 * debug texts, and the tracing switch with its stack. The fixture points the units' static log at
 * a recorder, so printed text can be compared exactly. The trace stack is static as well, and the
 * two tests that push onto it pop their entries before they end.
 */
#include <string>
#include <vector>

#include "game/ai/tests/AiTestKit.h"

namespace {

using aitest::AiPools;
using aitest::RecordingOut;
using aitest::ScriptedUnit;

// Runs its child inside its own step, so traces nest.
struct ParentUnit : ZAI::Unit {
  explicit ParentUnit(ZAI::Unit* c) : ZAI::Unit("Parent"), child(c) {}
  int process() override { return child->run(); }
  ZAI::Unit* child;
};

struct UnitTest : AiPools {
  void SetUp() override {
    AiPools::SetUp();
    ZAI::Log installed(&out);
    ZAI::Unit::setLog(installed);
  }
  RecordingOut out;
};

TEST_F(UnitTest, RunStepsOnlyActiveUnresolvedUnits) {
  // The script yields none three times, then true. The fourth run resolves the unit, so the fifth
  // returns the stored state and both counters stay at 4.
  ScriptedUnit u("u", "NNNT");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(u.run(), ZAI::_none_);
  EXPECT_EQ(u.tick, 3);
  EXPECT_TRUE(u.resolved() == false && !u.onfirst());
  EXPECT_EQ(u.run(), ZAI::_true_);
  EXPECT_EQ(u.run(), ZAI::_true_);  // resolved: not stepped again
  EXPECT_EQ(u.processCalls, 4);
  EXPECT_EQ(u.tick, 4);

  u.reinit();
  EXPECT_EQ(u.state, ZAI::_none_);
  EXPECT_EQ(u.tick, 0);
  EXPECT_EQ(u.initCalls, 1);
  EXPECT_TRUE(u.onfirst());

  u.setActive(false);
  EXPECT_EQ(u.run(), ZAI::_none_);
  EXPECT_EQ(u.tick, 0);
  EXPECT_EQ(u.processCalls, 4);

  u.setState(false);
  EXPECT_EQ(u.state, ZAI::_false_);
}

TEST_F(UnitTest, StateAndActivityTexts) {
  const struct {
    int state;
    const char* text;
  } kCases[] = {{0, "_false_"}, {1, "_true_"}, {2, "_none_"}, {3, "INVALID"}, {-1, "INVALID"}};
  for (const auto& c : kCases) EXPECT_STREQ(ZAI::Unit::stateFormat(c.state), c.text);
  EXPECT_STREQ(ZAI::Unit::activeFormat(1), "");
  EXPECT_STREQ(ZAI::Unit::activeFormat(0), "inactive");

  ScriptedUnit u("u", "T");
  u.setActive(false);
  u.dump(ZAI::Unit::log, false, true);
  EXPECT_EQ(out.text(), "\nScripted: state(_none_), tick(0), inactive\n");
}

TEST_F(UnitTest, TracingIndentsEachNestedStepByTwo) {
  ScriptedUnit child("wheel", "N");
  ParentUnit parent(&child);
  ZAI::Unit::setTracing(true);
  parent.run();
  ZAI::Unit::restoreTracing();
  EXPECT_EQ(out.text(), "  Parent\n    wheel:  Scripted\n");
  EXPECT_EQ(ZAI::Unit::log.currentIndent, 0);

  out.pieces.clear();
  parent.run();  // tracing popped: silent
  EXPECT_TRUE(out.pieces.empty());
}

TEST_F(UnitTest, TracingStackHoldsThirtyEntriesAndNeverPopsBelowTheBase) {
  ZAI::Unit::restoreTracing();
  EXPECT_EQ(ZAI::Unit::traceStackPos, 0);
  // The base is entry 0. These 28 pushes reach position 28 and the push of true fills position 29,
  // the last of thirty. One pop then uncovers a false entry, and the 40 pops after it outnumber
  // what is left, which proves the stop at 0.
  for (int i = 1; i < 29; ++i) ZAI::Unit::setTracing(false);
  ZAI::Unit::setTracing(true);
  EXPECT_EQ(ZAI::Unit::traceStackPos, 29);
  EXPECT_TRUE(ZAI::Unit::tracingOn());
  ZAI::Unit::setTracing(false);  // full: unchanged
  EXPECT_EQ(ZAI::Unit::traceStackPos, 29);
  EXPECT_TRUE(ZAI::Unit::tracingOn());
  ZAI::Unit::restoreTracing();
  EXPECT_FALSE(ZAI::Unit::tracingOn());
  for (int i = 0; i < 40; ++i) ZAI::Unit::restoreTracing();
  EXPECT_EQ(ZAI::Unit::traceStackPos, 0);
}

}  // namespace
