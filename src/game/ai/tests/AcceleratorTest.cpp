/*
 * Pins down a one-dimensional pursuit controller and a frame that tracks another racer from
 * position samples. The accelerator tests set a start, call reset, fill the target and then step
 * accelerate by kDt, checking mode, speed and the returned arrival flag. The Frame2 tests feed
 * setPos, whose successive samples yield velocity and then acceleration, and check the crossing
 * and collision predictions built on them. Most expected numbers can be worked out by hand from
 * the inputs; the two sequences come from a reference run.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/ai/Accelerator.h"
#include "game/ai/AiParams.h"

namespace {

using KyrMath::Vector2;
using ZAI::Accelerator;
using ZAI::Frame2;
using Mode = ZAI::Accelerator::State::Mode;

// The reference rows and step limits below depend on this step of 1/30 s; at an acceleration of
// 7.5 it changes the speed by 0.25.
constexpr float kDt = AI::AiParams::defaultDT;

TEST(Accelerator, TargetWithinToleranceAtRestIsReachedAtOnce) {
  Accelerator a;
  a.reset();
  // The gap of 0.2 is accepted, not closed: x must still be 0 afterwards, so a true return does
  // not mean that the positions are equal.
  a.target.x = 0.2f;
  EXPECT_TRUE(a.accelerate(kDt));
  EXPECT_EQ(a.s.mode, Mode::cSync);
  EXPECT_EQ(a.s.deltaX, 0.0f);
  EXPECT_EQ(a.s.dist, 0.0f);
  EXPECT_EQ(a.s.v, 0.0f);
  EXPECT_EQ(a.s.x, 0.0f);
}

TEST(Accelerator, TargetAheadAtTheSameSpeedIsClosedAtFullThrottle) {
  Accelerator a(0.0f, 10.0f);
  a.reset();
  a.target = {50.0f, 10.0f, 0.0f, false, 1.0f};
  EXPECT_FALSE(a.accelerate(kDt));
  EXPECT_EQ(a.s.mode, Mode::cClosing);
  // The closing flag is false although the mode is cClosing, so one cannot be read in place of the
  // other.
  EXPECT_FALSE(a.s.closing);
  EXPECT_FLOAT_EQ(a.s.a, 7.5f);
  EXPECT_FLOAT_EQ(a.s.v, 10.0f + 7.5f * kDt);
  EXPECT_EQ(a.s.targetV, Accelerator::kNoTargetV);
}

// Rows from tests/fixtures/accelerator_reference.py (the algorithm in single
// precision): a target 30 ahead moving at 6 (catch, then synchronise), and a
// point at 12 docking on a fixed target 20 ahead.
struct SequenceRow {
  // Counts accelerate calls from the start of the sequence, not from the previous row: rows 1 and
  // 30 are 29 calls apart.
  int step;
  float x, v;
  Mode mode;
  bool done;
};

// Rows must be in ascending step order, since the count runs on from row to row. The target moves
// after each accelerate call, so call 30 of the chase sees it at 30 + 29 * 0.2 = 35.8; moving it
// first would shift every row.
void RunSequence(Accelerator& a, float targetV, std::initializer_list<SequenceRow> rows) {
  int step = 0;
  for (const SequenceRow& row : rows) {
    // Holds the result of the last call before the row, so an arrival between two rows goes
    // unnoticed here.
    bool done = false;
    while (step < row.step) {
      done = a.accelerate(kDt);
      a.target.x += targetV * kDt;
      ++step;
    }
    SCOPED_TRACE(step);
    EXPECT_NEAR(a.s.x, row.x, 1e-4f);
    EXPECT_NEAR(a.s.v, row.v, 1e-4f);
    EXPECT_EQ(a.s.mode, row.mode);
    EXPECT_EQ(done, row.done);
  }
}

TEST(Accelerator, ChaseSequenceFollowsTheReference) {
  Accelerator a;
  a.reset();
  a.target = {30.0f, 6.0f, 0.0f, false, 2.0f};
  // The speed given here must equal target.v: the accelerator reads that field, while the helper
  // moves target.x. Row 1 shows that the new speed moves the point: 0.25 / 30 = 0.008333.
  RunSequence(a, 6.0f,
              {{1, 0.008333f, 0.25f, Mode::cClosing, false},
               {30, 3.849999f, 7.249999f, Mode::cCatch, false},
               {60, 14.199997f, 13.249993f, Mode::cCatch, false},
               {90, 28.907284f, 14.106470f, Mode::cSync, false},
               {120, 41.880135f, 11.980664f, Mode::cCatch, false},
               {150, 52.854961f, 10.158856f, Mode::cCatch, false}});
}

TEST(Accelerator, DockSequenceFollowsTheReference) {
  Accelerator a(0.0f, 12.0f);
  a.reset();
  a.target = {20.0f, 0.0f, 0.0f, false, 1.0f};
  // Row 1 fits even braking over the whole gap: 12 * 12 / (2 * 20) = 3.6, which takes 0.12 off the
  // speed in one step and leaves 11.88. The last row arrives at 19.855, short of 20 but within
  // tolerance, with the speed set to exactly 0.
  RunSequence(a, 0.0f,
              {{1, 0.396f, 11.88f, Mode::cSync, false},
               {30, 10.142146f, 8.406591f, Mode::cSync, false},
               {60, 16.701460f, 4.837042f, Mode::cSync, false},
               {90, 19.724083f, 1.354772f, Mode::cSync, false},
               {120, 19.855038f, 0.0f, Mode::cSync, true}});
  EXPECT_TRUE(a.s.clampedTargetV);
}

TEST(Accelerator, SpeedStaysWithinTheLimitAndRecordsTheClamp) {
  for (float goal : {100.0f, -100.0f}) {
    Accelerator a;
    a.reset();
    a.target.vOnly = true;
    a.target.v = goal;
    // Full throttle at 7.5 goes from 0 to 30 in 120 steps, so 200 leave time to press against the
    // limit.
    for (int i = 0; i < 200; ++i) {
      a.accelerate(kDt);
      ASSERT_LE(std::fabs(a.s.v), 30.0f);
    }
    EXPECT_EQ(a.s.v, goal > 0 ? 30.0f : -30.0f);
    EXPECT_TRUE(a.s.clampedMaxV);
    EXPECT_EQ(a.s.mode, Mode::cVelocityOnly);
    // The limit speed is also recorded as the extreme on its own side, maxv going forward and minv
    // going backward.
    EXPECT_EQ(goal > 0 ? a.s.maxv : a.s.minv, a.s.v);
  }
}

TEST(Accelerator, VelocityTargetUsesTheTimeLimitAndSnaps) {
  Accelerator a(0.0f, 4.0f);
  a.reset();
  a.target.vOnly = true;
  a.target.v = 7.0f;
  a.target.maxTime = 2.0f;  // needs 1.5 / s, a fifth of maxA
  EXPECT_FALSE(a.accelerate(kDt));
  EXPECT_FLOAT_EQ(a.s.throttle, 1.5f / 7.5f);
  EXPECT_FLOAT_EQ(a.s.a, 1.5f);
  // Starts at 1 because accelerate has already run once. Each step removes 1/60 of the gap (kDt
  // over maxTime), so 3 becomes 2.95 at first and about 0.1 after 200 steps.
  int steps = 1;
  while (!a.accelerate(kDt) && steps < 400) ++steps;
  EXPECT_LT(steps, 400);  // the need shrinks with the gap: an exponential approach
  EXPECT_EQ(a.s.v, 7.0f);  // snapped once within epsilonV
  EXPECT_TRUE(a.s.clampedTargetV);
  EXPECT_EQ(a.s.throttle, 0.0f);
}

TEST(Accelerator, VelocityTargetSettlesWhenAFullStepWouldOvershoot) {
  // maxA x dt (0.25, and 0.576 here) is more than twice epsilonV: a full step
  // from 0.13 or 0.31 would swing past 0 by more than epsilonV every time.
  for (float maxA : {7.5f, 17.28f}) {
    // The small values start within one full step of the target, on both sides of it; 5.0 checks
    // that a long approach ends too, about 20 full steps at 0.25 each.
    for (float v0 : {0.13f, 0.313192f, -0.262808f, 5.0f}) {
      Accelerator a(0.0f, v0);
      a.params.maxA = maxA;
      a.reset();
      a.target.vOnly = true;
      a.target.v = 0.0f;
      int steps = 0;
      while (!a.accelerate(kDt) && steps < 60) ++steps;
      EXPECT_LT(steps, 60) << maxA << " " << v0;
      EXPECT_EQ(a.s.v, 0.0f);
    }
  }
}

TEST(Accelerator, ResetRestoresTheStartAndCopiesKeepTheirOwnState) {
  Accelerator a(5.0f, 2.0f, 7);
  a.reset();
  a.target = {100.0f, 0.0f, 0.0f, false, 1.0f};
  a.accelerate(kDt);
  Accelerator b = a;
  b.accelerate(kDt);
  EXPECT_NE(a.s.x, b.s.x);
  // s refers to the object's own state. A copy that kept the source's reference would make
  // b.accelerate move a, so copying has to bind it anew.
  EXPECT_EQ(&b.s, &b.state);
  a.reset();
  EXPECT_EQ(a.s.x, 5.0f);
  EXPECT_EQ(a.s.v, 2.0f);
  EXPECT_EQ(a.s.a, 0.0f);
  EXPECT_EQ(b.id, 7);
}

TEST(Frame2, SamplesGiveVelocityThenAcceleration) {
  Frame2 f;
  EXPECT_FALSE(f);
  EXPECT_TRUE(f.setPos(Vector2(0.0f, 1.0f), 10.0f, 0.5f));
  EXPECT_TRUE(f);
  EXPECT_EQ(f.age, 1);
  EXPECT_EQ(f.v, Vector2(0.0f, 0.0f));
  EXPECT_EQ(f.pos, Vector2(0.0f, 10.0f));

  // The same direction at distance 9 instead of 10 after half a second gives a velocity of (0, -1)
  // / 0.5 = (0, -2). Acceleration stays zero because there is no earlier velocity to compare with.
  EXPECT_TRUE(f.setPos(Vector2(0.0f, 1.0f), 9.0f, 0.5f));
  EXPECT_EQ(f.v, Vector2(0.0f, -2.0f));
  EXPECT_EQ(f.vdir, Vector2(0.0f, -1.0f));
  EXPECT_EQ(f.speed, 2.0f);
  EXPECT_EQ(f.acc, Vector2(0.0f, 0.0f));

  // This overload takes the offset itself instead of direction and distance. From (0, 9) to (3, 4)
  // the velocity is (3, -5) / 0.5 = (6, -10), and its change from (0, -2) over 0.5 gives (12,
  // -16).
  f.setPos(Vector2(3.0f, 4.0f), 0.5f);  // third sample: an acceleration
  EXPECT_EQ(f.age, 3);
  EXPECT_FLOAT_EQ(f.dist, 5.0f);
  EXPECT_EQ(f.v, Vector2(6.0f, -10.0f));
  EXPECT_EQ(f.acc, Vector2(12.0f, -16.0f));
  EXPECT_EQ(f.vExtrapolated, f.v + f.acc * (0.25f / 2.0f));
  // This is (3, 4) again, in polar form. The call returns false yet age still rises to 4, so false
  // does not mean that the sample was dropped.
  EXPECT_FALSE(f.setPos(Vector2(0.6f, 0.8f), 5.0f, 0.5f));
  EXPECT_EQ(f.age, 4);

  Frame2 z;
  z.setPos(Vector2(0.0f, 0.0f), kDt);  // zero vector: direction left as given
  EXPECT_EQ(z.dir, Vector2(0.0f, 0.0f));
  EXPECT_EQ(z.dist, 0.0f);

  f.reset();
  EXPECT_FALSE(f);
  EXPECT_EQ(f.age, 0);
}

// A frame whose other racer is at `at` moving with velocity `vel` (two
// samples, so no acceleration yet).
Frame2 Moving(Vector2 at, Vector2 vel) {
  Frame2 f;
  // The first sample lies one second back along vel, so the second yields exactly vel: (-4, 3)
  // moving at (2, -1) starts from (-6, 4).
  f.setPos(at - vel * 1.0f, 1.0f);
  f.setPos(at, 1.0f);
  return f;
}

TEST(Frame2, AxisCrossings) {
  float where = 0, t = 0;
  // The y axis is reached when x is 0, after 4 / 2 = 2 s at y 3 - 2 = 1; the x axis after 3 s at x
  // -4 + 6 = 2.
  Frame2 f = Moving(Vector2(-4.0f, 3.0f), Vector2(2.0f, -1.0f));
  ASSERT_TRUE(f.yintercept(where, t));
  EXPECT_FLOAT_EQ(t, 2.0f);
  EXPECT_FLOAT_EQ(where, 1.0f);
  ASSERT_TRUE(f.xintercept(where, t));
  EXPECT_FLOAT_EQ(t, 3.0f);
  EXPECT_FLOAT_EQ(where, 2.0f);

  // Both crossings lie in the past, which must count as no crossing.
  Frame2 away = Moving(Vector2(4.0f, 3.0f), Vector2(1.0f, 1.0f));
  EXPECT_FALSE(away.yintercept(where, t));
  EXPECT_FALSE(away.xintercept(where, t));
}

TEST(Frame2, CollisionPredictions) {
  float t = -1.0f;
  Frame2 idle;
  EXPECT_FALSE(idle.collide(2.0f, 1.0f, t));

  // At a distance of about 1.41 it is already inside the radius of 2, so the collision is
  // immediate even though the racer is moving away.
  Frame2 near = Moving(Vector2(1.0f, 1.0f), Vector2(5.0f, 5.0f));
  EXPECT_TRUE(near.collide(2.0f, 1.0f, t));
  EXPECT_EQ(t, 0.0f);

  // Head-on along y: crosses the x axis at x 0.5 after 2 s.
  Frame2 headOn = Moving(Vector2(0.5f, 10.0f), Vector2(0.0f, -5.0f));
  EXPECT_TRUE(headOn.collide(2.0f, 3.0f, t));
  EXPECT_FLOAT_EQ(t, 2.0f);
  EXPECT_FALSE(headOn.collide(2.0f, 1.5f, t));  // too late
  // Crossing from the side at y 1: found on the y axis.
  Frame2 side = Moving(Vector2(-6.0f, 1.0f), Vector2(3.0f, 0.0f));
  EXPECT_TRUE(side.collide(2.0f, 3.0f, t));
  EXPECT_FLOAT_EQ(t, 2.0f);
  // Passing wide of the observer.
  Frame2 wide = Moving(Vector2(-6.0f, 5.0f), Vector2(3.0f, 0.0f));
  EXPECT_FALSE(wide.collide(2.0f, 3.0f, t));

  float along = 0.0f;
  const Vector2 pathDir(1.0f, 0.0f);
  // The path is a line through the observer along +x. After 2 s the racer is at (5, 4) + 2 * (1,
  // -2) = (7, 0), hence along 7; a time limit of 1 rules that out.
  Frame2 toLine = Moving(Vector2(5.0f, 4.0f), Vector2(1.0f, -2.0f));
  EXPECT_TRUE(toLine.collidePath(pathDir, 3.0f, t, along));
  EXPECT_FLOAT_EQ(t, 2.0f);
  EXPECT_FLOAT_EQ(along, 7.0f);
  EXPECT_FALSE(toLine.collidePath(pathDir, 1.0f, t, along));
  Frame2 fromLine = Moving(Vector2(5.0f, 4.0f), Vector2(1.0f, 2.0f));
  EXPECT_FALSE(fromLine.collidePath(pathDir, 3.0f, t, along));
  Frame2 parallel = Moving(Vector2(5.0f, 4.0f), Vector2(1.0f, 0.0f));
  EXPECT_FALSE(parallel.collidePath(pathDir, 3.0f, t, along));
}

}  // namespace
