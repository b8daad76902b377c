// The application's front-end procedures: the first node and the set-up of
// each state, the pending front-end movie, and the screens that show no menu
// (intro, loading screens, credits).
#include <gtest/gtest.h>

#include <vector>

#include "app/FrontEnd.h"
#include "app/standins/Movie.h"
#include "app/standins/PlayerFile.h"
#include "app/standins/Screens.h"
#include "common/fw/GameScrnNodes.h"
#include "common/fw/PadMgr.h"
#include "common/fw/UxAssetMgr.h"
#include "common/fw/UxMemoryPool.h"
#include "common/fw/UxScreenMgr.h"
#include "common/fw/UxStringMgr.h"
#include "common/fw/UxView.h"
#include "common/fw/UxViewDefMgr.h"
#include "frontend/screens/IntroScreens.h"
#include "frontend/screens/ScreenTables.h"
#include "AppFixture.h"

namespace {

class FrontEnd : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    gPlayMovieCalls = 0;
    gLastMoviePath.clear();
    *TmpGetTempPlayerFile() = HyTempPlayerFile{};
  }
  void StartShell() {
    Start();
    DoInit(0);
  }
  // The set-up of a state: its first node.
  static int Init(int state) {
    int node = 0, previous = 0;
    app().uxApp.appState = static_cast<uint16_t>(state);
    DoInitFrontEnd(state, &node, &previous);
    EXPECT_EQ(previous, cNodeUndefined);
    return node;
  }
  // A screen of the node, from the front-end pool, constructed.
  static uxscreen* Create(UxNodeID node) {
    UxMemoryMgr_ResetPool(gCurPool);
    uxscreen* s = UxScreenMgr_CreateScreen(node, gCurPool);
    EXPECT_NE(s, nullptr);
    return s;
  }
  // Steps the screen until it chooses a node (at most 10 frames).
  static UxNodeID Choose(uxscreen* s, int* frames) {
    UxNodeID next = cNodeIsProcessing;
    for (*frames = 1; *frames <= 10; ++*frames) {
      UxScreenMgr_ProcessScreen(s, s->nodeID, &next);
      if (next != cNodeIsProcessing) break;
    }
    return next;
  }
};

TEST_F(FrontEnd, EachStateBeginsAtItsFirstNode) {
  struct Case {
    int state;
    int32_t restart;
    ModeID mode;
    int32_t expected;
  } cases[] = {
      {cFrontEndState, 0, cModeSingle, cNodeMainMenuID},
      {cPreGameState, 0, cModeSingle, cNodePreRaceFlyThruID},
      {cPreGameState, 1, cModeSingle, cNodePreRaceInfoID},
      {cPauseGameState, 0, cModeSingle, cNodePauseGameMenuID},
      {cPostGameState, 0, cModeSingle, cNodePostRaceTauntsID},
      {cPostGameState, 0, cModeRescue, cNodePostRaceOptionsID},
      {cCreditsState, 0, cModeSingle, cNodeCreditsID},
      {cLoadingFrontEndState, 0, cModeSingle, cNodeLoadingFrontEndID},
      {cIntroState, 0, cModeSingle, cNodeCheckForGameFilesID},
      {cGameState, 0, cModeSingle, cNodeUndefined},
      {cPreDemoState, 0, cModeSingle, cNodeExitFluff | cNodeGameID},
      {42, 0, cModeSingle, cNodeUndefined},
  };
  for (const Case& c : cases) {
    app().restartFlag = c.restart;
    g_HyAppFeDB.mode = c.mode;
    EXPECT_EQ(DetermineNextNode(c.state), c.expected) << c.state;
  }
}

TEST_F(FrontEnd, TheFrontEndClearsTheQuitSeasonFlagUnlessTheMovieItemLeftIt) {
  for (OptionID option : {cOptSound, cOptViewRecords, cOptPlayMovie}) {
    for (ModeID mode : {cModeSingle, cModeSeason}) {
      g_HyAppFeDB.mode = mode;
      g_HyAppFeDB.option = option;
      g_HyAppFeDB.quitSeason = 1;
      TmpGetTempPlayerFile()->activeWorldTour = 1;
      EXPECT_EQ(DetermineNextNode(cFrontEndState), cNodeMainMenuID);
      EXPECT_EQ(g_HyAppFeDB.quitSeason, option == cOptPlayMovie ? 1 : 0) << mode << " " << option;
    }
  }
}

TEST_F(FrontEnd, EachStateInstallsItsDatabaseScreenTableAndPool) {
  StartShell();
  struct Case {
    int state;
    int db;
    const UxScreenInfo* table;
  } cases[] = {
      {cIntroState, 3, gIntroScreenObjInfoTable},
      {cFrontEndState, 0, gScreenObjInfoTable},
      {cPreGameState, 1, gInGameScreenObjInfoTable},
      {cPauseGameState, 1, gInGameScreenObjInfoTable},
      {cPostGameState, 1, gInGameScreenObjInfoTable},
      {cLoadingFrontEndState, 1, gInGameScreenObjInfoTable},
      {cCreditsState, 2, gCreditsScreenObjInfoTable},
  };
  for (const Case& c : cases) {
    gCurPool = nullptr;
    Init(c.state);
    EXPECT_EQ(gCurScreenInfoTable, c.table) << c.state;
    EXPECT_EQ(gAssetDB, app().assetDefsTbl[c.db]) << c.state;
    ASSERT_NE(gCurPool, nullptr) << c.state;
    // The state's texts, colours and view definitions are selected.
    EXPECT_NE(UxStringMgr_GetString(0), nullptr) << c.state;
  }
  // The front end's own screen set-up: the screens' texture manager.
  Init(cFrontEndState);
  EXPECT_NE(gFeTextureManager, nullptr);
  EXPECT_EQ(gPort->kyrTexMan, gFeTextureManager);
}

TEST_F(FrontEnd, EveryScreenThatShowsViewsFindsItsDefinitionInItsStatesDatabase) {
  StartShell();
  // The screens' own definitions (by screen id) and the shared one of the
  // screens not built yet, per state.
  struct Case {
    int state;
    std::vector<int32_t> defs;
  } cases[] = {
      {cIntroState, {cIntroIntroIntroID, cIntroIntroLoadingID, cStandinViewDefID}},
      {cFrontEndState, {cScreenMainMenuID, cScreenLoadingGameID, cStandinViewDefID}},
      {cPauseGameState,
       {cInGamePreRaceStartID, cInGamePauseGameMenuID, cInGamePostGameMenuID, cInGameLoadingFrontEndID,
        cStandinViewDefID}},
      {cCreditsState, {cStandinViewDefID}},
  };
  for (const Case& c : cases) {
    Init(c.state);
    for (int32_t id : c.defs) EXPECT_NE(UxViewDefMgr_LoadViewDef(id), nullptr) << c.state << " " << id;
  }
}

TEST_F(FrontEnd, APendingMovieIsPlayedBeforeTheDatabaseIsLoaded) {
  StartShell();
  struct Case {
    int32_t flag;
    const char* movie;
  } cases[] = {
      {100, nullptr},
      {99, "cdrom0:/MOVIES/MAKING.PSS;1"},
      {0, "cdrom0:/MOVIES/USA.PSS;1"},
      {3, "cdrom0:/MOVIES/SPAIN.PSS;1"},
      {7, "cdrom0:/MOVIES/JAPAN.PSS;1"},
      {8, nullptr},
  };
  for (const Case& c : cases) {
    gPlayMovieCalls = 0;
    gLastMoviePath.clear();
    app().feMovieFlag = c.flag;
    EXPECT_EQ(Init(cFrontEndState), cNodeMainMenuID);
    EXPECT_EQ(app().feMovieFlag, 100);
    EXPECT_EQ(gPlayMovieCalls, c.movie ? 1u : 0u) << c.flag;
    if (c.movie) {
      EXPECT_EQ(gLastMoviePath, c.movie);
    }
    // After the movie the database is loaded and the front end runs on it.
    EXPECT_NE(app().memStore.feAdb, nullptr);
    EXPECT_EQ(app().assetDefsTbl[0], app().memStore.feAdb);
  }
}

TEST_F(FrontEnd, TheIntroPlaysTheLogoMoviesOnlyWithSoundAndAlwaysBootsTheFrontEnd) {
  StartShell();
  auto& cfg = app().memStore.config;
  struct Case {
    int32_t useSound, deterministic, fastLoad;
    uint32_t movies;
  } cases[] = {{1, 0, 0, 2}, {0, 0, 0, 0}, {1, 1, 0, 0}, {1, 0, 1, 0}};
  for (const Case& c : cases) {
    cfg.soundConfig.useSound = c.useSound;
    cfg.systemConfig.gameIsDeterministic = c.deterministic;
    cfg.appConfig.enableFastGameLoad = c.fastLoad;
    gPlayMovieCalls = 0;
    gFeTextureManager = nullptr;
    PlayIntroMovies();
    EXPECT_EQ(gPlayMovieCalls, c.movies);
    if (c.movies) {
      EXPECT_EQ(gLastMoviePath, cDeveloperMoviePath);
    }
    EXPECT_NE(gFeTextureManager, nullptr);
    EXPECT_EQ(app().memStore.state, MemPartition::cGameInit);
  }
}

TEST_F(FrontEnd, TheLoadingScreensHoldTwoFramesAndLeaveWithoutSlidingOut) {
  StartShell();
  Init(cIntroState);
  uxscreen* s = Create(cNodeIntroLoadingID);
  ASSERT_NE(s->views, nullptr);
  int frames = 0;
  // Entry (views in place at once), then two Process calls.
  EXPECT_EQ(Choose(s, &frames), cNodeExitFluff);
  EXPECT_EQ(frames, 3);
  // Even a view that would slide out leaves at once.
  UxView_Attr(s->views)->startX = 900;
  UxView_Attr(s->views)->accelX = 1;
  EXPECT_EQ(s->state, cScreenExitState);
  EXPECT_FALSE(UxScreenMgr_ProcessScreen(s, s->nodeID, nullptr));
  EXPECT_EQ(s->state, cScreenDoneState);
  EXPECT_EQ(gPadMgr._activePad, -1);

  // The front-end loading screen, then the same in demo mode: no views and
  // it passes on the first Process call.
  Init(cLoadingFrontEndState);
  for (uint16_t demo : {0, 1}) {
    app().uxApp.demoMode = demo;
    s = Create(cNodeLoadingFrontEndID);
    EXPECT_EQ(s->views == nullptr, demo == 1);
    EXPECT_EQ(Choose(s, &frames), cNodeExitFluff);
    EXPECT_EQ(frames, demo ? 2 : 3);
  }
  app().uxApp.demoMode = 0;

  // The credits pass straight on.
  Init(cCreditsState);
  s = Create(cNodeCreditsID);
  EXPECT_EQ(s->views, nullptr);
  EXPECT_EQ(Choose(s, &frames), cNodeExitFluff);
  EXPECT_EQ(frames, 2);
}

TEST_F(FrontEnd, TheIntroShowsItsTitleThenBootsTheFrontEndAfterTheMovies) {
  StartShell();
  Init(cIntroState);
  app().memStore.config.soundConfig.useSound = 1;
  uxscreen* s = Create(cNodeIntroIntroID);
  EXPECT_NE(s->views, nullptr);
  int frames = 0;
  EXPECT_EQ(Choose(s, &frames), cNodeIntroLoadingID);
  EXPECT_EQ(gPlayMovieCalls, 2u);
  EXPECT_EQ(gLastMoviePath, cDeveloperMoviePath);
}

}  // namespace
