#include <gtest/gtest.h>

#include <cstdint>

#include "common/KyrGame/ZGameTimeManager.h"

using KyrGame::ZGameTimeManager;

TEST(GameClock, ResetRates) {
  struct {
    unsigned fps;
    float frame;
    int ticks;
    int sanity;
  } cases[] = {
      {30, 1.0f / 30.0f, 160, 240},
      {25, 0.04f, 192, 288},
      {60, 1.0f / 60.0f, 80, 120},
      {7, 1.0f / 7.0f, 685, 1028},  // integer division
      {0, 1.0f / 30.0f, 160, 240},  // no rate: the clock runs at 30
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.fps);
    ZGameTimeManager t;
    t.Update(5, -1);
    t.Update(9, -1);
    t.Reset(c.fps);
    EXPECT_EQ(t.GetNominalFPS(), c.fps ? c.fps : 30u);
    EXPECT_FLOAT_EQ(t.GetNominalFrameTime(), c.frame);
    EXPECT_EQ(t.nominalFrameTime_4800, c.ticks);
    EXPECT_EQ(t.systemRealFrameTimeSanityLimit_4800, c.sanity);
    EXPECT_EQ(t.GetGameFrameTime_4800(), c.ticks);
    EXPECT_FLOAT_EQ(t.GetRealFrameTime(), c.frame);
    EXPECT_EQ(t.GetNominalFrameCount(), 0u);
    EXPECT_EQ(t.GetGameEllapsedTime_4800(), 0);
    EXPECT_EQ(t.realEllapsedTime_4800, 0);
    EXPECT_EQ(t.GetNominalEllapsedTime(), 0.0f);
    EXPECT_TRUE(t.isFirstUpdate);
    // Reset keeps the last system times and real frame ticks.
    EXPECT_EQ(t.systemRealEllapsedTime_4800, 9);
    EXPECT_EQ(t.systemRealPreviousEllapsedTime_4800, 5);
    EXPECT_EQ(t.realFrameTime_4800, 160);
  }
}

TEST(GameClock, UpdatesFollowTheNominalRateAndGivenGameTimes) {
  ZGameTimeManager t;  // as Reset(30)
  EXPECT_EQ(t.GetNominalFPS(), 30u);

  // The first update only counts the frame and records the system time.
  t.Update(123456, -1);
  EXPECT_EQ(t.GetNominalFrameCount(), 1u);
  EXPECT_FLOAT_EQ(t.GetNominalEllapsedTime(), 1.0f / 30.0f);
  EXPECT_EQ(t.GetGameEllapsedTime_4800(), 0);
  EXPECT_EQ(t.GetRealEllapsedTime(), 0.0f);
  EXPECT_EQ(t.systemRealEllapsedTime_4800, 123456);

  // Steps: {system time, game time} -> real clock, game clock, game frame, previous.
  struct {
    int system, game;
    int real, gameClock, gameFrame, previous;
  } steps[] = {
      {-50, -1, 160, 160, 160, 0},     // any system time: one nominal frame
      {999999, -1, 320, 320, 160, 160},
      {0, 800, 480, 800, 480, 320},    // a replay's time sets the game clock
      {0, 1000, 640, 1000, 200, 800},  // real clock still advances by 160
      {0, 1000, 800, 1000, 0, 1000},   // game time standing still
      {0, -1, 960, 960, 160, 1000},    // back to following the real clock
      {0, 0, 1120, 0, -960, 960},      // game time 0 counts as given
  };
  int frames = 1;
  for (auto& s : steps) {
    SCOPED_TRACE(s.real);
    t.Update(s.system, s.game);
    ++frames;
    EXPECT_EQ(t.GetNominalFrameCount(), static_cast<unsigned>(frames));
    EXPECT_EQ(t.realEllapsedTime_4800, s.real);
    EXPECT_EQ(t.realFrameTime_4800, 160);
    EXPECT_EQ(t.GetGameEllapsedTime_4800(), s.gameClock);
    EXPECT_EQ(t.GetGameFrameTime_4800(), s.gameFrame);
    EXPECT_EQ(t.gamePreviousEllapsedTime_4800, s.previous);
    EXPECT_FLOAT_EQ(t.GetRealEllapsedTime(), s.real / 4800.0f);
    EXPECT_FLOAT_EQ(t.GetGameEllapsedTime(), s.gameClock / 4800.0f);
    EXPECT_FLOAT_EQ(t.GetGameFrameTime(), s.gameFrame / 4800.0f);
    EXPECT_FLOAT_EQ(t.GetRealFrameTime(), 160 / 4800.0f);
    EXPECT_EQ(t.systemRealEllapsedTime_4800, s.system);
  }

  // A reset mid-run starts over: the next update again moves nothing.
  t.Reset(30);
  t.Update(0, 5000);
  EXPECT_EQ(t.GetGameEllapsedTime_4800(), 0);
  t.Update(0, -1);
  EXPECT_EQ(t.GetGameEllapsedTime_4800(), 160);
}

TEST(GameClock, TickCountersWrapInsteadOfOverflowing) {
  ZGameTimeManager t;
  t.Update(0, -1);
  t.realEllapsedTime_4800 = 2147483600;
  t.Update(0, -1);
  EXPECT_EQ(t.realEllapsedTime_4800, static_cast<int32_t>(2147483600u + 160u));
  EXPECT_LT(t.GetGameEllapsedTime_4800(), 0);  // the game clock follows it round
  t.gameEllapsedTime_4800 = INT32_MIN;
  t.Update(0, 1);
  EXPECT_EQ(t.GetGameFrameTime_4800(), -2147483647);
}
