// The trick panel over scripted rider and craft frames.
#include <utility>

#include "game/audio/Audio.h"
#include "frontend/hud/tests/HudTestKit.h"

using hudtest::Game;
using Panel = PlayerFETrickPanel;

namespace {

// Plays scripted frames through the trick panel and checks points, states, sounds and speech. Air
// and Water set the craft and call Process, which opens, extends and closes a combo; DrawProc then
// walks the closed combo through its tally states and pays it into the score. A combo therefore
// has to be closed by enough Water frames, or by a fall, before Tally has anything to run.
constexpr float kRad = 1.0f / 57.295776f;

struct Rig {
  Rig() {
    // The null clock keeps time bonuses out of these tests. The score is set up first because the
    // panel is given a pointer to it.
    score.Init(0, &bounds, nullptr);
    panel.Init(&score, 0, &bounds);
  }
  // One frame in the air turning `degrees` about the flip (or roll) axis;
  // a negative angle does not turn.
  void Air(float degrees, uint32_t turn = HudCraft::cPhysicsIsFlipping) {
    g.craft.canSustainAirTrick = true;
    g.craft.physicsFlags = degrees >= 0.0f ? turn : 0;
    // Both axes receive the same angle, so the flag in turn alone decides whether it counts as a
    // flip or a roll.
    g.craft.rollPitchYaw = KyrMath::Vector3(degrees * kRad, degrees * kRad, 0.0f);
    panel.Process();
  }
  void Water(int frames) {
    g.craft = HudCraft{};
    for (int i = 0; i < frames; ++i) panel.Process();
  }
  // The tally run until the panel is idle; the frames it took.
  int Tally() {
    int n = 0;
    // The limit makes a panel that never becomes idle fail a test instead of hanging it.
    while (panel.state != Panel::cNone && n < 300) {
      panel.DrawProc();
      ++n;
    }
    return n;
  }

  // Declared first so that it is built before the widgets and destroyed after them; they reach it
  // through Hud::Game().
  Game g;
  PlayerFEBounds bounds;
  PlayerFETrickScore score;
  Panel panel;
};

}  // namespace

TEST(TrickPanel, TwoFlipsLandedTallyTimesOneAndAHalfIntoTheScore) {
  Rig r;
  // 200 at 90 degrees, then 2 x int(half the degrees turned) a frame.
  for (float a : {60.0f, 90.5f, 121.5f, 152.5f}) r.Air(a);
  r.Air(-1.0f);  // the flip ends in the air
  for (float a : {60.0f, 90.5f, 121.5f}) r.Air(a);
  // First flip: 200, then 31 degrees and again 31 degrees at 30 points each, making 260. The
  // second stops one frame earlier at 230.
  EXPECT_EQ(r.panel.comboPoints, 260 + 230);
  EXPECT_STREQ(r.panel.trickString, "Front Flip");
  EXPECT_STREQ(r.panel.prevTrickString[0], "Front Flip");
  EXPECT_EQ(r.panel.comboLength, 2);

  r.Water(6);  // within the grace time the combo stays open
  EXPECT_TRUE(r.panel.inCombo);
  r.Water(2);
  EXPECT_EQ(r.panel.state, Panel::cComboSuccess);
  EXPECT_FLOAT_EQ(r.panel.multiplier, 1.5f);
  EXPECT_STREQ(r.panel.multiString, "1.5");
  // 490 points times 1.5.
  EXPECT_EQ(r.panel.totalPoints, 735);
  EXPECT_EQ(r.g.Plays(cTrickSuccess).size(), 1u);
  EXPECT_EQ(r.g.speech, std::vector<std::string>{"land 47"});
  EXPECT_EQ(r.g.human[0].feedbackLevel, 50);

  r.panel.DrawProc();
  EXPECT_EQ(r.panel.state, Panel::cPointMultiplier);
  EXPECT_EQ(r.panel.pointColor.g, 255);
  // 735 points give 0.0294 of turbo on the first draw of the tally.
  EXPECT_FLOAT_EQ(r.g.human[0].boost.amount, 2.0f * 735 / 5000 / 10);
  bool sawTally = false, sawCombo = false;
  for (int i = 0; i < 300 && r.panel.state != Panel::cNone; ++i) {
    r.panel.DrawProc();
    sawTally |= r.panel.state == Panel::cPointTally;
    sawCombo |= r.panel.multiColor.a > 0;
  }
  EXPECT_TRUE(sawTally);
  EXPECT_TRUE(sawCombo);
  EXPECT_EQ(r.score.score, 735u);
  EXPECT_EQ(r.panel.comboLength, 0);
}

TEST(TrickPanel, ATouchOfWaterWithinTheGraceKeepsOneCombo) {
  Rig r;
  for (float a : {60.0f, 90.5f}) r.Air(a);
  // Five frames are within the grace time, so the roll joins the flip's combo as its second trick.
  r.Water(5);
  for (float a : {60.0f, 90.5f}) r.Air(a, HudCraft::cPhysicsIsRolling);
  EXPECT_EQ(r.panel.comboLength, 2);
  EXPECT_STREQ(r.panel.trickString, "Barrel Roll");
}

TEST(TrickPanel, RepeatsInARowHalveThePoints) {
  Rig r;
  r.g.rider.animName = "Superman";
  r.g.rider.animDBIndex = 4;
  r.g.rider.pointsPerSecondApex = 100;
  // The first Superman earns 200, the next 100 and the third 50, shown here as running totals.
  const int want[3] = {200, 300, 350};
  for (int k = 0; k < 3; ++k) {
    r.g.rider.inTrick = true;
    // The points arrive when pastPointsStart turns true during a trick, so each round runs one
    // frame before that, one after it and one to end the trick.
    r.g.rider.pastPointsStart = false;
    r.Air(-1.0f);
    r.g.rider.pastPointsStart = true;
    r.Air(-1.0f);
    EXPECT_EQ(r.panel.comboPoints, want[k]) << k;
    r.g.rider.inTrick = false;
    r.Air(-1.0f);
  }
  // Counts the repeats after the first performance, not all three.
  EXPECT_EQ(r.panel.nTimesLastTrickDone, 2);
  EXPECT_EQ(r.g.speech, (std::vector<std::string>{"repeat", "repeat"}));
  EXPECT_STREQ(r.panel.trickString, "Superman");
}

TEST(TrickPanel, ASingleTrickGoesStraightToTheHold) {
  Rig r;
  for (float a : {60.0f, 90.5f}) r.Air(a);
  r.Water(8);
  ASSERT_EQ(r.panel.state, Panel::cComboSuccess);
  EXPECT_FLOAT_EQ(r.panel.multiplier, 1.0f);
  r.panel.DrawProc();
  // With a multiplier of 1 there is nothing to multiply, so that state and its shift sound are
  // skipped.
  EXPECT_EQ(r.panel.state, Panel::cPointHold);
  EXPECT_TRUE(r.g.Plays(cShift).empty());
  r.Tally();
  EXPECT_EQ(r.score.score, 200u);
}

TEST(TrickPanel, AFallTurnsThePointsRedTakesTurboAndScoresNothing) {
  Rig r;
  r.g.human[0].boost.amount = 0.5f;
  for (float a : {60.0f, 90.5f}) r.Air(a);
  r.g.rider.inFall = true;
  // The craft is still turning, but the fall ends the combo as a failure.
  r.Air(120.0f);
  EXPECT_EQ(r.panel.state, Panel::cComboFailure);
  EXPECT_EQ(r.g.Plays(cTrickFail).size(), 1u);
  EXPECT_EQ(r.g.speech, std::vector<std::string>{"fall"});
  r.panel.DrawProc();
  EXPECT_EQ(r.panel.pointColor.r, 255);
  EXPECT_EQ(r.panel.pointColor.g, 0);
  // The fall costs 0.3 of the turbo.
  EXPECT_FLOAT_EQ(r.g.human[0].boost.amount, 0.2f);
  while (r.panel.state == Panel::cPointHold) r.panel.DrawProc();
  EXPECT_EQ(r.panel.state, Panel::cPointShrink);
  EXPECT_NEAR(r.Tally(), 12, 1);  // a twelfth of the scale a frame
  EXPECT_EQ(r.score.score, 0u);
}

TEST(TrickPanel, AMultiplierZoneBoostDoublesTheComboUntilItCloses) {
  Rig r;
  for (float a : {60.0f, 90.5f}) r.Air(a);
  r.panel.AddMultiplierBoost(2.0f);
  r.Water(8);
  // A single trick has a multiplier of 1, which the boost doubles, so 200 points become 400.
  EXPECT_FLOAT_EQ(r.panel.multiplier, 2.0f);
  EXPECT_EQ(r.panel.totalPoints, 400);
  r.Tally();
  r.panel.AddMultiplierBoost(2.0f);
  r.Water(1);  // no combo open: the boost is dropped
  EXPECT_EQ(r.panel.multiplierBoost, 0.0f);
}

TEST(TrickPanel, ATallyStepOfZeroStillFinishesAndFeedbackStopsAt255) {
  Rig r;
  // The state is set by hand to reach a step of zero directly; the tally must still advance by at
  // least one, so 12 draws cover 10 points.
  r.panel.state = Panel::cPointTally;
  r.panel.totalPoints = 10;
  r.panel.dPoints = 0;
  for (int i = 0; i < 12; ++i) r.panel.DrawProc();
  EXPECT_EQ(r.panel.state, Panel::cPointHold);
  EXPECT_EQ(r.panel.displayPoints, 10);

  Rig big;
  big.g.human[0].feedbackLevel = 200;
  big.g.rider = HudRider{true, false, false, false, true, 3, "Huge", false, 20000};
  big.Air(-1.0f);
  big.g.rider.pastPointsStart = true;
  big.Air(-1.0f);  // 40000 points, and the trick was interrupted
  // The rider is still in the trick on reaching the water, so the combo fails.
  big.Water(8);
  EXPECT_EQ(big.panel.state, Panel::cComboFailure);
  // The level starts at 200 and has to stop at 255 instead of wrapping round.
  EXPECT_EQ(big.g.human[0].feedbackLevel, 255);
}

TEST(TrickPanel, SeparatorsEveryThreeDigits) {
  Panel p;
  // The cases cover no separator, a short leading group and more than one separator.
  for (auto [n, s] : {std::pair<int, const char*>{0, "0"}, {999, "999"}, {12345, "12,345"}, {1234567, "1,234,567"}}) {
    p.SetPlayerTrickScore(n);
    EXPECT_STREQ(p.pointString, s);
  }
}
