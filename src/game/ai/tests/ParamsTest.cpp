/*
 * Pins the default AI settings, both those of a fresh parameter object and those shared by the
 * class, so that a changed default shows up as a failed test.
 */
#include <gtest/gtest.h>

#include "game/ai/AiParams.h"

namespace {

TEST(AiParams, DefaultsSwitchPassingAndAvoidanceOff) {
  AI::AiParams p;
  EXPECT_EQ(p.numberTicksStarting, 125);
  EXPECT_FALSE(p.squiggle);
  EXPECT_FALSE(p.pass.enable);
  EXPECT_FALSE(p.avoid.enable);
  EXPECT_FALSE(p.avoid.humanOnly);
  // These compare exactly, so the f suffix matters: 0.939 as a double differs from 0.939f.
  EXPECT_EQ(p.sDeltaPaceBlocking, -15.0f);
  EXPECT_EQ(p.cosPathMaxCurve, 0.939f);
  EXPECT_EQ(p.cosPathStraight, 0.997f);
  EXPECT_EQ(p.pace.speedUpFactor, 1.3f);
  EXPECT_EQ(p.pace.slowDownFactor, 0.5f);
  EXPECT_EQ(p.pace.syncDist, 2.0f);
  EXPECT_EQ(p.pass.diameter, 3.0f);
  EXPECT_EQ(p.pass.minLaneLength, 75.0f);
  EXPECT_EQ(p.pass.giveUpTime, 1.0f);
  EXPECT_EQ(p.avoid.rearCollisionDist, 4.0f);
  EXPECT_EQ(p.avoid.maxAvoidBoostTime, 0.8f);
  EXPECT_EQ(p.debug.numberGuyNames, 0);
  EXPECT_EQ(p.debug.scoping, 0);
  EXPECT_FALSE(p.debug.noStarting);
}

TEST(AiParams, ClassWideValues) {
  // This literal is the float nearest to 1/30.
  EXPECT_EQ(AI::AiParams::defaultDT, 0.033333335f);
  EXPECT_EQ(AI::AiParams::numberLookAheadPoints, 15);
  EXPECT_EQ(AI::AiParams::stichPathIndicator, 1285);
  EXPECT_EQ(AI::AiParams::infinity, 1e8f);
  EXPECT_FALSE(AI::AiParams::inLab);
  EXPECT_FALSE(AI::AiParams::debugLog);
  // Separate from the per-object avoid.enable checked above; both start off.
  EXPECT_FALSE(AI::AiParams::enableAvoid);
  EXPECT_TRUE(AI::AiParams::enableLookAhead);
}

}  // namespace
