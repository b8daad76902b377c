// The main loop's order of procedure calls through the application states,
// with recording procedures.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/fw/UxGameMgr.h"

namespace {

std::vector<std::string> gCalls;
// What the front-end procedure returns (and does) for each state.
std::function<int32_t(int)> gFrontEnd;
// Frames after which the process procedure sets gameOver (0: never).
int gRaceFrames = 0;
int gFrame = 0;

const char* const kStates[] = {"FE", "PreGame", "Pause", "PostGame", "Credits", "LoadingFE", "Intro", "Game", "PreDemo"};

void Rec(const std::string& s) { gCalls.push_back(s); }

void Install(UxApp& app) {
  app.initProc = [](uint16_t boot) { Rec("init" + std::to_string(boot)); };
  app.frontEndProc = [](int state) -> int32_t {
    Rec(std::string("fe:") + kStates[state]);
    return gFrontEnd ? gFrontEnd(state) : 0;
  };
  app.loadGameProc = [] { Rec("load"); };
  app.preGameProc = [] { Rec("preGame"); };
  app.postGameProc = [] { Rec("postGame"); };
  app.exitGameProc = [] { Rec("exitGame"); };
  app.prePeriodProc = [] { Rec("prePeriod"); };
  app.postPeriodProc = [] { Rec("postPeriod"); };
  app.processPadsProc = [] { Rec("pads"); };
  app.soundProc = [] { Rec("sound"); };
  app.processProc = [] {
    Rec("process");
    if (gRaceFrames && ++gFrame >= gRaceFrames) gApp->gameOver = 1;
  };
  app.preDrawProc = [] { Rec("preDraw"); };
  app.drawProc = [] { Rec("draw"); };
  app.postDrawProc = [] { Rec("postDraw"); };
  app.preDemoProc = [] {
    Rec("preDemo");
    gApp->gameOver = 1;
  };
  app.postDemoProc = [] { Rec("postDemo"); };
}

const std::vector<std::string> kFrame = {"pads", "sound", "process", "preDraw", "draw", "postDraw"};

class GameMgr : public ::testing::Test {
 protected:
  void SetUp() override {
    gCalls.clear();
    gFrontEnd = nullptr;
    gRaceFrames = 0;
    gFrame = 0;
    app = UxApp{};
    UxGameMgr_Init(&app, nullptr);
    Install(app);
  }
  void TearDown() override { gApp = nullptr; }

  // The front end starts one game, then ends the program at its next run.
  static int32_t OneGame(int state, int32_t preGame, int32_t postGame = 1) {
    static int feRuns = 0;
    if (state == cIntroState) feRuns = 0;
    if (state == cFrontEndState && ++feRuns > 1) gApp->terminateProcess = 1;
    if (state == cPreGameState) return preGame;
    if (state == cPostGameState) return postGame;
    return state == cFrontEndState ? 0 : 1;
  }

  static std::vector<std::string> Seq(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  }

  UxApp app;
};

TEST_F(GameMgr, InitBindsAndResetsTheRecordKeepingInitAndPostPeriod) {
  app.replay = 1;
  app.aborted = app.demoMode = app.terminateProcess = app.bootState = 1;
  app.appState = cGameState;
  UxGameMgr_Init(&app, nullptr);
  EXPECT_EQ(gApp, &app);
  EXPECT_EQ(app.appState, cIntroState);
  EXPECT_EQ(app.replay, 1);
  EXPECT_EQ(app.aborted + app.demoMode + app.terminateProcess + app.bootState, 0);
  EXPECT_NE(app.initProc, nullptr);
  EXPECT_NE(app.postPeriodProc, nullptr);
  EXPECT_EQ(app.frontEndProc, nullptr);
  EXPECT_EQ(app.drawProc, nullptr);
}

TEST_F(GameMgr, WithoutARecordOrAFrameProcedureTheLoopDoesNotStart) {
  gApp = nullptr;
  UxGameMgr_Run();
  EXPECT_TRUE(gCalls.empty());

  UxGameMgr_Init(&app, nullptr);
  Install(app);
  app.soundProc = nullptr;
  EXPECT_STREQ(UxGameMgr_MissingFrameProc(&app), "soundProc");
  UxGameMgr_Run();
  EXPECT_TRUE(gCalls.empty());
}

TEST_F(GameMgr, TerminateDuringTheFrontEndEndsBeforeAnyLoad) {
  int runs = 0;
  gFrontEnd = [&](int state) -> int32_t {
    if (state == cFrontEndState && ++runs == 3) gApp->terminateProcess = 1;
    return 1;  // run the front end again
  };
  UxGameMgr_Run();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"init0", "fe:Intro", "fe:FE", "fe:FE", "fe:FE"}));
}

TEST_F(GameMgr, ANormalRaceRunsItsFramesThenThePostGameAndLoadingScreens) {
  gRaceFrames = 2;
  gFrontEnd = [](int s) { return OneGame(s, 0); };
  UxGameMgr_Run();
  EXPECT_EQ(gCalls, Seq({{"init0", "fe:Intro", "fe:FE", "load", "preGame", "fe:PreGame", "prePeriod"},
                         kFrame,
                         kFrame,  // the frame that ends the race completes
                         {"postPeriod", "postGame", "fe:PostGame", "fe:LoadingFE", "exitGame", "init1", "fe:FE"}}));
  EXPECT_EQ(app.bootState, 1);
}

TEST_F(GameMgr, APreGameAbortSkipsTheFramesAndThePostGameScreens) {
  gRaceFrames = 1;
  gFrontEnd = [](int s) { return OneGame(s, 1); };
  UxGameMgr_Run();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"init0", "fe:Intro", "fe:FE", "load", "preGame", "fe:PreGame",
                                              "postGame", "fe:LoadingFE", "exitGame", "init1", "fe:FE"}));
}

TEST_F(GameMgr, AReplayPlaysTheGameAgainWithoutLoading) {
  gRaceFrames = 1;
  gFrontEnd = [](int s) -> int32_t {
    static bool replayed = false;
    if (s == cIntroState) replayed = false;
    if (s == cPostGameState && !replayed) {
      replayed = true;
      gApp->replay = 1;
      gFrame = 0;
    }
    return OneGame(s, 0);
  };
  UxGameMgr_Run();
  const std::vector<std::string> game = {"preGame", "fe:PreGame", "prePeriod", "pads", "sound", "process", "preDraw",
                                         "draw", "postDraw", "postPeriod", "postGame", "fe:PostGame"};
  EXPECT_EQ(gCalls, Seq({{"init0", "fe:Intro", "fe:FE", "load"}, game, game,
                         {"fe:LoadingFE", "exitGame", "init1", "fe:FE"}}));
}

TEST_F(GameMgr, TheAttractDemoLoadsAGameEndsItAtOnceAndShowsTheCredits) {
  gRaceFrames = 1;
  bool credits = true;
  gFrontEnd = [&](int s) -> int32_t {
    static int feRuns = 0;
    if (s == cIntroState) feRuns = 0;
    if (s == cFrontEndState) {
      if (++feRuns > 1) {
        gApp->terminateProcess = 1;
        return 0;
      }
      UxGameMgr_SetDemoMode();
      if (!credits) gApp->credits = 0;
      return 0;
    }
    return s == cPreDemoState ? 0 : 1;
  };
  UxGameMgr_Run();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"init0", "fe:Intro", "fe:FE", "load", "preDemo", "preGame",
                                              "fe:PreDemo", "postGame", "fe:LoadingFE", "exitGame", "init1",
                                              "fe:Credits", "postDemo", "init1", "fe:FE"}));
  EXPECT_EQ(app.demoMode, 0);
  EXPECT_EQ(app.credits, 0);

  // Without credits (a tap ended the demo) the credits are skipped.
  gCalls.clear();
  credits = false;
  app.terminateProcess = 0;
  UxGameMgr_Run();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"init0", "fe:Intro", "fe:FE", "load", "preDemo", "preGame",
                                              "fe:PreDemo", "postGame", "fe:LoadingFE", "exitGame", "postDemo",
                                              "init1", "fe:FE"}));
}

TEST_F(GameMgr, PauseAfterPeriodsOpensThePauseScreensBetweenPeriods) {
  // Periods end by periodOver; the pause screens' result leaves the game.
  app.processProc = [] {
    Rec("process");
    gApp->periodOver = 1;
  };
  app.pauseAfterPeriods = 1;
  gFrontEnd = [](int s) -> int32_t {
    if (s == cPauseGameState) {
      static int pauses = 0;
      return ++pauses >= 2 ? 1 : 0;
    }
    return OneGame(s, 0);
  };
  UxGameMgr_Run();
  const std::vector<std::string> period = {"prePeriod", "pads", "sound", "process", "preDraw",
                                           "draw", "postDraw", "postPeriod", "fe:Pause"};
  EXPECT_EQ(gCalls, Seq({{"init0", "fe:Intro", "fe:FE", "load", "preGame", "fe:PreGame"}, period, period,
                         {"postGame", "fe:LoadingFE", "exitGame", "init1", "fe:FE"}}));
}

}  // namespace
