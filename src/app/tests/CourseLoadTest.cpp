// Every course of the sample disc loads as the program loads a race (the
// track chosen in the front-end database, one human and five computer
// racers) through the program's own links, and races: its AI maps and
// environment sounds are read, the racers start on the grid and, in the
// first twenty seconds after the start, every computer racer gets well away
// from it, riding the water between its jumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "AppFixture.h"
#include "app/AppProcs.h"
#include "app/core/HyApp.h"
#include "common/Ondel/WaterCraft.h"
#include "common/Ondel/WaterDomain.h"
#include "frontend/FeDB.h"
#include "game/audio/Sound.h"
#include "game/modes/HyRace.h"
#include "game/modes/Rescue.h"
#include "game/race/HyBaseGame.h"
#include "game/race/Players.h"
#include "game/world/AnimatedObjects.h"
#include "game/world/HyWorld.h"
#include "platform/cdvd/Cdvd.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/FileIo.h"

namespace {

// The program started on the sample disc, one player in the front end's
// database with its defaults.
void StartOnTheSampleDisc() {
  ASSERT_TRUE(Host::Disc::Mount(KYR_SAMPLE_DISC));
  Host::FileIo::SetDataRoot(KYR_SAMPLE_DISC);
  g_HyApp->Init();
  ASSERT_TRUE(g_HyApp->rc);
  DoInit(0);
  g_HyAppFeDB.SetDefault();
  g_HyAppFeDB.numPlayers = 1;
}

class CourseLoad : public AppFixture, public ::testing::WithParamInterface<TrackID> {};

TEST_P(CourseLoad, TheRaceLoadsAndTheComputerRacersSetOff) {
  ASSERT_NO_FATAL_FAILURE(StartOnTheSampleDisc());
  g_HyAppFeDB.track = GetParam();
  auto& ai = app().memStore.config.aiConfig;
  ai.aiEnabled = 1;
  ai.numCpuPlayers = 5;
  app().LoadGame();
  HyBaseGame* game = app().game;
  ASSERT_TRUE(game && game->world) << "the race did not load";
  HyWorld* world = game->world;
  ASSERT_EQ(world->GetNumberTotalPlayers(), 6);
  ASSERT_EQ(world->GetNumberCpuPlayers(), 5);
  auto* race = dynamic_cast<HyRace*>(game);
  ASSERT_NE(race, nullptr);
  EXPECT_TRUE(race->aiMap && race->aiZoneMap) << "the AI maps were not read";
  EXPECT_GT(app().sound->env_sound.nSounds, 0) << "no environment sounds";

  game->EnterStartingLine();
  app().BeginCountDown();
  game->StartRace();
  KyrMath::Vector3 grid[5];
  for (int i = 0; i < 5; ++i) grid[i] = world->GetCpuPlayer(i)->GetWaterCraft()->position;
  // Each racer's lowest and highest point of the run over the water under
  // it (a course may step down), and whether it rode the water in the last
  // five seconds (between jumps).
  OndelEngine::WaterDomain* water = world->GetWaterDomain();
  ASSERT_NE(water, nullptr);
  auto overWater = [water](const KyrMath::Vector3& p) {
    float surface = 0.0f;
    KyrMath::Vector2 uv(0.0f, 0.0f);
    OndelEngine::WaterSurfacePatch* wsp = nullptr;
    if (!water->FindSurfaceIntersection(KyrMath::Vector3(p.x, p.y, 0.0f), surface, uv, wsp)) surface = 0.0f;
    return p.z - surface;
  };
  float low[5], high[5];
  bool rode[5] = {};
  for (int i = 0; i < 5; ++i) low[i] = high[i] = overWater(grid[i]);
  for (int frame = 0; frame < 20 * 30; ++frame) {
    Host::Clock::Advance(Host::Clock::kCpuHz / 30);
    app().Process();
    for (int i = 0; i < 5; ++i) {
      const float z = overWater(world->GetCpuPlayer(i)->GetWaterCraft()->position);
      low[i] = std::min(low[i], z), high[i] = std::max(high[i], z);
      if (frame >= 15 * 30 && std::fabs(z) < 1.5f) rode[i] = true;
    }
  }
  for (int i = 0; i < 5; ++i) {
    const KyrMath::Vector3 p = world->GetCpuPlayer(i)->GetWaterCraft()->position;
    SCOPED_TRACE("computer racer " + std::to_string(i));
    EXPECT_GT(std::hypot(p.x - grid[i].x, p.y - grid[i].y), 150.0f) << "stayed near the grid";
    EXPECT_TRUE(rode[i]) << "not on the water in the last five seconds";
    EXPECT_GT(low[i], -3.0f) << "under the channel's floor";
    EXPECT_LT(high[i], 20.0f) << "thrown into the air";
  }
}

std::string CourseName(const ::testing::TestParamInfo<TrackID>& info) {
  static const char* const kNames[9] = {"", "Lake", "Swamp", "Canyon", "Jungle", "Arctic", "Hawaii", "Atlantis", "City"};
  return kNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(EveryCourse, CourseLoad,
                         ::testing::Values(cTrackLake, cTrackSwamp, cTrackCanyon, cTrackJungle, cTrackArctic, cTrackHawaii,
                                           cTrackAtlantis, cTrackCity),
                         CourseName);

// Every rescue world loads as the program loads a time-attack rescue: a
// rescue world with its docks and victims, no AI race, the first world's
// environment sounds; the human waits on the water above the origin, rides
// off at "GO!" and the count-down runs.
class RescueLoad : public AppFixture, public ::testing::WithParamInterface<RescueID> {};

TEST_P(RescueLoad, TheWorldLoadsWithItsDocksAndVictimsAndTheCountDownRuns) {
  ASSERT_NO_FATAL_FAILURE(StartOnTheSampleDisc());
  g_HyAppFeDB.mode = cModeRescue;
  g_HyAppFeDB.rescue = GetParam();
  g_HyAppFeDB.rescueType = cRescueTypeTimeAttack;
  app().LoadGame();
  auto* rescue = dynamic_cast<HyRescue*>(app().game);
  ASSERT_TRUE(rescue && rescue->RescueWorld()) << "the rescue did not load";
  HyRescueWorld* world = rescue->RescueWorld();
  EXPECT_EQ(world->GetNumDocks(), 3);
  EXPECT_EQ(world->maxNumVictims, 8);
  EXPECT_EQ(world->GetNumVictims(), 8) << "every victim region places a victim";
  ASSERT_GE(world->GetNumberHumanPlayers(), 1);
  if (GetParam() == cRescueJungle)
    EXPECT_GT(app().sound->env_sound.nSounds, 0) << "no environment sounds";
  else
    EXPECT_EQ(app().sound->env_sound.nSounds, 0);

  // The pre-game step, then the starting line and "GO!".
  rescue->Init();
  rescue->InitOSD();
  rescue->EnterStartingLine();
  app().BeginCountDown();
  rescue->StartRace();
  OndelEngine::WaterCraft* craft = world->GetHumanPlayer(0)->GetWaterCraft();
  EXPECT_NEAR(craft->position.z, 0.0f, 1.0f) << "not on the water above the origin";
  for (int frame = 0; frame < 5 * 30; ++frame) {
    Host::Clock::Advance(Host::Clock::kCpuHz / 30);
    app().Process();
  }
  EXPECT_FALSE(rescue->freeRideFlag);
  EXPECT_LT(rescue->GetSplitTime(0), HyRescue::cTimeOnePlayer - 3.0f);
  EXPECT_NEAR(craft->position.z, 0.0f, 1.5f) << "not on the water";
  // Every victim on the water with a float of its own, shown.
  std::set<int> floats;
  for (int k = 0; k < world->GetNumVictims(); ++k) {
    SCOPED_TRACE(k);
    const int a = world->victimObject[k];
    ASSERT_GE(a, 0) << "no float";
    floats.insert(a);
    EXPECT_TRUE(world->GetAnimatedObjects()->GetAnimDrawObject(a));
    EXPECT_NEAR(world->GetVictim(k)->pos.z, 0.0f, 1.0f);
  }
  EXPECT_EQ(floats.size(), size_t(world->GetNumVictims()));
}

INSTANTIATE_TEST_SUITE_P(EveryRescueWorld, RescueLoad, ::testing::Values(cRescueJungle, cRescueArctic, cRescueCanyon),
                         [](const ::testing::TestParamInfo<RescueID>& info) {
                           return std::string(info.param == cRescueJungle   ? "Jungle"
                                              : info.param == cRescueArctic ? "Arctic"
                                                                            : "Canyon");
                         });

}  // namespace
