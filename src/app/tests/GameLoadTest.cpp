// The game load against the recording doubles of the world, its loaders and
// the game modes, the player definitions, the race phase hooks and the
// front-end background.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "app/AppProcs.h"
#include "app/FrontEnd.h"
#include "app/HyAppGame.h"
#include "app/core/HyApp.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/fw/UxGameMgr.h"
#include "doubles/Doubles.h"
#include "frontend/FeDB.h"
#include "frontend/save/SaveRules.h"
#include "game/race/RaceGameplay.h"
#include "mkdisc/DiscContent.h"
#include "platform/cdvd/Cdvd.h"
#include "platform/console/devices/Devices.h"
#include "platform/gs/Vsync.h"
#include "platform/host/scriptinput/ScriptInput.h"
#include "platform/kernel/Clock.h"
#include "platform/pad/PadSource.h"
#include "platform/sif/Sif.h"
#include "support/TestPaths.h"

namespace {

using Calls = std::vector<std::string>;

// Turns front-end choices into racers, loader calls and a final game state, and checks each of
// these from the outside. A test sets fields of g_HyAppFeDB and the app configuration, runs an
// entry point such as CreatePlayerDefs, LoadGame or FeBackgroundLoad, then reads the call names
// and arguments that the doubles put in one shared log. Tests of the player definitions need only
// SetUp, while tests that load something call Start first. The computer line-up lives in the
// temporary player file with a copy in the backup file, so one CreatePlayerDefs call can affect
// the next.
class GameLoad : public AppFixture {
 protected:
  // The player files are globals that outlive a test, so they are emptied here and again in
  // TearDown; a line-up left by one test would otherwise reach the next.
  void SetUp() override {
    AppFixture::SetUp();
    g_HyAppFeDB.numPlayers = 1;
    Doubles::Install();
    *TmpGetTempPlayerFile() = HyPlayerFile{};
    *TmpGetBackupPlayerFile() = HyPlayerFile{};
    // Five computer racers and one human are the base case, which gives six definitions in a
    // single combo race.
    auto& ai = app().memStore.config.aiConfig;
    ai.aiEnabled = 1;
    ai.numCpuPlayers = 5;
  }
  void TearDown() override {
    AppFixture::TearDown();
    *TmpGetTempPlayerFile() = HyPlayerFile{};
    *TmpGetBackupPlayerFile() = HyPlayerFile{};
  }
  // Start-up on a disc made like the sample disc, ready for a game load.
  void Start() {
    AppFixture::Start();
    DoInit(0);
    // SetDefault works on the same database SetUp wrote to, so the player count and the computer
    // racers are set again after it.
    g_HyAppFeDB.SetDefault();
    g_HyAppFeDB.numPlayers = 1;
    auto& ai = app().memStore.config.aiConfig;
    ai.aiEnabled = 1;
    ai.numCpuPlayers = 5;
    // Start-up may record calls of its own; emptying the list lets a test compare the whole list
    // with what its own action caused.
    Log().calls.clear();
  }
  static Doubles::Log& Log() { return Doubles::TheLog(); }
  // Copies the definitions out of the array that CreatePlayerDefs hands back, using its return
  // value as the length, so a test can hold the results of two calls side by side.
  static std::vector<PlayerDef> Defs() {
    PlayerDef* defs = nullptr;
    const int n = CreatePlayerDefs(&defs);
    return std::vector<PlayerDef>(defs, defs + n);
  }
};

// --- Player definitions -------------------------------------------------------

TEST_F(GameLoad, TheNumberOfDefinitionsFollowsModeRaceTypeEventAndTheComputerRacers) {
  // One human with five computer racers gives 1 + 5 = 6. With two humans a combo race adds just
  // one computer racer, 2 + 1 = 3, whatever the configured five. Trick and time races, free ride
  // and rescue add none. A request for nine is cut to seven, since 1 + 7 fills the eight places.
  const struct {
    ModeID mode;
    RaceTypeID raceType;
    EventID event;
    int players, aiEnabled, numCpu, defs;
  } cases[] = {
      {cModeSingle, cRaceTypeCombo, cEventRace, 1, 1, 5, 6},
      {cModeSeason, cRaceTypeCombo, cEventRace, 1, 1, 5, 6},
      {cModeSingle, cRaceTypeCombo, cEventRace, 2, 1, 5, 3},
      {cModeSingle, cRaceTypeTrick, cEventRace, 2, 1, 5, 2},
      {cModeSingle, cRaceTypeTime, cEventRace, 1, 1, 5, 1},
      {cModeSingle, cRaceTypeCombo, cEventFreeRide, 2, 1, 5, 2},
      {cModeRescue, cRaceTypeCombo, cEventRace, 1, 1, 5, 1},
      {cModeSingle, cRaceTypeCombo, cEventRace, 1, 0, 5, 1},
      // More computer racers than the 8 definitions hold are cut to fit
      // (the draw of a free rider would otherwise never end), and a
      // negative count means none.
      {cModeSingle, cRaceTypeCombo, cEventRace, 1, 1, 9, 8},
      {cModeSingle, cRaceTypeCombo, cEventRace, 1, 1, 7, 8},
      {cModeSingle, cRaceTypeCombo, cEventRace, 1, 1, -3, 1},
  };
  // Each row writes every setting the count depends on, so no row inherits one from the row
  // before. The player files are not emptied between rows.
  for (const auto& c : cases) {
    g_HyAppFeDB.mode = c.mode;
    g_HyAppFeDB.raceType = c.raceType;
    g_HyAppFeDB.event = c.event;
    g_HyAppFeDB.numPlayers = static_cast<uint8_t>(c.players);
    app().memStore.config.aiConfig.aiEnabled = c.aiEnabled;
    app().memStore.config.aiConfig.numCpuPlayers = c.numCpu;
    const auto defs = Defs();
    EXPECT_EQ(static_cast<int>(defs.size()), c.defs)
        << "mode " << c.mode << " race type " << c.raceType << " event " << c.event << " players " << c.players
        << " cpus " << c.numCpu;
    // Humans come first in the array, so the computer racers start at index players. The set drops
    // repeats: five computer racers with one rider used twice would give 4 + 1 = 5 instead of 6.
    std::set<std::string> riders;
    for (size_t i = static_cast<size_t>(c.players); i < defs.size(); ++i) riders.insert(defs[i].riderName);
    EXPECT_EQ(riders.size() + static_cast<size_t>(c.players), defs.size()) << "computer riders repeat";
  }
}

TEST_F(GameLoad, ASingleRaceFillsThePlayersAndDrawsDistinctComputerRidersIntoTheLineUp) {
  FeDB& fe = g_HyAppFeDB;
  // Wetsuit 3 and decal 2 differ from the variation 1 that computer racers get, so a mix-up
  // between the two kinds of racer shows.
  fe.rider = cRiderSWEDEN;
  fe.wetsuit = cWetsuit3;
  fe.craft = cCraftJAPAN;
  fe.decal = cDecal2;
  const auto defs = Defs();
  ASSERT_EQ(defs.size(), 6u);
  EXPECT_TRUE(defs[0].human);
  EXPECT_STREQ(defs[0].riderName, "Sweden");
  EXPECT_STREQ(defs[0].playerInfo.name, "Sweden");
  EXPECT_STREQ(defs[0].craftName, "Japan");
  EXPECT_STREQ(defs[0].craftInfo.name, "Japan");
  EXPECT_EQ(defs[0].riderWetsuitVariation, 3);
  EXPECT_EQ(defs[0].craftPaintVariation, 2);
  EXPECT_EQ(defs[0].playerInfo.id, 0);

  // Indexed by the rider number stored in the line-up, so the order of these keys must follow the
  // rider ids.
  const char* const riderKeys[] = {"USA", "France", "Sweden", "Spain", "Russia", "Italy", "Brazil", "Japan"};
  // Starts with the human's rider, so a final size of six also proves that no computer racer took
  // Sweden.
  std::set<std::string> riders{"Sweden"};
  const HyPlayerFile* file = TmpGetTempPlayerFile();
  for (int k = 0; k < 5; ++k) {
    const PlayerDef& d = defs[1 + k];
    EXPECT_FALSE(d.human);
    EXPECT_EQ(d.riderWetsuitVariation, 1);
    EXPECT_EQ(d.craftPaintVariation, 1);
    // Line-up entry k belongs to definition 1 + k, because definition 0 is the human.
    const int r = file->cpuRiders[k];
    // These two checks must stop the test, as r is the index into riderKeys just below.
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 8);
    EXPECT_STREQ(d.riderName, riderKeys[r]) << k;
    const char* craft = nullptr;
    // Craft ids run two above the rider ids of the same nation: rider 3, Spain, has craft id 5.
    ASSERT_TRUE(CraftIDtoNames(static_cast<CraftID>(r + 2), &craft));
    EXPECT_STREQ(d.craftName, craft) << "the craft of the rider's nation";
    riders.insert(d.riderName);
  }
  EXPECT_EQ(riders.size(), 6u);
  // Compares all eight entries, including the three that five computer racers leave unused.
  EXPECT_EQ(std::memcmp(TmpGetBackupPlayerFile()->cpuRiders, file->cpuRiders, 8), 0) << "the line-up is backed up";
}

TEST_F(GameLoad, ALaterSeasonRaceKeepsTheLineUpAndMendsADamagedOne) {
  FeDB& fe = g_HyAppFeDB;
  fe.mode = cModeSeason;
  fe.rider = cRiderUSA;
  fe.track = cTrackLake;
  const auto first = Defs();
  ASSERT_EQ(first.size(), 6u);

  // Only the track changes between the two calls, which is enough to make the second one keep the
  // stored line-up.
  fe.track = cTrackCanyon;
  // No rider has the number -7, so a backup written again by the second call would lose these
  // marks.
  const int8_t marked[8] = {-7, -7, -7, -7, -7, -7, -7, -7};
  std::memcpy(TmpGetBackupPlayerFile()->cpuRiders, marked, 8);
  const auto second = Defs();
  ASSERT_EQ(second.size(), 6u);
  for (int k = 1; k < 6; ++k) EXPECT_STREQ(second[k].riderName, first[k].riderName) << k;
  EXPECT_EQ(std::memcmp(TmpGetBackupPlayerFile()->cpuRiders, marked, 8), 0) << "a kept line-up is not written again";

  // A damaged save: out of range, the player's own rider, a repeat.
  HyPlayerFile* file = TmpGetTempPlayerFile();
  // 12 is above the last rider, 7; the second entry is the human's own rider; the first 3 is
  // usable and the next one repeats it; -1 is below the range. The last three entries lie beyond
  // the five computer racers.
  const int8_t damaged[8] = {12, cRiderUSA, 3, 3, -1, 0, 0, 0};
  std::memcpy(file->cpuRiders, damaged, 8);
  const auto mended = Defs();
  ASSERT_EQ(mended.size(), 6u);
  // Human included, so six different names mean that the replacements clash neither with each
  // other nor with the player.
  std::set<std::string> riders;
  for (const auto& d : mended) riders.insert(d.riderName);
  EXPECT_EQ(riders.size(), 6u);
  // Entry 2 of the line-up feeds definition 3, and rider 3 is Spain.
  EXPECT_STREQ(mended[3].riderName, "Spain") << "a usable stored rider is kept";
  for (int k = 0; k < 5; ++k) {
    EXPECT_GE(file->cpuRiders[k], 0);
    EXPECT_LT(file->cpuRiders[k], 8);
  }
  EXPECT_EQ(std::memcmp(TmpGetBackupPlayerFile()->cpuRiders, file->cpuRiders, 8), 0)
      << "the mended line-up is backed up";
}

TEST(GameKeys, RiderAndCraftIdsGiveTheirKeysAndNothingOutOfRange) {
  const char* key = nullptr;
  EXPECT_TRUE(RiderIDtoNames(cRiderJAPAN, &key));
  EXPECT_STREQ(key, "Japan");
  EXPECT_TRUE(CraftIDtoNames(cCraftGENERIC2, &key));
  EXPECT_STREQ(key, "Generic2");
  // Rider ids run from 0 to 7, so 8 is the first one outside. The key still holds the craft name
  // from the call above, so a null here shows that a failed lookup clears it.
  EXPECT_FALSE(RiderIDtoNames(static_cast<RiderID>(8), &key));
  EXPECT_EQ(key, nullptr);
  EXPECT_FALSE(CraftIDtoNames(static_cast<CraftID>(-1), &key));
  EXPECT_EQ(key, nullptr);
}

// --- The game load ------------------------------------------------------------

TEST_F(GameLoad, AComboRaceLoadsInOrderWithTheGameColumnAndTheRaceLoader) {
  Start();
  g_HyAppFeDB.numPlayers = 3;
  g_HyAppFeDB.rider = cRiderITALY;
  g_HyAppFeDB.rider2 = cRiderBRAZIL;
  app().LoadGame();
  const Doubles::Log& log = Log();
  // The whole list is compared, so order counts and an extra call fails too: the world is complete
  // before the game is made, and the race loader comes last. The first number after newGame is the
  // mode.
  EXPECT_EQ(log.calls, (Calls{"newWorld", "InitWorld", "loadWorld", "postInitWorld", "newGame 0 0", "loadRace"}));
  EXPECT_EQ(log.levelName, g_HyAppFeDB.GetTrackGobName());
  EXPECT_EQ(log.difficulty, g_HyAppFeDB.GetDifficultyName());
  // World and race loader must be handed the same level and difficulty, or the race data would not
  // belong to the loaded track.
  EXPECT_EQ(log.raceLevelName, log.levelName);
  EXPECT_EQ(log.raceDifficulty, log.difficulty);
  const auto& c = log.config;
  // Nine switches in one vector, so a failure prints them all at once. The single 0 is the
  // front-end animation data, which a race does without.
  EXPECT_EQ((std::vector<int>{c.loadWorldParticles, c.loadCraftParticles, c.loadCollisionRegions,
                              c.loadAnimatedSprites, c.loadFeAnimationDB, c.loadInGameAnimationDB, c.loadLevelTerrain,
                              c.loadInGameRiders, c.loadInGameTextures}),
            (std::vector<int>{1, 1, 1, 1, 0, 1, 1, 1, 1}));
  // Three players in the front end make two presentation riders.
  const auto& p = log.presConfig;
  EXPECT_EQ(p.loadHiResCraft, 0);
  EXPECT_EQ(p.numPresRiders, 2);
  EXPECT_EQ(p.numPresCraft, 0);
  EXPECT_STREQ(p.presRiderModelName[0], "Italy");
  EXPECT_STREQ(p.presRiderModelName[1], "Brazil");
  EXPECT_FLOAT_EQ(p.riderPos[1].y, 1.9f);
  EXPECT_FLOAT_EQ(p.riderFacingAngle[1], 90.0f);
  EXPECT_EQ(p.presRiderKtiName[0], nullptr);
  const AppSpecifiedData& r = log.request;
  EXPECT_EQ(r.inFrontEnd, 0);
  // Three humans plus the one computer racer that a combo race with several players gets.
  EXPECT_EQ(r.numberPlayerDefs, 4);
  EXPECT_EQ(r.difficulty, nullptr);
  EXPECT_EQ(r.gameMode, cModeSingle);
  EXPECT_EQ(r.raceType, cRaceTypeCombo);

  ASSERT_NE(app().game, nullptr);
  EXPECT_EQ(app().world, app().game->world);
  // Every racer knows its world and its game.
  ASSERT_EQ(app().world->numberAllPlayers, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(app().world->allPlayers[i]->hyWorld, app().world) << i;
    EXPECT_EQ(app().world->allPlayers[i]->hyRace, app().game) << i;
  }
  EXPECT_EQ(app().gameLoadFailed, 0);
  EXPECT_EQ(app().memStore.state, MemPartition::cGame);
}

TEST_F(GameLoad, RescueHasNoRaceLoaderAndTheConfiguredLevelWins) {
  Start();
  g_HyAppFeDB.mode = cModeRescue;
  // A configured start level takes the place of the track name from the front end.
  app().memStore.config.systemConfig.startLevel = "TESTLVL";
  app().LoadGame();
  // Rescue makes its world through a call of its own, and the load succeeds although no race
  // loader runs.
  EXPECT_EQ(Log().calls, (Calls{"newRescueWorld", "InitWorld", "loadWorld", "postInitWorld", "newGame 2 0"}));
  EXPECT_EQ(Log().levelName, "TESTLVL");
  EXPECT_NE(app().game, nullptr);
}

TEST_F(GameLoad, WithBothLabSwitchesNoWorldDataIsLoaded) {
  Start();
  app().memStore.config.appConfig.enableLabTools = 1;
  app().memStore.config.appConfig.enableLabLoad = 1;
  app().LoadGame();
  // Only loadWorld drops out of the usual list; the world is still set up and the game and race
  // loader still follow.
  EXPECT_EQ(Log().calls, (Calls{"newWorld", "InitWorld", "postInitWorld", "newGame 0 0", "loadRace"}));
  EXPECT_NE(app().game, nullptr);
}

// A failed world or race load, or a mode without a game object, ends the
// load with no game and no world; the pre-game step then goes straight back
// to the front end instead of racing a partial world.
TEST_F(GameLoad, AFailedLoadEndsWithoutAGameAndThePreGameAbortsToTheFrontEnd) {
  Start();
  // Each row breaks the load at a different step and names the last call to be recorded. A failed
  // world load stops before postInitWorld, while a failed race load comes after the game exists,
  // so that game has to be taken down again.
  const struct {
    bool failWorld, failRace;
    ModeID mode;
    const char* lastCall;
  } cases[] = {{true, false, cModeSingle, "loadWorld"},
               {false, true, cModeSingle, "loadRace"},
               {false, false, static_cast<ModeID>(7), "newGame 7 0"}};
  for (const auto& c : cases) {
    // Emptying the calls leaves the failure switches as they were, so both are written for every
    // row.
    Log().calls.clear();
    Log().failWorldLoad = c.failWorld;
    Log().failRaceLoad = c.failRace;
    g_HyAppFeDB.mode = c.mode;
    testing::internal::CaptureStderr();
    app().LoadGame();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("could not be loaded; back to the front end"), std::string::npos) << err;
    EXPECT_EQ(Log().calls.back(), c.lastCall);
    EXPECT_EQ(app().game, nullptr);
    EXPECT_EQ(app().world, nullptr);
    EXPECT_EQ(app().gameLoadFailed, 1);
    // The memory partition stays in its game state even though the load failed.
    EXPECT_EQ(app().memStore.state, MemPartition::cGame);
    // Read before the step runs: a return of 1 with this count unchanged means the step left
    // before it ran a frame.
    const uint32_t frames = gFrontEndFrames[cPreGameState];
    EXPECT_EQ(DoFrontEnd(cPreGameState), 1) << "the pre-game step aborts the game";
    EXPECT_EQ(gFrontEndFrames[cPreGameState], frames) << "no pre-race screen runs";
  }
  // The next good load clears the failure.
  Log().failWorldLoad = Log().failRaceLoad = false;
  g_HyAppFeDB.mode = cModeSingle;
  app().LoadGame();
  EXPECT_EQ(app().gameLoadFailed, 0);
  EXPECT_NE(app().game, nullptr);
}

// --- Race phase hooks -----------------------------------------------------------

TEST_F(GameLoad, ThePhaseHooksDriveTheModeTheAudioTheClockAndTheReplay) {
  Start();
  // The two-player frame rate applies only with two players; 25 is what the clock must report once
  // the race is entered.
  g_HyAppFeDB.numPlayers = 2;
  app().memStore.config.worldConfig.twoPlayerFPS = 25;
  app().LoadGame();
  ASSERT_NE(app().game, nullptr);
  Log().calls.clear();

  app().EnterPreRace();
  EXPECT_EQ(app().preRaceState, 0);
  app().EnterStartingLine();
  EXPECT_EQ(app().preRaceState, 1);
  app().BeginCountDown();
  app().EnterRace();
  EXPECT_EQ(app().gameTimeMan.GetNominalFPS(), 25u);
  // Set by hand so that ResetRace has something to clear.
  app().usingReplay = 1;
  app().ResetRace(HyGame::CraftController::cModePad);
  EXPECT_EQ(app().usingReplay, 0);
  // One list spans all five hooks, which fixes the order between hooks as well as within them. In
  // the reset the game goes first, then the replay, and the restart sound last.
  EXPECT_EQ(Log().calls, (Calls{"Sound::EnterPreRace", "Game::EnterStartingLine", "Sound::ExitPreRace",
                                "startAnimatingGroup StartGate", "Game::StartRace", "Sound::EnterRace", "Game::Reset",
                                "resetReplay 0", "Sound::RaceRestart"}));
}

// --- The front-end background ---------------------------------------------------

TEST_F(GameLoad, TheFrontEndBackgroundLoadsItsRidersAndCraftAndGetsACamera) {
  Start();
  ASSERT_TRUE(app().FeInit(true, "frontEnd"));
  app().Engine_Initialize();
  app().FeBackgroundLoad("FrontEndLevel");
  const Doubles::Log& log = Log();
  // The front end completes its world with fePostInitWorld instead of postInitWorld, and neither a
  // game nor a race loader follows.
  EXPECT_EQ(log.calls, (Calls{"newWorld", "InitWorld", "loadWorld", "fePostInitWorld"}));
  EXPECT_EQ(log.levelName, "FrontEndLevel");
  EXPECT_EQ(log.difficulty, "");
  EXPECT_EQ(log.request.inFrontEnd, 1);
  EXPECT_EQ(log.request.numberPlayerDefs, 0);
  // The reverse of a race load: front-end animations are loaded and in-game riders are not.
  EXPECT_EQ(log.config.loadFeAnimationDB, 1);
  EXPECT_EQ(log.config.loadInGameRiders, 0);
  const auto& p = log.presConfig;
  EXPECT_EQ(p.loadHiResCraft, 1);
  EXPECT_EQ(p.numPresRiders, 8);
  EXPECT_STREQ(p.presRiderModelName[7], "Japan");
  EXPECT_FLOAT_EQ(p.riderPos[3].z, -1.023f);
  EXPECT_FLOAT_EQ(p.riderFacingAngle[5], -40.5f);
  EXPECT_EQ(p.numPresCraft, 3);
  EXPECT_STREQ(p.presCraftModelName[2], "USA");
  // The third craft stands two steps of 8.42 from the start at -1.12, so at 15.72.
  EXPECT_FLOAT_EQ(p.craftPos[2].y, -1.12f + 8.42f * 2.0f);

  ASSERT_NE(app().world, nullptr);
  ASSERT_NE(app().feCam, nullptr);
  EXPECT_NE(app().feCam->eCam, nullptr);
  EXPECT_EQ(app().world->presentation.cam, app().feCam->eCam) << "the presentation draws through the background camera";

  // In the pause state the clock stands still; outside the front end the
  // background world is not simulated.
  auto* world = static_cast<Doubles::World*>(app().world);
  app().uxApp.appState = cPauseGameState;
  const unsigned clock = app().gameTimeMan.GetNominalFrameCount();
  // Host time moves on by kCpuHz ticks, so a clock that was still running would count more frames.
  Host::Clock::Advance(Host::Clock::kCpuHz);
  app().FeBackgroundProcess();
  EXPECT_EQ(app().gameTimeMan.GetNominalFrameCount(), clock);
  EXPECT_EQ(world->processCount, 0u);
  app().uxApp.appState = cFrontEndState;
  app().FeBackgroundProcess();
  EXPECT_EQ(world->processCount, 1u);
}

// A background world that cannot be loaded is dropped and never completed:
// the front end runs on without it, and says so.
TEST_F(GameLoad, AFailedFrontEndBackgroundLoadDropsItsWorld) {
  Start();
  ASSERT_TRUE(app().FeInit(true, "frontEnd"));
  app().Engine_Initialize();
  // This switch lives in the shared log, so the test turns it off again at its end.
  Log().failWorldLoad = true;
  testing::internal::CaptureStderr();
  app().FeBackgroundLoad("FrontEndLevel");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Log().calls, (Calls{"newWorld", "InitWorld", "loadWorld"})) << "no FePostInit";
  EXPECT_EQ(app().world, nullptr);
  EXPECT_NE(err.find("the front end's background world FrontEndLevel could not be loaded"), std::string::npos) << err;
  ASSERT_NE(app().feCam, nullptr) << "the front end keeps its camera";
  app().uxApp.appState = cFrontEndState;
  // With no world left, processing and display must both cope with the null pointer; getting
  // through the two calls is the check.
  app().FeBackgroundProcess();
  app().FeBackgroundDisplay();
  Log().failWorldLoad = false;
}

}  // namespace
