// The course map's strip, marks and flag.
#include "frontend/hud/tests/HudTestKit.h"

using hudtest::Game;
using Map = PlayerFEMap;

namespace {
// Checks the map by reading the primitives that Build returns, without drawing them. Each test
// makes a Game and a map with default bounds, fills the racer record if it needs one, and then
// indexes the primitives in the order they are built: three strip pieces first, then the flag or
// the other racers, and the player's own mark last.
constexpr int kPortAlpha = 256;  // opaque: a full fade is 127

struct Built {
  Map::Prim prims[Map::kMaxPrims];
  int n = 0;
};

Built Build(const Map& m) {
  Built b;
  b.n = m.Build(b.prims, kPortAlpha);
  return b;
}
}  // namespace

TEST(CourseMap, AFullScreenStripFadesAtBothEnds) {
  Game g;
  PlayerFEBounds full;
  Map m;
  m.Init(0, &full);
  EXPECT_EQ(m.mapHeight, 328);
  const Built b = Build(m);
  ASSERT_EQ(b.n, 4);  // no AI race: the strip and the player's mark only
  // The strip runs from 60 to 388, and its outer quarters, 82 pixels each, carry the fades.
  const float edges[4] = {60, 142, 306, 388};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(b.prims[i].v[0].y, edges[i]) << i;
    EXPECT_EQ(b.prims[i].v[2].y, edges[i + 1]) << i;
    EXPECT_EQ(b.prims[i].v[1].x - b.prims[i].v[0].x, 6.0f);
  }
  // Vertices 0 and 1 form the upper edge of a piece, 2 and 3 the lower one.
  EXPECT_EQ(b.prims[0].rgba[0][3], 0);
  EXPECT_EQ(b.prims[0].rgba[2][3], 127);
  EXPECT_EQ(b.prims[2].rgba[0][3], 127);
  EXPECT_EQ(b.prims[2].rgba[3][3], 0);
  EXPECT_EQ(b.prims[3].count, 3);
  EXPECT_EQ(b.prims[3].v[0].y, 224.0f);  // the middle
  EXPECT_EQ(b.prims[3].v[0].x, 20.0f + 6 + 2);
}

TEST(CourseMap, RacersWithinReachAheadAndBehind) {
  Game g;
  PlayerFEBounds full;
  Map m;
  m.Init(0, &full);
  BasePlayer* level = &g.human[1];
  HumanPlayer far, finished, behind;
  finished.flags = BasePlayer::cCrossedFinishLine;
  g.hasRacer = true;
  // Far enough from the finish to keep the flag out of the primitive count.
  g.racer.distToFinish = 2000.0f;
  g.racer.nAhead = 4;
  BasePlayer* ahead[4] = {level, &far, &finished, &g.human[1]};
  // Only the first and last entries may appear: 501 is just out of reach, and the racer at 100 has
  // already finished.
  const float aheadDelta[4] = {0.0f, 501.0f, 100.0f, 500.0f};
  for (int i = 0; i < 4; ++i) {
    g.racer.ahead[i] = ahead[i];
    g.racer.aheadDelta[i] = aheadDelta[i];
  }
  g.racer.nBehind = 1;
  g.racer.behind[0] = &behind;
  g.racer.behindDelta[0] = 250.0f;
  const Built b = Build(m);
  ASSERT_EQ(b.n, 3 + 3 + 1);  // level, 500 ahead, 250 behind
  EXPECT_EQ(b.prims[3].v[0].y, 224.0f);
  EXPECT_EQ(b.prims[3].rgba[0][3], 127);
  EXPECT_EQ(b.prims[3].v[0].x, 10.0f);
  EXPECT_EQ(b.prims[3].v[1].x, 36.0f);
  EXPECT_EQ(b.prims[4].v[0].y, 60.0f);  // the top end, faded out
  EXPECT_EQ(b.prims[4].rgba[0][3], 0);
  // 500 units span the 164 pixels from the middle to an end, so 250 behind lies 82 below the
  // middle, at 306.
  EXPECT_EQ(b.prims[5].v[0].y, 60.0f + 1.5f * 164);
  EXPECT_EQ(b.prims[5].rgba[0][0], 255);
  EXPECT_EQ(b.prims[5].rgba[0][1], 0);
}

// The flag's base sits at 224 - 164 * dist / 500, giving 142 for 250. At exactly 500 it is built
// but fully transparent.
TEST(CourseMap, TheFlagAppearsAtFiveHundredAndMeetsTheMarkAtTheFinish) {
  struct Case {
    float dist;
    int prims;
    float base;
    int alpha;
  } cases[] = {{501.0f, 4, 0, 0}, {500.0f, 8, 60.0f, 0}, {250.0f, 8, 142.0f, 127}, {0.0f, 8, 224.0f, 127}};
  for (const Case& c : cases) {
    Game g;
    PlayerFEBounds full;
    Map m;
    m.Init(0, &full);
    g.hasRacer = true;
    g.racer.distToFinish = c.dist;
    const Built b = Build(m);
    ASSERT_EQ(b.n, c.prims) << c.dist;
    // Only the strip and the player's mark exist here, so there is no flag to inspect.
    if (c.prims == 4) continue;
    EXPECT_EQ(b.prims[3].v[2].y, c.base) << c.dist;  // lower row, white on the left
    EXPECT_EQ(b.prims[3].rgba[0][0], 255);
    EXPECT_EQ(b.prims[4].rgba[0][0], 0);
    EXPECT_EQ(b.prims[3].rgba[0][3], c.alpha) << c.dist;
    EXPECT_EQ(b.prims[3].v[0].x, 10.0f);
    EXPECT_EQ(b.prims[4].v[1].x, 36.0f);
  }
}
