/*
 * Drives small AI scripts one step at a time and compares each step with a row of text giving the
 * tick, the state and the units that ran. The fixture registers scripted units in the root's
 * dictionary and builds a program from their names, so Add has to come before Build, and Build
 * before Steps. Units made by Add write to one shared list, which Steps empties before each run.
 * The opening and closing marks given to Build decide how the script walks its children and when
 * it completes.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/ai/tests/AiTestKit.h"

namespace {

using aitest::AiPools;
using aitest::RecordingOut;
using aitest::ScriptedUnit;

// A script whose plan and local slots the tests drive.
struct PlanningScript : ZAI::Script {
  PlanningScript() : ZAI::Script("Planner", "p1") {}
  int plan() override { return decision; }
  // The first call leaves the slot unresolved and the second resolves it, so a test can tell how
  // often the slot ran.
  int steer() { return ++steers >= 2 ? ZAI::_true_ : ZAI::_none_; }
  void examine(const char* name, ZAI::Slot* slot) override {
    // Appends at the current terminator and bounds the write by what is left. "p1/steer " takes 9
    // characters, so seven entries fill the buffer exactly (63 plus the terminator) and further
    // text is cut.
    std::snprintf(examined + std::strlen(examined), sizeof examined - std::strlen(examined), "%s/%s ", name,
                  slot->name);
  }
  // Returned by plan(): _none_ lets the slots run, while _false_ ends the run with that state
  // before a slot is reached.
  int decision = ZAI::_none_;
  int steers = 0;
  char examined[64] = {};  // pooled objects own no heap memory
};

struct InterpreterTest : AiPools {
  void SetUp() override {
    AiPools::SetUp();
    root = new ZAI::Script("Root", "root");
    ASSERT_NE(root, nullptr);
  }
  ScriptedUnit* Add(const char* name, const char* results, ZAI::Script* into = nullptr) {
    // The letters are the results of successive runs: N stays unresolved, T and F resolve, E is an
    // error. The unit keeps the address of runs, so that vector must outlive it.
    auto* u = new ScriptedUnit(name, results, &runs);
    (into ? into : root)->dictAdd(name, u);
    return u;
  }
  // Builds root = open [children...] close.
  void Build(const char* open, std::vector<const char*> children, const char* close) {
    // A failed ASSERT returns from Build but not from the test that called it.
    ASSERT_TRUE(root->begin(open));
    for (const char* c : children) ASSERT_NE(root->append(c), nullptr) << c;
    root->end(close);
  }
  // One row per step: "tick state runs..." (the root's tick after the step).
  std::vector<std::string> Steps(ZAI::Unit* unit, int n) {
    std::vector<std::string> rows;
    for (int i = 0; i < n; ++i) {
      runs.clear();
      int s = unit->run();
      // The tick is read after run(), because the run itself changes it.
      std::string row = std::to_string(unit->tick) + " " + ZAI::Unit::stateFormat(s);
      for (const std::string& r : runs) row += " " + r;
      rows.push_back(row);
    }
    return rows;
  }
  using Rows = std::vector<std::string>;
  std::vector<std::string> runs;
  ZAI::Script* root = nullptr;
};

// a resolves on its third run and drops out, so tick 4 runs b alone. The sixth step finds the
// script complete: nothing runs and the tick stays at 5.
TEST_F(InterpreterTest, SprayRunsEveryUnresolvedChildEachTickAndCompletesInTheSameTick) {
  Add("a", "NNT");
  Add("b", "NNNNT");
  Build("[", {"a", "b"}, "]");
  EXPECT_EQ(Steps(root, 6), (Rows{"1 _none_ a:0 b:0", "2 _none_ a:1 b:1", "3 _none_ a:2 b:2", "4 _none_ b:3",
                                  "5 _true_ b:4", "5 _true_"}));
}

// b reports tick 0 on all three runs and still resolves on the third, so its letters advance by
// calls and not by tick. The root's own tick is counted after the reset: 0+1, 0+1, then 1+1 once b
// has resolved.
TEST_F(InterpreterTest, OrderedSprayStartsAgainFromTheFirstChildWhileOneRuns) {
  Add("a", "T");
  Add("b", "NNT");
  Build("<", {"a", "b"}, ">");
  // The reset sets the children's ticks (and the script's) back to 0.
  EXPECT_EQ(Steps(root, 3), (Rows{"1 _none_ a:0 b:0", "1 _none_ a:0 b:0", "2 _true_ a:0 b:0"}));
  EXPECT_EQ(root->pi, 0);  // b's "+" wrapped round before completion
}

// b's false result resolves its slot without failing the procedure. Completion takes a tick of its
// own, so the fifth row has no unit in it.
TEST_F(InterpreterTest, ProcedureResolvesOneChildPerTickThenCompletes) {
  Add("a", "T");
  Add("b", "F");
  Add("c", "NT");
  Build("(", {"a", "b", "c"}, ")");
  EXPECT_EQ(Steps(root, 5),
            (Rows{"1 _none_ a:0", "2 _none_ b:0", "3 _none_ c:0", "4 _none_ c:1", "5 _true_"}));
}

TEST_F(InterpreterTest, ChoiceRunsOnlyTheChosenChild) {
  Add("a", "N");
  Add("b", "T");
  Build("{", {"a", "b"}, "}");
  EXPECT_EQ(Steps(root, 2), (Rows{"1 _none_ a:0", "2 _none_ a:1"}));
  root->choose("b");
  EXPECT_EQ(Steps(root, 2), (Rows{"3 _none_ b:0", "4 _none_"}));  // resolved: "." ends the tick on it
}

// The error ends the spray although a is unresolved, and the second step repeats the result
// without running a unit or advancing the tick.
TEST_F(InterpreterTest, AnErrorResultOrErrorOpcodeFinishesWithFalse) {
  Add("a", "N");
  Add("b", "E");
  Build("[", {"a", "b"}, "]");
  EXPECT_EQ(Steps(root, 2), (Rows{"1 _false_ a:0 b:0", "1 _false_"}));

  RecordingOut out;
  ZAI::Log installed(&out);
  ZAI::Unit::setLog(installed);
  // With a null object name the message drops the name and its colon and keeps the rest.
  for (const char* objectName : {"fred", static_cast<const char*>(nullptr)}) {
    auto* s = new ZAI::Script("Oops", objectName);
    s->dictAdd("w", new ScriptedUnit("w", "N"));
    s->begin("[");
    s->append("w");
    s->append("boom", ZAI::Opcode{'e', 0, -1});
    s->end(")");
    EXPECT_EQ(s->run(), ZAI::_false_);
  }
  EXPECT_EQ(out.text(), "error opcode:  fred:  Oops\nerror opcode:  Oops\n");
}

// Neither unit resolves, so without this rule the wrapping index would go round for ever inside
// one run().
TEST_F(InterpreterTest, NoSlotRunsTwiceInOneCall) {
  Add("a", "N");
  Add("b", "N");
  Build("x", {"a", "b"}, ")");  // plain: "+" without yield everywhere
  EXPECT_EQ(Steps(root, 2), (Rows{"1 _none_ a:0 b:0", "2 _none_ a:1 b:1"}));
  EXPECT_EQ(root->pi, 0);
}

TEST_F(InterpreterTest, AJumpCycleAmongOpcodeSlotsEndsTheCall) {
  Add("a", "N");
  ASSERT_TRUE(root->begin("x"));
  root->append("a");
  // Slots count from 0: a is 0, ping 1, pong 2. The first step goes 0, 1, 2 and back to 1, which
  // has already run, so the call ends there. The second step starts at 1 and so never reaches a.
  root->append("ping", ZAI::Opcode{'j', 0, 2});
  root->append("pong", ZAI::Opcode{'j', 0, 1});
  root->end(")");
  EXPECT_EQ(Steps(root, 2), (Rows{"1 _none_ a:0", "2 _none_"}));
  EXPECT_EQ(root->pi, 1);

  // A jump outside the program leaves the index alone.
  root->pi = 0;
  root->actOnOpcode(ZAI::Opcode{'j', 0, 7});
  EXPECT_EQ(root->pi, 0);
}

TEST_F(InterpreterTest, ResetLeavesACompletedChildScriptResolvedSlotsResetAllRunsThemAgain) {
  ScriptedUnit* u = Add("u", "T");
  ASSERT_TRUE(root->begin("("));
  // Until the matching end, slots go into the nested script. "u" was registered on root, yet the
  // kid finds it by name.
  ASSERT_TRUE(root->begin("[", "kid"));
  root->append("u");
  root->end("]");
  root->end(")");
  auto* kid = static_cast<ZAI::Script*>(root->lookup("kid")->unit);
  // Its last child resolving completes the spray in the same tick.
  EXPECT_EQ(Steps(kid, 2), (Rows{"1 _true_ u:0", "1 _true_"}));

  // 'r' clears the kid's state but not its slots, so the next run completes at once without
  // calling u. 'R' clears the slots as well, and u runs from tick 0 again.
  root->actOnOpcode(ZAI::Opcode{'r', 0, -1});
  EXPECT_EQ(kid->state, ZAI::_none_);
  EXPECT_EQ(Steps(kid, 1), (Rows{"1 _true_"}));  // its slot is still resolved
  EXPECT_EQ(u->processCalls, 1);

  root->actOnOpcode(ZAI::Opcode{'R', 0, -1});
  EXPECT_EQ(Steps(kid, 1), (Rows{"1 _true_ u:0"}));
  EXPECT_EQ(u->resetCalls, 1);

  // "x" re-initialises child scripts; "X" reaches their units too.
  int inits = u->initCalls;
  root->actOnOpcode(ZAI::Opcode{'x', 0, -1});
  EXPECT_EQ(u->initCalls, inits);
  root->reinit(true);
  EXPECT_EQ(u->initCalls, inits);  // a plain unit is only reset
  EXPECT_EQ(u->resetCalls, 2);
}

TEST_F(InterpreterTest, CompletionStatePlanAndEmptyPrograms) {
  Add("a", "T");
  Build("[", {"a"}, "]");
  root->setCompletionState(ZAI::_false_);
  EXPECT_EQ(Steps(root, 2), (Rows{"1 _false_ a:0", "1 _false_"}));

  auto* empty = new ZAI::Script("Empty");
  EXPECT_EQ(empty->run(), ZAI::_true_);

  auto* p = new PlanningScript();
  // The cast turns a PlanningScript method into the base class's member pointer, which is valid
  // only when it is called on a PlanningScript.
  p->dictAdd("steer", static_cast<ZAI::Local>(&PlanningScript::steer));
  p->begin("(");
  p->append("steer");
  p->end(")");
  EXPECT_EQ(p->run(), ZAI::_none_);
  EXPECT_STREQ(p->examined, "p1/steer ");
  p->decision = ZAI::_false_;
  EXPECT_EQ(p->run(), ZAI::_false_);
  // Still 1: the decision ended the second run before steer could be called again.
  EXPECT_EQ(p->steers, 1);
}

TEST_F(InterpreterTest, InactiveSlotsEndTheTickAndLocalSlotsTrace) {
  RecordingOut out;
  ZAI::Log installed(&out);
  ZAI::Unit::setLog(installed);
  auto* p = new PlanningScript();
  p->dictAdd("steer", static_cast<ZAI::Local>(&PlanningScript::steer));
  p->begin("(");
  ZAI::Slot* steer = p->append("steer");
  p->end(")");
  p->setActive(steer, false);
  EXPECT_EQ(p->run(), ZAI::_none_);
  EXPECT_EQ(p->steers, 0);
  p->setActive(steer, true);
  ZAI::Unit::setTracing(true);
  p->run();
  p->run();
  ZAI::Unit::restoreTracing();
  // Three runs, but the slot counts two: the tick on which it was inactive is left out.
  EXPECT_EQ(steer->tick, 2);
  EXPECT_EQ(out.text(), "  p1:  Planner\n    local: steer\n  p1:  Planner\n    local: steer\n");
  EXPECT_EQ(p->state, ZAI::_none_);  // "+" with yield after the slot resolved
  EXPECT_EQ(p->run(), ZAI::_true_);
}

TEST_F(InterpreterTest, DumpShowsTheTree) {
  Add("a", "T");
  auto* p = new PlanningScript();
  root->dictAdd("plan", p);
  // Binds the local to p, since steer needs a PlanningScript and root is a plain Script.
  root->dictAdd("here", p, static_cast<ZAI::Local>(&PlanningScript::steer));
  ASSERT_TRUE(root->begin("("));
  root->append("a");
  root->append("here");
  root->begin("[", "kid");
  root->end("]");
  root->end(")");
  // One tick resolves a and moves the index to 1, so the dump shows the later slots untouched.
  // "plan" is registered but not appended, and is therefore absent.
  root->run();
  RecordingOut out;
  ZAI::Log log(&out);
  root->dump(log, false, false);
  EXPECT_EQ(out.text(),
            "Root: state(_none_), pi(1), tick(1), \n"
            "(\n"
            "  'a' = Scripted: state(_true_), tick(1), \n"
            "  'here' = local: state(_none_)\n"
            "  'kid' = kid: state(_none_), pi(0), tick(0), \n"
            "  [\n"
            "    'op'\n"
            "  ]\n"
            ")\n");
}

}  // namespace
