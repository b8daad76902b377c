/*
 * Tests how a Script is built and taken apart. Units are first registered by name in the root with
 * dictAdd; begin() opens a bracket, append() puts registered slots into the program being built,
 * and end() closes the bracket. For a nested bracket end() returns the new slot and null means
 * failure, but for the root null is the normal result. Further tests cover refusals and their
 * error codes, the limits on depth, names and program length, and the return of units and slots to
 * the pools.
 */
#include <cstring>
#include <string>

#include "game/ai/tests/AiTestKit.h"

namespace {

using aitest::AiPools;
using aitest::ScriptedUnit;

std::string Op(const ZAI::Opcode& op) {
  // Shows the opcode's character, or 0 for none, then ! if it yields and the jump index in
  // brackets. Index 0 is a real target, so a negative jump is what means no jump.
  std::string s(1, static_cast<char>(op.opcode ? op.opcode : '0'));
  if (op.yield) s += "!";
  if (op.jump >= 0) s += "(" + std::to_string(op.jump) + ")";
  return s;
}

// The action as "false true none error".
std::string Act(const ZAI::Action& a) {
  return Op(a.ops[0]) + " " + Op(a.ops[1]) + " " + Op(a.ops[2]) + " " + Op(a.ops[3]);
}

struct ScriptTest : AiPools {
  void SetUp() override {
    AiPools::SetUp();
    root = new ZAI::Script("Root");
    ASSERT_NE(root, nullptr);
  }
  // Registers the unit by name and no more; it gets a place in a program when append() is called.
  // Null comes back when the name is taken or the dictionary is full.
  ZAI::Slot* AddUnit(const char* name) { return root->dictAdd(name, new ScriptedUnit(name, "N")); }
  ZAI::Script* root = nullptr;
};

TEST_F(ScriptTest, BracketKindsGiveTheirDefaultActions) {
  // Actions are shown with false first, while texts are written with true first. The text "f t"
  // therefore puts f on true and t on false, and the other two entries keep the plain defaults.
  const struct {
    const char* open;
    const char* brackets;
    const char* action;
  } kCases[] = {
      {"<", "<>", "+ + r! f"},
      {"[", "[]", "+ + + f"},
      {"(", "()", "+! +! .! f"},
      {"{", "{}", ".! .! .! f"},
      {"f t", "", "t f + f"},  // a plain text parsed over the plain row
  };
  for (const auto& c : kCases) {
    ZAI::Script* s = new ZAI::Script("Kind");
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->begin(c.open)) << c.open;
    // The length is bounded at two, so the comparison does not depend on a terminator after the
    // brackets.
    EXPECT_EQ(std::string(s->script.brackets, strnlen(s->script.brackets, 2)), c.brackets) << c.open;
    EXPECT_EQ(Act(s->script.defaultAction), c.action) << c.open;
    EXPECT_EQ(s->end(")"), nullptr);
    delete s;
  }
  // Jump names are not allowed in a plain text.
  ZAI::Script* s = new ZAI::Script("Kind");
  s->dictAdd("x", new ScriptedUnit("x", "N"));
  // A refused begin() leaves the depth at 0, so the same script can be begun again below with a
  // numeric jump.
  EXPECT_FALSE(s->begin("j(x)"));
  EXPECT_EQ(s->errCode, ZAI::Script::cInvalidOpcode);
  EXPECT_EQ(s->scriptDepth, 0);
  EXPECT_TRUE(s->begin("j(0)"));
}

TEST_F(ScriptTest, NestedSprayGetsItsTerminatorAndBecomesASlotOfItsParent) {
  AddUnit("a");
  AddUnit("b");
  ASSERT_TRUE(root->begin("("));
  ASSERT_TRUE(root->begin("[", "race"));
  ASSERT_NE(root->append("a"), nullptr);
  ASSERT_NE(root->append("b"), nullptr);
  ZAI::Slot* raceSlot = root->end("]");
  ASSERT_NE(raceSlot, nullptr);
  EXPECT_EQ(root->end(")"), nullptr);

  auto* race = static_cast<ZAI::Script*>(raceSlot->unit);
  // Three and not two, because closing a spray adds a terminator after the appended slots.
  ASSERT_EQ(race->len(), 3);
  EXPECT_STREQ((*race)[0]->name, "a");
  EXPECT_STREQ((*race)[1]->name, "b");
  EXPECT_STREQ((*race)[2]->name, "_sprayTermA");
  EXPECT_EQ((*race)[2]->type, ZAI::cSlotUnconditional);
  EXPECT_EQ(Op((*race)[2]->action.ops[0]), "+!");
  EXPECT_EQ(race->script.numberOpcodeSlots, 1);
  EXPECT_EQ((*race)[1]->owner, race);
  EXPECT_EQ((*race)[1]->scriptIndex, 1);
  // An index past the end gives null, so reading one too far is allowed here.
  EXPECT_EQ((*race)[3], nullptr);

  ASSERT_EQ(root->len(), 1);
  EXPECT_EQ((*root)[0], raceSlot);
  EXPECT_STREQ(raceSlot->name, "race");
  EXPECT_EQ(Act(raceSlot->action), "+! +! .! f");  // the procedure's default
  EXPECT_EQ(root->lookup("race"), raceSlot);
  EXPECT_EQ(race->dictionary.number, 0);  // names live in the root
  EXPECT_EQ(root->currentScript, root);
}

TEST_F(ScriptTest, ActionTextsAreParsedInTrueFalseNoneErrorOrder) {
  ZAI::Slot* passing = AddUnit("passing");
  AddUnit("x");
  ASSERT_TRUE(root->begin("["));
  root->append("x");
  root->append("x");  // already in a program
  root->append("passing");
  // The refused second x took no place, so passing stands at 1. The jump by name in the table
  // depends on this.
  ASSERT_EQ(passing->scriptIndex, 1);

  const std::string spray = "+ + + f";
  // Fields are read as true, false, none, error, so "a . + j(0)" is shown as ". a + j(0)". Spaces,
  // commas and tabs separate them. A * keeps the default, as does a field left out, and the fifth
  // field in one of the texts changes nothing.
  const struct {
    const char* text;
    bool valid;
    const char* action;  // false true none error
  } kCases[] = {
      {"t", true, "+ t + f"},
      {"j(passing)!", true, "+ j!(1) + f"},
      {"j(3)", true, "+ j(3) + f"},
      {"* t", true, "+ + + f"},
      {"t *", true, "+ t + f"},
      {"f, t\tr! x e", true, "t f r! x"},
      {"", true, "+ + + f"},
      {"a . + j(0)", true, ". a + j(0)"},
      {"t                             f", true, "f t + f"},  // 31 characters
      {"t                              f", false, ""},      // 32
      {"tt", false, ""},
      {"q", false, ""},
      {"R", false, ""},
      {"j(nothere)", false, ""},
      {"j()", false, ""},
      {"j(1", false, ""},
      {"j(1)x", false, ""},
      {"t!!", false, ""},
  };
  for (const auto& c : kCases) {
    // Each case starts from a new copy of the spray's defaults, and a failed parse must leave that
    // copy unchanged.
    ZAI::Action a = root->currentScript->script.defaultAction;
    EXPECT_EQ(Act(a), spray);
    EXPECT_EQ(root->parseAction(c.text, a, true), c.valid) << c.text;
    EXPECT_EQ(Act(a), c.valid ? std::string(c.action) : spray) << c.text;
  }
}

TEST_F(ScriptTest, PendingActionTextsAreParsedAtTheBracketsEnd) {
  AddUnit("a");
  AddUnit("b");
  ASSERT_TRUE(root->begin("("));
  ZAI::Slot* a = root->append("a", "j(b)");  // b is appended after a
  root->append("b");
  ASSERT_TRUE(root->begin("[", "inner"));
  ASSERT_TRUE(root->begin("{"));
  // The text belongs to the new slot in the surrounding spray, so it waits until that spray is
  // closed and all its slots have an index.
  ZAI::Slot* anon = root->end("}", "t");
  ASSERT_NE(anon, nullptr);
  EXPECT_STREQ(anon->name, "anonA");
  EXPECT_STREQ(anon->tmpAction, "t");  // parsed when its parent closes
  ZAI::Slot* inner = root->end("]");
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(Act(anon->action), "+ t + f");  // parsed at the spray's end
  // Generated names share one run of letters: A went to the anonymous script, so the terminator
  // gets B.
  EXPECT_STREQ((*static_cast<ZAI::Script*>(inner->unit))[1]->name, "_sprayTermB");
  root->end(")");
  // By now b stands at index 1, so the jump by name resolves to 1. The other three entries keep
  // the procedure's defaults.
  EXPECT_EQ(Act(a->action), "+! j(1) .! f");
  EXPECT_EQ(a->tmpAction, nullptr);
}

TEST_F(ScriptTest, FailedBuildingCallsRecordTheirCause) {
  AddUnit("a");
  AddUnit("b");
  EXPECT_EQ(AddUnit("a"), nullptr);
  EXPECT_EQ(root->errCode, ZAI::Script::cDuplicateNames);
  ASSERT_TRUE(root->begin("["));
  EXPECT_NE(root->append("a"), nullptr);
  EXPECT_EQ(root->append("a"), nullptr);
  EXPECT_EQ(root->errCode, ZAI::Script::cSlotInUse);
  EXPECT_EQ(root->append("missing"), nullptr);
  EXPECT_EQ(root->errCode, ZAI::Script::cNoName);

  // An opcode slot under a registered name is refused without a code.
  root->errCode = -1;
  EXPECT_EQ(root->append("a", ZAI::Opcode{'t', 0, -1}), nullptr);
  EXPECT_EQ(root->errCode, -1);

  // An invalid pending action text fails the bracket's end.
  EXPECT_NE(root->append("b", "q"), nullptr);
  EXPECT_EQ(root->end("]"), nullptr);
  EXPECT_EQ(root->errCode, ZAI::Script::cInvalidOpcode);

  // Twenty names, the terminator's included, fill the dictionary.
  for (int i = 3; i < 20; ++i) EXPECT_NE(AddUnit(ZAI::Script::anonName("u", i)), nullptr) << i;
  EXPECT_EQ(AddUnit("extra"), nullptr);
  EXPECT_EQ(root->errCode, ZAI::Script::cTooManySlots);
}

TEST_F(ScriptTest, ProgramFullAndNestingTooDeepAreRefused) {
  ZAI::AIHeapParams p = ZAI::kLoaderHeapParams;
  p.maxLnScript = 3;
  // Build() sets the pools up again with room for three program slots, so the root from SetUp is
  // replaced by a new one.
  Build(p);
  root = new ZAI::Script("Root");
  for (const char* n : {"a", "b", "c"}) AddUnit(n);
  ASSERT_TRUE(root->begin("["));
  root->append("a");
  root->append("b");
  root->append("c");
  EXPECT_EQ(root->len(), root->maxLen());
  EXPECT_EQ(root->end("]"), nullptr);  // no room for the terminator
  EXPECT_EQ(root->errCode, ZAI::Script::cTooManySlots);

  Build(ZAI::kLoaderHeapParams);
  root = new ZAI::Script("Deep");
  // The depth kMaxDepth itself is allowed. The next begin() is refused and leaves the depth as it
  // was.
  for (int i = 0; i < ZAI::Script::kMaxDepth; ++i) EXPECT_TRUE(root->begin("(", ZAI::Script::anonName("d", i)));
  EXPECT_FALSE(root->begin("("));
  EXPECT_EQ(root->scriptDepth, ZAI::Script::kMaxDepth);
}

TEST_F(ScriptTest, GeneratedNamesAndRootsWithoutAClassName) {
  ZAI::Script* anon = new ZAI::Script(nullptr);
  ASSERT_TRUE(anon->begin("("));
  ASSERT_TRUE(anon->begin("["));
  ZAI::Slot* inner = anon->end("]");
  ASSERT_NE(inner, nullptr);
  EXPECT_STREQ(inner->name, "anonB");  // after the terminator "_sprayTermA"
  EXPECT_NE(anon->lookup("_sprayTermA"), nullptr);
  EXPECT_EQ(anon->end(")"), nullptr);
  EXPECT_STREQ(anon->className, "anonScript");
  // The index counts from the letter A, so 25 gives Z.
  EXPECT_STREQ(ZAI::Script::anonName("anon", 25), "anonZ");
}

TEST_F(ScriptTest, AScriptOutsideThePoolHasNoRoomForNames) {
  ZAI::Script onStack("Stack");
  EXPECT_EQ(onStack.dictAdd("a", static_cast<ZAI::Unit*>(nullptr)), nullptr);
  EXPECT_EQ(onStack.errCode, ZAI::Script::cAllocationErr);
  // The refused call must not leave a slot taken from the pool.
  EXPECT_EQ(ai().slotAllocator.numberElementsAllocated, 0);
}

TEST_F(ScriptTest, DestroyingARootReturnsItsWholeTreeToThePools) {
  // The root is already part of this count, hence one less at the end. The three units in between
  // are a, b and the inner script; the terminator slot adds no unit.
  int units = ai().unitAllocator.numberElementsAllocated;
  AddUnit("a");
  AddUnit("b");
  root->begin("(");
  root->append("a");
  root->begin("[", "inner");
  root->append("b");
  root->end("]");
  root->end(")");
  EXPECT_EQ(ai().unitAllocator.numberElementsAllocated, units + 3);
  // The root owns the units registered in it and the nested script, so deleting it returns them
  // all. A unit handed to dictAdd must not be deleted by the test as well.
  delete root;
  EXPECT_EQ(ai().unitAllocator.numberElementsAllocated, units - 1);
  EXPECT_EQ(ai().slotAllocator.numberElementsAllocated, 0);
  EXPECT_EQ(ai().slotArrayAllocator.numberElementsAllocated, 0);
}

TEST_F(ScriptTest, ChooseMovesTheProgramIndexToARegisteredSlot) {
  AddUnit("a");
  AddUnit("b");
  AddUnit("loose");
  root->begin("{");
  root->append("a");
  root->append("b");
  root->end("}");
  EXPECT_TRUE(root->choose("b"));
  EXPECT_EQ(root->pi, 1);
  // Choosing the current slot again still succeeds.
  EXPECT_TRUE(root->choose("b"));
  // This slot is registered but stands in no program, so there is no index to move to. A refusal
  // leaves pi where it was.
  EXPECT_FALSE(root->choose("loose"));
  EXPECT_FALSE(root->choose("nothing"));
  EXPECT_EQ(root->pi, 1);
}

}  // namespace
