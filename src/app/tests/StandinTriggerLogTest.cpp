// The stand-in game modes write one log line for each trigger call the
// world's dispatch hands them, and end the game two minutes of race steps
// after the start.
#include <gtest/gtest.h>

#include <string>

#include "app/standins/HyBaseGame.h"
#include "common/KyrCore/ZLog.h"
#include "common/fw/UxApp.h"
#include "common/fw/UxGameMgr.h"
#include "game/world/World.h"

namespace {

TEST(StandinGame, EveryTriggerHandlerWritesItsLine) {
  HyRace race(nullptr, nullptr);
  HyBaseGame& mode = race;
  HumanPlayer player;
  player.id_player = 3;
  const bool wasEnabled = KyrCore::DiagnosticsEnabled();
  KyrCore::SetDiagnosticsEnabled(true);
  testing::internal::CaptureStderr();
  mode.ProcessTurboGate(&player, nullptr);
  mode.ProcessStartLine(&player);
  mode.ProcessFinishLine(&player);
  mode.ProcessOutOfBounds(&player);
  mode.ProcessTimedOutOfBounds(&player, nullptr);
  mode.ProcessMultiplier(&player, nullptr);
  const std::string log = testing::internal::GetCapturedStderr();
  KyrCore::SetDiagnosticsEnabled(wasEnabled);
  EXPECT_EQ(log,
            "ProcessTurboGate player 3\nProcessStartLine player 3\nProcessFinishLine player 3\n"
            "ProcessOutOfBounds player 3\nProcessTimedOutOfBounds player 3\nProcessMultiplier player 3\n");
}

TEST(StandinGame, TheRaceEndsTheGameAfterTwoMinutesOfSteps) {
  EXPECT_EQ(kStandinRaceFrames, 120u * 30u);
  UxApp app{};
  UxApp* const was = gApp;
  gApp = &app;
  HyRace race(nullptr, nullptr);
  race.Init();
  for (uint32_t i = 0; i + 1 < kStandinRaceFrames; ++i) race.Process();
  EXPECT_EQ(app.gameOver, 0);
  race.Process();
  EXPECT_NE(app.gameOver, 0);
  race.Reset();
  EXPECT_EQ(race.frames, 0u);
  gApp = was;
}

}  // namespace
