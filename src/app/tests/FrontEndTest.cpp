// The application's front-end procedures: the first node and the set-up of
// each state, the pending front-end movie, and the screens that show no menu
// (intro, loading screens, credits).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/FrontEnd.h"
#include "app/core/FrontEndTextures.h"
#include "app/standins/Screens.h"
#include "common/KyrEngine/ZModel.h"
#include "common/fw/GameScrnNodes.h"
#include "common/fw/PadMgr.h"
#include "common/fw/UxAssetMgr.h"
#include "common/fw/UxMemoryPool.h"
#include "common/fw/UxScreenMgr.h"
#include "common/fw/UxStringMgr.h"
#include "common/fw/UxView.h"
#include "common/fw/UxViewDefMgr.h"
#include "dbwriter/AdbWriter.h"
#include "frontend/save/SaveRules.h"
#include "frontend/screens/IntroScreens.h"
#include "frontend/screens/ScreenTables.h"
#include "kmic/KmiCompiler.h"
#include "platform/mem/Memory.h"
#include "AppFixture.h"
#include "doubles/Doubles.h"

namespace {

// Runs the front-end procedures with the doubles installed, whose log keeps movies and sound hooks
// in the order they were called. The usual path is StartShell, Init for a state, Create for one of
// its screens, then Choose to step it. The temporary player file outlives the fixture, so it is
// reset on both sides of a test.
class FrontEnd : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    Doubles::Install();
    *TmpGetTempPlayerFile() = HyPlayerFile{};
  }
  void TearDown() override {
    AppFixture::TearDown();
    *TmpGetTempPlayerFile() = HyPlayerFile{};
  }
  static std::vector<std::string> Movies() { return Doubles::TheLog().Calls("movie "); }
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
    // The reset gives up whatever the pool held, so a screen from an earlier Create is no longer
    // usable. Init has to come first, since it is the state's set-up that installs gCurPool.
    UxMemoryMgr_ResetPool(gCurPool);
    uxscreen* s = UxScreenMgr_CreateScreen(node, gCurPool);
    EXPECT_NE(s, nullptr);
    return s;
  }
  // Steps the screen until it chooses a node (at most 10 frames).
  static UxNodeID Choose(uxscreen* s, int* frames) {
    UxNodeID next = cNodeIsProcessing;
    // Frames are counted from 1 and include the screen's entry: a screen that chooses in its first
    // Process call after entry gives 2. If nothing is chosen in 10 frames, the count ends at 11
    // and the result is cNodeIsProcessing.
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
    // Both inputs are set for every case, so none depends on the one before. The table varies
    // restartFlag for the pre-game state and the mode for the post-game state; an unknown state
    // such as 42 gives cNodeUndefined.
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
      // Set again on each pass, because the call clears it for the other options. Season mode with
      // an active world tour gives the same node and the same flag as single mode.
      g_HyAppFeDB.quitSeason = 1;
      TmpGetTempPlayerFile()->activeWorldTour = 1;
      EXPECT_EQ(DetermineNextNode(cFrontEndState), cNodeMainMenuID);
      EXPECT_EQ(g_HyAppFeDB.quitSeason, option == cOptPlayMovie ? 1 : 0) << mode << " " << option;
    }
  }
}

TEST_F(FrontEnd, EachStateInstallsItsDatabaseScreenTableAndPool) {
  StartShell();
  // Each database's string 1 tells which string table is current.
  struct Case {
    int state;
    int db;
    const UxScreenInfo* table;
    const char* string1;
  } cases[] = {
      {cIntroState, 3, gIntroScreenObjInfoTable, "PERSONAL WATERCRAFT RACING"},
      {cFrontEndState, 0, gScreenObjInfoTable, "PRESS START"},
      {cPreGameState, 1, gInGameScreenObjInfoTable, "LOADING"},
      {cPauseGameState, 1, gInGameScreenObjInfoTable, "LOADING"},
      {cPostGameState, 1, gInGameScreenObjInfoTable, "LOADING"},
      {cLoadingFrontEndState, 1, gInGameScreenObjInfoTable, "LOADING"},
      {cCreditsState, 2, gCreditsScreenObjInfoTable, "THIS SCREEN IS NOT BUILT YET"},
  };
  for (const Case& c : cases) {
    // Several cases in a row share a database and a table, so the pool and the view definition
    // table are dropped first; otherwise what the previous case installed could satisfy the checks
    // below.
    gCurPool = nullptr;
    UxViewDefMgr_SetTable(-1);
    Init(c.state);
    EXPECT_EQ(gCurScreenInfoTable, c.table) << c.state;
    EXPECT_EQ(gAssetDB, app().assetDefsTbl[c.db]) << c.state;
    ASSERT_NE(gCurPool, nullptr) << c.state;
    // The state's texts, colours and view definitions are selected.
    EXPECT_STREQ(UxStringMgr_GetString(1), c.string1) << c.state;
    EXPECT_NE(gViewDefCache, nullptr) << c.state;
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
    // 100 means that no movie is pending. 8 is taken as pending but has no movie, so the sound
    // hooks run around nothing.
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
    Doubles::TheLog().calls.clear();
    app().feMovieFlag = c.flag;
    EXPECT_EQ(Init(cFrontEndState), cNodeMainMenuID);
    EXPECT_EQ(app().feMovieFlag, 100);
    // A pending movie plays between the audio's movie hooks.
    const auto& calls = Doubles::TheLog().calls;
    if (c.flag == 100) {
      EXPECT_EQ(Doubles::TheLog().Calls("Sound::"), std::vector<std::string>{}) << c.flag;
    } else {
      // The list is what the log must open with. For flag 0 it is Sound::EnterMovie, the USA.PSS
      // movie, Sound::ExitMovie; for flag 8 it is the two hooks alone. std::min keeps the range
      // inside a shorter log, which then fails the comparison instead of being read past its end.
      std::vector<std::string> movieCalls = {"Sound::EnterMovie", "Sound::ExitMovie"};
      if (c.movie) movieCalls.insert(movieCalls.begin() + 1, std::string("movie ") + c.movie);
      EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + std::min(calls.size(), movieCalls.size())),
                movieCalls)
          << c.flag;
    }
    EXPECT_EQ(Movies().size(), c.movie ? 1u : 0u) << c.flag;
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
  // The first case is the one that plays the logos, and each of the others changes one setting
  // from it: no sound, a deterministic game, a fast load. Each setting is enough by itself to
  // leave the movies out.
  for (const Case& c : cases) {
    cfg.soundConfig.useSound = c.useSound;
    cfg.systemConfig.gameIsDeterministic = c.deterministic;
    cfg.appConfig.enableFastGameLoad = c.fastLoad;
    Doubles::TheLog().calls.clear();
    // Cleared so that the check after the call proves that PlayIntroMovies set the manager up,
    // also where no movie plays.
    gFeTextureManager = nullptr;
    PlayIntroMovies();
    EXPECT_EQ(Movies(), c.movies ? (std::vector<std::string>{std::string("movie ") + cPublisherMoviePath,
                                                             std::string("movie ") + cDeveloperMoviePath})
                                 : std::vector<std::string>{});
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
  // One call takes the screen from exit to done in spite of the slide set above.
  EXPECT_FALSE(UxScreenMgr_ProcessScreen(s, s->nodeID, nullptr));
  EXPECT_EQ(s->state, cScreenDoneState);
  EXPECT_EQ(gPadMgr._activePad, -1);

  // The front-end loading screen, then the same in demo mode: no views and
  // it passes on the first Process call.
  Init(cLoadingFrontEndState);
  // Both passes run on the one set-up above; Create resets the pool between them. In demo mode the
  // count is 2, the entry and one Process call, against 3 with the view shown.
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
  // Nothing but the screen's own frames runs between here and the check, so the movies are shown
  // to play from within the title screen before it hands over to the loading screen.
  Doubles::TheLog().calls.clear();
  EXPECT_EQ(Choose(s, &frames), cNodeIntroLoadingID);
  EXPECT_EQ(Movies(), (std::vector<std::string>{std::string("movie ") + cPublisherMoviePath,
                                                std::string("movie ") + cDeveloperMoviePath}));
}

// The intro's set-up prepares the models of the in-game, credits and intro
// databases for drawing (relocated in place on the render context), before
// any frame has run.
TEST_F(FrontEnd, TheIntroPreparesTheModelsOfTheOtherDatabases) {
  // One small box model serves all three databases; each holds it under its own asset id, so a
  // lookup in the wrong database finds nothing.
  std::vector<uint8_t> image;
  std::string err;
  ASSERT_TRUE(Kmic::Compile(Kmic::Box("box", KyrMath::Vector3(-4, 0, 1), KyrMath::Vector3(16, 10, 7),
                                      {200, 100, 50, 255}, ""),
                            {}, &image, &err))
      << err;
  using namespace AdbWriter;
  const struct {
    const char* file;
    int32_t db, asset;
  } dbs[] = {{"RIPTYD/HY/gameass.adb", 1, 41}, {"RIPTYD/HY/credass.adb", 2, 42}, {"RIPTYD/HY/introass.adb", 3, 43}};
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& d : dbs) files[d.file] = Write(d.db, {Raw(d.asset, cKmi, image)});
  // The disc is built before the application starts, which is why this test does not go through
  // StartShell: the databases have to be there when the start-up reads them.
  MountDisc("", "", files);
  app().Init();
  ASSERT_NE(app().rc, nullptr);
  DoInit(0);
  // The lookup leaves that database current. The model's data begins right after the asset header,
  // hence a + 1.
  auto model = [&](int db, int32_t asset) {
    UxAssetMgr_SetAssetDef(db);
    UxAssetHeader* a = UxAssetMgr_GetAsset(asset);
    return a ? reinterpret_cast<KyrEngine::ZModel*>(a + 1) : nullptr;
  };
  for (const auto& d : dbs) {
    ASSERT_NE(model(d.db, d.asset), nullptr) << d.file;
    // A model's target equals its own address only once it has been relocated. The check before
    // the set-up rules out that loading alone did it.
    EXPECT_NE(model(d.db, d.asset)->target, Host::Mem::ToAddr(model(d.db, d.asset))) << d.file;
  }
  Init(cIntroState);
  for (const auto& d : dbs)
    EXPECT_EQ(model(d.db, d.asset)->target, Host::Mem::ToAddr(model(d.db, d.asset))) << d.file << " is relocated";
}

}  // namespace
