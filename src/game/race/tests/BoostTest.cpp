// The turbo meter: gains, losses, spending and the mega boost's decay, with
// the race speech it raises.
#include <gtest/gtest.h>

#include "RaceTestKit.h"
#include "game/race/Boost.h"

namespace {

enum class Op { Increase, Decrease, Use, Update };

struct BoostCase {
  const char* what;
  float start;
  Op op;
  // Counted in tenths of the meter: a gain of 3.0 takes 0.2 to 0.5, and a loss of 3.0 takes 1.0 to
  // 0.7.
  float value;      // Increase / Decrease
  float frameTime;  // Use / Update
  float expected;
  int speech;  // the mega-boost condition raised, 0 = none
};

// Reaching 1.0 sets the meter to 1.8 whatever the overshoot: 0.95 + 0.5 would be 1.45 and 0.5 +
// 0.5 is exactly 1.0, yet both end at 1.8.
const BoostCase kCases[] = {
    {"a gain that reaches full makes a mega boost", 0.95f, Op::Increase, 5.0f, 0, 1.8f, 0},
    {"a gain to exactly full makes a mega boost", 0.5f, Op::Increase, 5.0f, 0, 1.8f, 0},
    {"a gain into 0.8..1 raises the near-full speech", 0.7f, Op::Increase, 1.5f, 0, 0.85f, 20},
    {"even a gain of nothing raises it again", 0.85f, Op::Increase, 0.0f, 0, 0.85f, 20},
    {"a gain below 0.8 is silent", 0.2f, Op::Increase, 3.0f, 0, 0.5f, 0},
    {"a loss ends a mega boost at full", 1.3f, Op::Decrease, 3.0f, 0, 1.0f, 22},
    {"a loss at full is an ordinary loss", 1.0f, Op::Decrease, 3.0f, 0, 0.7f, 0},
    {"a loss never goes below empty", 0.2f, Op::Decrease, 3.0f, 0, 0.0f, 0},
    {"spending drains 0.1 a second", 0.5f, Op::Use, 0, 1.0f, 0.4f, 0},
    {"spending a mega boost drains 0.08 a second", 1.8f, Op::Use, 0, 0.5f, 1.76f, 0},
    {"spending never goes below empty", 0.05f, Op::Use, 0, 1.0f, 0.0f, 0},
    {"a mega boost decays 0.08 a second", 1.8f, Op::Update, 0, 1.0f, 1.72f, 0},
    {"the decay stops at full", 1.05f, Op::Update, 0, 1.0f, 1.0f, 0},
    {"a full meter does not decay", 1.0f, Op::Update, 0, 1.0f, 1.0f, 0},
    {"an ordinary meter does not decay", 0.6f, Op::Update, 0, 1.0f, 0.6f, 0},
};

TEST(Boost, EachOperationFromAGivenMeter) {
  for (const BoostCase& c : kCases) {
    // Boost is handed no services, yet its speech is read back from them here, so they must exist
    // before the operation runs. A new set for each case lets the event count be checked as 0 or
    // 1.
    RaceTest::Services app;
    app.clock.gameFrameTime = c.frameTime;
    Boost b;
    b.amount = c.start;
    switch (c.op) {
      case Op::Increase: b.IncreaseBoost(c.value); break;
      case Op::Decrease: b.DecreaseBoost(c.value); break;
      case Op::Use: b.UseBoost(); break;
      case Op::Update: b.Update(); break;
    }
    EXPECT_NEAR(b.amount, c.expected, 1e-5f) << c.what;
    EXPECT_EQ(app.sound.event.megaBoostCondition, c.speech) << c.what;
    EXPECT_EQ(app.sound.event.megaBoostEvents, c.speech ? 1u : 0u) << c.what;
  }
}

TEST(Boost, AMegaBoostEndedByALossThenLosesOrdinarily) {
  RaceTest::Services app;
  Boost b;
  b.amount = 1.3f;
  b.DecreaseBoost(3.0f);
  EXPECT_FLOAT_EQ(b.amount, 1.0f);
  b.DecreaseBoost(3.0f);
  EXPECT_NEAR(b.amount, 0.7f, 1e-6f);
  EXPECT_EQ(app.sound.event.megaBoostEvents, 1u);
}

// The mega part of the meter is 1.8 - 1.0 = 0.8. Decay alone takes 0.08 a second, so it lasts 10 s
// or 300 frames; spending takes another 0.08, which halves that to 150.
TEST(Boost, AnUnusedMegaBoostLastsTenSecondsAndAUsedOneFive) {
  RaceTest::Services app(30);
  Boost idle, used;
  idle.IncreaseBoost(10.0f);
  used.IncreaseBoost(10.0f);
  EXPECT_FLOAT_EQ(idle.amount, idle.GetMaxBoost());
  int idleFrames = 0, usedFrames = 0;
  // The cap of 1000 frames ends the loop with a failed expectation, not a hang, should the meter
  // stop draining.
  for (; idle.amount > 1.0f && idleFrames < 1000; ++idleFrames) idle.Update();
  for (; used.amount > 1.0f && usedFrames < 1000; ++usedFrames) {
    used.Update();
    used.UseBoost();
  }
  // One frame of slack covers the rounding of hundreds of small float subtractions.
  EXPECT_NEAR(idleFrames, 300, 1);
  EXPECT_NEAR(usedFrames, 150, 1);
}

// At 0.9 a gain of nothing lies in the near-full range, so this call reaches the speech branch
// with no audio to receive it.
TEST(Boost, WithoutAnApplicationNothingIsSpentOrSaid) {
  RaceApp::Use(nullptr);  // no clock, no audio
  Boost b;
  b.amount = 0.9f;
  b.UseBoost();
  b.IncreaseBoost(0.0f);
  EXPECT_FLOAT_EQ(b.amount, 0.9f);
}

}  // namespace
