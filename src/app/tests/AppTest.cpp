// Start-up, the engine's per-frame calls, the phase procedures (on the
// recording doubles of the subsystems) and the main loop of the program (on
// the program's own links), against a disc made like the sample disc.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/AppProcs.h"
#include "app/FrontEnd.h"
#include "app/core/FrontEndTextures.h"
#include "app/core/HyApp.h"
#include "common/fw/UxFrontEndMgr.h"
#include "common/fw/UxScreenPresentation.h"
#include "common/KyrCore/ZAllocator.h"
#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/Microcode/KyrMicrocode.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/fw/PadMgr.h"
#include "common/fw/UxGameMgr.h"
#include "mkdisc/DiscContent.h"
#include "platform/cdvd/Cdvd.h"
#include "platform/console/devices/Devices.h"
#include "platform/gs/Vsync.h"
#include "platform/host/scriptinput/ScriptInput.h"
#include "platform/kernel/Clock.h"
#include "platform/sif/Sif.h"
#include "platform/mem/Memory.h"
#include "platform/pad/PadSource.h"
#include "support/DemoRun.h"
#include "support/TestPaths.h"
#include "AppFixture.h"
#include "app/core/GameLinks.h"
#include "doubles/Doubles.h"
#include "game/modes/Modes.h"

namespace {

class App : public AppFixture {};

TEST(AppVolume, TheLaunchersVolumeBecomesAScaleOfAtMostOne) {
  const struct {
    unsigned volume;
    float scale;
  } cases[] = {{0, 0.0f}, {3, 0.3f}, {10, 1.0f}, {11, 1.0f}, {65535, 1.0f}};
  for (auto c : cases) EXPECT_FLOAT_EQ(MasterVolumeScale(c.volume), c.scale) << c.volume;
}

TEST_F(App, StartUpBringsTheConsoleStoreEngineAndRecordUp) {
  Host::Clock::Set(4321);
  Doubles::Install();
  Start();
  HyApp& a = app();
  EXPECT_EQ(Host::Sif::IopImage(), "cdrom0:\\RIPTYD\\MODULES\\IOPRP23.IMG;1");
  EXPECT_EQ(Host::Sif::LoadedModules().size(), 5u);
  EXPECT_EQ(a.memStore.state, MemPartition::cAppInit);
  EXPECT_NE(a.memStore.configGob, nullptr);

  // Seeded from the cycle counter (the configuration asks for no fixed seed).
  const int got = std::rand();
  std::srand(4321);
  EXPECT_EQ(std::rand(), got);

  EXPECT_EQ(gApp, &a.uxApp);
  EXPECT_EQ(a.uxApp.appState, cIntroState);
  EXPECT_EQ(UxGameMgr_MissingFrameProc(&a.uxApp), nullptr);
  EXPECT_EQ(a.uxApp.processOSProc, nullptr);
  EXPECT_EQ(a.uxApp.beepProc, nullptr);
  EXPECT_EQ(a.uxApp.frontEndProc, DoFrontEnd);
  EXPECT_EQ(a.uxApp.pauseAfterPeriods, 0);
  EXPECT_EQ(gPadMgr._combineJoyLeftAndDPad, 0);
  EXPECT_EQ(a.gameTimeMan.GetNominalFPS(), 30u);
  EXPECT_EQ(a.feMovieFlag, 100);
  // The audio is made from the application heap and started.
  ASSERT_NE(a.sound, nullptr);
  const uint32_t at = Host::Mem::ToAddr(a.sound);
  EXPECT_TRUE(at >= a.memStore.appHeap.heap && at < a.memStore.appHeap.tos)
      << "the audio lives in the application heap";
  EXPECT_EQ(Doubles::TheLog().calls, (std::vector<std::string>{"newSound", "Sound::Init"}));
  EXPECT_EQ(a.game, nullptr);
  EXPECT_EQ(a.txManStatic, nullptr);
  EXPECT_EQ(a.inGamePresData, nullptr);
}

TEST_F(App, TheSeedIsTheConfiguredOneOrElseTheCycleCounter) {
  Start();
  const struct {
    int32_t configured;
    uint32_t expected;
  } cases[] = {{1234, 1234}, {1, 1}, {0, 777}, {-5, 777}};
  for (auto c : cases) {
    Host::Clock::Set(777);
    app().memStore.config.systemConfig.gameIsDeterministic = c.configured;
    std::srand(c.expected);
    const int first = std::rand();
    app().SetSeed();
    EXPECT_EQ(std::rand(), first) << c.configured;
  }
}

TEST_F(App, WithoutTheConfigurationArchiveStartUpStopsAndRunTouchesNothing) {
  MountDisc("RIPTYD/GOBS/CFG.GOB");
  app().Init();
  EXPECT_EQ(app().rc, nullptr);
  EXPECT_EQ(gApp, nullptr);
  const uint64_t frame = Host::Vsync::Frame();
  app().Run();
  app().Shutdown();
  EXPECT_EQ(Host::Vsync::Frame(), frame);
  EXPECT_EQ(app().sound, nullptr) << "no audio is made when start-up stops before it";
}

TEST_F(App, ADamagedUIDatabaseIsRefusedAndARequiredOneStopsStartUp) {
  const struct {
    const char* file;
    bool starts;
  } cases[] = {{"RIPTYD/HY/gameass.adb", false}, {"RIPTYD/HY/credass.adb", false}, {"RIPTYD/HY/introass.adb", true}};
  for (const auto& c : cases) {
    delete g_HyApp;
    gApp = nullptr;
    g_HyApp = new HyApp();
    MountDisc("", c.file);
    testing::internal::CaptureStderr();
    app().Init();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(app().rc != nullptr, c.starts) << c.file;
    EXPECT_NE(err.find("is damaged"), std::string::npos) << err;
    if (c.starts) {
      EXPECT_EQ(app().memStore.introAdb, nullptr);
    }
  }
}

TEST_F(App, EachFrameUsesThePacketWriterOfItsParityAndStartsWithTheMicrocode) {
  Start();
  HyApp& a = app();
  ASSERT_TRUE(a.FeInit(false, "test"));
  a.Engine_Initialize();
  ASSERT_NE(a.txManStatic, nullptr);
  ASSERT_NE(a.doubleVDC[0], nullptr);
  ASSERT_NE(a.doubleVDC[1], nullptr);
  // Half the draw heap each, rounded down to 16 bytes.
  EXPECT_EQ(a.doubleVDC[0]->dmaEnd - a.doubleVDC[0]->dmaBase, 880640);

  for (int frame = 0; frame < 3; ++frame) {
    const uint32_t parity = a.rc->iFrame & 1;
    KyrEngine::VifDmaConstructor* used = a.doubleVDC[parity];
    KyrEngine::VifDmaConstructor* other = a.doubleVDC[parity ^ 1];
    const uint32_t otherSize = other->GetDmaSize();
    const uint8_t* list = a.rc->GetConstructionVDC()->dmaTop;
    a.Engine_SetupForFrame();
    EXPECT_GT(used->GetDmaSize(), 0u) << frame;
    EXPECT_EQ(other->GetDmaSize(), otherSize) << frame;

    // The list begins by referencing the microcode upload.
    const auto* program = static_cast<const uint8_t*>(KyrEngine::GetKyrVu1MicroCode());
    uint32_t head[4], tag[4];
    std::memcpy(head, program, 16);
    std::memcpy(tag, list, 16);
    EXPECT_EQ(tag[1], (Host::Mem::ToAddr(program) & 0x0FFFFFFFu) + 16) << frame;
    EXPECT_EQ(tag[0], (head[0] & ~(7u << 28)) | (3u << 28)) << frame;
    EXPECT_EQ(tag[2], (head[2] & ~(0x7Fu << 24)) | (0x10u << 24)) << frame;
    EXPECT_EQ(tag[3], head[3]) << frame;

    a.Engine_SyncAndFlip();
    // The writer of the new parity is empty again; the one just sent is kept.
    EXPECT_EQ(a.rc->iFrame & 1, parity ^ 1);
    EXPECT_EQ(other->GetDmaSize(), 0u) << frame;
    EXPECT_GT(used->GetDmaSize(), 0u) << frame;
  }

  KyrCore::SetZAssertCallback([](const char*, const char*, int, const char*, const char*) {});
  a.game = reinterpret_cast<HyBaseGame*>(&a);
  a.ResetGameObjects();
  EXPECT_EQ(a.txManStatic, nullptr);
  EXPECT_EQ(a.doubleVDC[0], nullptr);
  EXPECT_EQ(a.doubleVDC[1], nullptr);
  EXPECT_EQ(a.game, nullptr);
  EXPECT_EQ(a.world, nullptr);
  EXPECT_EQ(a.gc, nullptr);
  EXPECT_EQ(KyrCore::GetZAssertCallback(), nullptr);
}

// --- The main loop on the real phase procedures and the stand-ins ----------

struct FrontEndCall {
  int state;
  uint16_t appState;
  int32_t pauseControllerID;
  int32_t forcePauseFlag;
  unsigned clockFrames;
};
std::vector<FrontEndCall> gFeCalls;
int gFrontEndRunsLeft = 0;

// Records each front-end run and ends the program at the last front-end run.
int32_t RecordingFrontEnd(int state) {
  HyApp& a = *g_HyApp;
  gFeCalls.push_back({state, a.uxApp.appState, a.pauseControllerID, a.forcePauseFlag,
                      a.gameTimeMan.GetNominalFrameCount()});
  if (state == cFrontEndState && --gFrontEndRunsLeft < 0) {
    a.uxApp.terminateProcess = 1;
    return 1;
  }
  return DoFrontEnd(state);
}

std::vector<int> States() {
  std::vector<int> s;
  for (auto& c : gFeCalls) s.push_back(c.state);
  return s;
}

class MainLoop : public App {
 protected:
  void Run(int frontEndRuns) {
    gFeCalls.clear();
    gFrontEndRunsLeft = frontEndRuns;
    for (auto& n : gFrontEndFrames) n = 0;
    Start();
    app().uxApp.frontEndProc = RecordingFrontEnd;
    app().Run();
  }
};

// Cross every 40 fields from field `from` on: through the results and the
// post-race options, whenever they come.
std::string CrossesFrom(int from) {
  std::string script;
  for (int f = from; f < from + 800; f += 40)
    script += std::to_string(f) + " 0 Cross\n" + std::to_string(f + 4) + " 0 -\n";
  return script;
}

// The program's race, ended five seconds after it starts as if every racer
// had finished (an idle human never reaches the finish line).
class FiveSecondRace : public HyRace {
 public:
  using HyRace::HyRace;
  void Process() override {
    HyRace::Process();
    if (++frames >= 150 && gApp) gApp->gameOver = 1;
  }
  int frames = 0;
};

TEST_F(MainLoop, ARaceWithPauseByStartRunsThroughItsStates) {
  // Start on the title screen, Cross through the mode menus and the
  // selections, Cross to pass the race information, Start during the race and Start again to resume; then Cross through the
  // results.
  Input("260 0 Start\n264 0 -\n320 0 Cross\n324 0 -\n380 0 Cross\n384 0 -\n440 0 Cross\n444 0 -\n540 0 Cross\n544 0 -\n600 0 Cross\n604 0 -\n680 0 Cross\n684 0 -\n760 0 Cross\n764 0 -\n800 0 Cross\n804 0 -\n840 0 Cross\n844 0 -\n880 0 Cross\n884 0 -\n920 0 Cross\n924 0 -\n960 0 Cross\n964 0 -\n1000 0 Cross\n1004 0 -\n1220 0 Start\n1224 0 -\n1260 0 Start\n1264 0 -\n" + CrossesFrom(1560));
  gFeCalls.clear();
  gFrontEndRunsLeft = 1;
  for (auto& n : gFrontEndFrames) n = 0;
  Start();
  gGameLinks.newGame = [](KyrCore::ZAllocator& heap, ModeID, RaceTypeID, HyWorld* world, Sound* sound) -> HyBaseGame* {
    void* mem = heap.zmallocAligned(sizeof(FiveSecondRace), 4);
    return mem ? new (mem) FiveSecondRace(world, sound) : nullptr;
  };
  app().uxApp.frontEndProc = RecordingFrontEnd;
  app().Run();
  EXPECT_EQ(States(), (std::vector<int>{cIntroState, cFrontEndState, cPreGameState, cPauseGameState, cPostGameState,
                                        cLoadingFrontEndState, cFrontEndState}));
  const FrontEndCall& pause = gFeCalls[3];
  EXPECT_EQ(pause.appState, cPauseGameState);
  EXPECT_EQ(pause.pauseControllerID, 0);
  EXPECT_EQ(app().forcePauseFlag, 0);
  EXPECT_EQ(app().uxApp.bootState, 1);
}

TEST_F(MainLoop, UnpluggingAControllerPausesTheRaceAndQuittingLeavesIt) {
  // Start a race (Cross passes the mode menus, the selections and the
  // screens before it), pull the controller
  // out, put it back and quit through the pause menu's confirmation: Up
  // wraps to "quit", Down moves to "yes".
  Input("260 0 Start\n264 0 -\n320 0 Cross\n324 0 -\n380 0 Cross\n384 0 -\n440 0 Cross\n444 0 -\n540 0 Cross\n544 0 -\n600 0 Cross\n604 0 -\n680 0 Cross\n684 0 -\n760 0 Cross\n764 0 -\n800 0 Cross\n804 0 -\n840 0 Cross\n844 0 -\n880 0 Cross\n884 0 -\n920 0 Cross\n924 0 -\n960 0 Cross\n964 0 -\n1000 0 Cross\n1004 0 -\n1220 0 unplug\n1260 0 plug\n1300 0 Up\n1304 0 -\n1340 0 Cross\n1344 0 -\n"
        "1380 0 Down\n1384 0 -\n1420 0 Cross\n1424 0 -\n");
  Run(1);
  EXPECT_EQ(States(),
            (std::vector<int>{cIntroState, cFrontEndState, cPreGameState, cPauseGameState, cLoadingFrontEndState,
                              cFrontEndState}));
  const FrontEndCall& pause = gFeCalls[3];
  EXPECT_EQ(pause.forcePauseFlag, 1);
  EXPECT_EQ(pause.pauseControllerID, -1);  // no pad pressed Start
}

TEST_F(MainLoop, AnIdleMainMenuStartsTheAttractDemoAndTheCredits) {
  Run(1);
  EXPECT_EQ(States(), (std::vector<int>{cIntroState, cFrontEndState, cPreDemoState, cLoadingFrontEndState,
                                        cCreditsState, cFrontEndState}));
  EXPECT_EQ(app().uxApp.demoMode, 0);
  // The title screen's idle frames, then the loading screen's (its picture
  // comes up from black in 11 frames).
  EXPECT_GE(gFrontEndFrames[cFrontEndState], static_cast<uint32_t>(cAttractIdleFrames));
  EXPECT_LE(gFrontEndFrames[cFrontEndState], static_cast<uint32_t>(cAttractIdleFrames) + 18);
}

// --- Single phase procedures -------------------------------------------------

TEST_F(App, DuringTheDemoAnyTapEndsItWithoutCreditsOrPause) {
  Start();
  int pauses = 0;
  static int* counter;
  counter = &pauses;
  app().uxApp.frontEndProc = [](int) -> int32_t {
    ++*counter;
    return 0;
  };
  UxApp& r = app().uxApp;
  r.demoMode = r.credits = 1;
  ButtonState states[kMaxPads] = {PAD_START};
  JoyStickState joys[kMaxPads] = {};
  gPadMgr.ProcessSet(states, joys);
  const unsigned clock = app().gameTimeMan.GetNominalFrameCount();
  DoProcess();
  EXPECT_EQ(r.aborted, 1);
  EXPECT_EQ(r.credits, 0);
  EXPECT_EQ(pauses, 0);
  EXPECT_EQ(app().gameTimeMan.GetNominalFrameCount(), clock);

  // Out of the demo the same tap pauses and the game step is skipped.
  r.demoMode = 0;
  r.aborted = 0;
  r.appState = cGameState;
  DoProcess();
  EXPECT_EQ(pauses, 1);
  EXPECT_EQ(r.appState, cGameState);
  EXPECT_EQ(app().gameTimeMan.GetNominalFrameCount(), clock);
  // Without a tap the game step runs and the clock advances.
  ButtonState none[kMaxPads] = {};
  gPadMgr.ProcessSet(none, joys);
  DoProcess();
  EXPECT_EQ(app().gameTimeMan.GetNominalFrameCount(), clock + 1);
}

TEST_F(App, AGameLoadWithoutRoomForTheGameHeapStopsWithAMessage) {
  Start();
  // The application heap keeps all of low memory at its trim.
  app().memStore.params.appInit_overAllocate = app().memStore.lowMemory;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(app().LoadGame(), ::testing::ExitedWithCode(1), "the game load cannot begin");
}

TEST_F(App, AGameLoadBuildsTheModeOfTheChoicesAndEndsInTheGameState) {
  Doubles::Install();
  Start();
  DoInit(0);
  EXPECT_EQ(app().options.playByPlay, 126);
  EXPECT_EQ(app().options.crowd, 84);
  EXPECT_EQ(app().pauseControllerID, -1);
  EXPECT_EQ(gPadMgr._padRepeatDelay, 30);
  g_HyAppFeDB.mode = cModeSingle;
  g_HyAppFeDB.raceType = cRaceTypeTrick;
  app().restartFlag = 1;
  DoLoadGame();
  EXPECT_EQ(app().restartFlag, 0);
  ASSERT_NE(app().game, nullptr);
  EXPECT_EQ(Doubles::TheLog().Calls("newGame"), (std::vector<std::string>{"newGame 0 1"}));
  EXPECT_NE(app().world, nullptr);
  EXPECT_EQ(app().game->world, app().world);
  EXPECT_EQ(app().memStore.state, MemPartition::cGame);
  g_HyAppFeDB.PreDemo();
}

// The pre-game, draw and post-draw steps, with the game a load built and
// without one (an unknown mode builds none): the pre-game step makes the
// screens' texture manager and starts the game's display, the draw step sets
// the frame up and draws the game and its display, the post-draw step sends
// the frame.
TEST_F(App, ThePreGameDrawAndPostDrawStepsWorkWithAndWithoutAGame) {
  Doubles::Install();
  Start();
  DoInit(0);
  for (ModeID mode : {cModeSingle, static_cast<ModeID>(7)}) {
    g_HyAppFeDB.mode = mode;
    DoLoadGame();
    const bool hasGame = mode == cModeSingle;
    ASSERT_EQ(app().game != nullptr, hasGame);
    Doubles::TheLog().calls.clear();

    app().forcePauseFlag = 1;
    gFeTextureManager = nullptr;
    DoPreGame();
    EXPECT_EQ(app().forcePauseFlag, 0);
    EXPECT_NE(gFeTextureManager, nullptr);
    EXPECT_EQ(gPort->kyrTexMan, gFeTextureManager);
    EXPECT_EQ(Doubles::TheLog().Calls("Game::"),
              hasGame ? (std::vector<std::string>{"Game::Init", "Game::InitOSD"}) : std::vector<std::string>{});

    app().uxApp.appState = cGameState;
    app().uxApp.aborted = 0;
    KyrEngine::VifDmaConstructor* list = app().rc->GetConstructionVDC();
    const uint32_t before = list->GetDmaSize();
    DoDraw();
    EXPECT_GT(list->GetDmaSize(), before) << "the frame's set-up and the UI's render state";
    if (hasGame) {
      const auto* game = static_cast<Doubles::Game*>(app().game);
      EXPECT_EQ(game->displayCount, 1u);
      EXPECT_EQ(game->osdCount, 1u);
    }

    const uint32_t frame = app().rc->iFrame;
    DoPostDraw();
    EXPECT_EQ(app().rc->iFrame, frame + 1) << "the frame is sent and the buffers flipped";
  }
  g_HyAppFeDB.PreDemo();
}

// The screens' presentation helpers reach the presentation camera manager
// of the current world: the game's when a game is running, else the
// application's (the front-end background's); nothing without one.
TEST_F(App, ThePresentationHelpersDriveTheCurrentWorldsCameraManager) {
  Start();
  DoInit(0);
  struct Shot {
    CamPath_LinearAnimation path;
    PresCamDef def;
    PresCamDef* defs[1];
    PresentationCameraMan man;
    Shot() {
      def.camAnim = &path;
      defs[0] = &def;
      man.camDefs = defs;
    }
  };
  Shot front, race;
  Doubles::World frontWorld, raceWorld;
  frontWorld.presentation.presCamMan = &front.man;
  raceWorld.presentation.presCamMan = &race.man;
  Doubles::Game game(&raceWorld, nullptr, cModeSingle, cRaceTypeCombo);

  SetFOV(0.5f);  // no world: nothing
  app().world = &frontWorld;
  SetFOV(0.75f);
  EXPECT_FLOAT_EQ(front.path.fov, 0.75f);
  app().game = &game;
  SetFOV(0.25f);
  EXPECT_FLOAT_EQ(race.path.fov, 0.25f);
  EXPECT_FLOAT_EQ(front.path.fov, 0.75f);
  // Once the shot list has ended the field of view stays.
  race.man.activeState = PresCamDef::cTerminateList;
  SetFOV(0.1f);
  EXPECT_FLOAT_EQ(race.path.fov, 0.25f);
  CutToCam(2);  // no shots loaded: nothing happens
  app().game = nullptr;
  app().world = nullptr;
}

// --- The program ----------------------------------------------------------------

// The program headless, without movies (the frames below count on the
// front end following the intro at once): its standard output, then its
// standard error.
std::string RunProgram(const std::string& args, int* status) {
  const TestPaths::DemoRun run = TestPaths::RunProgram(KYR_RIPTYD, "--no-movies " + args, "riptyd-run");
  *status = run.status;
  return run.out + run.err;
}

TEST(Program, RunsHeadlessThroughTheIntroIntoTheFrontEndAndSaysWhereItWent) {
  int status = -1;
  const std::string out = RunProgram("--frames 300 --log", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("feAppState = cIntroState"), std::string::npos) << out;
  EXPECT_NE(out.find("feAppState = cFrontEndState"), std::string::npos) << out;
  EXPECT_NE(out.find("frame 299 crc32"), std::string::npos);
}

TEST(Program, AMissingConfigurationArchiveIsNamedAndFailsTheRun) {
  auto disc = TestPaths::ScratchDir("riptyd-disc");
  std::filesystem::copy(KYR_SAMPLE_DISC, disc, std::filesystem::copy_options::recursive);
  std::filesystem::remove(disc / "RIPTYD" / "GOBS" / "CFG.GOB");
  int status = 0;
  const std::string out = RunProgram("--frames 300 --disc " + disc.string(), &status);
  EXPECT_NE(status, 0);
  EXPECT_NE(out.find("CFG.GOB"), std::string::npos) << out;
}

// Damaged copies of the sample disc: each run stops with a non-zero status
// and a line on standard error that names the file (its console path and
// its host file) and says what is wrong.
TEST(Program, AMissingOrDamagedRequiredFileIsNamedAndFailsTheRun) {
  namespace fs = std::filesystem;
  auto cut = [](const fs::path& f, uintmax_t size) { fs::resize_file(f, size); };
  auto half = [&](const fs::path& f) { cut(f, fs::file_size(f) / 2); };
  const struct {
    const char* name;
    const char* file;  // below RIPTYD/
    std::function<void(const fs::path&)> damage;
    std::string message;  // the start of the line, before the file's host path
    const char* fault;    // what the line says is wrong
  } cases[] = {
      {"archive missing", "GOBS/CFG.GOB", [](const fs::path& f) { fs::remove(f); },
       "riptyd: cannot read the required file \\GOBS\\CFG.GOB (cdrom0:\\RIPTYD\\GOBS\\CFG.GOB;1, on the host ", "cannot read"},
      {"archive cut to half", "GOBS/CFG.GOB", half, "riptyd: the archive \\GOBS\\CFG.GOB (cdrom0:", "is damaged: "},
      {"archive emptied", "GOBS/CFG.GOB", [&](const fs::path& f) { cut(f, 0); },
       "riptyd: the archive \\GOBS\\CFG.GOB (cdrom0:", "is damaged: "},
      {"archive with 8 bytes changed", "GOBS/CFG.GOB",
       [](const fs::path& f) {
         std::fstream s(f, std::ios::in | std::ios::out | std::ios::binary);
         s.seekp(136);  // the root node's and the link table's offsets
         s.write("\xff\x7f\x01\x00\xee\xee\xee\x0e", 8);
       },
       "riptyd: the archive \\GOBS\\CFG.GOB (cdrom0:", "is damaged: "},
      {"font texture cut to half", "HY/HYCOMS.kti", half, "riptyd: the font texture \\HY\\HYCOMS.kti (cdrom0:",
       "is damaged: "},
      {"debug font texture missing", "HY/font.kti", [](const fs::path& f) { fs::remove(f); },
       "riptyd: the font texture \\HY\\font.kti (cdrom0:", "is missing"},
      {"front-end database cut to half", "HY/feass.adb", half, "riptyd: the UI database \\HY\\feass.adb (cdrom0:",
       "is damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path disc = TestPaths::ScratchDir("riptyd-damaged-disc");
    fs::copy(KYR_SAMPLE_DISC, disc, fs::copy_options::recursive);
    const fs::path file = disc / "RIPTYD" / c.file;
    c.damage(file);
    const TestPaths::DemoRun run =
        TestPaths::RunProgram(KYR_RIPTYD, "--no-movies --frames 300 --disc " + disc.string(), "riptyd-damaged");
    EXPECT_NE(run.status, 0) << run.err;
    const size_t at = run.err.find(c.message);
    ASSERT_NE(at, std::string::npos) << run.err;
    const std::string line = run.err.substr(at, run.err.find('\n', at) - at);
    EXPECT_NE(line.find(file.string()), std::string::npos) << "the host file: " << line;
    EXPECT_NE(line.find(c.fault), std::string::npos) << line;
    EXPECT_EQ(run.err.find("out of memory or a missing file"), std::string::npos) << run.err;
  }
}

TEST(Program, ADiscThatIsAFileIsNotAFolder) {
  const auto file = TestPaths::ScratchDir("riptyd-disc-file") / "disc";
  std::ofstream(file) << "x";
  const TestPaths::DemoRun run = TestPaths::RunProgram(KYR_RIPTYD, "--frames 1 --disc " + file.string(), "riptyd-file");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "riptyd: the disc folder " + file.string() + " is not a folder (see --disc)\n");
}

TEST(Program, TheSameInputGivesTheSameFrames) {
  const auto script = TestPaths::ScratchDir("riptyd-script") / "race.txt";
  std::ofstream(script) << "360 0 Start\n364 0 -\n420 0 Cross\n424 0 -\n480 0 Cross\n484 0 -\n540 0 Cross\n544 0 -\n"
                          "640 0 Cross\n644 0 -\n700 0 Cross\n704 0 -\n780 0 Cross\n784 0 -\n860 0 Cross\n864 0 -\n"
                          "960 0 Cross\n964 0 -\n";
  int s1 = -1, s2 = -1;
  const std::string a = RunProgram("--frames 1160 --input " + script.string(), &s1);
  const std::string b = RunProgram("--frames 1160 --input " + script.string(), &s2);
  EXPECT_EQ(s1, 0);
  EXPECT_EQ(s2, 0);
  EXPECT_EQ(a, b);
}

}  // namespace
