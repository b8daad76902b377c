// The option menu and its sound, game and controller screens, the records,
// the loading screen and the craft attributes, each built from the disc's
// own view definitions and driven a frame at a time with scripted taps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/AppProcs.h"
#include "app/FrontEnd.h"
#include "game/audio/Audio.h"
#include "common/fw/GameScrnNodes.h"
#include "common/fw/PadMgr.h"
#include "common/fw/UxMemoryPool.h"
#include "common/fw/UxScreenMgr.h"
#include "common/fw/UxView.h"
#include "common/fw/UxViewTypes.h"
#include "frontend/FeDB.h"
#include "frontend/save/SaveFiles.h"
#include "frontend/save/SaveRules.h"
#include "frontend/screens/LoadingScreen.h"
#include "frontend/screens/OptionScreens.h"
#include "frontend/screens/RecordsScreen.h"
#include "frontend/screens/ScreenConventions.h"
#include "AppFixture.h"
#include "ScreenDriver.h"
#include "doubles/Doubles.h"

namespace {

// Preset volumes as the game audio applies them: music, voices, announcer,
// sound effects, engines.
constexpr int16_t kPresetVolumes[6][5] = {
    {0, 0, 0, 0, 0}, {85, 100, 100, 85, 85}, {100, 85, 85, 70, 70},
    {70, 85, 85, 100, 70}, {70, 85, 85, 70, 100}, {85, 0, 0, 85, 85}};

// The game audio's front-end options as the sound options rely on them: a
// preset other than custom overwrites the five volumes. Counts the calls.
class OptionsSound : public Sound {
 public:
  void SetFEOptions() override {
    // Counted before the range check, so calls with the custom preset count as well.
    ++calls;
    FeDB& fe = g_HyAppFeDB;
    const int p = fe.soundPreset[0];
    // Custom and values outside 1 to 5 leave the volumes alone, which also keeps the index inside
    // the six rows of the table.
    if (p <= 0 || p > 5) return;
    // The order of these pointers has to match the columns of kPresetVolumes. Preset 2, for
    // instance, gives music 100 and sound effects 70.
    int16_t* vols[5] = {&fe.musicVol[0], &fe.voicesVol[0], &fe.announcerVol[0], &fe.soundfxVol[0],
                        &fe.enginesVol[0]};
    for (int i = 0; i < 5; ++i) *vols[i] = kPresetVolumes[p][i];
  }
  int calls = 0;
};

// Swaps the application's sound for one that counts its calls, then builds screens with Create and
// steps them with Frame and Settle. On the option screens the frame of a tap that leaves still
// answers cNodeIsProcessing, and Settle runs on until the node comes.
class MenuScreens : public AppFixture, protected ScreenDriver {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    Doubles::Install();
    Start();
    DoInit(0);
    // Saved after DoInit and before the swap, so that TearDown can hand back the very object the
    // application had.
    own = app().sound;
    app().sound = &sound;
    *TmpGetTempPlayerFile() = HyPlayerFile{};
    *TmpGetTempRecordFile() = HyRecordFile{};
    EnterFrontEnd();
  }
  void TearDown() override {
    // sound is a member of the fixture and is destroyed with it, so the application gets its own
    // object back first, before AppFixture::TearDown runs.
    app().sound = own;
    *TmpGetTempPlayerFile() = HyPlayerFile{};
    *TmpGetTempRecordFile() = HyRecordFile{};
    AppFixture::TearDown();
  }
  // The screen of a node, built as entered from `previous`.
  template <typename T>
  T* Create(UxNodeID node, UxNodeID previous = cNodeMainMenuID) {
    // T is the caller's word for the node's screen record, and the two must match, as
    // OptionMenuScreen and cNodeOptionMenuID do.
    return ScreenDriver::Create<T>(node, previous);
  }
  OptionsSound sound;
  Sound* own = nullptr;
};

TEST_F(MenuScreens, OptionMenuLeadsToEachItemsNodeAndTheMovieLeavesTheLoop) {
  struct Case {
    // The number of Downs is also the item's index, which the screen leaves in g_HyAppFeDB.option.
    int downs;
    UxNodeID node;
  } cases[] = {{0, cNodeSoundOptID},    {1, cNodeGameOptID},     {2, cNodeControllerOptID},
               {3, cNodeMemCardOptID},  {4, cNodeViewRecordsID}, {5, cNodeExitFluff}};
  for (const Case& c : cases) {
    // Cleared for each row, so that the 99 of the movie item can come only from that row's own
    // choice.
    app().feMovieFlag = 0;
    Create<OptionMenuScreen>(cNodeOptionMenuID);
    for (int i = 0; i < c.downs; ++i) EXPECT_EQ(Frame(PAD_DOWN), cNodeIsProcessing);
    EXPECT_EQ(Frame(PAD_CROSS), cNodeIsProcessing);
    EXPECT_EQ(Settle(), c.node) << c.downs;
    EXPECT_EQ(g_HyAppFeDB.option, c.downs);
    EXPECT_EQ(app().feMovieFlag, c.downs == 5 ? 99 : 0);
  }
}

TEST_F(MenuScreens, OptionMenuFadesInFromBlackWithoutWrappingAndTriangleWithoutCallerComesBack) {
  auto* m = Create<OptionMenuScreen>(cNodeOptionMenuID);
  uxview* quad = View(kFadeQuadID);
  ASSERT_EQ(Screen_GetFade(quad), 0);
  // The quad is open already. One more step down in an unsigned alpha would wrap to a high value,
  // so these frames check that it holds at 0.
  for (int i = 0; i < 15; ++i) {
    Frame();
    ASSERT_EQ(Screen_GetFade(quad), 0) << "an open quad stays open (no wrap past 0)";
  }
  // No caller: the menu darkens, then fades back in and still answers.
  g_HyAppFeDB.optionCaller = -1;
  Frame(PAD_TRIANGLE);
  // With no node to return to, the fade out ends without an answer. The twelve frames after it
  // bring the picture back.
  EXPECT_EQ(Settle(15), cNodeIsProcessing);
  for (int i = 0; i < 12; ++i) Frame();
  EXPECT_EQ(Screen_GetFade(quad), 0);
  // A menu still flagged as fading out would not be ready for the Cross that follows.
  EXPECT_EQ(m->flags.fadeOutFlag, 0);
  Frame(PAD_CROSS);
  EXPECT_EQ(Settle(), cNodeSoundOptID);

  // With a caller Triangle goes back to it and clears it.
  for (UxNodeID caller : {cNodeMainMenuID, cNodeRiderSelectID, cNodeCraftSelectID}) {
    Create<OptionMenuScreen>(cNodeOptionMenuID);
    // Set after Create, so the screen has to use the value present when it leaves, not the one at
    // its entry. The field is an int8_t with -1 for no caller, so the node numbers stored here
    // must fit that range.
    g_HyAppFeDB.optionCaller = static_cast<int8_t>(caller);
    Frame(PAD_TRIANGLE);
    EXPECT_EQ(Settle(), caller);
    EXPECT_EQ(g_HyAppFeDB.optionCaller, -1);
  }
}

TEST_F(MenuScreens, SoundOptionsTriangleRestoresEveryValueAndTheRunningSoundFollows) {
  FeDB& fe = g_HyAppFeDB;
  fe.soundPreset[0] = cSndPresetMusic;
  // Writing the preset alone changes no volume. This call fills in music 100 and sound effects 70,
  // the values Triangle has to bring back.
  sound.SetFEOptions();
  fe.soundMode[0] = cSndModeStereo;
  Create<SoundOptScreen>(cNodeSoundOptID);
  Frame(PAD_RIGHT);                    // preset: music -> sfx
  Frame(PAD_DOWN);
  // The sfx preset has put music at 70 and one step takes off 5, which gives the 65 checked below.
  Frame(PAD_LEFT);                     // music volume -> custom
  // Row 0 is the preset and rows 1 to 5 are the volumes, so five Downs from row 1 end on row 6.
  for (int i = 0; i < 5; ++i) Frame(PAD_DOWN);  // row 6 (output)
  Frame(PAD_RIGHT);                    // stereo -> mono
  EXPECT_EQ(fe.soundPreset[0], cSndPresetCustom);
  EXPECT_EQ(fe.musicVol[0], 65);
  EXPECT_EQ(fe.soundMode[0], cSndModeMono);
  // Restoring the fields is not enough, the running sound has to be told as well. The comparison
  // asks for more calls but leaves their number open.
  const int before = sound.calls;
  Frame(PAD_TRIANGLE);
  EXPECT_GT(sound.calls, before);
  EXPECT_EQ(fe.soundPreset[0], cSndPresetMusic);
  EXPECT_EQ(fe.musicVol[0], 100);
  EXPECT_EQ(fe.soundfxVol[0], 70);
  EXPECT_EQ(fe.soundMode[0], cSndModeStereo);
  // A meter is twice its volume plus 20 wide, so 100 gives 220. The views must follow the restored
  // values too.
  EXPECT_EQ(Width(5009), 2 * 100 + 20);
  EXPECT_EQ(Settle(), cNodeGoBack);
}

TEST_F(MenuScreens, SoundOptionsVolumesStopAtTheirLimitsPresetsSizeAllMetersAVolumeMakesItCustom) {
  FeDB& fe = g_HyAppFeDB;
  // A step is 5 and the result is held between 0 and 100: 50 becomes 55, while 3 less 5 becomes 0
  // and not -2. At a limit a further tap leaves the volume where it is.
  struct Case {
    int16_t music;
    uint32_t tap;
    int16_t expected;
    int8_t preset;  // after the press
  } cases[] = {{0, PAD_LEFT, 0, cSndPresetCustom},
               {100, PAD_RIGHT, 100, cSndPresetCustom},
               {50, PAD_RIGHT, 55, cSndPresetCustom},
               {3, PAD_LEFT, 0, cSndPresetCustom}};
  for (const Case& c : cases) {
    fe.soundPreset[0] = cSndPresetCustom;
    fe.musicVol[0] = c.music;
    Create<SoundOptScreen>(cNodeSoundOptID);
    Frame(PAD_DOWN);
    Frame(c.tap);
    EXPECT_EQ(fe.musicVol[0], c.expected) << c.music;
    EXPECT_EQ(fe.soundPreset[0], c.preset);
    EXPECT_EQ(Width(5009), 2 * c.expected + 20);
  }
  // A preset resizes all five meters at once.
  fe.soundPreset[0] = cSndPresetCustom;
  // At 40 each meter is 100 wide, a width that no preset gives, so all five have to change below.
  for (int16_t* v : {&fe.musicVol[0], &fe.voicesVol[0], &fe.announcerVol[0], &fe.soundfxVol[0], &fe.enginesVol[0]})
    *v = 40;
  Create<SoundOptScreen>(cNodeSoundOptID);
  // Left from custom wraps round to the last preset, 5. Its row has music 85 and voices 0, which
  // makes the meters 190 and 20 wide.
  Frame(PAD_LEFT);  // custom -> no announcer
  EXPECT_EQ(fe.soundPreset[0], cSndPresetNoAnnouncer);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Width(static_cast<uint16_t>(5009 + i)), 2 * kPresetVolumes[5][i] + 20) << i;
  // Moving one volume makes it custom and leaves the other meters.
  Frame(PAD_DOWN);
  Frame(PAD_DOWN);
  // The preset must be custom by the time SetFEOptions next runs, otherwise that call would put
  // the voices back to 0.
  Frame(PAD_RIGHT);  // voices 0 -> 5
  EXPECT_EQ(fe.soundPreset[0], cSndPresetCustom);
  EXPECT_EQ(Width(5010), 30);
  EXPECT_EQ(Width(5009), 2 * 85 + 20);
  Frame(PAD_CROSS);
  EXPECT_EQ(Settle(), cNodeGoBack);
  EXPECT_EQ(fe.voicesVol[0], 5) << "Cross keeps the new values";
}

TEST_F(MenuScreens, GameOptionsWidescreenLocksTheSplitAndTriangleRestores) {
  FeDB& fe = g_HyAppFeDB;
  // Units, widescreen and split are items 0, 1 and 2. The split starts at 1, so the 0 forced by
  // widescreen and the 1 restored by Triangle can be told apart.
  fe.units = 0;
  fe.widescreen = 0;
  fe.splitScreenType = 1;
  auto* g = Create<GameOptScreen>(cNodeGameOptID);
  Frame(PAD_DOWN);
  Frame(PAD_RIGHT);  // widescreen on
  EXPECT_EQ(fe.widescreen, 1);
  EXPECT_EQ(fe.splitScreenType, 0);
  EXPECT_EQ(UxView_Attr(g->menuItems[2].view)->enabled, 0);
  // The item after 1 is the disabled split, so the cursor passes it and wraps to 0. The Up that
  // follows passes it the other way and lands on 1 again.
  Frame(PAD_DOWN);
  EXPECT_EQ(g->menu.curItem, 0) << "the locked split item is skipped";
  Frame(PAD_UP);
  Frame(PAD_LEFT);  // widescreen off: the item comes back, the split stays 0
  EXPECT_EQ(fe.widescreen, 0);
  // Unlocking the item does not bring back its earlier value. Triangle does that below, from the
  // values at entry.
  EXPECT_EQ(fe.splitScreenType, 0);
  EXPECT_EQ(UxView_Attr(g->menuItems[2].view)->enabled, 1);
  Frame(PAD_UP);
  Frame(PAD_RIGHT);  // units
  EXPECT_EQ(fe.units, 1);
  Frame(PAD_TRIANGLE);
  EXPECT_EQ(Settle(), cNodeGoBack);
  EXPECT_EQ(fe.units, 0);
  EXPECT_EQ(fe.widescreen, 0);
  EXPECT_EQ(fe.splitScreenType, 1);
}

TEST_F(MenuScreens, ControllerOptionsPulseOnlyWhenVibrationIsSwitchedOnAndTheLayoutNamesItsButtons) {
  FeDB& fe = g_HyAppFeDB;
  static int controller;
  // The pad manager gets the address of a plain int as its controller, so this test can use it
  // only as a sign that one is present. The pointer is set back to null before the layout part.
  gPadMgr._controllers[0] = reinterpret_cast<DualShockController*>(&controller);
  gPadMgr._padCanShockFlag[0] = 1;
  // From 0, Right switches vibration on and the timer reads 6. From 1 it switches vibration off
  // and the timer stays at 0.
  for (uint8_t start : {0, 1}) {
    fe.vibra1P = start;
    // Cleared for each pass, so a pulse from the first cannot be taken for one in the second.
    gPadMgr._padFeedbackTimer[0] = 0;
    gPadMgr.FocusPad(0);
    Create<ControllerOptScreen>(cNodeControllerOptID);
    Frame(PAD_RIGHT);
    EXPECT_EQ(fe.vibra1P, start ? 0 : 1);
    EXPECT_EQ(gPadMgr._padFeedbackTimer[0], start ? 0 : 6) << "pulse only when switched on";
    Frame(PAD_CROSS);
    EXPECT_EQ(Settle(), cNodeGoBack);
  }
  gPadMgr._controllers[0] = nullptr;
  fe.ctrlConfig1P = 0;
  Create<ControllerOptScreen>(cNodeControllerOptID);
  Frame(PAD_DOWN);
  // The layout is the row below vibration, and its label has to change in the frame of the tap.
  Frame(PAD_RIGHT);
  EXPECT_EQ(fe.ctrlConfig1P, 1);
  EXPECT_STREQ(reinterpret_cast<UxDynamicTextView*>(View(5012))->text, "BOOST/TRICK MOD");
  Frame(PAD_TRIANGLE);
  EXPECT_EQ(Settle(), cNodeGoBack);
  EXPECT_EQ(fe.ctrlConfig1P, 0);
}

TEST_F(MenuScreens, RecordsWrapAcrossTheCoursesAndSwitchBothTables) {
  HyRecordFile* f = TmpGetTempRecordFile();
  // Each course has five consecutive entries, so 7 * 5 is the first entry of course 7, the last
  // one.
  f->recordLevelTimes[7 * 5] = 75.5f;
  std::strcpy(f->recordLevelTimePlayers[7 * 5], "ZED");
  f->recordRaceTimes[7 * 5] = 605.25f;
  auto* r = Create<ViewRecordsScreen>(cNodeViewRecordsID);
  // Valid only for ids of dynamic text views that exist on the screen. The text is copied into a
  // string.
  const auto text = [this](uint16_t id) {
    return std::string(reinterpret_cast<UxDynamicTextView*>(View(id))->text);
  };
  Frame(PAD_LEFT);
  EXPECT_EQ(r->currLevel, 7);
  // The course number changes in the frame of the tap; the texts are read after one more frame.
  Frame();
  EXPECT_EQ(text(5011), "ZED");
  EXPECT_EQ(text(5021), "1:15.50");
  EXPECT_EQ(text(5001), "TOP 5 COMBO TIMES");
  Frame(PAD_DOWN);
  Frame();
  EXPECT_EQ(text(5001), "TOP 5 RACE TIMES");
  EXPECT_EQ(text(5026), "TOP 5 TRICK SCORES");
  // 605.25 seconds are ten minutes and 5.25 seconds. This is the race time, where the combo table
  // showed 75.5 seconds as 1:15.50.
  EXPECT_EQ(text(5021), "10:05.25");
  Frame(PAD_RIGHT);
  EXPECT_EQ(r->currLevel, 0);
  Frame(PAD_TRIANGLE);
  EXPECT_EQ(Settle(), cNodeGoBack);
}

TEST(FrontEndTime, OneMinuteDigitBelowTenMinutes) {
  // Hundredths are cut off, not rounded: 59.999 gives 0:59.99 and not 1:00.00. Negative times
  // count as 0 and very long ones stop at 99:59.99, so the text has at most eight characters and
  // fits the buffer below.
  struct Case {
    float seconds;
    const char* text;
  } cases[] = {{0.0f, "0:00.00"},   {59.999f, "0:59.99"},  {60.0f, "1:00.00"},   {599.99f, "9:59.99"},
               {600.0f, "10:00.00"}, {-3.0f, "0:00.00"},  {1e9f, "99:59.99"}};
  for (const Case& c : cases) {
    char text[16];
    ::FrontEnd::FormatTime(text, c.seconds);
    EXPECT_STREQ(text, c.text) << c.seconds;
  }
}

TEST_F(MenuScreens, LoadingScreenLeavesWithTheGameOnceTheQuadIsClear) {
  auto* l = Create<LoadingScreen>(cNodeLoadingGameID);
  uxview* quad = l->menuItems[0].view;
  ASSERT_NE(quad, nullptr);
  struct Case {
    // The frame counts fit an alpha that falls by 23 a frame and is held at 0. 253 is exactly 11
    // steps, 255 needs a short twelfth one, and 30 goes to 7 and then to 0.
    int alpha;
    int stays;
  } cases[] = {{253, 11}, {0, 0}, {255, 12}, {30, 2}};  // off the steps: still ends
  for (const Case& c : cases) {
    // The rows share one screen. Setting the quad's alpha is enough to make it run and leave
    // again.
    reinterpret_cast<UxFlatView*>(quad)->attr.translucent = static_cast<uint8_t>(c.alpha);
    int stays = 0;
    // Declared outside the loop because it is checked afterwards. If the quad does not clear, the
    // bound of 20 ends the loop with cNodeIsProcessing and that check fails.
    UxNodeID n;
    while ((n = Frame()) == cNodeIsProcessing && stays < 20) ++stays;
    // The exit value is combined with the node to go on to, unlike the movie item of the option
    // menu, which answers cNodeExitFluff alone.
    EXPECT_EQ(n, cNodeExitFluff | cNodeGameID);
    EXPECT_EQ(stays, c.stays) << c.alpha;
  }
  // The picture: the course's, or 4053 in rescue and in the attract demo.
  FeDB& fe = g_HyAppFeDB;
  fe.mode = cModeSingle;
  fe.track = static_cast<TrackID>(1);
  // The picture is 4053 plus the track, so 1 gives 4054 and 8 gives 4061.
  EXPECT_EQ(DetermineLoadingScreenAsset(), 4054);
  fe.track = static_cast<TrackID>(8);
  EXPECT_EQ(DetermineLoadingScreenAsset(), 4061);
  // The track is still 8 here and in the demo case, so both have to override it.
  fe.mode = cModeRescue;
  EXPECT_EQ(DetermineLoadingScreenAsset(), 4053);
  fe.mode = cModeSingle;
  app().uxApp.demoMode = 1;
  EXPECT_EQ(DetermineLoadingScreenAsset(), 4053);
  // MenuScreens::TearDown does not touch demoMode, so the test puts it back itself.
  app().uxApp.demoMode = 0;
}

// Enters the front end again in its state after a game and selects rider 2 with craft 3. Values
// points at the attributes of that pair inside the temp player file, so writing through it before
// Create sets what the screen starts from.
class CraftAttributes : public MenuScreens {
 protected:
  void SetUp() override {
    MenuScreens::SetUp();
    EnterFrontEnd(cPostGameState);
    HyPlayerFile* p = TmpGetTempPlayerFile();
    p->worldTourRider = 2;
    p->worldTourCraft[2] = 3;
  }
  int8_t* Values() { return TmpGetTempPlayerFile()->craftAttrPoints[2][3]; }
};

TEST_F(CraftAttributes, SpendingStopsAt125AndRefundsStopAtTheEntryValues) {
  int8_t* v = Values();
  // Filled in before Create, because the values at entry are the floor for refunds.
  v[0] = 124;
  v[1] = 10;
  g_HyAppFeDB.attributePoints = 3;
  auto* s = Create<CraftAttribScreen>(cNodeCraftAttributesID);
  // A press normally adds 2, as the second attribute shows below with 10, 12 and 14. Here only 1
  // fits under the limit, and it still costs a whole point.
  Frame(PAD_RIGHT);  // 124 -> 125 spends one
  EXPECT_EQ(v[0], 125);
  EXPECT_EQ(g_HyAppFeDB.attributePoints, 2);
  Frame(PAD_RIGHT);
  EXPECT_EQ(v[0], 125);
  EXPECT_EQ(g_HyAppFeDB.attributePoints, 2) << "at 125 nothing";
  // This meter is the value plus 20 wide, 145 for 125.
  EXPECT_EQ(UxView_Attr(s->meterV[0])->width, 145);
  Frame(PAD_LEFT);  // back by 1 only (not below 124), one point back
  EXPECT_EQ(v[0], 124);
  EXPECT_EQ(g_HyAppFeDB.attributePoints, 3);
  Frame(PAD_LEFT);
  EXPECT_EQ(v[0], 124) << "never below the entry value";
  EXPECT_EQ(g_HyAppFeDB.attributePoints, 3);
  Frame(PAD_DOWN);
  Frame(PAD_RIGHT);
  Frame(PAD_RIGHT);
  EXPECT_EQ(v[1], 14);
  EXPECT_EQ(g_HyAppFeDB.attributePoints, 1);
  // Cross with a point left that can still be spent keeps the screen.
  EXPECT_EQ(Frame(PAD_CROSS), cNodeIsProcessing);
  // The second attribute stands at 14, so the last point can go there. With none left, the next
  // Cross leaves in its own frame, without a fade.
  Frame(PAD_RIGHT);
  EXPECT_EQ(Frame(PAD_CROSS), cNodeGoForward);
}

TEST_F(CraftAttributes, CrossLeavesWhenNoAttributeCanRiseKeepingThePoints) {
  int8_t* v = Values();
  // With all four attributes at the limit the points cannot be spent, so waiting for them to reach
  // 0 would keep the player here for good.
  for (int i = 0; i < 4; ++i) v[i] = 125;
  g_HyAppFeDB.attributePoints = 4;
  Create<CraftAttribScreen>(cNodeCraftAttributesID);
  EXPECT_EQ(Frame(PAD_CROSS), cNodeGoForward);
  EXPECT_EQ(g_HyAppFeDB.attributePoints, 4);
}

}  // namespace
