// The turbo meter's following, sounds and spin.
#include <cmath>

#include "game/audio/Audio.h"
#include "frontend/hud/tests/HudTestKit.h"

using hudtest::Game;
using Meter = PlayerFETurboMeter;

namespace {
constexpr float kPi = 3.14159265f;

// Steps the meter until its amount equals the target exactly, so it relies on the meter landing on
// the target without overshoot or rounding. The cap of 200 ends the loop when the target is never
// reached, and the count comparison in the test then fails. The gauge handed back is the one from
// the last step.
int StepsUntil(Meter& m, float amount, Meter::Gauge* last = nullptr) {
  int n = 0;
  Meter::Gauge g;
  while (m.turboAmount != amount && n < 200) {
    g = m.Step();
    ++n;
  }
  if (last) *last = g;
  return n;
}
}  // namespace

// Rising from 0 to 1.0 in 20 steps is 0.05 a frame on average, and falling back in 50 is 0.02.
TEST(TurboMeter, FillsInTwentyFramesAndDrainsInFiftySilently) {
  Game g;
  PlayerFEBounds b;
  Meter m;
  m.Init(0, &b);
  EXPECT_EQ(g.Plays(cTurboUp).size(), 1u);
  EXPECT_EQ(g.Plays(cTurboMegaLoop).size(), 1u);
  g.human[0].boost.amount = 1.0f;
  Meter::Gauge full;
  EXPECT_EQ(StepsUntil(m, 1.0f, &full), 20);
  EXPECT_EQ(g.Last(cTurboUp, 'v'), 1.0f);
  // The bend follows the fill as a share of 1.8: 1.0 / 1.8 is 0.5556, which gives 2 * 0.0556,
  // about 0.111.
  EXPECT_NEAR(g.Last(cTurboUp, 'b'), 2.0f * (1.0f / 1.8f - 0.5f), 1e-6);
  EXPECT_EQ(full.n, 10);
  EXPECT_EQ(full.f, 0.0f);
  EXPECT_FALSE(full.mega);
  EXPECT_EQ(g.Last(cTurboMegaLoop, 'v'), 0.0f);

  g.human[0].boost.amount = 0.0f;
  EXPECT_EQ(StepsUntil(m, 0.0f), 50);
  EXPECT_EQ(g.Last(cTurboUp, 'v'), 0.0f);
}

TEST(TurboMeter, MegaShowsOnceOpaqueAndLoudAtFull) {
  Game g;
  PlayerFEBounds b;
  Meter m;
  m.Init(0, &b);
  g.human[0].boost.amount = 1.8f;
  Meter::Gauge top;
  StepsUntil(m, 1.8f, &top);
  EXPECT_TRUE(top.mega);
  EXPECT_NEAR(top.m, 8.0f, 1e-4);
  EXPECT_NEAR(g.Last(cTurboMegaLoop, 'v'), 0.72222f, 1e-4);
  // Exactly one play for the whole climb: a meter that started the sound again on later steps
  // would fail here, and so would a repeated speech line.
  EXPECT_EQ(g.Plays(cTurboMega).size(), 1u);
  EXPECT_EQ(g.speech, std::vector<std::string>{"mega 21"});
}

TEST(TurboMeter, PartlyFilledSegmentsAndTheLayout) {
  Game g;
  PlayerFEBounds b;
  Meter m;
  m.Init(0, &b);
  g.human[0].boost.amount = 0.35f;
  Meter::Gauge s;
  StepsUntil(m, 0.35f, &s);
  // Ten segments make up 1.0, so 0.35 is three whole segments and half of the fourth.
  EXPECT_EQ(s.n, 3);
  EXPECT_NEAR(s.f, 0.5f, 1e-4);
  // The full screen: a 30 x 280 frame 30 from the right, centred.
  EXPECT_EQ(m.x, 580);
  EXPECT_EQ(m.y, 84);
  EXPECT_EQ(m.turboColorW, 22);
  EXPECT_EQ(m.turboColorH, 14);
  // Segment offsets count upward from the frame's bottom edge, 84 + 280 = 364. A pitch of 17
  // leaves 3 lines between segments 14 high, which puts the last one at 211 and the mega segment
  // at 194.
  EXPECT_EQ(m.turboColorYOffset[0], 364);
  EXPECT_EQ(m.turboColorYOffset[9], 364 - 9 * 17);
  EXPECT_EQ(m.turboMegaYOffset, 364 - 10 * 17);
}

TEST(TurboMeter, AnEmptyGaugeComesToRestAtAQuarterTurn) {
  Game g;
  PlayerFEBounds b;
  Meter m;
  m.Init(0, &b);
  g.human[0].boost.amount = 0.5f;
  for (int i = 0; i < 37; ++i) m.Step();
  EXPECT_LT(m.spin, kPi / 4.0f);  // wrapped while it turns
  g.human[0].boost.amount = 0.0f;
  // Leaves ample time to drain and then settle, since the resting angle is reached only after the
  // gauge is empty.
  for (int i = 0; i < 600; ++i) m.Step();
  EXPECT_FLOAT_EQ(m.spin, kPi / 4.0f);
}
