#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/presentation/CamPaths.h"
#include "game/presentation/tests/CamTestKit.h"

using CamTest::Numbered;
using CamTest::Path;
using KyrEngine::SRT_LinearAnimation;
using KyrMath::Matrix43;

namespace {

constexpr float kFrame = 1.0f / 30.0f;

// A player over the given paths, reset.
struct Player {
  CamTest::Heap heap;
  CamPath_LinearAnimation p;
  explicit Player(std::vector<Path*> paths) : p(&heap, int(paths.size())) {
    for (int i = 0; i < int(paths.size()); ++i) p.AddCamPath(paths[size_t(i)]->anim(), i);
    p.Reset();
  }
};

}  // namespace

// Two paths of 30 frames at 30 Hz: the first plays from 0 to 29/30 s (its
// last frame time), then the second from 0; past the last, -1 for ever.
TEST(CamPath, PlaysEachPathFromItsFirstToItsLastFrameThenTheNext) {
  CamTest::Clock clock;
  Path a = Numbered(30, 30.0f, 0), b = Numbered(30, 30.0f, 1);
  Player pl({&a, &b});
  CamPath_LinearAnimation& p = pl.p;
  EXPECT_NEAR(p.GetEndTime(), 29.0f * kFrame, 1e-6f);
  Matrix43 m;
  for (int k = 0; k < 28; ++k) {
    EXPECT_NEAR(p.GetCurrentTime(), k * kFrame, 1e-5f) << k;
    ASSERT_EQ(p.Process(m), 0) << k;
    EXPECT_NEAR(m.Row(3).x, float(k), 1e-4f) << k;
  }
  // The step that reaches 29/30 s moves on.
  EXPECT_EQ(p.Process(m), 1);
  EXPECT_NEAR(m.Row(3).x, 28.0f, 1e-4f);
  EXPECT_EQ(p.GetCurrentTime(), 0.0f);
  EXPECT_NEAR(p.GetEndTime(), 29.0f * kFrame, 1e-6f);
  ASSERT_EQ(p.Process(m), 1);
  EXPECT_NEAR(m.Row(3).x, 0.0f, 1e-4f);
  EXPECT_NEAR(m.Row(3).y, 1.0f, 1e-4f);
  int steps = 1;
  while (p.Process(m) == 1) ++steps;
  EXPECT_EQ(steps, 28);
  EXPECT_EQ(p.currPath, -1);
  EXPECT_EQ(p.Process(m), -1);
}

// With stayOnCurrentPath play stops on the path's last frame time and the
// camera stays there; backward play stops exactly on its end; a play-head
// that would go below 0 stops without a new matrix.
TEST(CamPath, StopsOnTheLastFrameOrOnABackwardEnd) {
  CamTest::Clock clock;
  Path a = Numbered(30, 30.0f, 0), b = Numbered(30, 30.0f, 1);
  Player pl({&a, &b});
  CamPath_LinearAnimation& p = pl.p;
  Matrix43 m;
  p.StayOnCurrentPath(true);
  int r = 0, steps = 0;
  while ((r = p.Process(m)) == 0) ++steps;
  EXPECT_EQ(r, -1);
  EXPECT_EQ(steps, 28);
  for (int again = 0; again < 3; ++again) {
    EXPECT_EQ(p.Process(m), -1);
    EXPECT_EQ(p.currPath, 0);
    EXPECT_NEAR(p.GetCurrentTime(), 29.0f * kFrame, 1e-6f);
    EXPECT_NEAR(m.Row(3).x, 29.0f, 1e-4f);
  }

  ASSERT_TRUE(p.SetInterval(20.5f * kFrame, 10.0f * kFrame, -1.0f));
  steps = 0;
  while ((r = p.Process(m)) == 0) ++steps;
  EXPECT_EQ(steps, 10);  // 20.5 down to 10.5 frames, then the end
  EXPECT_EQ(p.GetCurrentTime(), 10.0f * kFrame);
  EXPECT_NEAR(m.Row(3).x, 10.5f, 1e-4f);

  ASSERT_TRUE(p.SetInterval(0.01f, 0.0f, -1.0f));
  Matrix43 untouched;
  untouched.SetTranslation(KyrMath::Vector3(-7.0f, -7.0f, -7.0f));
  m = untouched;
  EXPECT_EQ(p.Process(m), -1);
  EXPECT_EQ(m, untouched);
  EXPECT_EQ(p.GetCurrentTime(), 0.01f);
}

// An interval ending past the path's last frame is refused and changes
// nothing; one ending on it, by its frame number, is taken.
TEST(CamPath, RefusesAnIntervalEndingPastTheLastFrame) {
  Path a = Numbered(30, 30.0f, 0);
  Player pl({&a});
  CamPath_LinearAnimation& p = pl.p;
  p.SetTime(0.25f);
  EXPECT_FALSE(p.SetInterval(0.0f, 1.0f, 1.0f));
  EXPECT_FALSE(p.SetInterval(0.0f, 29.1f * kFrame, 1.0f));
  EXPECT_EQ(p.GetCurrentTime(), 0.25f);
  EXPECT_NEAR(p.GetEndTime(), 29.0f * kFrame, 1e-6f);
  // The last frame by its number (29 x 1/30 rounds above 1 - 1/30).
  EXPECT_TRUE(p.SetInterval(0.1f, p.TimeFromFrame(29), -1.0f));
  EXPECT_EQ(p.GetCurrentTime(), 0.1f);
  EXPECT_EQ(p.GetStartTime(), 0.1f);
  EXPECT_EQ(p.animSpeedAndDir, -1.0f);
}

// After play ran past the last path the conversions refer to the first
// path again (here at 30 Hz, the second at 10 Hz).
TEST(CamPath, ConversionsAfterTheEndReferToTheFirstPath) {
  CamTest::Clock clock;
  Path a = Numbered(3, 30.0f, 0), b = Numbered(2, 10.0f, 1);
  Matrix43 m;
  struct Case {
    const char* what;
    std::function<void(CamPath_LinearAnimation&)> check;
  };
  const Case cases[] = {
      {"TimeFromFrame", [](CamPath_LinearAnimation& p) { EXPECT_NEAR(p.TimeFromFrame(3), 0.1f, 1e-6f); }},
      {"FrameFromTime", [](CamPath_LinearAnimation& p) { EXPECT_EQ(p.FrameFromTime(0.51f), 15); }},
      {"GetCurrentFrame", [](CamPath_LinearAnimation& p) {
         p.SetTime(0.21f);
         EXPECT_EQ(p.GetCurrentFrame(), 6);
       }},
      {"SetFrame", [](CamPath_LinearAnimation& p) {
         p.SetFrame(6);
         EXPECT_NEAR(p.GetCurrentTime(), 0.2f, 1e-6f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Player pl({&a, &b});
    while (pl.p.Process(m) >= 0) {
    }
    ASSERT_EQ(pl.p.currPath, -1);
    c.check(pl.p);
    EXPECT_EQ(pl.p.currPath, 0);
  }
}

// A path sampled faster than the game's frames still ends: the play-head
// that steps over the path's end moves on instead of wrapping into a second
// pass.
TEST(CamPath, APathFasterThanTheFramesEnds) {
  CamTest::Clock clock;
  Path a = Numbered(60, 60.0f, 0);
  Player pl({&a});
  Matrix43 m;
  int steps = 0;
  while (pl.p.Process(m) == 0 && steps < 100) ++steps;
  EXPECT_EQ(steps, 29);
  EXPECT_EQ(pl.p.currPath, -1);
}

// AddCamPath beyond the capacity stores nothing and warns; a player without
// paths answers -1.
TEST(CamPath, AddingBeyondTheCapacityWarnsAndNoPathsPlayNothing) {
  Path a = Numbered(2, 30.0f, 0);
  CamTest::Heap heap;
  CamPath_LinearAnimation p(&heap, 1);
  int i = 1;
  {
    CamTest::Log log;
    p.AddCamPath(a.anim(), i);
    EXPECT_TRUE(log.Has(" -- warning did not add CamPath animation: 1\n")) << log.Text();
  }
  EXPECT_EQ(i, 1);
  EXPECT_EQ(p.GetCamPath(0), nullptr);
  CamPath_LinearAnimation none;
  none.Reset();
  Matrix43 m;
  EXPECT_EQ(none.Process(m), -1);
  EXPECT_FALSE(none.GetCurrentCamAtTime(m, 0.0f));
  EXPECT_EQ(none.TimeFromFrame(4), 0.0f);
}

// Records the player refuses before a shot takes them.
TEST(CamPath, DamagedRecordsAreNotSound) {
  const Path good = Numbered(4, 30.0f, 0);
  ASSERT_TRUE(CamPath_LinearAnimation::PathIsSound(good.words.data(), good.bytes()));
  struct Case {
    const char* what;
    std::function<void(SRT_LinearAnimation&, uint32_t&)> damage;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"no frames", [](SRT_LinearAnimation& h, uint32_t&) { h.nFrames = 0; }},
      {"more frames than bytes", [](SRT_LinearAnimation& h, uint32_t&) { h.nFrames = 5; }},
      {"channels 0", [](SRT_LinearAnimation& h, uint32_t&) { h.channels = 0; }},
      {"channels 9", [](SRT_LinearAnimation& h, uint32_t&) { h.channels = 9; }},
      {"size past the element", [](SRT_LinearAnimation& h, uint32_t&) { h.fileSize += 4; }},
      {"cut short", [](SRT_LinearAnimation&, uint32_t& bytes) { bytes -= 4; }},
      {"header only", [](SRT_LinearAnimation&, uint32_t& bytes) { bytes = 16; }},
      {"rate 0", [](SRT_LinearAnimation& h, uint32_t&) { h.frameHZ = 0.0f; }},
      {"frame time 0", [](SRT_LinearAnimation& h, uint32_t&) { h.frameDuration = 0.0f; }},
      {"length not a number", [nan](SRT_LinearAnimation& h, uint32_t&) { h.animationDuration = nan; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Path p = good;
    uint32_t bytes = p.bytes();
    c.damage(*p.anim(), bytes);
    CamTest::Log log;
    EXPECT_FALSE(CamPath_LinearAnimation::PathIsSound(p.data(), bytes));
    EXPECT_TRUE(log.Has("<< err")) << log.Text();
  }
}
