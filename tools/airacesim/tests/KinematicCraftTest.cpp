/*
 * Tests the simulated craft through the interfaces the AI uses. In most tests a boat controller
 * sets a target, the world then steps the craft toward it on its spring, and the test reads back
 * the craft's state or the controller's reports. The order matters: moveBoat reports the craft as
 * it stands before the step of the same tick. Injected events are scheduled by tick number, and
 * the fixture's counter runs on through a test, so event ticks count from the start of that test.
 * The last test puts two craft in one world to check collisions.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "airacesim/KinematicCraft.h"
#include "game/ai/AiParams.h"

namespace {

using AiraceSim::Injection;
using AiraceSim::KinematicCraft;
using AiraceSim::SimBoatController;
using AiraceSim::SimTrickController;
using AiraceSim::SimWorld;
using KyrMath::Vector2;
using KyrMath::Vector3;

constexpr float kDt = AI::AiParams::defaultDT;

// One craft with its controller in a world of its own.
struct OneCraft : ::testing::Test {
  // Craft and controller start at the same point and heading, so the first tick begins with no
  // stretch in the spring. Being the first craft added, it is the one the schedules below call 0.
  void SetUp() override {
    craft.place(Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f));
    boat.resetBoat(Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f));
    world.add(&craft);
  }
  // Ticks of AI (moveBoat to `target`) then physics.
  void Run(int ticks, Vector2 target, Vector2 targetVelocity = Vector2(0.0f, 0.0f)) {
    // The target is a copy, so its movement is lost on return and the next call starts from
    // whatever target it is given. The tick counter is a member and carries on.
    for (int i = 0; i < ticks; ++i) {
      boat.moveBoat(target, nullptr, 0);
      world.step(tick++, kDt);
      // Moved after the step, so the first tick uses exactly the target passed in.
      target += targetVelocity * kDt;
    }
  }
  // Members are built from the top down and destroyed from the bottom up, so info and craft
  // outlive boat and world, which are given their addresses.
  AI::BoatInfo info{"USA"};
  KinematicCraft craft;
  SimBoatController boat{&info, &craft};
  SimWorld world;
  int tick = 0;
};

TEST_F(OneCraft, SpringTowsTheCraftToAFixedPointAndAlongAMovingOne) {
  Run(150, Vector2(10.0f, 0.0f));
  EXPECT_LT(craft.stretch(), 0.5f);
  EXPECT_LT(craft.velocity.Mag(), 1.0f);

  craft.place(Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f));
  float maxSpeed = 0.0f;
  Vector2 target(0.0f, 0.0f);
  // Written out instead of calling Run so that the speed can be sampled after every step; an
  // overshoot in the middle of the run would not show at its end.
  for (int i = 0; i < 150; ++i) {
    boat.moveBoat(target, nullptr, 0);
    world.step(tick++, kDt);
    target += Vector2(20.0f, 0.0f) * kDt;
    maxSpeed = std::max(maxSpeed, craft.velocity.Mag());
  }
  // In a steady tow the craft moves at the target's 20 units/s and trails it by less than one
  // unit.
  EXPECT_LT(craft.stretch(), 1.0f);
  EXPECT_NEAR(craft.velocity.Mag(), 20.0f, 0.5f);
  EXPECT_LE(maxSpeed, craft.limits.maxSpeed);
}

TEST_F(OneCraft, ReportsTheCraftAsItIsBeforeItMoves) {
  // Gets the craft moving first, so that the speed and direction compared below are not zero.
  Run(20, Vector2(10.0f, 0.0f));
  const Vector2 before = craft.position;
  const Vector2 velocity = craft.velocity;
  boat.moveBoat(Vector2(20.0f, 5.0f), nullptr, 0);
  EXPECT_EQ(boat.actualPos, Vector3(before.x, before.y, 0.0f));
  EXPECT_EQ(boat.pos, Vector2(20.0f, 5.0f));
  // The stretch points from the target to the craft. The direction and length reported must
  // multiply back to this vector, so a swapped sign fails.
  const Vector2 stretch = before - Vector2(20.0f, 5.0f);
  EXPECT_FLOAT_EQ(boat.delta, stretch.Mag());
  EXPECT_FLOAT_EQ(boat.deltaDir.x * boat.delta, stretch.x);
  EXPECT_FLOAT_EQ(boat.deltaDir.y * boat.delta, stretch.y);
  EXPECT_FLOAT_EQ(boat.speed, velocity.Mag());
  EXPECT_FLOAT_EQ(boat.dir.x * boat.speed, velocity.x);
  EXPECT_EQ(craft.target, Vector2(20.0f, 5.0f));
  ASSERT_EQ(craft.path.size(), 1u);  // no points: the target alone

  world.step(tick++, kDt);  // the craft moves after the AI tick
  EXPECT_NE(craft.position, before);
  // The report is a snapshot: it keeps the old position until the next moveBoat, although the
  // craft has moved on.
  EXPECT_EQ(boat.actualPos, Vector3(before.x, before.y, 0.0f));

  const Vector2 points[3] = {Vector2(21.0f, 5.0f), Vector2(22.0f, 5.0f), Vector2(23.0f, 5.0f)};
  boat.moveBoat(Vector2(20.0f, 5.0f), points, 3);
  // Given points are the whole path; the target is not added to them as a fourth.
  EXPECT_EQ(craft.path.size(), 3u);
}

TEST_F(OneCraft, TurnsWithinItsRate) {
  Run(30, Vector2(10.0f, 0.0f));
  for (int i = 0; i < 60; ++i) {
    const Vector2 h = craft.heading;
    Run(1, Vector2(-30.0f, 30.0f));
    // The target lies behind and to the side, which calls for a sharp turn. The small allowance
    // covers rounding in the angle.
    EXPECT_LE(h.RadAngBetween(craft.heading), craft.limits.maxTurnRate * kDt + 1e-4f);
  }
}

TEST_F(OneCraft, BrokenSpringLetsTheCraftCoast) {
  // The moving target brings the craft up to speed, so that the coasting below has something to
  // lose.
  Run(60, Vector2(0.0f, 0.0f), Vector2(20.0f, 0.0f));
  const float speed = craft.velocity.Mag();
  ASSERT_GT(speed, 15.0f);
  boat.breakSpring();
  EXPECT_EQ(craft.springStrength, 0.0f);
  Run(30, Vector2(-100.0f, 0.0f));  // no pull toward a point far behind
  EXPECT_GT(craft.velocity.x, 0.0f);
  // Still going forward but slower: with the spring cut, only drag acts on the craft.
  EXPECT_LT(craft.velocity.Mag(), speed);
  EXPECT_TRUE(boat.hasSpringBroken());  // far beyond 20 units

  boat.unbreakSpring();
  const float distance = craft.stretch();
  Run(90, Vector2(-100.0f, 0.0f));  // turns round and heads back
  // The distance is taken after the spring is restored. Closing it by more than 20 units within 90
  // ticks takes a full turn and a run back.
  EXPECT_LT(craft.stretch(), distance - 20.0f);
  EXPECT_LT(craft.velocity.x, 0.0f);
}

TEST_F(OneCraft, FixStraightAheadKeepsTheHeading) {
  Run(30, Vector2(0.0f, 0.0f), Vector2(15.0f, 0.0f));
  boat.fixStraightAhead();
  const Vector2 h = craft.heading;
  Run(30, Vector2(0.0f, 50.0f));
  // Compared exactly, because a fixed heading must not turn at all, even with the target far to
  // the side.
  EXPECT_EQ(craft.heading, h);
}

TEST_F(OneCraft, FlightThenLanding) {
  // Each entry holds tick, craft, kind and length. Run(5) plays ticks 0 to 4, so the flight has
  // not begun; the next call plays tick 5 and the craft is in the air. Nine more play ticks 6 to
  // 14, and at the end of the tenth flight tick it is down again.
  world.setSchedule({{5, 0, Injection::kFlight, 10}, {5, 7, Injection::kSinking, 10}});  // craft 7: none
  Run(5, Vector2(0.0f, 0.0f), Vector2(15.0f, 0.0f));
  EXPECT_FALSE(boat.inAir());
  Run(1, craft.target);
  EXPECT_TRUE(boat.inAir());
  EXPECT_FALSE(boat.isCraftTouchingWater());
  EXPECT_GT(craft.z, 0.0f);
  Run(9, craft.target);
  EXPECT_FALSE(boat.inAir());
  EXPECT_TRUE(boat.isCraftTouchingWater());
  EXPECT_EQ(craft.z, 0.0f);
  EXPECT_FALSE(boat.hasCraftLandedInWater());  // landing measure still high
  // Touching the water and having landed are separate answers: the second comes a few ticks later,
  // once the landing measure has dropped.
  Run(5, craft.target);
  EXPECT_TRUE(boat.hasCraftLandedInWater());
}

TEST_F(OneCraft, SinkingLastsUntilTheCraftIsReset) {
  // The event begins at tick 2 and is set for 100 ticks, so after the 13 ticks played below most
  // of it is still to come. The reset must end it at once.
  world.setSchedule({{2, 0, Injection::kSinking, 100}});
  Run(3, Vector2(5.0f, 0.0f));
  EXPECT_TRUE(boat.isSinking());
  Run(10, Vector2(5.0f, 0.0f));
  EXPECT_TRUE(boat.isSinking());
  EXPECT_LT(craft.z, 0.0f);
  // resetCraft is given only a position; the craft's new heading comes from boat.dir, so that is
  // set to a direction it did not have before.
  boat.dir = Vector2(0.0f, 1.0f);
  EXPECT_TRUE(boat.resetCraft(3.0f, 4.0f));
  EXPECT_FALSE(boat.isSinking());
  EXPECT_EQ(craft.position, Vector2(3.0f, 4.0f));
  EXPECT_EQ(craft.heading, Vector2(0.0f, 1.0f));
  EXPECT_EQ(craft.z, 0.0f);
}

TEST_F(OneCraft, FailedTrickReachesTheTrickController) {
  SimTrickController trick(&craft);
  // The first Run plays tick 0, before the event, so that trick succeeds. The second plays tick 1,
  // and the next trick fails. After a reset the failure is used up and does not come back.
  world.setSchedule({{1, 0, Injection::kFailedTrick, 0}});
  Run(1, Vector2(0.0f, 0.0f));
  trick.DoTrick();
  EXPECT_FALSE(trick.trickFailed);
  Run(1, Vector2(0.0f, 0.0f));
  trick.DoTrick();
  EXPECT_TRUE(trick.trickFailed);
  trick.reset();
  trick.DoTrick();
  EXPECT_FALSE(trick.trickFailed);
}

TEST(SimWorld, CraftWithinTwoUnitsCollideWithTheClosingSpeedAsImpulse) {
  struct Case {
    const char* what;
    Vector2 b;            // where the second craft is (the first at the origin)
    float va, vb;         // speeds along x
    bool collide;
    float impulse;
  };
  // The impulse is the closing speed: 10 - (-10) = 20 head-on and 12 - 4 = 8 from behind. Craft
  // that touch while moving apart still count as collided, but with an impulse of 0.
  const Case cases[] = {
      {"head-on", Vector2(1.5f, 0.0f), 10.0f, -10.0f, true, 20.0f},
      {"rear-end", Vector2(1.0f, 0.0f), 12.0f, 4.0f, true, 8.0f},
      {"apart but touching", Vector2(1.5f, 0.0f), -5.0f, 5.0f, true, 0.0f},
      {"side by side, 2.5 apart", Vector2(0.0f, 2.5f), 10.0f, 10.0f, false, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AiraceSim::CraftLimits still;
    // Without drag, spring or turning, each craft reaches the collision test with exactly the
    // speed of its case, so the impulse can be compared closely.
    still.coastDrag = 0.0f;
    KinematicCraft a(still), b(still);
    a.place(Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f));
    b.place(c.b, Vector2(1.0f, 0.0f));
    a.velocity = Vector2(c.va, 0.0f);
    b.velocity = Vector2(c.vb, 0.0f);
    a.springStrength = b.springStrength = 0.0f;
    a.headingFixed = b.headingFixed = true;
    // Coasting velocities must keep their sign: face the way they go.
    a.heading = Vector2(c.va >= 0.0f ? 1.0f : -1.0f, 0.0f);
    b.heading = Vector2(c.vb >= 0.0f ? 1.0f : -1.0f, 0.0f);
    SimWorld w;
    w.add(&a);
    w.add(&b);
    // The step moves them first: place them so they are at c.b after it.
    a.position -= a.velocity * kDt;
    b.position -= b.velocity * kDt;
    w.step(0, kDt);
    EXPECT_EQ(a.collided, c.collide);
    EXPECT_EQ(b.collided, c.collide);
    EXPECT_FLOAT_EQ(a.impulse, c.impulse);
    EXPECT_FLOAT_EQ(b.impulse, c.impulse);
    if (c.collide) {
      // The collision also pushes overlapping craft apart: the 1.0 or 1.5 units of the cases must
      // have grown to the collision distance.
      EXPECT_GE((b.position - a.position).Mag(), SimWorld::kCollisionDistance - 1e-4f);
    }
    if (c.impulse > 0.0f) {
      EXPECT_LT((a.velocity - b.velocity).x, c.impulse);  // no longer closing as fast
    }
  }
}

}  // namespace
