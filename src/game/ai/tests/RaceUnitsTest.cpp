/*
 * Drives the crash, finish and start units of a racer one tick at a time, without running the
 * race. Make() builds a race of one human and one computer racer, and a crash unit that works on
 * the fixture's loc and target. A test sets inputs there and in the racer's speed, calls
 * process(), and reads the result from the unit's timers and state, from the target, and from the
 * counters of the CountingBoat.
 */
#include <gtest/gtest.h>

#include "RacerTestKit.h"
#include "game/ai/RaceUnits.h"

namespace {

class RaceUnits : public racertest::RacerKit {
 protected:
  // Must run after SetUp and before a test touches the other members. boats[0] belongs to racer 1,
  // since boats are dealt out by computer racer and not by id. Tests change loc after this call
  // and the unit sees it, because it refers to the fixture's loc and keeps no copy.
  void Make() {
    race = MakeRace(1, 1);
    guy = Ai(*race, 1);
    boat = boats[0];
    loc = AI::Loc{};
    loc.segment = guy->startingInfo.segment;
    loc.path = guy->startingInfo.path;
    target = AI::RaceTarget{};
    crashed = new AI::UnitCrashed(&race->racers[1], race, loc, target);
    ASSERT_NE(crashed, nullptr);
  }
  // A reference into the racer's speed state, so tests can both set the speed and read what the
  // unit left there.
  float& Speed() { return guy->pc.sacc.state.v; }

  AI::Race* race = nullptr;
  AI::AIGuy* guy = nullptr;
  racertest::CountingBoat* boat = nullptr;
  AI::Loc loc;
  AI::RaceTarget target;
  AI::UnitCrashed* crashed = nullptr;
};

// The collision timer grows by 2 on a tick at speed 1 and by 1 at speed 5, so it can step from 60
// to 62. The cut must therefore come on reaching or passing 61, not on equality.
TEST_F(RaceUnits, StuckCraftHasItsSpringCutOnceWhateverTheStep) {
  struct Case {
    int start;
    float speed;
    bool cut;
  } cases[] = {
      {59, 1.0f, true},   // a slow tick brings it to 61
      {60, 1.0f, true},   // a slow tick steps over 61
      {59, 5.0f, false},  // 60
      {60, 5.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    // Each case gets new pools, a new race and zeroed counters by running the fixture's SetUp and
    // TearDown by hand. The framework still runs its own pair around the whole test, so both
    // methods have to bear repetition.
    SetUp();
    Make();
    loc.collided = true;
    loc.impulse = 1.0f;
    crashed->collisionTimer = c.start;
    Speed() = c.speed;
    crashed->process();
    EXPECT_EQ(boat->breaks, c.cut ? 1 : 0);
    EXPECT_EQ(crashed->springIsBroken, c.cut);
    EXPECT_EQ(crashed->brokenSpringTimer, c.cut ? 1 : 0);
    crashed->process();  // 61 at the latest
    crashed->process();
    EXPECT_EQ(boat->breaks, 1);  // once per episode
    TearDown();
  }
}

TEST_F(RaceUnits, BrokenSpringIsRestoredAfter91Ticks) {
  Make();
  loc.collided = true;
  loc.impulse = 1.0f;  // still pushing: no early reset
  crashed->collisionTimer = 59;
  Speed() = 1.0f;
  crashed->process();
  ASSERT_TRUE(crashed->springIsBroken);
  int ticks = 1;
  // The limit of 200 turns a spring that is never restored into a failed count instead of an
  // endless loop.
  while (crashed->springIsBroken && ticks < 200) {
    // Held at 5, so the 3.0 read after the loop must come from the reset.
    Speed() = 5.0f;
    crashed->process();
    ++ticks;
  }
  EXPECT_EQ(ticks, 92);  // the cut tick, then 91 more
  EXPECT_EQ(boat->resets, 1);
  EXPECT_EQ(boat->unbreaks, 1);
  EXPECT_EQ(boat->lastReset, guy->pc.pos);
  EXPECT_FLOAT_EQ(Speed(), 3.0f);
  EXPECT_EQ(crashed->brokenSpringTimer, 0);
}

TEST_F(RaceUnits, PinnedWithoutPushIsPutBackAt90) {
  struct Case {
    float speed;
    int cutTick, resetTick;
  } cases[] = {{5.0f, 61, 90}, {1.0f, 31, 45}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    SetUp();
    Make();
    loc.collided = true;
    loc.impulse = 0.05f;
    int cutAt = 0, resetAt = 0;
    // With a push this weak the collision timer also brings a put-back at 90. At speed 5 it grows
    // by 1 a tick: cut at tick 61, reset at tick 90. At speed 1 it grows by 2: tick 31 brings 62
    // and the cut, tick 45 brings 90 and the reset.
    for (int t = 1; t <= 120 && !resetAt; ++t) {
      Speed() = c.speed;
      crashed->process();
      if (!cutAt && boat->breaks) cutAt = t;
      if (boat->resets) resetAt = t;
    }
    EXPECT_EQ(cutAt, c.cutTick);
    EXPECT_EQ(resetAt, c.resetTick);
    // The put-back ends the whole episode: spring restored, timer at 0, the u speed cleared and
    // the speed along the path set to 3.
    EXPECT_FALSE(crashed->springIsBroken);
    EXPECT_EQ(crashed->collisionTimer, 0);
    EXPECT_FLOAT_EQ(Speed(), 3.0f);
    EXPECT_FLOAT_EQ(guy->pc.uacc.state.v, 0.0f);
    TearDown();
  }
}

TEST_F(RaceUnits, FailedTrickSlowsForSevenTicksOnTheWater) {
  Make();
  tricks[0].trickFailed = true;
  for (int t = 1; t <= 9; ++t) {
    // Set again before each tick, so 13 shows that this tick slowed the craft and 20 that it left
    // the speed alone.
    Speed() = 20.0f;
    crashed->process();
    EXPECT_FLOAT_EQ(Speed(), t <= 7 ? 13.0f : 20.0f) << t;
  }
  // Being in the air clears the crash timer, so the slowing applies on the water.
  loc.inAir = true;
  crashed->process();
  EXPECT_EQ(crashed->crashTimer, 0);
}

TEST_F(RaceUnits, FallRecoveries) {
  Make();
  AI::Segment* first = guy->startingInfo.segment;
  // Spring stretched: cut; landed: reconnect by a forced switch, then 25 slow ticks.
  crashed->state = AI::UnitCrashed::cLetSpringStretch;
  boat->delta = 6.0f;
  crashed->process();
  EXPECT_EQ(crashed->state, AI::UnitCrashed::cSpringCut);
  EXPECT_EQ(boat->breaks, 1);
  boat->landed = true;
  crashed->process();
  EXPECT_EQ(crashed->state, AI::UnitCrashed::cReconnect);
  crashed->process();
  EXPECT_EQ(crashed->state, AI::UnitCrashed::cRecoveryPeriod);
  EXPECT_TRUE(loc.forcePathSwitch);
  EXPECT_EQ(target.primTarget.pendingSegment, first);  // the start node's failure route
  int slow = 0;
  while (crashed->state == AI::UnitCrashed::cRecoveryPeriod && slow < 100) {
    crashed->process();
    // The speed is zeroed after each tick, so a 2.0 found here was set by this very tick.
    if (Speed() == 2.0f) ++slow;
    Speed() = 0.0f;
  }
  EXPECT_EQ(slow, 25);
  // A fall that lasts: teleport onto the failure route.
  boat->landed = false;
  crashed->state = AI::UnitCrashed::cSpringCut;
  // Starting the timer at 151 spares the long wait. With the craft not landed, the next tick gives
  // up on the spring and chooses the teleport.
  crashed->fallTimer = 151;
  crashed->process();
  EXPECT_EQ(crashed->state, AI::UnitCrashed::cTeleport);
  crashed->process();
  EXPECT_EQ(crashed->state, AI::UnitCrashed::cAllClear);
  EXPECT_EQ(boat->lastReset, first->getPath(0)->startGate.pos);
}

TEST_F(RaceUnits, TeleportWithoutFailureRouteStaysOnItsPath) {
  Make();
  AI::SegmentNode* start = loc.segment->getStartNode();
  // Marking each way out of the start node as a success route leaves the teleport no failure route
  // to pick.
  for (int i = 0; i < start->getNumberOut(); ++i) start->getSegmentOut(i)->attrs.get()->successRoute = 1;
  AI::Path* own = guy->pc.path;
  Speed() = 7.0f;
  crashed->state = AI::UnitCrashed::cTeleport;
  crashed->process();
  EXPECT_EQ(crashed->state, AI::UnitCrashed::cAllClear);
  EXPECT_EQ(guy->pc.path, own);
  EXPECT_EQ(loc.segment, guy->startingInfo.segment);
  // The craft is still reset, but to the place where its cursor already is, and its speed drops
  // from 7 to 0.
  EXPECT_EQ(boat->resets, 1);
  EXPECT_EQ(boat->lastReset, guy->pc.pos);
  EXPECT_FLOAT_EQ(Speed(), 0.0f);
}

TEST_F(RaceUnits, FinishHalfSpeedFor31TicksThenStop) {
  Make();
  auto* finish = new AI::UnitFinish(&race->racers[1], race, loc, target);
  ASSERT_NE(finish, nullptr);
  for (int t = 1; t <= 33; ++t) {
    finish->process();
    EXPECT_FLOAT_EQ(target.primTarget.cruise.speedFactor, t <= 31 ? 0.5f : 0.0f) << t;
  }
  EXPECT_TRUE(race->racers[1].finished);
  // One finisher after 33 calls of process(): the finish is recorded once, not on each tick.
  EXPECT_EQ(race->numberFinished, 1);
  EXPECT_EQ(boat->straightAhead, 0);
  // Stopping did not straighten the craft; running out of paths does.
  loc.noPaths = true;
  finish->process();
  EXPECT_EQ(boat->straightAhead, 1);
}

TEST_F(RaceUnits, StartingHoldsTheGridLane) {
  Make();
  auto* starting = new AI::UnitStarting(&race->racers[1], race, loc, target);
  ASSERT_NE(starting, nullptr);
  loc.u0 = -2.5f;
  EXPECT_EQ(starting->process(), ZAI::_none_);
  EXPECT_EQ(target.primTarget.command, AI::PrimTarget::cCruise);
  EXPECT_FLOAT_EQ(target.primTarget.cruise.u, -2.5f);
  // Look-ahead is off while the unit holds the lane. At the end it returns to the personality's
  // own setting, not simply to true, so a personality without look-ahead stays without it.
  EXPECT_FALSE(guy->enableLookAhead);
  loc.isStichPath = true;  // leaving the start segment
  EXPECT_EQ(starting->process(), ZAI::_true_);
  EXPECT_EQ(guy->enableLookAhead, guy->guyInfo.personality.enableLookAhead);
}

}  // namespace
