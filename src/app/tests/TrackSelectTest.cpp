// The track select, built from the disc's own view definition and driven a
// frame at a time with scripted taps: the rows and the front-end database,
// locked tracks, the way out, the fades, and a season's track and start.
#include <gtest/gtest.h>

#include <vector>

#include "app/AppProcs.h"
#include "app/FrontEnd.h"
#include "common/fw/GameScrnNodes.h"
#include "common/fw/PadMgr.h"
#include "common/fw/UxMemoryPool.h"
#include "common/fw/UxScreenMgr.h"
#include "common/fw/UxView.h"
#include "common/fw/UxViewTypes.h"
#include "frontend/FeDB.h"
#include "frontend/save/SaveFiles.h"
#include "frontend/save/SaveRules.h"
#include "frontend/screens/ScreenConventions.h"
#include "frontend/screens/TrackSelect.h"
#include "game/audio/Audio.h"
#include "game/audio/FeSound.h"
#include "AppFixture.h"
#include "ScreenDriver.h"
#include "doubles/Doubles.h"

namespace {

// The tests run against a blank player file and a sound object that records what is played, so
// both the unlocks and the sounds they see are their own.
class TrackSelect : public AppFixture, protected ScreenDriver {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    Doubles::Install();
    Start();
    DoInit(0);
    own = app().sound;
    app().sound = &sound;
    sound.Init();  // the menu sounds go to the current audio object
    *TmpGetTempPlayerFile() = HyPlayerFile{};
    EnterFrontEnd();
  }
  void TearDown() override {
    // The application must have its own sound object back before it is torn down, because the
    // recording one is a member of this fixture.
    app().sound = own;
    *TmpGetTempPlayerFile() = HyPlayerFile{};
    AppFixture::TearDown();
  }
  // Clears the recorded sounds, so counts are those of one screen. No frame is run, so tests see
  // the opaque fade quad and their first tap falls into the fade-in.
  TrackSelectScreen* Create() {
    sound.played.clear();
    return ScreenDriver::Create<TrackSelectScreen>(cNodeTrackSelectID, cNodeCraftSelectID);
  }
  Doubles::MenuSound sound;
  Sound* own = nullptr;
};

TEST_F(TrackSelect, RowsChangeTheFrontEndChoicesAndCrossLeadsToLoading) {
  struct Case {
    std::vector<uint32_t> taps;
    int track, difficulty, event;
  } cases[] = {
      {{}, 1, 0, 0},                                          // the path's defaults: LAKE, amateur, race
      {{PAD_RIGHT, PAD_RIGHT}, 3, 0, 0},                      // track row first
      {{PAD_LEFT, PAD_LEFT, PAD_LEFT, PAD_LEFT, PAD_LEFT}, 4, 0, 0},  // wraps to 8, then down to 4
      {{PAD_DOWN, PAD_RIGHT, PAD_RIGHT}, 1, 2, 0},            // difficulty
      {{PAD_DOWN, PAD_LEFT}, 1, 2, 0},                        // wraps to expert
      {{PAD_UP, PAD_RIGHT}, 1, 0, 1},                         // up from the track row: the event row
      {{PAD_DOWN, PAD_DOWN, PAD_DOWN, PAD_RIGHT}, 2, 0, 0},   // round to the track row again
  };
  // Difficulty and event are not reset between cases. A case expecting 0 after one that left
  // expert or the second event therefore also shows that building the screen restores the
  // defaults.
  for (const Case& c : cases) {
    g_HyAppFeDB.SetTrack(6);  // the screen starts from its own first entry
    Create();
    for (uint32_t t : c.taps) EXPECT_EQ(Frame(t), cNodeIsProcessing);
    EXPECT_EQ(g_HyAppFeDB.GetTrack(), c.track);
    // Tracks count from 1 and list entries from 0, so track 3 is entry 2.
    EXPECT_EQ(Entry(5015), c.track - 1) << "the row shows the database's track";
    // Cross only starts the way out, so its own frame still answers that the screen is processing.
    // The loading node comes once the fade has ended.
    EXPECT_EQ(Frame(PAD_CROSS), cNodeIsProcessing);
    EXPECT_EQ(Settle(), cNodeLoadingGameID);
    EXPECT_EQ(g_HyAppFeDB.GetTrack(), c.track);
    EXPECT_EQ(g_HyAppFeDB.difficulty, c.difficulty);
    EXPECT_EQ(g_HyAppFeDB.event, c.event);
    EXPECT_EQ(sound.Count(cSndMenuWarp), 1);
  }
}

TEST_F(TrackSelect, ALockedTrackIsRefusedWithTheErrorSoundAndAnEarnedOneIsOpen) {
  Create();
  // Four steps from track 1 reach 5. A locked track can be shown and is refused only at Cross.
  for (int i = 0; i < 4; ++i) Frame(PAD_RIGHT);
  ASSERT_EQ(g_HyAppFeDB.GetTrack(), 5);
  EXPECT_TRUE(UxView_Attr(View(5019))->visible) << "marked locked";
  // Each refused Cross leaves the screen ready for the next, so three taps in three frames give
  // three error sounds.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Frame(PAD_CROSS), cNodeIsProcessing);
  EXPECT_EQ(sound.Count(cSndMenuError), 3);
  EXPECT_EQ(sound.Count(cSndMenuWarp), 0);
  EXPECT_EQ(Settle(), cNodeIsProcessing) << "stays";

  TmpGetTempPlayerFile()->unlockedTracks[0] = 1;  // track 5 earned
  // Entry 0 of unlockedTracks is track 5. The new screen also starts with no recorded sounds, so
  // the zero errors below are its own.
  Create();
  for (int i = 0; i < 4; ++i) Frame(PAD_RIGHT);
  EXPECT_FALSE(UxView_Attr(View(5019))->visible);
  Frame(PAD_CROSS);
  EXPECT_EQ(Settle(), cNodeLoadingGameID);
  EXPECT_EQ(sound.Count(cSndMenuError), 0);
}

TEST_F(TrackSelect, TriangleGoesBackSelectOpensTheOptionsAndEveryWayOutFadesInElevenFrames) {
  struct Case {
    uint32_t tap;
    UxNodeID node;
  } cases[] = {{PAD_TRIANGLE, cNodeGoBack}, {PAD_SELECT, cNodeOptionMenuID}, {PAD_CROSS, cNodeLoadingGameID}};
  for (const Case& c : cases) {
    // A marker that is no node given here, so the check at the end of the loop shows that Select
    // alone writes the caller.
    g_HyAppFeDB.optionCaller = -1;
    Create();
    uxview* quad = View(kFadeQuadID);
    ASSERT_EQ(Screen_GetFade(quad), kFadeOpaque) << "comes up from black";
    for (int i = 0; i < 11; ++i) Frame();
    EXPECT_EQ(Screen_GetFade(quad), 0);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(Screen_GetFade(quad), 0) << "no wrap below 0";
    EXPECT_EQ(Frame(c.tap), cNodeIsProcessing);
    // Settle counts the frames that still answered processing. The tap's frame and these ten make
    // eleven dark steps, and the node is answered in the twelfth frame.
    int stays = 0;
    EXPECT_EQ(Settle(&stays), c.node);
    EXPECT_EQ(stays, 10) << "the tap's frame and ten more darken it to 253";
    EXPECT_EQ(Screen_GetFade(quad), kFadeOpaque);
    EXPECT_EQ(g_HyAppFeDB.optionCaller, c.tap == PAD_SELECT ? cNodeTrackSelectID : -1);
  }
  // Taps while fading out change nothing.
  Create();
  // Triangle has started the fade, so the Right in the next frame must leave track 1 alone.
  Frame(PAD_TRIANGLE);
  Frame(PAD_RIGHT);
  EXPECT_EQ(g_HyAppFeDB.GetTrack(), 1);
}

TEST_F(TrackSelect, ASeasonUnderWayTakesItsTrackAndDifficultyFromThePlayerFileAndKeepsThem) {
  FeDB& fe = g_HyAppFeDB;
  fe.mode = cModeSeason;
  HyPlayerFile* f = TmpGetTempPlayerFile();
  f->activeSeason = 1;
  f->activeWorldTour = 1;
  f->worldTourRider = 3;
  f->worldTourTrack = 3;
  f->worldTourDifficulty = 2;
  // This earns the file's rider only difficulty 1, so the 2 expected below can come only from the
  // season stored in the file.
  f->unlockedSeasonDiff[3][0] = 1;
  Create();
  EXPECT_EQ(fe.GetTrack(), 3);
  EXPECT_EQ(fe.difficulty, 2);
  EXPECT_EQ(Entry(5015), 2);
  EXPECT_EQ(Entry(5016), 2);
  // The taps visit each row in turn: Right on the track, Left on the difficulty and Right on the
  // event, so every choice is shown to be held.
  for (uint32_t t : {PAD_RIGHT, PAD_DOWN, PAD_LEFT, PAD_DOWN, PAD_RIGHT}) Frame(t);
  EXPECT_EQ(fe.GetTrack(), 3) << "a season's choices stay";
  EXPECT_EQ(fe.difficulty, 2);
  EXPECT_EQ(fe.event, cEventRace);
  EXPECT_EQ(View(5049)->x, 294) << "the season's help line";
  Frame(PAD_CROSS);
  EXPECT_EQ(Settle(), cNodeLoadingGameID);
  EXPECT_EQ(f->worldTourTrack, 3);
}

TEST_F(TrackSelect, CrossStartsANewSeasonAtTheChosenDifficultyAndMarksItUnderWay) {
  FeDB& fe = g_HyAppFeDB;
  fe.mode = cModeSeason;
  // The rider agrees with worldTourRider and with the row of unlockedSeasonDiff set below.
  // activeWorldTour stays 0 from the blank file, which makes this a season not yet started.
  fe.rider = static_cast<RiderID>(2);
  HyPlayerFile* f = TmpGetTempPlayerFile();
  f->worldTourRider = 2;
  f->worldTourTrack = 1;
  f->unlockedSeasonDiff[2][0] = 1;  // pro earned, expert not
  Create();
  EXPECT_EQ(fe.difficulty, 1) << "the highest earned";
  EXPECT_EQ(View(5049)->x, 202) << "the difficulty help";
  // Right acts on the difficulty without a Down first, unlike in a single race. With 2 not earned
  // it wraps from 1 to 0.
  Frame(PAD_RIGHT);
  EXPECT_EQ(fe.difficulty, 0) << "wraps within the earned ones";
  Frame(PAD_RIGHT);
  EXPECT_EQ(fe.difficulty, 1);
  Frame(PAD_LEFT);
  EXPECT_EQ(f->activeWorldTour, 0);
  Frame(PAD_CROSS);
  // The season is marked in the frame of the Cross itself, before the fade out has run.
  EXPECT_EQ(f->activeWorldTour, 1);
  EXPECT_EQ(f->worldTourDifficulty, 0) << "the front end's choices copied in";
  EXPECT_EQ(f->worldTourTrack, 1);
  EXPECT_EQ(Settle(), cNodeLoadingGameID);
}

TEST_F(TrackSelect, TheRescueWorldWrapsBothWaysAndItsPreviewIsItsOwnPicture) {
  // Create of this fixture builds only the track select, so the steps are written out. The pool is
  // reset before the screen is made in it, and the assertions stop the test before a frame would
  // use a null screen.
  UxScreenMgr_SetNodeState(cNodeRescueSelectID, cNodeCraftSelectID);
  UxMemoryMgr_ResetPool(gCurPool);
  screen = UxScreenMgr_CreateScreen(cNodeRescueSelectID, gCurPool);
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(screen->views, nullptr);
  FeDB& fe = g_HyAppFeDB;
  struct Case {
    uint32_t tap;
    int rescue;
  } cases[] = {{PAD_LEFT, cRescueCanyon}, {PAD_RIGHT, cRescueJungle}, {PAD_RIGHT, cRescueArctic},
               {PAD_RIGHT, cRescueCanyon}, {PAD_RIGHT, cRescueJungle}};
  // One screen serves all cases, each tap starting where the last one ended. The fifth leaves the
  // jungle chosen, which the difficulty check further down relies on.
  for (const Case& c : cases) {
    Frame(c.tap);
    EXPECT_EQ(fe.rescue, c.rescue);
    EXPECT_EQ(Entry(5018), c.rescue) << "the world's line follows";
  }
  // Each world its own preview, none a track's.
  EXPECT_EQ(RescuePreviewAsset(cRescueJungle), 3634);
  EXPECT_EQ(RescuePreviewAsset(cRescueArctic), 3635);
  EXPECT_EQ(RescuePreviewAsset(cRescueCanyon), 3636);
  // A number outside the three worlds falls back to the jungle's picture.
  EXPECT_EQ(RescuePreviewAsset(7), 3634);
  Frame(PAD_DOWN);
  Frame(PAD_LEFT);
  EXPECT_EQ(fe.difficulty, cDiffExpert);
  EXPECT_EQ(fe.rescue, cRescueJungle) << "the difficulty row leaves the world";
  Frame(PAD_TRIANGLE);
  EXPECT_EQ(Settle(), cNodeGoBack);
}

}  // namespace
