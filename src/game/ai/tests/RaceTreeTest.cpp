/*
 * Builds races with the RacerKit fixture and checks the behaviour tree that computer racers drive
 * by. The tests look units up by slot name, set the inputs a unit reads (distance class, give-up
 * timer, location, pending segment), call a decision method, and compare the chosen program index
 * or the PrimTarget that was written. The chain under test runs from the race script through
 * racing to leader and follower. One test stands apart and checks branch weights on hand-made map
 * records without a race.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "RacerTestKit.h"
#include "game/ai/Branches.h"
#include "game/ai/RaceScript.h"
#include "game/ai/ScriptPrim.h"

namespace {

using racertest::RacerKit;

// Every unit slot of the script and of the scripts below it holds a unit.
void ExpectWholeTree(const ZAI::Script* s, int depth = 0) {
  // Bounds the recursion, so a script that reached itself would fail here instead of overflowing
  // the stack. A failed ASSERT returns from this call alone; its callers go on.
  ASSERT_LT(depth, 10);
  for (int i = 0; i < s->dictionary.number; ++i) {
    const ZAI::Slot* slot = s->dictionary.slots[i];
    if (slot->type != ZAI::cSlotUnit) continue;
    ASSERT_NE(slot->unit, nullptr) << s->className << "." << slot->name;
    if (slot->unit->isscript) ExpectWholeTree(static_cast<const ZAI::Script*>(slot->unit), depth + 1);
  }
}

// The units of a tree: the script, and every unit below it once.
int CountUnits(const ZAI::Script* s) {
  // Starts at 1 for the script itself. A leaf unit adds 1 and a nested script adds its own total,
  // so a script holding two leaves counts 3.
  int n = 1;
  for (int i = 0; i < s->dictionary.number; ++i) {
    const ZAI::Slot* slot = s->dictionary.slots[i];
    if (slot->type != ZAI::cSlotUnit || !slot->unit) continue;
    n += slot->unit->isscript ? CountUnits(static_cast<const ZAI::Script*>(slot->unit)) : 1;
  }
  return n;
}

// Casts the unit without a check, so the caller must name its real type. A null script or an
// unknown name gives null, which lets lookups be chained and asserted once at the end.
template <typename T>
T* Slot(ZAI::Script* s, const char* name) {
  ZAI::Slot* slot = s ? s->lookup(name) : nullptr;
  return slot ? static_cast<T*>(slot->unit) : nullptr;
}

class RaceTree : public RacerKit {};

TEST_F(RaceTree, TwoHumansAndSixComputerRacersGetWholeTrees) {
  AI::Race* race = MakeRace(2, 6);
  // Humans take the first ids, so with two of them the computer racers are 2 to 7.
  for (int id = 2; id < 8; ++id) {
    SCOPED_TRACE(id);
    AI::ScriptRace* tree = Tree(*race, id);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->errCode, AI::kNoScriptError);
    ExpectWholeTree(tree);
    EXPECT_EQ(CountUnits(tree), 17);
    auto* racing = Slot<AI::ScriptRacing>(tree, "racing");
    ASSERT_NE(racing, nullptr);
    EXPECT_EQ(racing->errCode, AI::kNoScriptError);
    EXPECT_EQ(Slot<AI::ScriptRaceGuy>(racing, "leader")->errCode, AI::kNoScriptError);
    EXPECT_EQ(Slot<AI::ScriptRaceGuy>(racing, "follower")->errCode, AI::kNoScriptError);
    // The racer points at the tree's own location and target, not at copies, so what the tree
    // writes is what the racer reads.
    EXPECT_EQ(Ai(*race, id)->loc, &tree->loc);
    EXPECT_EQ(Ai(*race, id)->primTarget, &tree->scriptPrim->primTarget);
    EXPECT_EQ(Ai(*race, id)->pc.path, Ai(*race, id)->startingInfo.path);
  }
  race->start();
  for (int t = 0; t < 120; ++t) race->run();
  EXPECT_EQ(race->tick, 120);
}

TEST_F(RaceTree, NoHumanInRangeCruises) {
  AI::Race* race = MakeRace(1, 1);
  race->start();
  auto* racing = Slot<AI::ScriptRacing>(Tree(*race, 1), "racing");
  ASSERT_NE(racing, nullptr);
  struct Case {
    int distanceClass;
    ZAI::Slot* chosen;
  } cases[] = {{2, racing->cruiser}, {1, racing->cruiser}, {3, racing->cruiser},
               {4, racing->leader},  {0, racing->follower}};
  for (const Case& c : cases) {
    Ai(*race, 1)->distanceRelativeToHuman = c.distanceClass;
    racing->plan();
    EXPECT_EQ(racing->pi, c.chosen->scriptIndex) << c.distanceClass;
    // Leading and following need a racer to pace, and here that is the human, racer 0. The cruise
    // cases leave paceRacer unchecked.
    if (c.chosen != racing->cruiser) {
      EXPECT_EQ(racing->raceTarget.paceRacer, &race->racers[0]);
    }
  }
}

TEST(RaceBranchWeight, RareBranchesByIntelligenceOthersByDifficulty) {
  // Map records live in console memory.
  struct Records {
    AI::SegmentNode node;
    AI::Segment segs[3];
    AI::Segment::Attrs attrs[3];
  };
  auto* r = new (Host::Mem::MainMemory() + 0x1800000) Records{};
  AI::SegmentNode& node = r->node;
  AI::Segment* segs = r->segs;
  AI::Segment::Attrs* attrs = r->attrs;
  node.numberOutSegments = 2;
  // All three out-segments are wired at once although the node first counts two. Raising the count
  // to 3 below brings in the last one without more wiring.
  for (int i = 0; i < 3; ++i) {
    segs[i].attrs.set(&attrs[i]);
    node.outSegments[i].set(&segs[i]);
  }
  attrs[0].frequency = 50;
  attrs[1].frequency = 50;
  EXPECT_EQ(AI::RaceBranchWeight(&node, 0, 2, 0.7f), 5);   // 50 of 2 on a difficult race
  EXPECT_EQ(AI::RaceBranchWeight(&node, 0, 1, 0.7f), 50);
  // The exact product is 56.25; the weight comes out as the whole number 56.
  EXPECT_EQ(AI::RaceBranchWeight(&node, 0, 0, 0.7f), 56);  // 50 x 1.125
  node.numberOutSegments = 3;
  attrs[0].frequency = 20;
  EXPECT_EQ(AI::RaceBranchWeight(&node, 0, 2, 0.8f), 16);  // 20 of 3: rare, 20 x 0.8
  // Difficulty 0 gives the same 16 as difficulty 2: for a rare branch the intelligence factor
  // decides, not the difficulty.
  EXPECT_EQ(AI::RaceBranchWeight(&node, 0, 0, 0.8f), 16);
}

TEST_F(RaceTree, GivingUpTheCatchUpPaces) {
  AI::Race* race = MakeRace(1, 1);
  auto* racing = Slot<AI::ScriptRacing>(Tree(*race, 1), "racing");
  auto* leader = Slot<AI::ScriptRaceGuy>(racing, "leader");
  ASSERT_NE(leader, nullptr);
  AI::AIGuy* guy = Ai(*race, 1);
  int giveUp = guy->guyInfo.personality.catchup.giveUpTimer;
  ASSERT_GT(giveUp, 1);
  // The timer counts 30 for each unit of giveUp. The division runs first, so in whole numbers a
  // giveUp of 5 at difficulty 1 gives 5 / 2 * 30 = 60, not 75. Multiplying first would move the
  // limit tried below.
  int allowTicks = giveUp / (race->difficulty + 1) * 30;
  struct Case {
    int distanceClass, timer;
    ZAI::Slot* chosen;
  } cases[] = {
      {0, giveUp * 30 - 1, leader->catchUpSlot}, {0, giveUp * 30, leader->paceSlot},
      {1, 0, leader->catchUpSlot},               {2, 0, leader->paceSlot},
      {3, allowTicks - 1, leader->allowCatchUpSlot}, {4, allowTicks, leader->paceSlot},
  };
  // Class 0 is tried one tick below its limit, where it still catches up, and at the limit, where
  // it paces. Classes 1 and 2 are tried with the timer at 0, so the class alone separates them.
  for (const Case& c : cases) {
    guy->distanceRelativeToHuman = c.distanceClass;
    guy->giveUpTimer = c.timer;
    leader->plan();
    EXPECT_EQ(leader->pi, c.chosen->scriptIndex) << c.distanceClass << " " << c.timer;
  }
  const AI::Personality& per = guy->guyInfo.personality;
  AI::PrimTarget& p = leader->raceTarget.primTarget;
  // The actions are called directly, without plan(), so the checks after a call see the target
  // that this action wrote.
  leader->catchUp();
  EXPECT_EQ(p.command, AI::PrimTarget::cCruise);
  EXPECT_FLOAT_EQ(p.cruise.speedFactor, per.cruise.speedFactor * per.catchup.maxSpeedFactor);
  EXPECT_EQ(p.cruise.u, AI::unset);
  guy->distanceRelativeToHuman = 3;
  // The factor is the midpoint between minSpeedFactor and 1: a minSpeedFactor of 0.8 would give
  // (0.8 + 1) / 2 = 0.9 of the cruise speed.
  leader->allowCatchUp();
  EXPECT_FLOAT_EQ(p.cruise.speedFactor, per.cruise.speedFactor * (per.catchup.minSpeedFactor + 1.0f) / 2.0f);
  leader->pace();
  EXPECT_EQ(p.command, AI::PrimTarget::cPace);
  EXPECT_FLOAT_EQ(p.pace.sdelta, race->racers[1].role.leader.dist);
}

TEST_F(RaceTree, FinishOnceOnTheStitchAcrossTheFinishNode) {
  AI::Race* race = MakeRace(1, 1);
  AI::ScriptRace* tree = Tree(*race, 1);
  AI::PrimTarget& p = tree->raceTarget.primTarget;
  tree->loc.segment = maptest::FindSegment(paths, "left");  // the finish is one segment on
  // _none_ means the race goes on. One segment before the finish the evaluation also picks the way
  // on, so the last segment and its path 0 become pending.
  EXPECT_EQ(tree->evalRacing(), ZAI::_none_);
  EXPECT_EQ(p.pendingSegment, maptest::FindSegment(paths, "home"));
  EXPECT_EQ(p.pendingPath, p.pendingSegment->getPath(0));
  tree->loc.segment = maptest::FindSegment(paths, "home");
  EXPECT_EQ(tree->evalRacing(), ZAI::_none_);
  tree->loc.isStichPath = true;
  EXPECT_EQ(tree->evalRacing(), ZAI::_true_);
  // With the stitch flag cleared, the run-out segment alone must end the race, so a craft that is
  // already past the stitch still finishes.
  tree->loc.isStichPath = false;
  tree->loc.segment = paths->getFinishNode()->getSegmentOut(0);  // the run-out, stitch already behind
  EXPECT_EQ(tree->evalRacing(), ZAI::_true_);
  // Back on the segment that answered _none_ above; now a location with no paths left is enough to
  // finish.
  tree->loc.segment = maptest::FindSegment(paths, "home");
  tree->loc.noPaths = true;
  EXPECT_EQ(tree->evalRacing(), ZAI::_true_);
}

TEST_F(RaceTree, BranchRequestAnswers) {
  // The fork with zero frequencies makes the draw predictable, so the test can name the branch it
  // expects.
  AI::Race* race = MakeRace(1, 1, racertest::kZeroFork, "Difficult");
  auto* racing = Slot<AI::ScriptRacing>(Tree(*race, 1), "racing");
  auto* leader = Slot<AI::ScriptRaceGuy>(racing, "leader");
  ASSERT_NE(leader, nullptr);
  AI::PrimTarget& p = leader->raceTarget.primTarget;
  ZEvent::Event e;
  // Inside the course, every weight 0: the draws end on the first branch.
  leader->loc.segment = maptest::FindSegment(paths, "mid");
  p.pendingSegment = nullptr;
  leader->loc.isStichPath = true;
  EXPECT_TRUE(leader->onRequestPath(e));
  EXPECT_EQ(p.pendingSegment, maptest::FindSegment(paths, "zero1"));
  // With the craft already on a stitch path, answering the request also raises this flag.
  EXPECT_TRUE(leader->loc.changeStichPath);
  // A choice already made among the out-segments stays.
  p.pendingSegment = maptest::FindSegment(paths, "zero2");
  // A new draw would end on the first branch, so finding the second one still pending shows that
  // none took place.
  leader->onRequestPath(e);
  EXPECT_EQ(p.pendingSegment, maptest::FindSegment(paths, "zero2"));
  // One way on: taken.
  p.pendingSegment = nullptr;
  leader->loc.segment = maptest::FindSegment(paths, "lead");
  leader->onRequestPath(e);
  EXPECT_EQ(p.pendingSegment, maptest::FindSegment(paths, "mid"));
}

}  // namespace
