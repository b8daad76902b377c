/*
 * Checks what the base boat and trick controllers do when nothing overrides them: fixed answers to
 * queries, a move that jumps straight to the requested position, air drag, and score bookkeeping.
 * The boats share one static log, so the logging test has to put it back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ai/CraftInterfaces.h"

namespace {

using AI::AITrickController;
using AI::BoatController;
using KyrMath::Vector2;
using KyrMath::Vector3;

TEST(BoatController, BaseBodies) {
  AI::BoatInfo info("USA");
  BoatController b(&info);
  EXPECT_EQ(b.boatInfo, &info);
  EXPECT_EQ(&b.log, &ZAI::Log::none);
  EXPECT_EQ(b.dt, 1.0f / 30.0f);
  EXPECT_EQ(b.maxSpeedModifier(), 1.0f);
  EXPECT_FALSE(b.hasCollided());
  EXPECT_FALSE(b.inAir());
  EXPECT_FALSE(b.isSinking());
  EXPECT_EQ(b.getImpulse(), 0.0f);
  EXPECT_TRUE(b.resetCraft(1.0f, 2.0f));
  EXPECT_FALSE(b.hasSpringBroken());
  EXPECT_TRUE(b.isCraftTouchingWater());
  EXPECT_FALSE(b.hasCraftLandedInWater());
}

TEST(BoatController, BaseMoveTeleports) {
  AI::BoatInfo info;
  BoatController b(&info);
  b.resetBoat(Vector2(1.0f, 1.0f), Vector2(0.0f, 1.0f));
  EXPECT_EQ(b.pos, Vector2(1.0f, 1.0f));
  EXPECT_EQ(b.dir, Vector2(0.0f, 1.0f));
  EXPECT_EQ(b.speed, 0.0f);

  // The base ignores these points: the boat ends at (4, 5), not near either of them.
  const Vector2 points[2] = {Vector2(9.0f, 9.0f), Vector2(10.0f, 10.0f)};
  b.moveBoat(Vector2(4.0f, 5.0f), points, 2);
  EXPECT_EQ(b.actualPos, Vector3(4.0f, 5.0f, 0.0f));
  EXPECT_EQ(b.pos, Vector2(4.0f, 5.0f));
  EXPECT_FLOAT_EQ(b.deltaDir.x, 0.6f);
  EXPECT_FLOAT_EQ(b.deltaDir.y, 0.8f);
  // From (1, 1) to (4, 5) the move is (3, 4), of length 5. Speed is that length per call, not
  // divided by dt, which would give 150.
  EXPECT_EQ(b.speed, 5.0f);
  EXPECT_EQ(b.delta, 0.0f);
  EXPECT_EQ(b.dir, Vector2(0.0f, 1.0f));  // the heading is not the base's business
}

TEST(BoatController, AirSpeedLosesTwelvePercentASecondAndStaysPositive) {
  AI::BoatInfo info;
  BoatController b(&info);
  // One step of 1/30 s takes 0.12 / 30 = 0.004 of the speed: 10 * 0.996 = 9.96.
  EXPECT_FLOAT_EQ(b.airSpeed(10.0f), 9.96f);
  EXPECT_EQ(b.airSpeed(0.0f), 0.0f);
  EXPECT_EQ(b.airSpeed(-5.0f), 0.0f);
}

struct Collect : ZAI::LogOut {
  void write(const char* text) override { pieces.emplace_back(text); }
  std::vector<std::string> pieces;
};

TEST(BoatController, SetLogInstallsTheOutputInTheSharedLog) {
  // The shared log will point at the local out, so it must be restored before out goes out of
  // scope.
  const ZAI::Log saved = ZAI::Log::none;
  Collect out;
  AI::BoatInfo info;
  BoatController b(&info);
  b.setLog(ZAI::Log(&out, 2));
  EXPECT_EQ(ZAI::Log::none.logOut, &out);
  EXPECT_EQ(ZAI::Log::none.currentIndent, 2);
  b.log("%s", "boat");
  // Each indent level is written as its own piece, followed by the text and the line end.
  EXPECT_EQ(out.pieces, (std::vector<std::string>{" ", " ", "boat", "\n"}));
  ZAI::Log::none = saved;
}

TEST(AITrickController, PointTotalsAndReset) {
  AITrickController t;
  struct Row { int total, estimate; };
  // Up to 150000 the estimate is 200000 minus a quarter of the total, in whole numbers: 7 / 4 is
  // 1, giving 199999, and 150000 gives 162500. Above that the total itself is returned.
  for (Row r : {Row{0, 200000}, Row{100, 199975}, Row{7, 199999}, Row{150000, 162500},
                Row{150001, 150001}, Row{400000, 400000}}) {
    t.pointTotal = r.total;
    EXPECT_EQ(t.GetPointTotal(), r.total);
    EXPECT_EQ(t.EstimateFinalPointTotal(99.0f), r.estimate) << r.total;
  }
  EXPECT_FALSE(t.DoTrick());
  EXPECT_FALSE(t.DoLean(-1.0f, 0.5f));

  t.airTimeBuffer = 0.5f;
  t.addedHoldTime = 30;
  t.doingTrick = t.trickFailed = t.newTrickPlaying = true;
  t.numTricks = 3;
  // Clears the score and the trick flags but leaves airTimeBuffer and addedHoldTime as they were
  // set.
  t.reset();
  EXPECT_EQ(t.pointTotal, 0);
  EXPECT_EQ(t.numTricks, 0);
  EXPECT_FALSE(t.doingTrick || t.trickFailed || t.newTrickPlaying);
  EXPECT_EQ(t.airTimeBuffer, 0.5f);
  EXPECT_EQ(t.addedHoldTime, 30);
}

}  // namespace
