// The title and the mode menus (mode, season, season confirmation, race
// type, rescue type, players), each built from the disc's own view
// definitions and driven a frame at a time with scripted taps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/AppProcs.h"
#include "app/FrontEnd.h"
#include "common/fw/GameScrnNodes.h"
#include "common/fw/PadMgr.h"
#include "common/fw/UxMemoryPool.h"
#include "common/fw/UxScreenMgr.h"
#include "common/fw/UxTextMgr.h"
#include "common/fw/UxView.h"
#include "frontend/FeDB.h"
#include "frontend/save/SaveFiles.h"
#include "frontend/save/SaveRules.h"
#include "frontend/screens/MainMenus.h"
#include "frontend/screens/ScreenConventions.h"
#include "AppFixture.h"
#include "ScreenDriver.h"
#include "doubles/Doubles.h"

namespace {

// Each test builds a screen with Create and steps it with Frame or Run, which call the screen's
// own processProc directly instead of going through the application's loop. A step returns
// cNodeIsProcessing while the screen stays, otherwise the node it leaves for. Choices land in
// g_HyAppFeDB, so the tests prepare that before Create and read it after the last step.
class MainMenus : public AppFixture, protected ScreenDriver {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    Doubles::Install();
    Start();
    DoInit(0);
    // The screens run outside a frame: no fonts, so their text draws nothing.
    UxFontMgr_SetFontTable(nullptr, 0);
    *TmpGetTempPlayerFile() = HyPlayerFile{};
    *TmpGetBackupPlayerFile() = HyPlayerFile{};
    EnterFrontEnd();
  }
  void TearDown() override {
    // gCurScreen and gPadMgr are globals that outlive the fixture. The flag of the second
    // controller is cleared here rather than in the test that sets it, so it is reset even when
    // that test stops early.
    gCurScreen = nullptr;
    gPadMgr._padAttachedFlag[4] = 0;
    *TmpGetTempPlayerFile() = HyPlayerFile{};
    *TmpGetBackupPlayerFile() = HyPlayerFile{};
    AppFixture::TearDown();
  }
  // The screen of a node, built as entered from `previous`.
  uxscreen* Create(UxNodeID node, UxNodeID previous = cNodeMainMenuID) {
    gCurScreen = ScreenDriver::Create(node, previous);
    return screen;
  }
  // One frame of the screen with the first pad's taps; the draw pass runs
  // the views' own procedures (the confirmation's question).
  UxNodeID Frame(uint32_t taps = 0) {
    gPadMgr._padAttachedFlag[0] = 1;
    gPadMgr._padTapState[0] = static_cast<uint16_t>(taps);
    // The answer is taken before the draw pass, so a tap that a draw procedure reads shows up in
    // the result of the next Frame, not of this one.
    const UxNodeID n = screen->processProc(screen);
    for (uxview* v = screen->views; v; v = v->nextView)
      if (v->drawProc == Confirm_DrawProc) v->drawProc(v);
    // A tap lasts exactly one frame. Left set, a single PAD_DOWN could move the menu again on
    // later frames.
    gPadMgr._padTapState[0] = 0;
    return n;
  }
  // Taps one per frame, then frames without taps until the screen answers.
  UxNodeID Run(const std::vector<uint32_t>& taps, int limit = 60) {
    // If the screen answers early, the remaining taps are not given.
    for (uint32_t t : taps) {
      const UxNodeID n = Frame(t);
      if (n != cNodeIsProcessing) return n;
    }
    // With {PAD_DOWN, PAD_CROSS} that makes two frames with taps and at most 60 without. A screen
    // that does not answer gives cNodeIsProcessing, so the caller's comparison fails instead of
    // the test hanging.
    for (int i = 0; i < limit; ++i) {
      const UxNodeID n = Frame();
      if (n != cNodeIsProcessing) return n;
    }
    return cNodeIsProcessing;
  }
};

// The title answers in the very frame of the tap, with no slide to wait for, so Frame is enough
// and Run is not needed.
TEST_F(MainMenus, TheTitleIgnoresCrossAndGoesOnWithStart) {
  Create(cNodeMainMenuID, cNodeIntroLoadingID);
  // The explicit element type lets the pad constants and 0u, a frame without taps, share one list.
  for (uint32_t t : std::initializer_list<uint32_t>{PAD_CROSS, PAD_SQUARE, PAD_SELECT, PAD_TRIANGLE, 0u}) EXPECT_EQ(Frame(t), cNodeIsProcessing) << t;
  EXPECT_EQ(Frame(PAD_START), cNodeGoForward);
  EXPECT_EQ(g_HyAppFeDB.numPlayers, 1);
  EXPECT_EQ(g_HyAppFeDB.currPlayer, 1);
}

// (screen, mode, taps) -> node, and what the choice wrote.
TEST_F(MainMenus, EachMenuLeadsWhereItsChoiceSays) {
  using Check = bool (*)(const FeDB&);
  struct Case {
    const char* what;
    UxNodeID node;
    // The mode before the screen opens. In the mode rows it differs from what the choice should
    // write, so the single race row starts in cModeSeason. The back rows of the mode and race type
    // menus move the cursor first, to show that moving alone writes nothing.
    ModeID mode;
    // The mode menu's cursor starts on the first item whatever the mode was, as Cross alone gives
    // a single race even from cModeSeason. Up from there wraps to the last item, which is how the
    // rescue row gets there in one tap.
    std::vector<uint32_t> taps;
    UxNodeID expected;
    // A lambda without captures converts to this plain function pointer. It is given the database
    // after the screen has answered.
    Check check;
  } cases[] = {
      {"mode: single race", cNodeModeSelectID, cModeSeason, {PAD_CROSS}, cNodeSingleRaceTypeSelectID,
       [](const FeDB& f) { return f.mode == cModeSingle; }},
      {"mode: season", cNodeModeSelectID, cModeSingle, {PAD_DOWN, PAD_CROSS}, cNodeSeasonSelectID,
       [](const FeDB& f) { return f.mode == cModeSeason && f.raceType == cRaceTypeCombo; }},
      {"mode: rescue", cNodeModeSelectID, cModeSingle, {PAD_UP, PAD_CROSS}, cNodeRescueTypeSelectID,
       [](const FeDB& f) { return f.mode == cModeRescue; }},
      {"mode: back", cNodeModeSelectID, cModeSeason, {PAD_DOWN, PAD_TRIANGLE}, cNodeGoBack,
       [](const FeDB& f) { return f.mode == cModeSeason; }},
      {"race type: combo", cNodeSingleRaceTypeSelectID, cModeSingle, {PAD_CROSS}, cNodeGoForward,
       [](const FeDB& f) { return f.raceType == cRaceTypeCombo; }},
      {"race type: trick", cNodeSingleRaceTypeSelectID, cModeSingle, {PAD_DOWN, PAD_CROSS}, cNodeGoForward,
       [](const FeDB& f) { return f.raceType == cRaceTypeTrick; }},
      {"race type: time (season)", cNodeSeasonRaceTypeSelectID, cModeSeason, {PAD_UP, PAD_CROSS}, cNodeGoForward,
       [](const FeDB& f) { return f.raceType == cRaceTypeTime; }},
      {"race type: back keeps the type", cNodeSingleRaceTypeSelectID, cModeSingle, {PAD_DOWN, PAD_TRIANGLE},
       cNodeGoBack, [](const FeDB& f) { return f.raceType == cRaceTypeCombo; }},
      {"rescue type: free ride", cNodeRescueTypeSelectID, cModeRescue, {PAD_CROSS}, cNodeGoForward,
       [](const FeDB& f) { return f.rescueType == cRescueTypeFreeRide; }},
      {"rescue type: time attack", cNodeRescueTypeSelectID, cModeRescue, {PAD_DOWN, PAD_CROSS}, cNodeGoForward,
       [](const FeDB& f) { return f.rescueType == cRescueTypeTimeAttack; }},
      {"players: one", cNodeNumPlayerSelectID, cModeSingle, {PAD_CROSS}, cNodeGoForward,
       [](const FeDB& f) { return f.numPlayers == 1 && f.numCraft == 0; }},
      {"players: two without a second pad is one", cNodeNumPlayerSelectID, cModeSingle, {PAD_DOWN, PAD_CROSS},
       cNodeGoForward, [](const FeDB& f) { return f.numPlayers == 1; }},
      {"players: back in a single race", cNodeNumPlayerSelectID, cModeSingle, {PAD_TRIANGLE}, cNodeGoBack,
       [](const FeDB& f) { return f.numPlayers == 1; }},
      {"players: back in rescue", cNodeNumPlayerSelectID, cModeRescue, {PAD_TRIANGLE}, cNodeRescueTypeSelectID,
       [](const FeDB& f) { return f.numPlayers == 1; }},
      {"mode: Select asks for the options", cNodeModeSelectID, cModeSingle, {PAD_SELECT}, cNodeOptionMenuID,
       [](const FeDB& f) { return f.optionCaller == cNodeModeSelectID; }},
      {"race type: Select", cNodeSingleRaceTypeSelectID, cModeSingle, {PAD_SELECT}, cNodeOptionMenuID,
       [](const FeDB& f) { return f.optionCaller == cNodeSingleRaceTypeSelectID; }},
      {"players: Select", cNodeNumPlayerSelectID, cModeSingle, {PAD_SELECT}, cNodeOptionMenuID,
       [](const FeDB& f) { return f.optionCaller == cNodeNumPlayerSelectID; }},
  };
  for (const Case& c : cases) {
    FeDB& fe = g_HyAppFeDB;
    // The defaults clear what the row before wrote, and come first so that they cannot undo this
    // row's own values. optionCaller starts at -1, no caller, so in the Select rows the node found
    // there must have been written by the screen.
    fe.SetDefault();
    fe.mode = c.mode;
    fe.numPlayers = 1;
    fe.optionCaller = -1;
    Create(c.node);
    EXPECT_EQ(Run(c.taps), c.expected) << c.what;
    EXPECT_TRUE(c.check(fe)) << c.what;
  }
  // With the second controller two players can be chosen.
  gPadMgr._padAttachedFlag[4] = 1;
  // The same taps gave one player in the table above; what differs is the attached flag. The mode
  // is still cModeSingle from the last row.
  Create(cNodeNumPlayerSelectID);
  EXPECT_EQ(Run({PAD_DOWN, PAD_CROSS}), cNodeGoForward);
  EXPECT_EQ(g_HyAppFeDB.numPlayers, 2);
}

TEST_F(MainMenus, TheSeasonMenuOffersContinueOnlyWithASeasonAndConfirmsANewOneOverIt) {
  FeDB& fe = g_HyAppFeDB;
  HyPlayerFile& temp = *TmpGetTempPlayerFile();
  // Continue is hidden without a loaded file and the cursor skips it: in the second row two Downs
  // go from new to load and back to new. That row also shows that the confirmation depends on the
  // season in the file and not on the loaded flag, which is false there.
  struct Case {
    const char* what;
    bool loaded, active, movie;
    std::vector<uint32_t> taps;
    UxNodeID expected;
  } cases[] = {
      {"new, nothing to lose", false, false, false, {PAD_CROSS}, cNodeNameEntryID},
      {"no file: down twice wraps past continue", false, true, false, {PAD_DOWN, PAD_DOWN, PAD_CROSS},
       cNodeSeasonConfirmID},
      {"new over an active season", true, true, false, {PAD_CROSS}, cNodeSeasonConfirmID},
      {"new over a finished season", true, false, true, {PAD_CROSS}, cNodeSeasonConfirmID},
      {"load", false, false, false, {PAD_DOWN, PAD_CROSS}, cNodeSeasonListID},
      {"continue an active season", true, true, false, {PAD_UP, PAD_CROSS}, cNodeTrackSelectID},
      {"continue after a finished one", true, false, true, {PAD_UP, PAD_CROSS}, cNodeRiderSelectID},
      {"back", true, true, false, {PAD_TRIANGLE}, cNodeGoBack},
  };
  for (const Case& c : cases) {
    temp = HyPlayerFile{};
    // The rider number and the index of the movie belong together. The finished rows have no
    // active season, just the movie at index 3 unlocked, so both numbers have to be changed at
    // once.
    temp.worldTourRider = 3;
    temp.activeWorldTour = c.active;
    temp.unlockedMovies[3] = c.movie;
    temp.worldTourTrack = 2;
    *TmpGetBackupPlayerFile() = temp;
    fe.playerFileLoaded = c.loaded;
    // Two players at the start, so the check for one below can pass only if the menu wrote it.
    fe.numPlayers = 2;
    fe.rider = cRiderUSA;
    Create(cNodeSeasonSelectID, cNodeModeSelectID);
    const uxview* cont = View(5002);
    ASSERT_NE(cont, nullptr);
    EXPECT_EQ(UxView_Attr(cont)->visible, c.loaded ? 1 : 0) << c.what;
    EXPECT_EQ(Run(c.taps), c.expected) << c.what;
    if (c.expected != cNodeGoBack) {
      EXPECT_EQ(fe.numPlayers, 1) << c.what;
    }
    // Rider 3 and track 2 come from the player file filled above. Both ways of continuing copy
    // them, even the one that goes on to the rider selection.
    if (c.expected == cNodeTrackSelectID || c.expected == cNodeRiderSelectID) {
      EXPECT_EQ(fe.rider, 3) << "continue takes the season's choices";
      EXPECT_EQ(fe.track, 2);
    }
  }
  // The confirmation: Cross goes on to the name entry, Triangle back.
  for (const auto& [tap, expected] : {std::pair{PAD_CROSS, cNodeGoForward}, std::pair{PAD_TRIANGLE, cNodeGoBack}}) {
    Create(cNodeSeasonConfirmID, cNodeSeasonSelectID);
    // Circle is no choice here and must not disturb the one that follows.
    EXPECT_EQ(Frame(PAD_CIRCLE), cNodeIsProcessing);
    EXPECT_EQ(Frame(tap), cNodeIsProcessing) << "read in the draw pass";
    // One frame without taps is enough, as the confirmation has no slide to wait for.
    EXPECT_EQ(Frame(), expected);
  }
}

TEST_F(MainMenus, ChoicesAreReversedWhileSlidingOnTheSeasonAndPlayersMenusOnly) {
  // The first tap comes once the items have arrived, the second two frames later while they leave.
  // On the season and players menus the second tap decides, on the mode and race type menus the
  // first one stands. Cross then Triangle therefore goes back from players but on to the race type
  // from mode.
  struct Case {
    const char* what;
    UxNodeID node;
    uint32_t first, second;
    UxNodeID expected;
  } cases[] = {
      {"season: Cross then Triangle", cNodeSeasonSelectID, PAD_CROSS, PAD_TRIANGLE, cNodeGoBack},
      {"season: Triangle then Cross", cNodeSeasonSelectID, PAD_TRIANGLE, PAD_CROSS, cNodeNameEntryID},
      {"players: Cross then Triangle", cNodeNumPlayerSelectID, PAD_CROSS, PAD_TRIANGLE, cNodeGoBack},
      {"players: Triangle then Cross", cNodeNumPlayerSelectID, PAD_TRIANGLE, PAD_CROSS, cNodeGoForward},
      {"mode: Cross then Triangle", cNodeModeSelectID, PAD_CROSS, PAD_TRIANGLE, cNodeSingleRaceTypeSelectID},
      {"mode: Triangle then Cross", cNodeModeSelectID, PAD_TRIANGLE, PAD_CROSS, cNodeGoBack},
      {"race type: Cross then Triangle", cNodeSingleRaceTypeSelectID, PAD_CROSS, PAD_TRIANGLE, cNodeGoForward},
  };
  for (const Case& c : cases) {
    g_HyAppFeDB.SetDefault();
    // With no file loaded and the blank one from SetUp, new on the season menu leads straight to
    // the name entry, without a confirmation in between.
    g_HyAppFeDB.playerFileLoaded = 0;
    Create(c.node, cNodeModeSelectID);
    // Let the items arrive, choose, and change the mind while they leave.
    for (int i = 0; i < 20; ++i) ASSERT_EQ(Frame(), cNodeIsProcessing);
    // None of these three frames may answer yet, otherwise the second tap would come too late to
    // change anything.
    EXPECT_EQ(Frame(c.first), cNodeIsProcessing) << c.what;
    EXPECT_EQ(Frame(), cNodeIsProcessing) << c.what;
    EXPECT_EQ(Frame(c.second), cNodeIsProcessing) << c.what;
    // The two Downs come while a choice is already pending, and must neither move the cursor nor
    // alter that choice.
    EXPECT_EQ(Run({PAD_DOWN, PAD_DOWN}), c.expected) << c.what << ": nor does the menu move";
  }
}

TEST_F(MainMenus, AChoiceMadeWhileTheItemsSlideInStillEnds) {
  Create(cNodeSeasonSelectID, cNodeModeSelectID);
  // Just one frame passes before the taps, against the 20 allowed for the arrival in the test
  // above, so the choice falls into the slide.
  EXPECT_EQ(Frame(), cNodeIsProcessing);
  // Down and Cross pick load. The limit is 40 frames instead of the usual 60, and an item stuck on
  // its way would show as cNodeIsProcessing.
  EXPECT_EQ(Run({PAD_DOWN, PAD_CROSS}, 40), cNodeSeasonListID);
  // The items that were not chosen have to reach the end position too.
  for (uint16_t id : {5000, 5001, 5002}) EXPECT_EQ(View(id)->x, 850) << id;
}

TEST_F(MainMenus, TheFirstTitleSetsUpPlayer1OnceAndRecordsWheneverNoneAreLoaded) {
  FeDB& fe = g_HyAppFeDB;
  // The title remembers across screens that it has set up the player, so another test that opened
  // it would have used up the first entry. This arms it again.
  MainMenu_ResetPlayerFileInit();
  // Marker names, so the ones checked below must have been written by the title.
  std::strcpy(fe.playerName, "X");
  std::strcpy(fe.playerName2, "Y");
  fe.recordFileLoaded = 0;
  fe.rider = cRiderJAPAN;
  *TmpGetTempRecordFile() = HyRecordFile{};
  Create(cNodeMainMenuID, cNodeIntroLoadingID);
  EXPECT_STREQ(fe.playerName, "PLAYER1");
  EXPECT_STREQ(fe.playerName2, "PLAYER2");
  EXPECT_STREQ(TmpGetCurrentPlayerFile()->playerName, "PLAYER1");
  EXPECT_STREQ(TmpGetTempPlayerFile()->playerName, "PLAYER1");
  EXPECT_STREQ(TmpGetBackupPlayerFile()->playerName, "PLAYER1");
  EXPECT_EQ(TmpGetTempPlayerFile()->worldTourTrack, 1) << "player 1's defaults";
  EXPECT_EQ(fe.recordFileLoaded, 1);
  EXPECT_EQ(fe.rider, cRiderUSA);
  EXPECT_EQ(fe.decal2, 1);
  EXPECT_STREQ(TmpGetTempRecordFile()->recordLevelTimePlayers[0], "A") << "the default records";

  // Later entries leave a loaded player's file and loaded records alone.
  std::strcpy(TmpGetTempPlayerFile()->playerName, "ANNA");
  std::strcpy(TmpGetTempRecordFile()->recordLevelTimePlayers[0], "BO");
  fe.rider = cRiderJAPAN;
  // recordFileLoaded is 1 since the first entry, so neither set-up runs again and the changed
  // values stay, the rider included.
  Create(cNodeMainMenuID, cNodeModeSelectID);
  EXPECT_STREQ(TmpGetTempPlayerFile()->playerName, "ANNA");
  EXPECT_STREQ(TmpGetTempRecordFile()->recordLevelTimePlayers[0], "BO");
  EXPECT_EQ(fe.rider, cRiderJAPAN);
  // Records no longer loaded (reset from the card options) are set up again.
  fe.recordFileLoaded = 0;
  // The two set-ups are independent: the records return to their defaults while ANNA stays.
  Create(cNodeMainMenuID, cNodeModeSelectID);
  EXPECT_STREQ(TmpGetTempRecordFile()->recordLevelTimePlayers[0], "A");
  EXPECT_STREQ(TmpGetTempPlayerFile()->playerName, "ANNA");
}

TEST_F(MainMenus, ASingleRaceTakesTheLoadedPlayersNameARescueDoesNot) {
  FeDB& fe = g_HyAppFeDB;
  std::strcpy(TmpGetTempPlayerFile()->playerName, "ANNA");
  // The file holds ANNA in each row, so the loaded flag and the mode decide, not the contents of
  // the file. Without the flag the name is PLAYER1, and so it is in the last row, where Up wraps
  // to rescue although the file is loaded.
  struct Case {
    bool loaded;
    std::vector<uint32_t> taps;
    const char* name;
  } cases[] = {{true, {PAD_CROSS}, "ANNA"}, {false, {PAD_CROSS}, "PLAYER1"}, {true, {PAD_UP, PAD_CROSS}, "PLAYER1"}};
  for (const Case& c : cases) {
    fe.playerFileLoaded = c.loaded;
    std::strcpy(fe.playerName, "X");
    Create(cNodeModeSelectID);
    // The node is not looked at here, as EachMenuLeadsWhereItsChoiceSays covers it.
    Run(c.taps);
    EXPECT_STREQ(fe.playerName, c.name) << c.loaded;
  }
}

}  // namespace
