#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "AiTestKit.h"
#include "game/ai/AI.h"

namespace {

// Straight paths of 40 legs of 5 units along +x, at height y.
class PathKit : public aitest::AiPools {
 protected:
  AI::DynamicPath* Straight(float y, float width = 20.0f) { return StraightPath(y, width); }
};

TEST_F(PathKit, LimitsGoToTheAccelerators) {
  AI::PathController pc;
  pc.setMaxSpeed(10.0f, 4.0f);
  pc.setMaxAcceleration(10.0f, 5.0f);
  EXPECT_EQ(pc.sacc.params.maxV, 20.0f);
  EXPECT_EQ(pc.uacc.params.maxV, 4.0f);
  EXPECT_EQ(pc.sacc.params.maxA, 10.0f);
  EXPECT_FLOAT_EQ(pc.sacc.params.syncA, 8.0f);
  EXPECT_FLOAT_EQ(pc.uacc.params.syncA, 4.0f);
  EXPECT_EQ(pc.sacc.id, 0);
  EXPECT_EQ(pc.uacc.id, 1);
}

TEST_F(PathKit, MoveFollowsTheAccelerators) {
  AI::DynamicPath* path = Straight(0.0f);
  AI::PathController pc;
  pc.init(path, 2.0f, 50.0f, 0.0f, 30.0f);
  pc.sTarget().vOnly = true;
  pc.sTarget().v = 30.0f;
  pc.uTarget().x = 2.0f;
  pc.integrate();
  ASSERT_TRUE(pc.move());
  EXPECT_NEAR(pc.pos.x, 51.0f, 1e-3f);
  EXPECT_NEAR(pc.pos.y, 2.0f, 1e-3f);
  EXPECT_NEAR(pc.speed, 30.0f, 1e-2f);
  EXPECT_NEAR(pc.dir.x, 1.0f, 1e-4f);
  EXPECT_TRUE(pc.onSide(0));
  EXPECT_FALSE(pc.onSide(1));
}

TEST_F(PathKit, LookAhead) {
  AI::DynamicPath* path = Straight(0.0f);
  AI::PathController pc;
  int count = -1;
  EXPECT_EQ(pc.lookAhead(0, &count), nullptr);
  EXPECT_EQ(count, 0);

  // At rest: every point at the cursor.
  pc.init(path, 1.0f, 12.0f, 0.0f, 0.0f);
  KyrMath::Vector2* pts = pc.lookAhead(AI::AiParams::numberLookAheadPoints, &count);
  ASSERT_EQ(count, 15);
  for (int i = 0; i < count; ++i) EXPECT_EQ(pts[i], pc.pos) << i;

  // Moving: one point per tick's travel, at the cursor's offset.
  pc.init(path, 1.0f, 12.0f, 0.0f, 30.0f);
  pts = pc.lookAhead(15, &count);
  ASSERT_EQ(count, 15);
  EXPECT_NEAR(pts[14].x, 12.0f + 14.0f, 1e-3f);
  EXPECT_NEAR(pts[14].y, 1.0f, 1e-3f);

  // Near the end: it stops before the path's last leg.
  pc.init(path, 0.0f, 190.0f, 0.0f, 30.0f);
  pc.lookAhead(15, &count);
  EXPECT_GT(count, 0);
  EXPECT_LT(count, 15);
  EXPECT_EQ(pc.numberLookAheadPoints, count);
}

TEST_F(PathKit, SwitchPathKeepsPositionAndVelocity) {
  AI::DynamicPath* a = Straight(0.0f);
  AI::DynamicPath* b = Straight(10.0f);
  AI::PathController pc;
  pc.init(a, 0.0f, 50.0f, 0.0f, 30.0f);
  pc.sTarget().vOnly = true;
  pc.sTarget().v = 30.0f;
  pc.integrate();
  pc.move();
  KyrMath::Vector2 before = pc.pos;
  ASSERT_TRUE(pc.switchPath(b, 100.0f));
  EXPECT_EQ(pc.path, b);
  EXPECT_NEAR(pc.u, -10.0f, 1e-3f);
  EXPECT_NEAR(pc.sc, before.x, 1e-3f);
  EXPECT_NEAR(pc.pos.x, before.x, 1e-3f);
  EXPECT_NEAR(pc.pos.y, before.y, 1e-3f);
  EXPECT_NEAR(pc.sacc.state.v, 30.0f, 1e-2f);
  EXPECT_NEAR(pc.uacc.state.v, 0.0f, 1e-3f);
  // Not within range ahead of the new path's start: refused, nothing moves.
  AI::DynamicPath* other = Straight(0.0f);
  pc.init(a, 0.0f, 150.0f, 0.0f, 0.0f);
  KyrMath::Vector2 at = pc.pos;
  EXPECT_FALSE(pc.switchPath(other, 10.0f));
  EXPECT_EQ(pc.path, a);
  EXPECT_EQ(pc.pos, at);
}

TEST_F(PathKit, ScannerFoci) {
  AI::DynamicPath* path = Straight(0.0f);
  AI::PathBoundaryScanner scan;

  // Window sizes: 195 of 5-unit samples is the rings' 40; more is clamped.
  scan.init(195.0f, 5.0f);
  EXPECT_EQ(scan.maxRangeNumber, 40);
  scan.init(500.0f, 5.0f);
  EXPECT_EQ(scan.maxRangeNumber, 40);

  // No dip above 0.3: both foci at the window's far end.
  scan.init(45.0f, 5.0f);
  scan.setPath(path);
  EXPECT_EQ(scan.indexLeftFocus, scan.indexLast);
  EXPECT_EQ(scan.indexRightFocus, scan.indexLast);
  EXPECT_FLOAT_EQ(scan.distLeftFocus(), 5.0f * static_cast<float>(scan.indexLast));

  // A narrows on the left at leg 4: the left focus, 20 ahead, 5 wide.
  path->getPathElement(4)->leftDist = 5.0f;
  scan.setPath(path);
  EXPECT_EQ(scan.indexLeftFocus, 4);
  EXPECT_FLOAT_EQ(scan.uLeftFocus, 5.0f);
  EXPECT_FLOAT_EQ(scan.distLeftFocus(), 20.0f);
  EXPECT_EQ(scan.indexRightFocus, scan.indexLast);
  // Moving on, the focus comes nearer.
  ASSERT_TRUE(scan.advance());
  EXPECT_FLOAT_EQ(scan.distLeftFocus(), 15.0f);

  // A single sample has no chord: the focus is the far end (no division).
  scan.init(2.0f, 5.0f);
  scan.setPath(path);
  EXPECT_EQ(scan.indexLeftFocus, scan.indexLast);
  EXPECT_FLOAT_EQ(scan.uLeftFocus, 20.0f);

  // A stitch path reports 1.5 each side and never moves its window.
  path->dynamic = AI::AiParams::stichPathIndicator;
  scan.init(45.0f, 5.0f);
  scan.setPath(path);
  int first = scan.indexFirst;
  EXPECT_TRUE(scan.advance());
  EXPECT_EQ(scan.indexFirst, first);
  EXPECT_FLOAT_EQ(scan.uLeftFocus, 1.5f);
  EXPECT_FLOAT_EQ(scan.uRightFocus, 1.5f);
}

}  // namespace
