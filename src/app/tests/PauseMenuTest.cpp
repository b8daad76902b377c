// The pause menu and the post-race results, driven as the front-end loop
// drives them: the in-game database of the sample disc current, the screen
// record made from the front-end pool, its Init, then Process once a frame
// with the pads set through the pad manager. The races are loaded on the
// recording doubles of the subsystems, and the tests give the racers their
// finish times and trick scores.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "app/AppProcs.h"
#include "app/FrontEnd.h"
#include "app/core/HyApp.h"
#include "common/fw/GameScrnNodes.h"
#include "common/fw/PadMgr.h"
#include "common/fw/UxAssetMgr.h"
#include "common/fw/UxGameMgr.h"
#include "common/fw/UxMemoryPool.h"
#include "common/fw/UxScreenMgr.h"
#include "common/fw/UxViewTypes.h"
#include "doubles/Doubles.h"
#include "frontend/FeDB.h"
#include "frontend/save/SaveRules.h"
#include "frontend/screens/PauseMenu.h"
#include "frontend/screens/ScreenTables.h"
#include "game/race/RaceGameplay.h"

namespace {

constexpr UxNodeID kResume = cNodeExitFluff | cNodeGameID;

class InGameMenus : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    Doubles::Install();
    Start();
    DoInit(0);
    auto& ai = app().memStore.config.aiConfig;
    ai.aiEnabled = 1;
    ai.numCpuPlayers = 5;
    gPadMgr.SetPadConnected(0, 1);
  }
  void TearDown() override {
    AppFixture::TearDown();
    FeDB& fe = g_HyAppFeDB;
    fe.SetDefault();
    fe.numPlayers = 1;
    fe.trick = cTrackFE;
    std::memset(fe.playerName, 0, sizeof fe.playerName);
    std::memset(fe.playerName2, 0, sizeof fe.playerName2);
    for (BasePlayer*& p : fe.players) p = nullptr;
    fe.newAbsTimeRecord_Player1 = fe.newAbsTimeRecord_Player2 = 0;
    fe.newAbsScoreRecord_Player1 = fe.newAbsScoreRecord_Player2 = 0;
    fe.newRaceRecord_Player1 = fe.newRaceRecord_Player2 = 0;
    fe.newTrickRecord_Player1 = fe.newTrickRecord_Player2 = 0;
    fe.newDataNotSaved = 0;
  }

  // Loads a race of the choices; its racers (the humans first) finish with
  // these times (seconds) and trick scores.
  void RaceToTheEnd(ModeID mode, RaceTypeID type, int humans) {
    static constexpr float kTimes[8] = {95.5f, 92.25f, 97.75f, 90.5f, 99.25f, 93.75f, 101.0f, 96.25f};
    static constexpr int32_t kScores[8] = {4250, 6120, 3875, 5480, 2960, 7015, 3340, 4800};
    FeDB& fe = g_HyAppFeDB;
    fe.mode = mode;
    fe.raceType = type;
    fe.numPlayers = static_cast<uint8_t>(humans);
    app().LoadGame();
    ASSERT_NE(app().game, nullptr);
    HyWorld* w = app().world;
    for (int i = 0; i < w->numberAllPlayers; ++i) {
      w->allPlayers[i]->raceTime = kTimes[i];
      w->allPlayers[i]->trickScore = kScores[i];
    }
    Doubles::TheLog().calls.clear();
  }

  // The screen of the node, made and built as the front-end loop does in the
  // state's set-up.
  PauseMenuScreen* Open(int state, UxNodeID node) {
    int first = 0, previous = 0;
    DoInitFrontEnd(state, &first, &previous);
    UxMemoryMgr_ResetPool(gCurPool);
    uxscreen* s = UxScreenMgr_InitScreen(node, gCurPool);
    EXPECT_NE(s, nullptr);
    if (!s) return nullptr;
    s->constructor(s);
    screen_ = reinterpret_cast<PauseMenuScreen*>(s);
    return screen_;
  }

  // One frame with these buttons down (just pressed), then one frame with
  // none; the screen's answer in the first.
  UxNodeID Press(ButtonState buttons) {
    const UxNodeID r = Frame(buttons);
    const UxNodeID after = Frame(0);
    EXPECT_EQ(after, cNodeIsProcessing);
    return r;
  }
  UxNodeID Frame(ButtonState buttons) {
    ButtonState states[kMaxPads] = {buttons};
    JoyStickState joys[kMaxPads] = {};
    gPadMgr.ProcessSet(states, joys);
    return screen_->head.processProc(&screen_->head);
  }

  uxview* View(uint16_t id) { return UxScreenMgr_FindView(&screen_->head, id); }
  bool Visible(uint16_t id) {
    uxview* v = View(id);
    EXPECT_NE(v, nullptr) << id;
    return v && UxView_Attr(v)->visible;
  }
  int32_t Color(uint16_t id) {
    uxview* v = View(id);
    if (!v) return -1;
    if (UxView_Attr(v)->type == cViewStaticText) return reinterpret_cast<UxStaticTextViewAttr*>(UxView_Attr(v))->textColorID;
    return reinterpret_cast<UxDynamicTextViewAttr*>(UxView_Attr(v))->textColorID;
  }
  std::string Text(uint16_t id) {
    uxview* v = View(id);
    return v ? std::string(reinterpret_cast<UxDynamicTextView*>(v)->text) : std::string("<no view>");
  }

  PauseMenuScreen* screen_ = nullptr;
};

// --- FormatTime ------------------------------------------------------------------

TEST(FormatTime, TwoMinuteDigitsSecondsAndCutHundredths) {
  const struct {
    float seconds;
    const char* text;
  } cases[] = {
      {9.5f, "00:09.50"},    {83.5f, "01:23.50"},    {600.0f, "10:00.00"}, {59.999f, "00:59.99"},
      {0.0f, "00:00.00"},    {95.25f, "01:35.25"},   {3599.5f, "59:59.50"},
      // From 100 minutes on only the first two digits of the minutes stay.
      {6000.0f, "10:00.00"}, {7283.5f, "12:23.50"},
      // Times that cannot be a race's count as none.
      {-3.0f, "00:00.00"},   {std::numeric_limits<float>::quiet_NaN(), "00:00.00"},
  };
  for (const auto& c : cases) {
    char out[16];
    std::memset(out, 'x', sizeof out);
    FormatTime(out, c.seconds);
    EXPECT_STREQ(out, c.text) << c.seconds;
  }
  char out[16];
  FormatTime(out, std::numeric_limits<float>::infinity());
  EXPECT_EQ(std::strlen(out), 8u) << out;
  EXPECT_EQ(out[2], ':');
  EXPECT_EQ(out[5], '.');
}

// --- Pause menu ---------------------------------------------------------------------

TEST_F(InGameMenus, ThePauseMenuWrapsWithinItsTwoGroupsAndMarksTheCurrentItem) {
  RaceToTheEnd(cModeSingle, cRaceTypeCombo, 1);
  PauseMenuScreen* m = Open(cPauseGameState, cNodePauseGameMenuID);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->menu.curItem, 0);
  EXPECT_EQ(m->menu.numItems, 8);
  EXPECT_EQ(gPadMgr._activePad, -1);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(m->menuItems[i].id, 5002 + i);
  EXPECT_FALSE(Visible(5009));
  EXPECT_FALSE(Visible(5007));
  EXPECT_FALSE(Visible(5008));

  // The current item is selected and drawn in colour 7, the others are not.
  auto expectMarked = [&](int current) {
    for (int i = 0; i < 7; ++i) {
      const uint16_t id = static_cast<uint16_t>(5002 + i);
      EXPECT_EQ(UxView_Attr(View(id))->selected, i == current ? 1 : 0) << "item " << i;
      EXPECT_EQ(Color(id), i == current ? 7 : 10) << "item " << i;
    }
  };
  EXPECT_EQ(Frame(0), cNodeIsProcessing);
  expectMarked(0);

  const struct {
    ButtonState button;
    int current;
  } steps[] = {
      {PAD_UP, 4},   {PAD_DOWN, 0}, {PAD_DOWN, 1}, {PAD_DOWN, 2}, {PAD_UP, 1}, {PAD_TRIANGLE, 1},  // main list
      {PAD_DOWN, 2}, {PAD_DOWN, 3}, {PAD_DOWN, 4},
      {PAD_CROSS, 5},                              // quit opens the confirmation on "no"
      {PAD_UP, 6},   {PAD_DOWN, 5}, {PAD_DOWN, 6}, {PAD_DOWN, 5},  // no and yes wrap on their own
      {PAD_CROSS, 0},                              // no closes it on "resume"
  };
  for (const auto& s : steps) {
    EXPECT_EQ(Press(s.button), cNodeIsProcessing) << s.button;
    EXPECT_EQ(m->menu.curItem, s.current) << s.button;
    expectMarked(s.current);
    const bool confirming = s.current >= 5;
    for (uint16_t id = 5002; id <= 5006; ++id) EXPECT_EQ(Visible(id), !confirming) << id;
    EXPECT_EQ(Visible(5007), confirming);
    EXPECT_EQ(Visible(5008), confirming);
    EXPECT_EQ(Visible(5009), confirming);
    EXPECT_TRUE(Visible(5049));
  }
  EXPECT_FALSE(Visible(5050));
  EXPECT_EQ(app().uxApp.aborted, 0);
}

TEST_F(InGameMenus, StartResumesTheRaceFromAnyItemAndFromTheConfirmation) {
  RaceToTheEnd(cModeSingle, cRaceTypeCombo, 1);
  const std::vector<std::vector<ButtonState>> ways = {
      {}, {PAD_DOWN, PAD_DOWN}, {PAD_UP}, {PAD_UP, PAD_CROSS}, {PAD_UP, PAD_CROSS, PAD_DOWN}};
  for (const auto& way : ways) {
    Doubles::TheLog().calls.clear();
    Open(cPauseGameState, cNodePauseGameMenuID);
    for (ButtonState b : way) EXPECT_EQ(Press(b), cNodeIsProcessing);
    EXPECT_EQ(Press(PAD_START), kResume) << way.size();
    // The audio pauses with the menu and resumes with the race.
    EXPECT_EQ(Doubles::TheLog().Calls("Sound::"),
              (std::vector<std::string>{"Sound::EnterPauseMenu", "Sound::ExitPauseMenu"}))
        << way.size();
  }
  EXPECT_EQ(app().uxApp.aborted, 0);
}

TEST_F(InGameMenus, CrossChoosesResumeRestartOptionsControllerOrQuitting) {
  RaceToTheEnd(cModeSingle, cRaceTypeCombo, 1);
  const struct {
    std::vector<ButtonState> way;
    UxNodeID node;
  } cases[] = {
      {{}, kResume},
      {{PAD_DOWN}, cNodePreRaceStartID},
      {{PAD_DOWN, PAD_DOWN}, cNodeInGameOptionMenuID},
      {{PAD_UP, PAD_UP}, cNodeInGameCtrlMenuID},
      {{PAD_UP, PAD_CROSS, PAD_UP}, cNodeExitFluff},  // quit, then "yes"
  };
  for (const auto& c : cases) {
    Open(cPauseGameState, cNodePauseGameMenuID);
    Doubles::TheLog().calls.clear();
    for (ButtonState b : c.way) EXPECT_EQ(Press(b), cNodeIsProcessing);
    EXPECT_EQ(Press(PAD_CROSS), c.node);
    // A restart resets the race and replays from the pads.
    const bool restarted = c.node == cNodePreRaceStartID;
    EXPECT_EQ(Doubles::TheLog().Calls("Game::Reset").size(), restarted ? 1u : 0u) << c.node;
    EXPECT_EQ(Doubles::TheLog().Calls("resetReplay"),
              restarted ? std::vector<std::string>{"resetReplay 0"} : std::vector<std::string>{})
        << c.node;
    EXPECT_EQ(app().uxApp.aborted, c.node == cNodeExitFluff ? 1 : 0) << c.node;
  }
}

// --- Results ---------------------------------------------------------------------------

const char* const kRows[] = {"1ST", "2ND", "3RD", "4TH", "5TH"};

TEST_F(InGameMenus, AComboRaceListsFiveOfSixRacersByTimeAndByScore) {
  std::strcpy(g_HyAppFeDB.playerName, "ANNA");
  g_HyAppFeDB.rider = cRiderSPAIN;
  RaceToTheEnd(cModeSingle, cRaceTypeCombo, 1);
  ASSERT_EQ(app().world->numberAllPlayers, 6);
  PauseMenuScreen* m = Open(cPostGameState, cNodePostGameMenuID);
  ASSERT_NE(m, nullptr);
  FeDB& fe = g_HyAppFeDB;

  EXPECT_EQ(Text(5001), "MIRROR LAKE");
  EXPECT_EQ(m->menuItems[0].view, View(5001));
  EXPECT_EQ(m->menuItems[1].view, View(5013));
  EXPECT_EQ(m->menuItems[40].view, View(5063));
  EXPECT_TRUE(Visible(5101));
  EXPECT_FALSE(Visible(5102));
  EXPECT_FALSE(Visible(5103));
  EXPECT_EQ(Text(5006), "TIME");
  for (uint16_t id : {5002, 5033, 5034, 5035, 5037}) EXPECT_TRUE(Visible(id)) << id;
  // Outside a season: no points, and the time and score go where they stood.
  EXPECT_FALSE(Visible(5007));
  EXPECT_FALSE(Visible(5038));
  for (int entry : {11, 15, 31, 35}) EXPECT_EQ(UxView_Attr(m->menuItems[entry].view)->targetX, 490) << entry;
  EXPECT_EQ(UxView_Attr(View(5006))->targetX, 490);
  EXPECT_EQ(UxView_Attr(View(5037))->targetX, 490);

  // The racers finish 95.5 (the player), 92.25, 97.75, 90.5,
  // 99.25 and 93.75 seconds, with 4250 (the player), 6120, 3875, 5480, 2960
  // and 7015 points: the player is fourth in both tables.
  const char* const times[] = {"01:30.50", "01:32.25", "01:33.75", "01:35.50", "01:37.75"};
  const char* const scores[] = {"7015", "6120", "5480", "4250", "3875"};
  for (int r = 0; r < 5; ++r) {
    const uint16_t rr = static_cast<uint16_t>(r);
    EXPECT_TRUE(Visible(5008 + rr)) << r;
    EXPECT_TRUE(Visible(5039 + rr)) << r;
    EXPECT_EQ(Text(5023 + rr), times[r]);
    EXPECT_EQ(Text(5054 + rr), scores[r]);
    EXPECT_EQ(Text(5028 + rr), "");
    for (uint16_t id : {5013, 5018, 5023, 5028, 5044, 5049, 5054, 5059}) EXPECT_TRUE(Visible(id + rr)) << id + r;
    const int color = r == 3 ? 7 : 10;
    for (uint16_t id : {5008, 5013, 5018, 5023, 5028, 5039, 5044, 5049, 5054, 5059})
      EXPECT_EQ(Color(id + rr), color) << id + r;
    // Each column shows what its heading says. A computer racer's row: its
    // rider's name under NAME and under RIDER; the player's row (fourth):
    // the player's name, then the player's rider.
    if (r != 3) {
      for (uint16_t name : {5013, 5044}) {
        const std::string rider = Text(name + 5 + rr);
        EXPECT_TRUE(std::find(std::begin(fe.characterNames), std::end(fe.characterNames), rider) !=
                    std::end(fe.characterNames))
            << name + 5 + r << " " << rider;
        EXPECT_EQ(Text(name + rr), rider) << name + r;
      }
    }
  }
  EXPECT_EQ(Text(5016), "ANNA");
  EXPECT_EQ(Text(5021), "MARISOL");
  EXPECT_EQ(Text(5047), "ANNA");
  EXPECT_EQ(Text(5052), "MARISOL");
  EXPECT_EQ(fe.timeRank, 4);
  EXPECT_EQ(fe.scoreRank, 4);
  EXPECT_EQ(gPadMgr._activePad, -1);
  EXPECT_EQ(Doubles::TheLog().Calls("Sound::"),
            (std::vector<std::string>{"Sound::ExitPostRace", "Sound::EnterPostRaceMenu"}));
}

TEST_F(InGameMenus, ASeasonRaceShowsThePointsOfEachPlace) {
  RaceToTheEnd(cModeSeason, cRaceTypeCombo, 1);
  PauseMenuScreen* m = Open(cPostGameState, cNodePostGameMenuID);
  ASSERT_NE(m, nullptr);
  const char* const points[] = {"20", "17", "15", "13", "11"};
  for (int r = 0; r < 5; ++r) {
    const uint16_t rr = static_cast<uint16_t>(r);
    EXPECT_EQ(Text(5028 + rr), points[r]);
    EXPECT_EQ(Text(5059 + rr), points[r]);
    EXPECT_TRUE(Visible(5008 + rr));
    EXPECT_TRUE(Visible(5039 + rr));
  }
  EXPECT_TRUE(Visible(5007));
  EXPECT_TRUE(Visible(5038));
  EXPECT_NE(UxView_Attr(m->menuItems[11].view)->targetX, 490);
  EXPECT_EQ(Press(PAD_CROSS), cNodeOverallInfoID);
}

TEST_F(InGameMenus, TwoPlayersInATimeRaceListTwoRowsUnderTheirNames) {
  std::strcpy(g_HyAppFeDB.playerName, "ANNA");
  std::strcpy(g_HyAppFeDB.playerName2, "BEN");
  g_HyAppFeDB.rider2 = cRiderJAPAN;
  RaceToTheEnd(cModeSingle, cRaceTypeTime, 2);
  ASSERT_EQ(app().world->numberAllPlayers, 2);
  PauseMenuScreen* m = Open(cPostGameState, cNodePostGameMenuID);
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(Visible(5103));
  EXPECT_TRUE(Visible(5002));
  EXPECT_FALSE(Visible(5033));
  EXPECT_FALSE(Visible(5007));
  EXPECT_EQ(Text(5006), "TIME");
  EXPECT_EQ(UxView_Attr(m->menuItems[13].view)->targetX, 490);
  for (int r = 0; r < 5; ++r) EXPECT_EQ(Visible(static_cast<uint16_t>(5008 + r)), r < 2) << r;
  // The second player (92.25 s) before the first (95.5 s).
  EXPECT_EQ(Text(5013), "BEN");
  EXPECT_EQ(Text(5018), "KENJI");
  EXPECT_EQ(Text(5023), "01:32.25");
  EXPECT_EQ(Text(5014), "ANNA");
  EXPECT_EQ(Text(5019), "JAKE");  // the first player's rider, left as it starts
  EXPECT_EQ(Text(5015), "");
  EXPECT_EQ(Text(5020), "");
  EXPECT_EQ(Text(5025), "");
  EXPECT_EQ(Color(5009), 7);
  // A time race's place is a finishing place.
  EXPECT_EQ(g_HyAppFeDB.timeRank, 2);
  EXPECT_EQ(g_HyAppFeDB.scoreRank, 6);
}

TEST_F(InGameMenus, ATrickRaceListsByScoreUnderTheSecondTablesHeading) {
  g_HyAppFeDB.raceType = cRaceTypeTrick;
  g_HyAppFeDB.SetTrack(cTrackCanyon);  // the trick race's own course
  RaceToTheEnd(cModeSingle, cRaceTypeTrick, 1);
  PauseMenuScreen* m = Open(cPostGameState, cNodePostGameMenuID);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(Text(5001), "RED ROCK CANYON");
  EXPECT_TRUE(Visible(5102));
  EXPECT_EQ(Text(5006), "SCORE");
  ASSERT_TRUE(Visible(5033));
  EXPECT_EQ(UxView_Attr(View(5033))->startY, 106);
  EXPECT_EQ(UxView_Attr(View(5033))->targetY, 106);
  EXPECT_FALSE(Visible(5002));
  for (int r = 0; r < 5; ++r) EXPECT_EQ(Visible(static_cast<uint16_t>(5008 + r)), r < 1) << r;
  EXPECT_EQ(Text(5023), "4250");
  EXPECT_EQ(Color(5013), 7);
  EXPECT_EQ(g_HyAppFeDB.scoreRank, 1);
  EXPECT_EQ(g_HyAppFeDB.timeRank, 6);
  for (int entry = 21; entry <= 40; ++entry) EXPECT_FALSE(UxView_Attr(m->menuItems[entry].view)->visible) << entry;
}

TEST_F(InGameMenus, APlayerOutsideTheListedRowsKeepsRankSix) {
  RaceToTheEnd(cModeSingle, cRaceTypeCombo, 1);
  BasePlayer* player = app().world->allPlayers[0];
  ASSERT_FALSE(player->IsCpuPlayer());
  player->raceTime = 200.0f;
  player->trickScore = 10;
  Open(cPostGameState, cNodePostGameMenuID);
  EXPECT_EQ(g_HyAppFeDB.timeRank, 6);
  EXPECT_EQ(g_HyAppFeDB.scoreRank, 6);
  for (uint16_t id = 5008; id <= 5063; ++id) {
    const uxview* v = View(id);
    if (v && UxView_Attr(v)->type != cViewLine) {
      EXPECT_NE(Color(id), 7) << id;
    }
  }
}

// The placement may give fewer racers than the world counts (none without an
// AI race): only the rows it gave are filled, and the screen reads no entry
// the placement did not write.
TEST_F(InGameMenus, AShortPlacementFillsOnlyTheRowsItGives) {
  RaceToTheEnd(cModeSingle, cRaceTypeCombo, 1);
  HyWorld* w = app().world;
  for (int i = 2; i < 6; ++i) w->allPlayers[i] = nullptr;  // still counted: 6
  for (BasePlayer*& p : g_HyAppFeDB.players) p = reinterpret_cast<BasePlayer*>(0x10);  // stale entries
  Open(cPostGameState, cNodePostGameMenuID);
  EXPECT_EQ(Text(5023), "01:32.25");
  EXPECT_EQ(Text(5024), "01:35.50");
  for (uint16_t id : {5025, 5026, 5027, 5056, 5057, 5058}) EXPECT_EQ(Text(id), "") << id;
  EXPECT_TRUE(Visible(5009));
  EXPECT_FALSE(Visible(5010));
}

// A trick race whose course was never chosen has no course name to show.
TEST_F(InGameMenus, ACourseOutsideTheNameTableLeavesTheTitleEmpty) {
  g_HyAppFeDB.trick = cTrackFE;
  RaceToTheEnd(cModeSingle, cRaceTypeTrick, 1);
  Open(cPostGameState, cNodePostGameMenuID);
  EXPECT_EQ(Text(5001), "");
}

TEST_F(InGameMenus, CrossLeavesTheResultsForTheNewRecordsOrThePostRaceOptions) {
  RaceToTheEnd(cModeSingle, cRaceTypeCombo, 1);
  FeDB& fe = g_HyAppFeDB;
  int8_t* const flags[] = {&fe.newAbsTimeRecord_Player1, &fe.newAbsTimeRecord_Player2,
                           &fe.newAbsScoreRecord_Player1, &fe.newAbsScoreRecord_Player2,
                           &fe.newRaceRecord_Player1,     &fe.newRaceRecord_Player2,
                           &fe.newTrickRecord_Player1,    &fe.newTrickRecord_Player2};
  Open(cPostGameState, cNodePostGameMenuID);
  EXPECT_EQ(Frame(0), cNodeIsProcessing);
  EXPECT_EQ(Press(PAD_START), cNodeIsProcessing);
  EXPECT_EQ(Press(PAD_CROSS), cNodePostRaceOptionsID);
  EXPECT_EQ(fe.newDataNotSaved, 0);
  for (int8_t* flag : flags) {
    Open(cPostGameState, cNodePostGameMenuID);
    *flag = 2;
    EXPECT_EQ(Press(PAD_CROSS), cNodeNewRecordID);
    EXPECT_EQ(fe.newDataNotSaved, 1);
    *flag = 0;
    fe.newDataNotSaved = 0;
  }
}

}  // namespace
