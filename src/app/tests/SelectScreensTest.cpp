// The rider and craft selects, built from the disc's own view definitions
// and driven a frame at a time with scripted taps: locked choices, the wait
// for the presentation camera, the meters, decals, two players, rescue, the
// re-entry from later screens and the unlock name of a new season.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/AppProcs.h"
#include "app/FrontEnd.h"
#include "app/ProgramLinks.h"
#include "common/fw/GameScrnNodes.h"
#include "common/fw/PadMgr.h"
#include "common/fw/UxMemoryPool.h"
#include "common/fw/UxScreenMgr.h"
#include "common/fw/UxScreenPresentation.h"
#include "common/fw/UxView.h"
#include "common/fw/UxViewTypes.h"
#include "frontend/FeDB.h"
#include "frontend/FeGameData.h"
#include "frontend/save/SaveFiles.h"
#include "frontend/save/SaveRules.h"
#include "frontend/screens/CraftSelect.h"
#include "frontend/screens/RiderSelect.h"
#include "frontend/screens/ScreenConventions.h"
#include "game/audio/Audio.h"
#include "game/race/Players.h"
#include "AppFixture.h"
#include "ScreenDriver.h"
#include "doubles/Doubles.h"

namespace {

// A presentation camera that is still travelling until told it has arrived.
class TravellingCamera : public UxPresentationCamera {
 public:
  bool CutToCam(int, bool) override { return true; }
  // Records the target and counts as travelling from here on: HasPaused stays false until the test
  // sets paused by hand, which stands for the camera's arrival.
  void PlayToFrameAndPause(int frame, bool) override {
    played.push_back(frame);
    paused = false;
  }
  void CutToFrameAndPause(int, bool) override {}
  void CutToFramePlayToFrameAndPause(int, int, bool) override {}
  int ActiveState() const override { return 2; }
  void SetActiveShotFOV(float) override {}
  bool HasPaused() const override { return paused; }
  bool paused = false;
  std::vector<int> played;
};

// The camera hook is a plain function and can hold no state, so the test hands its camera over
// through this pointer. It is set before TestCamera is installed.
TravellingCamera* gCamera = nullptr;
UxPresentationCamera* TestCamera() { return gCamera; }

class SelectScreens : public AppFixture, protected ScreenDriver {
 protected:
  // The order matters: the application starts with its own sound object, which is then swapped for
  // the recording one, and the player file is blanked before the front end is entered, so no
  // earlier unlocks are seen.
  void SetUp() override {
    AppFixture::SetUp();
    Doubles::Install();
    Start();
    DoInit(0);
    own = app().sound;
    app().sound = &sound;
    // Without an engine heap the audio object only becomes the current one,
    // through which the menu sounds play.
    sound.Init();
    *TmpGetTempPlayerFile() = HyPlayerFile{};
    EnterFrontEnd();
    // The remembered wetsuits and decals are globals that outlast a test. Setting each to 1, the
    // first choice, keeps one test's choices out of the next.
    for (int32_t& w : riderWetsuit) w = 1;
    for (int32_t& d : craftDecal) d = 1;
    g_HyAppFeDB.numPlayers = 1;
    g_HyAppFeDB.currPlayer = 1;
  }
  // The camera and the unlock configuration are locals of a test body and are gone by now, so the
  // hook and both pointers are dropped before the application is torn down. The sound object goes
  // back first too, as the recording one dies with the fixture.
  void TearDown() override {
    UxScreenPresentation_SetCameraProc(CurrentPresentationCamera);
    gCamera = nullptr;
    TmpSetUnlockConfig(nullptr);
    app().sound = own;
    *TmpGetTempPlayerFile() = HyPlayerFile{};
    AppFixture::TearDown();
  }
  template <typename T>
  T* Create(UxNodeID node, UxNodeID previous) {
    // The qualified name is needed: this template hides the driver's, and a plain Create would
    // call itself. The driver sets only its own screen pointer, so the current screen is set here.
    T* s = ScreenDriver::Create<T>(node, previous);
    gCurScreen = screen;
    return s;
  }
  // The returned pointer lies in the pool that the next Create resets, so a test that builds a
  // second screen must take the new pointer and drop the old one.
  RiderSelectScreen* Rider(UxNodeID previous = cNodeNumPlayerSelectID) {
    auto* s = Create<RiderSelectScreen>(cNodeRiderSelectID, previous);
    Idle(12);  // the panel slides in
    return s;
  }
  CraftSelectScreen* Craft(UxNodeID previous = cNodeRiderSelectID) {
    auto* s = Create<CraftSelectScreen>(cNodeCraftSelectID, previous);
    Idle(12);
    return s;
  }
  Doubles::MenuSound sound;
  Sound* own = nullptr;
};

TEST_F(SelectScreens, RiderSelectLockedRiderRefusesAndAnUnlockedOneGoesOnWithItsMetersAndWetsuit) {
  FeDB& fe = g_HyAppFeDB;
  // The second index is the wetsuit's number less two, the first wetsuit having no entry. Wetsuit
  // 3 is therefore open while 2 stays locked, which the skipping below relies on.
  TmpGetTempPlayerFile()->unlockedWetSuits[7][1] = 1;  // Kenji's third wetsuit
  auto* s = Rider();
  EXPECT_EQ(fe.rider, 0);
  // The meters are 20 + the rider's attribute x 125, truncated, rider by rider.
  for (int r = 0; r < 8; ++r) {
    const RiderAbstractAttr& a = g_riderAbstractAttr[r];
    // The order matches views 5011 to 5014. An attribute of 0.5 gives 62.5, cut to 62, and so a
    // width of 82.
    const float values[4] = {a.balance, a.strength, a.weight, a.trickAbility};
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(Width(static_cast<uint16_t>(5011 + k)), 20 + static_cast<int>(values[k] * 125.0f)) << r << " " << k;
    Frame(PAD_RIGHT);
  }
  EXPECT_EQ(fe.rider, 0) << "eight steps right come round to the first rider";
  Frame(PAD_LEFT);  // rider 7, locked without a finished season
  ASSERT_EQ(fe.rider, 7);
  Frame(PAD_DOWN);
  EXPECT_EQ(fe.wetsuit, 1) << "a locked rider's wetsuit does not change";
  // Drops the sounds of the steps so far, so that the exact comparison below sees those of the
  // refused Cross alone.
  sound.played.clear();
  EXPECT_EQ(Frame(PAD_CROSS), cNodeIsProcessing);
  // A Cross taken by mistake would show up in these twenty frames as another node, since leaving
  // takes several frames after the tap.
  EXPECT_EQ(Settle(20), cNodeIsProcessing);
  EXPECT_EQ(sound.played, std::vector<int>{FeSound::SoundOf(cSndMenuError)}) << "the error sound and nothing else";
  EXPECT_EQ(s->mode, 0);

  // Unlocked, the wetsuit list skips the locked wetsuits both ways.
  TmpGetTempPlayerFile()->unlockedRiders[3] = 1;
  // Entering from the player count starts at rider 0 again, so one step left wraps to rider 7, now
  // open through entry 3 of unlockedRiders.
  s = Rider();
  Frame(PAD_LEFT);
  ASSERT_EQ(fe.rider, 7);
  // Down passes over the locked 2 from 1 to 3, the next Down wraps to 1, and Up from 1 goes round
  // to 3 again.
  Frame(PAD_DOWN);
  EXPECT_EQ(fe.wetsuit, 3);
  Frame(PAD_DOWN);
  EXPECT_EQ(fe.wetsuit, 1);
  Frame(PAD_UP);
  EXPECT_EQ(fe.wetsuit, 3);
  EXPECT_EQ(riderWetsuit[7], 3);
  // List entries count from 0 and wetsuits from 1, so wetsuit 3 is entry 2.
  EXPECT_EQ(Entry(5024), 2);
  Frame(PAD_CROSS);
  EXPECT_EQ(s->mode, 1);
  EXPECT_EQ(Settle(), cNodeGoForward) << "without a select animation to wait for the panel leaves";
  EXPECT_EQ(fe.rider, 7);
  EXPECT_EQ(fe.wetsuit, 3);
}

TEST_F(SelectScreens, RiderSelectIgnoresInputWhileTheCameraTravels) {
  TravellingCamera cam;
  gCamera = &cam;
  UxScreenPresentation_SetCameraProc(TestCamera);
  auto* s = Create<RiderSelectScreen>(cNodeRiderSelectID, cNodeNumPlayerSelectID);
  // Twelve frames are enough for the slide when no camera is travelling, so a panel still not done
  // shows that it waited.
  Idle(12);
  EXPECT_EQ(s->panelSlideDone, 0) << "the panel waits for the camera as well";
  Frame(PAD_RIGHT);
  Frame(PAD_CROSS);
  EXPECT_EQ(g_HyAppFeDB.rider, 0);
  EXPECT_EQ(s->mode, 0);
  cam.paused = true;
  Idle(12);
  Frame(PAD_RIGHT);
  EXPECT_EQ(g_HyAppFeDB.rider, 1);
  // The exact list also shows that neither building the screen nor the ignored taps sent the
  // camera anywhere.
  EXPECT_EQ(cam.played, std::vector<int>{90}) << "the camera plays on to the next rider";
  Frame(PAD_RIGHT);
  EXPECT_EQ(g_HyAppFeDB.rider, 1) << "and input waits again until it is there";
  // The tap made during the travel is dropped, not kept for later: after the arrival one more tap
  // leads from rider 1 to 2, not to 3.
  cam.paused = true;
  Frame(PAD_RIGHT);
  EXPECT_EQ(g_HyAppFeDB.rider, 2);
}

TEST_F(SelectScreens, CraftSelectLockedSlotMetersAndDecals) {
  FeDB& fe = g_HyAppFeDB;
  fe.rider = cRiderSPAIN;
  HyPlayerFile* f = TmpGetTempPlayerFile();
  // Four different values, so a meter that shows another attribute's points fails. The widths
  // expected below are 70, 120, 82 and 108.
  const int8_t points[4] = {50, 100, 62, 88};
  std::memcpy(f->craftAttrPoints[3][cCraftSPAIN], points, 4);
  // The last index is the decal's number less two, so decal 3 opens while 2 and 4 stay locked.
  f->unlockedDecals[3][0][1] = 1;  // slot 0's decal 3
  auto* s = Craft();
  EXPECT_EQ(fe.craft, cCraftGENERIC1);
  Frame(PAD_RIGHT);  // slot 1: locked
  EXPECT_EQ(s->currCraft, 1);
  sound.played.clear();
  Frame(PAD_CROSS);
  EXPECT_EQ(Settle(20), cNodeIsProcessing);
  EXPECT_EQ(sound.played, std::vector<int>{FeSound::SoundOf(cSndMenuError)});
  EXPECT_EQ(Width(5012), 20) << "a locked slot's meters stay hidden at their values";

  // The rider's own craft, unlocked: its meters are 20 + the attribute
  // points, its decal is always 1.
  f->unlockedCraft[3][1] = 1;
  // Entry 1 of unlockedCraft belongs to slot 2, as slot 0 needs no unlock. The screen is built
  // anew and starts at slot 0, from where Left wraps to 2.
  s = Craft();
  Frame(PAD_LEFT);  // slot 0 -> slot 2
  ASSERT_EQ(s->currCraft, 2);
  EXPECT_EQ(fe.craft, cCraftSPAIN);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(Width(static_cast<uint16_t>(5012 + k)), 20 + points[k]) << k;
  Frame(PAD_UP);
  Frame(PAD_DOWN);
  EXPECT_EQ(fe.decal, 1);
  EXPECT_EQ(craftDecal[2], 1);
  // Slot 0's decals skip the locked ones.
  Frame(PAD_RIGHT);
  ASSERT_EQ(s->currCraft, 0);
  // Down goes from 1 past the locked 2 to 3, then past 4 round to 1, and Up takes the same way
  // back to 3.
  Frame(PAD_DOWN);
  EXPECT_EQ(fe.decal, 3);
  Frame(PAD_DOWN);
  EXPECT_EQ(fe.decal, 1);
  Frame(PAD_UP);
  EXPECT_EQ(fe.decal, 3);
  Frame(PAD_CROSS);
  EXPECT_EQ(Settle(), cNodeGoForward);
  EXPECT_EQ(fe.craft, cCraftGENERIC1);
  EXPECT_EQ(fe.decal, 3);

  // Rescue goes on to the rescue select; Triangle back to the rider.
  fe.mode = cModeRescue;
  // A screen that has answered with its way out is finished, so each way out tried here gets a
  // newly built one.
  Craft();
  Frame(PAD_CROSS);
  EXPECT_EQ(Settle(), cNodeRescueSelectID);
  Craft();
  Frame(PAD_TRIANGLE);
  EXPECT_EQ(Settle(), cNodeGoBack);
}

TEST_F(SelectScreens, TwoPlayersChooseInTurnAndPlayerTwoBacksOutToPlayerOnesCraft) {
  FeDB& fe = g_HyAppFeDB;
  fe.numPlayers = 2;
  fe.currPlayer = 1;
  Craft();
  Frame(PAD_CROSS);
  EXPECT_EQ(Settle(), cNodeRiderSelectID) << "player 1's craft leads to player 2's rider";
  EXPECT_EQ(fe.currPlayer, 2);
  // Player 1's Cross has already made player 2 the current one, so this rider select listens to
  // pad 4 and writes rider2.
  auto* r = Rider(cNodeCraftSelectID);
  Frame(PAD_RIGHT);  // player 1's pad moves nothing
  EXPECT_EQ(fe.rider2, 0);
  Frame(PAD_RIGHT, 4);
  EXPECT_EQ(fe.rider2, 1);
  EXPECT_EQ(fe.rider, 0);
  Frame(PAD_TRIANGLE, 4);
  EXPECT_EQ(Settle(), cNodeCraftSelectID) << "player 2 backs out to player 1's craft";
  EXPECT_EQ(fe.currPlayer, 1);
  EXPECT_EQ(r->buttonPressed, cButtonTriangle);

  // Backing out made player 1 current again, so the turn is handed to player 2 by hand before the
  // craft select is built.
  fe.currPlayer = 2;
  Craft(cNodeRiderSelectID);
  Frame(PAD_RIGHT, 4);
  EXPECT_EQ(fe.craft2, cCraftGENERIC2) << "a locked slot is shown; the craft follows the slot";
  Frame(PAD_CROSS, 4);
  EXPECT_EQ(fe.currPlayer, 2) << "but cannot be taken";
  // The refused Cross left the screen running, so the same one still takes this step back to the
  // open slot 0.
  Frame(PAD_LEFT, 4);
  EXPECT_EQ(fe.craft2, cCraftGENERIC1);
  Frame(PAD_CROSS, 4);
  EXPECT_EQ(Settle(), cNodeGoForward) << "player 2's craft goes on to the track select";
  EXPECT_EQ(fe.currPlayer, 2);
}

TEST_F(SelectScreens, ReEnteringFromLaterScreensKeepsTheChoicesAndFromTheOptionsFadesInFromBlack) {
  FeDB& fe = g_HyAppFeDB;
  HyPlayerFile* f = TmpGetTempPlayerFile();
  f->unlockedWetSuits[3][0] = 1;
  f->unlockedCraft[3][0] = 1;
  f->unlockedDecals[3][1][2] = 1;
  Rider();
  for (int i = 0; i < 3; ++i) Frame(PAD_RIGHT);
  Frame(PAD_DOWN);
  ASSERT_EQ(fe.rider, 3);
  ASSERT_EQ(fe.wetsuit, 2);
  Craft();
  Frame(PAD_RIGHT);
  // Up from decal 1 wraps to the last one, 4, which entry 2 of this slot's decals opened above.
  Frame(PAD_UP);
  ASSERT_EQ(fe.craft, cCraftGENERIC2);
  ASSERT_EQ(fe.decal, 4);

  // For each way in: whether the earlier choices survive, and how dark the fade quad is before the
  // first frame.
  struct Case {
    UxNodeID previous;
    bool keeps;
    int fade;
  } riderCases[] = {{cNodeCraftSelectID, true, 0}, {cNodeOptionMenuID, true, kFadeOpaque}, {cNodeNumPlayerSelectID, false, 0}},
    craftCases[] = {{cNodeTrackSelectID, true, kFadeOpaque}, {cNodeOptionMenuID, true, kFadeOpaque}, {cNodeRiderSelectID, false, 0}};
  // The craft cases run while rider 3 is still chosen, whose slot 1 and decal 4 were unlocked. The
  // last rider case goes back to the first rider.
  for (const Case& c : craftCases) {
    fe.craft = cCraftGENERIC2;
    fe.decal = cDecal4;
    // Built with Create and not Craft, whose twelve frames would have finished the fade before its
    // starting value could be read.
    auto* s = Create<CraftSelectScreen>(cNodeCraftSelectID, c.previous);
    EXPECT_EQ(Screen_GetFade(View(5040)), c.fade) << c.previous;
    Idle(12);
    EXPECT_EQ(Screen_GetFade(View(5040)), 0) << "faded in, and no wrap past 0";
    EXPECT_EQ(fe.craft, c.keeps ? cCraftGENERIC2 : cCraftGENERIC1) << c.previous;
    EXPECT_EQ(fe.decal, c.keeps ? cDecal4 : cDecal1) << c.previous;
    EXPECT_EQ(s->currCraft, c.keeps ? 1 : 0);
  }
  for (const Case& c : riderCases) {
    fe.rider = cRiderSPAIN;
    fe.wetsuit = cWetsuit2;
    // Set again for each case. A fresh entry lands on the first rider, whose remembered wetsuit is
    // still 1 from SetUp, so this 2 must not show there.
    riderWetsuit[3] = 2;
    Create<RiderSelectScreen>(cNodeRiderSelectID, c.previous);
    EXPECT_EQ(Screen_GetFade(View(5040)), c.fade) << c.previous;
    Idle(12);
    EXPECT_EQ(Screen_GetFade(View(5040)), 0);
    EXPECT_EQ(fe.rider, c.keeps ? cRiderSPAIN : cRiderUSA) << c.previous;
    EXPECT_EQ(fe.wetsuit, c.keeps ? cWetsuit2 : cWetsuit1) << c.previous;
    EXPECT_EQ(Entry(5016), fe.rider);
  }
  // Select opens the option menu with the screen as its caller.
  Rider();
  Frame(PAD_SELECT);
  EXPECT_EQ(Settle(), cNodeOptionMenuID);
  EXPECT_EQ(fe.optionCaller, cNodeRiderSelectID);
  EXPECT_EQ(Screen_GetFade(View(5040)), 0) << "the rider select opens its quad again as it leaves";
  Craft();
  Frame(PAD_SELECT);
  EXPECT_EQ(Settle(), cNodeOptionMenuID);
  EXPECT_EQ(fe.optionCaller, cNodeCraftSelectID);
}

TEST_F(SelectScreens, ANewSeasonsRiderConfirmedUnderTheUnlockNameUnlocksEverything) {
  FeDB& fe = g_HyAppFeDB;
  Config::Unlock unlock{0, "Brisko"};
  TmpSetUnlockConfig(&unlock);
  struct Case {
    const char* name;
    int8_t unlocked;
  } cases[] = {{"Brisko", 1}, {"Bob", 0}, {"BRISKO", 0}};
  // The name must match exactly, capitals included. Bob follows Brisko, so his zeros also show
  // that a new player file starts locked again.
  for (const Case& c : cases) {
    fe.mode = cModeSeason;
    fe.playerFileLoaded = 0;
    std::strcpy(fe.playerName, c.name);
    // A new player file, as name entry starts it.
    TmpInitPlayer1Data();
    TmpSyncTempPlayerFile();
    Rider(cNodeNameEntryID);
    // One step right picks rider 1, the number expected in worldTourRider. The unlocks checked
    // below belong to other riders, so they cannot come from the choice itself.
    Frame(PAD_RIGHT);
    Frame(PAD_CROSS);
    EXPECT_EQ(Settle(), cNodeGoForward) << c.name;
    const HyPlayerFile* f = TmpGetTempPlayerFile();
    EXPECT_EQ(f->worldTourRider, 1);
    EXPECT_STREQ(f->playerName, c.name);
    EXPECT_EQ(f->unlockedRiders[3], c.unlocked) << c.name;
    EXPECT_EQ(f->unlockedCraft[5][1], c.unlocked) << c.name;
    EXPECT_EQ(TmpGetBackupPlayerFile()->unlockedRiders[0], c.unlocked) << "the backup follows";
  }
}

}  // namespace
