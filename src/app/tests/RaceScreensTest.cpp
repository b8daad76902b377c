// The in-game screens around a race (information, post-race options, quit
// confirmation, the pause menu's option screens, the unlock list), driven as
// the front-end loop drives them: the in-game database of the sample disc
// current, a race loaded on the recording doubles, the screen record made
// from the front-end pool, its Init, then Process once a frame with the pads
// set through the pad manager.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "AppFixture.h"
#include "app/AppProcs.h"
#include "app/FrontEnd.h"
#include "app/core/HyApp.h"
#include "common/fw/GameScrnNodes.h"
#include "common/fw/PadMgr.h"
#include "common/fw/UxMemoryPool.h"
#include "common/fw/UxScreenMgr.h"
#include "common/fw/UxViewMgr.h"
#include "common/fw/UxViewTypes.h"
#include "doubles/Doubles.h"
#include "frontend/FeDB.h"
#include "frontend/save/SaveRules.h"
#include "frontend/screens/InGameOptions.h"
#include "frontend/screens/PostRaceOptions.h"
#include "frontend/screens/RaceScreens.h"
#include "frontend/screens/ResultsScreens.h"

namespace {

class RaceScreens : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    Doubles::Install();
    Start();
    DoInit(0);
    gPadMgr.SetPadConnected(0, 1);
  }
  void TearDown() override {
    AppFixture::TearDown();
    FeDB& fe = g_HyAppFeDB;
    fe.SetDefault();
    fe.numPlayers = 1;
    fe.qualified = fe.quitSeason = fe.newDataNotSaved = 0;
    fe.attributePoints = 0;
    gSavedStanding = {};
  }

  void Race(ModeID mode, RaceTypeID type) {
    FeDB& fe = g_HyAppFeDB;
    fe.mode = mode;
    fe.raceType = type;
    fe.numPlayers = 1;
    app().LoadGame();
    ASSERT_NE(app().game, nullptr);
  }

  uxscreen* Open(int state, UxNodeID node) {
    int first = 0, previous = 0;
    DoInitFrontEnd(state, &first, &previous);
    UxMemoryMgr_ResetPool(gCurPool);
    screen_ = UxScreenMgr_InitScreen(node, gCurPool);
    EXPECT_NE(screen_, nullptr);
    if (screen_) screen_->constructor(screen_);
    return screen_;
  }
  UxNodeID Frame(ButtonState buttons) {
    ButtonState states[kMaxPads] = {buttons};
    JoyStickState joys[kMaxPads] = {};
    gPadMgr.ProcessSet(states, joys);
    return screen_->processProc(screen_);
  }
  // A tap: one frame with the buttons down, then (while the screen stays)
  // one with none; after an answer the pads are only released.
  UxNodeID Press(ButtonState buttons) {
    const UxNodeID r = Frame(buttons);
    if (r == cNodeIsProcessing) return Frame(0);
    ButtonState states[kMaxPads] = {};
    JoyStickState joys[kMaxPads] = {};
    gPadMgr.ProcessSet(states, joys);
    return r;
  }
  // A tap on one pad (then a frame with none); the screen's first answer.
  UxNodeID PressOn(int pad, ButtonState buttons) {
    ButtonState states[kMaxPads] = {};
    JoyStickState joys[kMaxPads] = {};
    states[pad] = buttons;
    gPadMgr.ProcessSet(states, joys);
    const UxNodeID r = screen_->processProc(screen_);
    states[pad] = 0;
    gPadMgr.ProcessSet(states, joys);
    const UxNodeID after = screen_->processProc(screen_);
    return r != cNodeIsProcessing ? r : after;
  }
  // Cross on the current item, then frames without input while the items
  // slide out: the screen's answer.
  UxNodeID Choose() {
    const UxNodeID r = Frame(PAD_CROSS);
    return r != cNodeIsProcessing ? r : RunUntilAnswer();
  }
  // Frames without input until the screen answers (at most `limit`).
  UxNodeID RunUntilAnswer(int limit = 200) {
    for (int i = 0; i < limit; ++i) {
      const UxNodeID r = Frame(0);
      if (r != cNodeIsProcessing) return r;
    }
    return cNodeIsProcessing;
  }
  uxview* View(uint16_t id) { return UxScreenMgr_FindView(screen_, id); }
  std::string Text(uint16_t id) {
    uxview* v = View(id);
    return v ? std::string(reinterpret_cast<UxDynamicTextView*>(v)->text) : std::string("<no view>");
  }

  uxscreen* screen_ = nullptr;
};

// --- Information -------------------------------------------------------------

TEST_F(RaceScreens, InformationWaitsForCrossAndRescuePassesAtOnce) {
  Race(cModeSingle, cRaceTypeCombo);
  ASSERT_NE(Open(cPreGameState, cNodePreRaceInfoID), nullptr);
  EXPECT_EQ(gPadMgr._activePad, 0);
  EXPECT_EQ(Text(5053), g_HyAppFeDB.GetTrackName());
  EXPECT_EQ(Text(5055), "AMATEUR");
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Frame(0), cNodeIsProcessing);
  EXPECT_EQ(Press(PAD_CROSS), cNodeGoForward);

  g_HyAppFeDB.mode = cModeRescue;
  ASSERT_NE(Open(cPreGameState, cNodePreRaceInfoID), nullptr);
  EXPECT_EQ(Frame(0), cNodeGoForward);
}

TEST_F(RaceScreens, InformationLinesByRaceTypeAndSeasonPoints) {
  FeDB& fe = g_HyAppFeDB;
  fe.SetTrack(cTrackLake);
  fe.difficulty = cDiffAmateur;
  const int needed = static_cast<int>(fe.levelGoalTable[0][0][cRaceTypeCombo].pointsNeeded);
  TmpGetTempPlayerFile()->currentPointTotal = static_cast<int16_t>(needed - 7);
  const struct {
    ModeID mode;
    RaceTypeID type;
    int players;
    std::string l1, l2;
  } cases[] = {
      {cModeSingle, cRaceTypeCombo, 1, "COMBINED TRICK AND TIME = WINNER", ""},
      {cModeSeason, cRaceTypeCombo, 1, "COMBINED TRICK AND TIME = WINNER",
       "YOU NEED 7 MORE SEASON POINTS TO CONTINUE"},
      {cModeSingle, cRaceTypeTrick, 1, "TRICKS = TIME", "RUN OUT OF TIME, GAME OVER"},
      {cModeSingle, cRaceTypeTime, 1, "THIS ONE'S ALL ABOUT SPEED", "GATES = BOOST"},
      {cModeSingle, cRaceTypeTime, 2, "GATES = BOOST", "STEAL BOOST FROM YOUR FRIEND"},
  };
  for (const auto& c : cases) {
    fe.mode = c.mode;
    fe.raceType = c.type;
    fe.numPlayers = static_cast<uint8_t>(c.players);
    char l1[64], l2[64];
    PreRaceInfoLines(l1, l2);
    EXPECT_EQ(l1, c.l1);
    EXPECT_EQ(l2, c.l2);
  }
  // More points than needed: none missing, never a negative count.
  fe.mode = cModeSeason;
  fe.raceType = cRaceTypeCombo;
  fe.numPlayers = 1;
  TmpGetTempPlayerFile()->currentPointTotal = static_cast<int16_t>(needed + 50);
  char l1[64], l2[64];
  PreRaceInfoLines(l1, l2);
  EXPECT_STREQ(l2, "YOU NEED 0 MORE SEASON POINTS TO CONTINUE");
}

// --- Post-race options and quit confirmation ---------------------------------------

TEST_F(RaceScreens, SeasonNotQualifiedDisablesContinueAndRestartRestoresTheBackups) {
  Race(cModeSeason, cRaceTypeCombo);
  FeDB& fe = g_HyAppFeDB;
  fe.qualified = 0;
  TmpGetBackupPlayerFile()->currentPointTotal = 40;
  TmpGetTempPlayerFile()->currentPointTotal = 75;
  auto* m = reinterpret_cast<PostRaceOptionsScreen*>(Open(cPostGameState, cNodePostRaceOptionsID));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(UxView_Attr(m->menuItems[0].view)->enabled, 0);
  EXPECT_EQ(m->menu.curItem, 1);  // the selection moves past the disabled item
  EXPECT_EQ(Press(PAD_UP), cNodeIsProcessing);
  EXPECT_EQ(m->menu.curItem, 3);  // up from restart wraps over continue
  EXPECT_EQ(Press(PAD_DOWN), cNodeIsProcessing);
  EXPECT_EQ(m->menu.curItem, 1);

  // The items rest at x 210 after their entry: Cross slides them out first.
  for (auto& item : m->menuItems) UxViewMgr_Locate(item.view, 210, item.view->y);
  EXPECT_EQ(Frame(PAD_CROSS), cNodeIsProcessing);
  EXPECT_EQ(RunUntilAnswer(), cNodeExitFluff);
  EXPECT_EQ(m->menuItem_dX, 640);
  EXPECT_EQ(app().restartFlag, 1);
  EXPECT_EQ(app().uxApp.replay, 1);
  EXPECT_EQ(TmpGetTempPlayerFile()->currentPointTotal, 40);
}

TEST_F(RaceScreens, ASavedSeasonStandingComesBackOnRestart) {
  Race(cModeSeason, cRaceTypeCombo);
  FeDB& fe = g_HyAppFeDB;
  fe.qualified = 1;
  HyPlayerFile* backup = TmpGetBackupPlayerFile();
  backup->currentPointTotal = 120;
  backup->riderPoints[3] = 33;
  backup->worldTourTrack = 3;

  auto* m = reinterpret_cast<PostRaceOptionsScreen*>(Open(cPostGameState, cNodePostRaceOptionsID));
  ASSERT_NE(m, nullptr);
  Press(PAD_DOWN);
  Press(PAD_DOWN);
  ASSERT_EQ(m->menu.curItem, 2);
  EXPECT_EQ(Choose(), cNodeSaveConfirmID);
  EXPECT_EQ(gSavedStanding.userSaved, 1);

  // The backup changes after the save; the restart brings the saved standing back.
  backup->currentPointTotal = 10;
  backup->riderPoints[3] = 1;
  backup->worldTourTrack = 1;
  m = reinterpret_cast<PostRaceOptionsScreen*>(Open(cPostGameState, cNodePostRaceOptionsID));
  Press(PAD_DOWN);
  ASSERT_EQ(m->menu.curItem, 1);
  EXPECT_EQ(Choose(), cNodeExitFluff);
  for (HyPlayerFile* f : {TmpGetTempPlayerFile(), TmpGetBackupPlayerFile()}) {
    EXPECT_EQ(f->currentPointTotal, 120);
    EXPECT_EQ(f->riderPoints[3], 33);
    EXPECT_EQ(f->worldTourTrack, 3);
  }
  EXPECT_EQ(gSavedStanding.userSaved, 0);
  EXPECT_EQ(fe.qualified, 0);
}

TEST_F(RaceScreens, SingleRaceOffersNoQuitAndQuitAsksOnlyWithUnsavedResults) {
  Race(cModeSingle, cRaceTypeCombo);
  auto* m = reinterpret_cast<PostRaceOptionsScreen*>(Open(cPostGameState, cNodePostRaceOptionsID));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(UxView_Attr(m->menuItems[3].view)->visible, 0);
  EXPECT_EQ(reinterpret_cast<UxStaticTextViewAttr*>(UxView_Attr(m->menuItems[0].view))->textID, 262);
  Press(PAD_UP);
  EXPECT_EQ(m->menu.curItem, 2);  // quit is skipped

  FeDB& fe = g_HyAppFeDB;
  fe.mode = cModeSeason;
  fe.qualified = 1;
  for (int unsaved : {0, 1}) {
    fe.newDataNotSaved = static_cast<int8_t>(unsaved);
    fe.quitSeason = 0;
    m = reinterpret_cast<PostRaceOptionsScreen*>(Open(cPostGameState, cNodePostRaceOptionsID));
    Press(PAD_UP);
    ASSERT_EQ(m->menu.curItem, 3);
    EXPECT_EQ(Choose(), unsaved ? cNodeQuitConfirmID : cNodeLoadingFrontEndID) << unsaved;
    EXPECT_EQ(fe.quitSeason, 1);
  }
}

TEST_F(RaceScreens, QuitConfirmationNoGoesBackYesLeaves) {
  Race(cModeSeason, cRaceTypeCombo);
  FeDB& fe = g_HyAppFeDB;
  for (int answer : {0, 1}) {
    fe.quitSeason = 1;
    fe.newDataNotSaved = 1;
    fe.qualified = 1;
    auto* q = reinterpret_cast<QuitConfirmScreen*>(Open(cPostGameState, cNodeQuitConfirmID));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(Frame(0), cNodeIsProcessing);
    if (answer) {
      EXPECT_EQ(Press(PAD_DOWN), cNodeIsProcessing);
    }
    EXPECT_EQ(q->curItem, answer);
    // The answer is taken in the question's draw procedure.
    ButtonState states[kMaxPads] = {PAD_CROSS};
    JoyStickState joys[kMaxPads] = {};
    gPadMgr.ProcessSet(states, joys);
    QuitConfirm_Answer();
    EXPECT_EQ(screen_->processProc(screen_), answer ? UxNodeID{cNodeLoadingFrontEndID} : UxNodeID{cNodeGoBack});
    EXPECT_EQ(fe.quitSeason, answer ? 1 : 0);
    if (answer) {
      EXPECT_EQ(fe.qualified, 0);
    }
  }
  // Nothing unsaved and no quit asked: straight to the front end.
  fe.quitSeason = 0;
  fe.newDataNotSaved = 0;
  Open(cPostGameState, cNodeQuitConfirmID);
  EXPECT_EQ(Frame(0), cNodeLoadingFrontEndID);
}

// --- In-game options ---------------------------------------------------------------

TEST_F(RaceScreens, SoundOptionsVolumeLimitsCustomPresetAndSongWrap) {
  Race(cModeSingle, cRaceTypeCombo);
  FeDB& fe = g_HyAppFeDB;
  fe.musicTrack = -1;  // the database's default: no song
  fe.soundPreset[1] = 1;
  fe.musicVol[1] = 5;
  auto* m = reinterpret_cast<InGameOptionMenuScreen*>(Open(cPauseGameState, cNodeInGameOptionMenuID));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(Text(5015), fe.musicNames[0]);  // out of range shows the first name
  EXPECT_EQ(Press(PAD_RIGHT), cNodeIsProcessing);
  EXPECT_EQ(fe.musicTrack, 1);
  Press(PAD_LEFT);
  EXPECT_EQ(fe.musicTrack, 12);
  Press(PAD_RIGHT);
  EXPECT_EQ(fe.musicTrack, 1);

  Press(PAD_DOWN);
  Press(PAD_DOWN);
  ASSERT_EQ(m->menu.curItem, 2);  // music volume
  const struct {
    ButtonState button;
    int volume;
  } steps[] = {{PAD_LEFT, 0}, {PAD_LEFT, 0}, {PAD_RIGHT, 5}};
  for (const auto& s : steps) {
    Press(s.button);
    EXPECT_EQ(fe.musicVol[1], s.volume);
  }
  EXPECT_EQ(fe.soundPreset[1], 0);  // custom
  EXPECT_EQ(Text(5016), fe.soundPresetNames[0]);
  EXPECT_EQ(UxView_Attr(m->meterV[0])->width, SoundMeterWidth(5));
  fe.musicVol[1] = 100;
  Press(PAD_RIGHT);
  EXPECT_EQ(fe.musicVol[1], 100);

  // The preset cycle skips the custom preset.
  Press(PAD_UP);
  ASSERT_EQ(m->menu.curItem, 1);
  Press(PAD_LEFT);
  EXPECT_EQ(fe.soundPreset[1], 5);
  Press(PAD_RIGHT);
  EXPECT_EQ(fe.soundPreset[1], 1);
  EXPECT_EQ(Press(PAD_TRIANGLE), cNodeGoBack);
}

TEST_F(RaceScreens, ControllerOptionsHideTheSecondSwitchForOnePlayer) {
  Race(cModeSingle, cRaceTypeCombo);
  FeDB& fe = g_HyAppFeDB;
  fe.vibra1P = 0;
  auto* c = reinterpret_cast<InGameCtrlMenuScreen*>(Open(cPauseGameState, cNodeInGameCtrlMenuID));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(UxView_Attr(c->menuItems[1].view)->visible, 0);
  Press(PAD_RIGHT);
  EXPECT_EQ(fe.vibra1P, 1);
  Press(PAD_DOWN);
  EXPECT_EQ(c->menu.curItem, 0);
  Press(PAD_LEFT);
  EXPECT_EQ(fe.vibra1P, 0);
  EXPECT_EQ(Press(PAD_TRIANGLE), cNodeGoBack);
}

TEST_F(RaceScreens, SwitchingVibrationOnPulsesTheFirstControllerOnly) {
  Race(cModeSingle, cRaceTypeCombo);
  FeDB& fe = g_HyAppFeDB;
  fe.vibra1P = 0;
  const uint8_t savedCanShock = gPadMgr._padCanShockFlag[0];
  gPadMgr._padCanShockFlag[0] = 1;
  gPadMgr._padFeedbackTimer[0] = 0;
  Open(cPauseGameState, cNodeInGameCtrlMenuID);
  Frame(0);  // pad 0 becomes the last pad used
  Press(PAD_RIGHT);
  EXPECT_EQ(fe.vibra1P, 1);
  EXPECT_GT(gPadMgr._padFeedbackTimer[0], 0);
  EXPECT_EQ(gPadMgr._padFeedback[0].Motor1, 255);
  gPadMgr._padFeedbackTimer[0] = 0;
  Press(PAD_RIGHT);
  EXPECT_EQ(fe.vibra1P, 0);
  EXPECT_EQ(gPadMgr._padFeedbackTimer[0], 0);
  gPadMgr._padCanShockFlag[0] = savedCanShock;
}

// --- Standings and records ----------------------------------------------------------

TEST_F(RaceScreens, StandingsLeadToRecordsUnlocksAttributesOrOptions) {
  Race(cModeSeason, cRaceTypeCombo);
  FeDB& fe = g_HyAppFeDB;
  const struct {
    int timeRecord, unlocked, attributePoints;
    UxNodeID next;
  } cases[] = {
      {2, 1, 3, cNodeNewRecordID},
      {0, 1, 3, cNodeUnlockedID},
      {0, 0, 3, cNodeCraftAttributesID},
      {0, 0, 0, cNodePostRaceOptionsID},
  };
  for (const auto& c : cases) {
    ASSERT_NE(Open(cPostGameState, cNodeOverallInfoID), nullptr);
    // The post-game rules of Init decide the flags; the cases set them after.
    fe.newAbsTimeRecord_Player1 = static_cast<int8_t>(c.timeRecord);
    fe.newAbsScoreRecord_Player1 = fe.newAbsScoreRecord_Player2 = fe.newAbsTimeRecord_Player2 = 0;
    fe.unlockedTrack = static_cast<int8_t>(c.unlocked);
    fe.unlockedRider = fe.unlockedWetsuit = fe.unlockedCraft = fe.unlockedDecal = fe.unlockedDifficulty =
        fe.unlockedMovie = 0;
    fe.attributePoints = c.attributePoints;
    fe.newDataNotSaved = 0;
    fe.qualified = 1;
    EXPECT_EQ(Frame(0), cNodeIsProcessing);
    EXPECT_EQ(Press(PAD_CROSS), c.next) << c.timeRecord << c.unlocked << c.attributePoints;
    EXPECT_EQ(fe.newDataNotSaved, c.timeRecord ? 1 : 0);
  }
}

// The season standings list the racers by their season points, most first,
// whatever order the results screen left FeDB's players in.
TEST_F(RaceScreens, SeasonStandingsListTheRacersByTheirPoints) {
  Race(cModeSeason, cRaceTypeCombo);
  FeDB& fe = g_HyAppFeDB;
  HyWorld* w = app().world;
  ASSERT_NE(w, nullptr);
  const int n = w->numberAllPlayers < 8 ? w->numberAllPlayers : 8;
  ASSERT_GE(n, 3);
  HyPlayerFile* file = TmpGetTempPlayerFile();
  file->activeSeason = 1;  // a season under way keeps its points on the screen
  for (int i = 0; i < n; ++i) {
    BasePlayer* p = w->allPlayers[i];
    ASSERT_NE(p, nullptr);
    p->id_player = p->playerInfo.id = i;
    p->raceTime = 40.0f + i;               // finishing order: 0, 1, 2, ...
    p->trickScore = 1000 * (i + 1);        // trick order the other way round
    file->riderPoints[i] = static_cast<int16_t>(10 * ((i * 3) % n));  // points in a third order
    fe.players[i] = w->allPlayers[n - 1 - i];  // as a results screen left them
  }
  ASSERT_NE(Open(cPostGameState, cNodeOverallInfoID), nullptr);
  int previous = 1 << 30;
  for (int i = 0; i < n; ++i) {
    const int points = std::stoi(Text(static_cast<uint16_t>(5031 + i)));
    EXPECT_LE(points, previous) << "row " << i;
    ASSERT_NE(fe.players[i], nullptr);
    EXPECT_EQ(points, file->riderPoints[fe.players[i]->playerInfo.id]) << "row " << i;
    previous = points;
  }
}

TEST_F(RaceScreens, TwoTimeRecordsAreTypedWithTheFirstThenTheSecondController) {
  Race(cModeSingle, cRaceTypeTime);
  FeDB& fe = g_HyAppFeDB;
  fe.numPlayers = 2;
  gPadMgr.SetPadConnected(4, 1);
  const int track = static_cast<int>(fe.GetTrack());
  ASSERT_GE(track, 1);
  ASSERT_NE(Open(cPostGameState, cNodeNewRecordID), nullptr);
  // Set after Init's rules would have been run by the standings: rows 2 and 4.
  fe.newRaceRecord_Player1 = 2;
  fe.newRaceRecord_Player2 = 4;
  fe.attributePoints = 0;
  auto* r = reinterpret_cast<NewRecordScreen*>(screen_);
  ASSERT_EQ(r->mode, 2);
  EXPECT_EQ(Frame(0), cNodeIsProcessing);
  EXPECT_EQ(Text(5001), "TOP 5 RACE TIMES");
  EXPECT_EQ(Text(5005), "TIME");
  EXPECT_EQ(Text(5012), "PLAYER1");  // row 2 shows the name being typed
  EXPECT_EQ(Text(5014), "PLAYER2");

  EXPECT_EQ(PressOn(0, PAD_SQUARE), cNodeIsProcessing);  // "PLAYER"
  EXPECT_EQ(PressOn(0, PAD_UP), cNodeIsProcessing);      // the end key's column on the letter row: x
  EXPECT_EQ(PressOn(0, PAD_CROSS), cNodeIsProcessing);   // "PLAYERx"
  EXPECT_EQ(PressOn(0, PAD_CROSS), cNodeIsProcessing);   // an eighth character is refused
  EXPECT_STREQ(r->name, "PLAYERx");
  EXPECT_EQ(PressOn(0, PAD_DOWN), cNodeIsProcessing);
  EXPECT_EQ(PressOn(0, PAD_CROSS), cNodeIsProcessing);  // the end key: player 2's turn
  const HyRecordFile* rec = TmpGetTempRecordFile();
  EXPECT_STREQ(rec->recordRacePlayers[(track - 1) * 5 + 1], "PLAYERx");
  EXPECT_EQ(r->activePlayer, 1);
  EXPECT_EQ(gPadMgr._activePad, 4);

  // The first controller no longer types; the second ends its name.
  EXPECT_EQ(PressOn(0, PAD_CROSS), cNodeIsProcessing);
  EXPECT_EQ(PressOn(4, PAD_CROSS), cNodePostRaceOptionsID);
  EXPECT_STREQ(rec->recordRacePlayers[(track - 1) * 5 + 3], "PLAYER2");
}

// The keyboard of the record table: thirteen cells across its grid, the
// cursor one cell (three on the end key, where it starts) and inside the
// picture; the grids draw their keys.
TEST_F(RaceScreens, TheRecordKeyboardsCursorSitsOnItsCellsAndTheKeysAreDrawn) {
  Race(cModeSingle, cRaceTypeTrick);
  ASSERT_NE(Open(cPostGameState, cNodeNewRecordID), nullptr);
  g_HyAppFeDB.newTrickRecord_Player1 = 1;
  auto* r = reinterpret_cast<NewRecordScreen*>(screen_);
  uxview* grid = UxScreenMgr_FindView(screen_, 5029);
  uxview* cursor = UxScreenMgr_FindView(screen_, 5028);
  ASSERT_NE(grid, nullptr);
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(r->width * 13, UxView_Attr(grid)->width);  // thirteen columns
  EXPECT_EQ(Frame(0), cNodeIsProcessing);
  EXPECT_EQ(cursor->x, r->baseX + 10 * r->width);
  EXPECT_EQ(UxView_Attr(cursor)->width, 3 * r->width);
  EXPECT_LE(cursor->x + UxView_Attr(cursor)->width, grid->x + UxView_Attr(grid)->width);
  EXPECT_LE(cursor->y + UxView_Attr(cursor)->height, grid->y + UxView_Attr(grid)->height);
  for (const int id : {5029, 5030}) EXPECT_NE(UxScreenMgr_FindView(screen_, id)->drawProc, nullptr) << id;
}

TEST_F(RaceScreens, EndKeyWithAnEmptyNameDoesNothing) {
  Race(cModeSingle, cRaceTypeTrick);
  FeDB& fe = g_HyAppFeDB;
  ASSERT_NE(Open(cPostGameState, cNodeNewRecordID), nullptr);
  fe.newTrickRecord_Player1 = 1;
  auto* r = reinterpret_cast<NewRecordScreen*>(screen_);
  ASSERT_EQ(r->mode, 3);
  for (int i = 0; i < 7; ++i) PressOn(0, PAD_SQUARE);
  EXPECT_STREQ(r->name, "");
  EXPECT_EQ(PressOn(0, PAD_SQUARE), cNodeIsProcessing);  // nothing left to delete
  EXPECT_EQ(PressOn(0, PAD_CROSS), cNodeIsProcessing);
  EXPECT_EQ(r->activePlayer, 0);
}

// --- Scenes ------------------------------------------------------------------------

TEST_F(RaceScreens, CrossSkipsTheScenesAndRescueGoesStraightToTheInformation) {
  Race(cModeSingle, cRaceTypeCombo);
  for (UxNodeID node : {cNodePreRaceFlyThruID, cNodePreRaceTauntsID}) {
    ASSERT_NE(Open(cPreGameState, node), nullptr);
    EXPECT_EQ(Press(PAD_CROSS), cNodeGoForward) << node;
  }
  ASSERT_NE(Open(cPostGameState, cNodePostRaceTauntsID), nullptr);
  EXPECT_EQ(Press(PAD_CROSS), cNodeGoForward);

  // A season free ride skips the taunts.
  g_HyAppFeDB.mode = cModeSeason;
  g_HyAppFeDB.event = cEventFreeRide;
  Open(cPreGameState, cNodePreRaceFlyThruID);
  EXPECT_EQ(Press(PAD_CROSS), cNodePreRaceInfoID);

  g_HyAppFeDB.mode = cModeRescue;
  for (UxNodeID node : {cNodePreRaceFlyThruID, cNodePreRaceTauntsID}) {
    Open(cPreGameState, node);
    EXPECT_EQ(Frame(0), cNodePreRaceInfoID) << node;
  }
  Open(cPostGameState, cNodePostRaceTauntsID);
  EXPECT_EQ(Frame(0), cNodePostGameMenuID);
}

// --- Unlocks ---------------------------------------------------------------------

TEST_F(RaceScreens, SevenUnlocksListSixLinesAndAreCleared) {
  Race(cModeSeason, cRaceTypeCombo);
  FeDB& fe = g_HyAppFeDB;
  int8_t* flags[7] = {&fe.unlockedRider, &fe.unlockedWetsuit, &fe.unlockedCraft, &fe.unlockedDecal,
                      &fe.unlockedDifficulty, &fe.unlockedTrack, &fe.unlockedMovie};
  for (int8_t* f : flags) *f = 1;
  fe.attributePoints = 0;
  ASSERT_NE(Open(cPostGameState, cNodeUnlockedID), nullptr);
  const char* lines[6] = {"1 New Rider", "1 New Craft", "1 New Wetsuit", "1 New Craft Decal",
                          "1 New Difficulty Level", "2 New Tracks"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Text(static_cast<uint16_t>(5004 + i)), lines[i]);
  for (int8_t* f : flags) EXPECT_EQ(*f, 0);
  EXPECT_EQ(Press(PAD_CROSS), cNodePostRaceOptionsID);
  fe.attributePoints = 2;
  Open(cPostGameState, cNodeUnlockedID);
  EXPECT_EQ(Press(PAD_CROSS), cNodeGoForward);
}

}  // namespace
