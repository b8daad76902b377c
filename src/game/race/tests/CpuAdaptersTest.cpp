// The AI's craft and trick adapters: what a computer rider scores for its
// jumps, how it chooses its tricks, what the AI learns of a craft it drives
// and of a human craft.
#include <gtest/gtest.h>

#include <vector>

#include "common/Ondel/WaterCraft.h"
#include "game/race/AnimatingRider.h"
#include "game/race/CpuAdapters.h"
#include "game/race/Players.h"
#include "game/race/tests/RaceTestKit.h"

namespace {

using KyrMath::Vector2;
using KyrMath::Vector3;

// A computer player whose rider plays its tricks the way the animating rider
// does, in short: a chord pressed starts that trick's clip, which gears up,
// reaches gear-down after a few frames and completes; a fall interrupts it.
class TrickRider : public testing::Test {
 protected:
  // Table entries: (database id, apex points per second, play-once).
  void SetTricks(const std::vector<std::pair<int, int>>& tricks, bool playOnce = true) {
    records.assign(tricks.size(), HyTrickAni{});
    table.clear();
    for (size_t i = 0; i < tricks.size(); ++i) {
      HyTrickAni& r = records[i];
      r.uniqueId = tricks[i].first;
      r.pointsPerSecondApex = tricks[i].second;
      r.keyPressChord = 1 << i;
      r.specialPlayFlag = playOnce ? HyTrickAni::kPlayOnceTrick : HyTrickAni::kLoopingTrick;
      r.frameSpeed = 30.0f;
      r.startAnimFm = 1;
      r.normalGracefulExitFm = 31;
      r.animLoopStartFm = 11;
      r.riderSpecificTrickId = -1;
    }
    for (HyTrickAni& r : records) table.push_back(&r);
    rider.trickDB = table.data();
    rider.numTricks = static_cast<int32_t>(table.size());
  }

  void SetUp() override {
    rider.tricksAlwaysPossible = false;
    rider.tricksDisabled = false;
    rider.minHeightForTricks = 1.0f;
    rider.lastTrickWasInterupted = false;
    rider.animationState = AnimatingRider::cRidingState;
    rider.buttonPressIndex = 0;
    rider.trickAnim[0].animState = ComplexAnim::cAnimInactive;
    rider.trickAnim[0].animDBIndex = -1;
    player.waterCraft = &craft;
    player.rider = &rider;
  }

  void Fly() {
    craft.estimatedTimeToTouchdown = 10.0f;
    rider.heightAboveWater = 5.0f;
  }
  void Touchdown() {
    craft.estimatedTimeToTouchdown = 0.0f;
    rider.heightAboveWater = 0.0f;
  }

  // The rider's answer to the chord of this frame.
  void RiderStep() {
    TrickAnim& clip = rider.trickAnim[0];
    int pressed = -1;
    for (int i = 0; i < rider.numTricks; ++i)
      if (rider.buttonPressIndex == table[i]->keyPressChord) pressed = i;
    const bool playing = clip.animState != ComplexAnim::cAnimInactive && clip.animState != ComplexAnim::cAnimComplete;
    if (!playing && pressed >= 0) {
      clip.animDBIndex = table[pressed]->uniqueId;
      clip.pointsPerSecondApex = table[pressed]->pointsPerSecondApex;
      clip.specialPlayFlag = table[pressed]->specialPlayFlag;
      clip.animState = ComplexAnim::cAnimGearUp;
      rider.animationState = AnimatingRider::cTrickState;
      clipFrames = 0;
      started.push_back(pressed);
    } else if (playing && clip.specialPlayFlag != HyTrickAni::kPlayOnceTrick && pressed >= 0 &&
               table[pressed]->uniqueId == clip.animDBIndex) {
      clip.animState = ComplexAnim::cAnimLoop;  // a looping trick loops while held
    } else if (playing && ++clipFrames >= 3) {
      clip.animState = clipFrames >= 5 ? ComplexAnim::cAnimComplete : ComplexAnim::cAnimGearDown;
    }
    if (clip.animState == ComplexAnim::cAnimComplete && pressed < 0) rider.animationState = AnimatingRider::cRidingState;
  }

  void Frames(CpuTrickController& c, int n) {
    for (int i = 0; i < n; ++i) {
      c.DoTrick();
      RiderStep();
    }
  }
  // In the air until the rider has let go of its n-th trick.
  void TricksInTheAir(CpuTrickController& c, size_t n) {
    Fly();
    for (int frame = 0; frame < 200 && !(started.size() == n && !c.doingTrick); ++frame) {
      c.DoTrick();
      RiderStep();
    }
  }

  RaceTest::Services services;
  OndelEngine::WaterCraft craft;
  AnimatingRider rider;
  CpuPlayer player;
  std::vector<HyTrickAni> records;
  std::vector<HyTrickAni*> table;
  int clipFrames = 0;
  std::vector<int> started;  // table entries the rider started, in order
};

// Two tricks in one jump: 10 x (100 + 200) x 1.5, credited at the landing.
// The database ids are not the table positions, so the clip playing is
// matched by id.
TEST_F(TrickRider, TwoTricksInOneJumpScoreTheComboOfBoth) {
  SetTricks({{40, 100}, {7, 200}});
  CpuTrickController c(&player);
  TricksInTheAir(c, 2);
  ASSERT_EQ(started.size(), 2u);
  EXPECT_NE(started[0], started[1]);
  EXPECT_EQ(c.numTricks, 2);
  EXPECT_EQ(c.basePoints, 300);
  EXPECT_EQ(c.pointTotal, 0);  // nothing until the landing
  Touchdown();
  Frames(c, 8);
  EXPECT_EQ(c.pointTotal, 4500);
  EXPECT_EQ(c.GetPointTotal(), 4500);
  EXPECT_EQ(c.basePoints, 0);
  EXPECT_EQ(c.numTricks, 0);
  EXPECT_FALSE(c.trickFailed);
}

// A looping trick adds its rate / 30 for every frame it is held.
TEST_F(TrickRider, AHeldTrickScoresItsHoldFrames) {
  SetTricks({{3, 300}}, false);
  CpuTrickController c(&player);
  c.addedHoldTime = 0;  // no extra hold: the least, 15 frames
  TricksInTheAir(c, 1);
  EXPECT_EQ(c.theoreticalHoldTime, CpuTrickController::kMinHoldFrames);
  EXPECT_EQ(c.basePoints, 300 + 15 * 10);
  EXPECT_FALSE(c.doingTrick);
  Touchdown();
  Frames(c, 8);
  EXPECT_EQ(c.pointTotal, 4500);
}

// A fall drops the jump's points and says so every frame until the rider's
// next trick; the next clean landing starts again from nothing.
TEST_F(TrickRider, ACrashScoresNothing) {
  SetTricks({{1, 100}, {2, 200}});
  CpuTrickController c(&player);
  Fly();
  Frames(c, 8);
  ASSERT_GT(c.basePoints, 0);
  rider.lastTrickWasInterupted = true;
  rider.animationState = AnimatingRider::cFallingState;
  Touchdown();
  c.DoTrick();  // lets go of the trick
  for (int i = 0; i < 5; ++i) {
    c.DoTrick();
    EXPECT_TRUE(c.trickFailed) << i;
  }
  EXPECT_EQ(c.basePoints, 0);
  EXPECT_EQ(c.numTricks, 0);
  rider.lastTrickWasInterupted = false;
  rider.animationState = AnimatingRider::cRidingState;
  c.DoTrick();
  EXPECT_FALSE(c.trickFailed);
  EXPECT_EQ(c.pointTotal, 0);
}

// Over many jumps the rider never starts the same trick twice in a row, nor a
// trick of another rider.
TEST_F(TrickRider, NoTrickTwiceInARow) {
  SetTricks({{0, 100}, {1, 100}, {2, 100}, {3, 100}});
  records[3].riderSpecificTrickId = 5;
  CpuTrickController c(&player);
  for (int jump = 0; jump < 20; ++jump) {
    Fly();
    Frames(c, 12);
    Touchdown();
    Frames(c, 3);
  }
  ASSERT_GT(started.size(), 20u);
  for (size_t i = 0; i < started.size(); ++i) {
    EXPECT_NE(started[i], 3) << i;
    if (i > 0) {
      EXPECT_NE(started[i], started[i - 1]) << i;
    }
  }
}

// Tunings the AI may give: no tricks, no hold range, more tricks in a jump
// than the combo table has factors.
TEST_F(TrickRider, DegenerateTuningsDoNoHarm) {
  SetTricks({});
  CpuTrickController none(&player);
  Fly();
  Frames(none, 5);
  EXPECT_FALSE(none.doingTrick);
  EXPECT_EQ(rider.buttonPressIndex, 0);

  CpuTrickController many(&player);
  many.numTricks = 20;
  many.basePoints = 10;
  Touchdown();
  many.DoTrick();
  EXPECT_EQ(many.pointTotal, 10 * 10 * 13);

  CpuTrickController estimate(&player);
  const int totals[][2] = {{40000, 190000}, {100000, 175000}, {160000, 160000}};
  for (const auto& t : totals) {
    estimate.pointTotal = t[0];
    EXPECT_EQ(estimate.EstimateFinalPointTotal(0.0f), t[1]) << t[0];
  }
}

// The AI's view of the craft it drives.
TEST(CpuBoat, MoveBoatReportsTheCraftAgainstTheTarget) {
  OndelEngine::WaterCraft craft;
  CpuPlayer player;
  player.waterCraft = &craft;
  AI::BoatInfo info("Sweden");
  CpuBoatController boat(&info, &player);
  craft.position = Vector3(3.0f, 4.0f, 1.0f);
  craft.linearVelocity = Vector3(0.0f, 2.0f, 5.0f);
  boat.setTension(0.25f);
  boat.moveBoat(Vector2(0.0f, 0.0f), nullptr, 0);
  EXPECT_EQ(boat.pos, Vector2(0.0f, 0.0f));
  EXPECT_TRUE(boat.deltaDir.Equals(Vector2(0.6f, 0.8f), 1e-6f));
  EXPECT_FLOAT_EQ(boat.delta, 5.0f);
  EXPECT_TRUE(boat.dir.Equals(Vector2(0.0f, 1.0f), 1e-6f));
  EXPECT_FLOAT_EQ(boat.speed, 2.0f);
  EXPECT_FLOAT_EQ(boat.actualPos.z, 1.0f);

  craft.position = Vector3(0.0f, 0.0f, 0.0f);
  craft.linearVelocity = Vector3(0.0f, 0.0f, 0.0f);
  boat.moveBoat(Vector2(0.0f, 0.0f), nullptr, 0);
  EXPECT_EQ(boat.deltaDir, Vector2(0.0f, 0.0f));
  EXPECT_EQ(boat.dir, Vector2(0.0f, 0.0f));

  craft.physicsFlags = 0x4000;
  craft.air_Z = -0.6f;
  craft.cpu_sim_distanceToTarget = 20.5f;
  EXPECT_TRUE(boat.hasCollided());
  EXPECT_TRUE(boat.inAir());
  EXPECT_TRUE(boat.hasSpringBroken());
  boat.breakSpring();
  EXPECT_EQ(craft.Get_cpu_springTensionModulation(), 0.0f);
  boat.unbreakSpring();
  EXPECT_EQ(craft.Get_cpu_springTensionModulation(), 1.0f);
}

// With no water under the point the craft goes back to its last reset place.
TEST(CpuBoat, ResetOverNoWaterReturnsToTheLastResetPlace) {
  RaceTest::Services services;
  OndelEngine::WaterCraft craft;
  CpuPlayer player;
  player.waterCraft = &craft;
  player.resetPosition = Vector3(10.0f, 20.0f, 0.5f);
  player.resetOrientation = 90.0f;
  AI::BoatInfo info("Japan");
  CpuBoatController boat(&info, &player);
  craft.position = Vector3(99.0f, 99.0f, 9.0f);
  EXPECT_FALSE(boat.resetCraft(500.0f, 500.0f));
  EXPECT_EQ(craft.position, Vector3(10.0f, 20.0f, 0.5f));
  EXPECT_EQ(player.resetOrientation, 90.0f);
  // A racer reset after its finish stays finished (the mode records its
  // time once); other bits go as with any reset.
  player.flags = BasePlayer::cCrossedFinishLine | BasePlayer::cCrossedStartLine;
  boat.resetCraft(500.0f, 500.0f);
  EXPECT_EQ(player.flags, BasePlayer::cCrossedFinishLine);
}

// The human craft's acceleration is measured between two getVel calls, the
// first against a craft at rest.
TEST(HumanBoat, AccelerationBetweenTwoReadings) {
  OndelEngine::WaterCraft craft;
  HumanPlayer player;
  player.waterCraft = &craft;
  HyHumanBoat boat(&player);
  craft.position = Vector3(5.0f, 6.0f, 7.0f);
  craft.linearVelocity = Vector3(1.0f, -2.0f, 3.0f);
  craft.speed = 2.5f;
  Vector2 out(9.0f, 9.0f);
  boat.getPos(&out);
  EXPECT_EQ(out, Vector2(5.0f, 6.0f));
  EXPECT_EQ(boat.getSpeed(), 2.5f);
  boat.getVel(&out);
  EXPECT_EQ(out, Vector2(1.0f, -2.0f));
  boat.getAccel(&out);
  EXPECT_TRUE(out.Equals(Vector2(30.0f, -60.0f), 1e-3f));
  boat.getVel(&out);
  boat.getAccel(&out);
  EXPECT_EQ(out, Vector2(0.0f, 0.0f));
}

}  // namespace
