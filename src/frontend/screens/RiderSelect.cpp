/*
 * Lets a player pick one of eight riders and one of four wetsuits, then leaves for the next, the
 * previous or the options screen. RiderSelectInit finds the views and restores or resets the
 * choice; RiderSelectProcess then runs per frame and branches on mode, 0 while choosing and 1
 * after a confirmation. While choosing, taps pass through the menu to RiderSelectHook, whose
 * SetRider and SetRiderWetsuit write the front-end database and, in a season, the temporary player
 * file as well. The draw procedures receive just a view, so they reach the screen through
 * gCurScreen and share the colour globals with the process code. Leaving is driven by
 * transitionOutFlag and fadeOutFlag, and the node is returned once the slide or fade has finished.
 */
#include "frontend/screens/RiderSelect.h"

#include <cstring>

#include "app/core/HyApp.h"
#include "common/fw/GameScrnNodes.h"
#include "common/fw/PadMgr.h"
#include "common/fw/UxScreenMgr.h"
#include "common/fw/UxScreenPresentation.h"
#include "common/fw/UxTextMgr.h"
#include "common/fw/UxViewMgr.h"
#include "common/fw/UxViewTypes.h"
#include "frontend/FeDB.h"
#include "frontend/FeGameData.h"
#include "frontend/save/SaveRules.h"
#include "frontend/screens/PictureAsset.h"
#include "frontend/screens/ScreenConventions.h"
#include "game/audio/Audio.h"
#include "game/presentation/Presentation.h"
#include "game/race/HyBaseGame.h"
#include "game/race/Players.h"
#include "game/world/HyWorld.h"

// The alphas of these two colours cross-fade: the bio text uses the first, rows 1-5 the second.
// CharacterBio_Transition moves them in opposite directions and RiderSelectInit resets both.
UxColor bioColor = {255, 255, 255, 0};
UxColor infoColor = {255, 255, 255, kFadeOpaque};
// Remembers a wetsuit for each rider, counted from 1, whereas the wetsuit list counts its entries
// from 0: value 3 is entry 2. Being global, it outlives a visit, so a return from the craft select
// or the options keeps the choices.
int32_t riderWetsuit[8] = {1, 1, 1, 1, 1, 1, 1, 1};
// Camera frame at which each rider is in view, indexed by rider: rider 3 stops at frame 130.
const int32_t gRiderSelCamShots[8] = {70, 90, 110, 130, 150, 170, 190, 210};

namespace {

constexpr int kRiders = 8;
constexpr int kWetsuits = 4;
constexpr int kItems = 8;
constexpr int kItemBio = 0, kItemRider = 1, kItemTeam = 6, kItemPlayer = 7;
// Slots behind the eight real menu items. They share the menuItems array just to keep the view
// pointers at hand; the menu is set up with kItems entries and does not include them.
constexpr int kEntryPanel = 8, kEntryFade = 9, kEntryWetsuits = 10;
constexpr uint16_t kFirstItemID = 5015, kPanelID = 5001, kFadeID = 5040, kWetsuitListID = 5024;
constexpr uint16_t kFirstMeterID = 5011, kFirstMeterLabelID = 5007, kTeamFrameID = 5025, kTeamPictureID = 5026;
constexpr uint16_t kUnlockInfoID = 5027, kFirstUnlockTextID = 5028, kTitleID = 5032, kHelpID = 5033;
constexpr int kCueRiderSelect = 10;
constexpr int kButtonConfirmed = 8;
// A meter's width is its value times the scale plus this base: 0.8 gives 100 + 20 = 120, and a
// value of zero still shows a bar 20 wide.
constexpr int kMeterBase = 20;
constexpr float kMeterScale = 125.0f;
constexpr int kFirstLockableRider = 4;

// The riders' bios: game content.
const char* const kBio0[] = {
    "Jake grew up on the lakes of Minnesota, racing",
    "his father's fishing skiff until the first jet",
    "craft came to the marina. He won his first race",
    "at fourteen and has not looked back since. He",
    "reads the water better than anyone and rarely",
    "makes the same mistake twice: his rivals call",
    "him steady, his fans call him the Anchor. This",
    "year he wants the one title he has never won.",
};
const char* const kBio1[] = {"A sailing champion from Brittany who takes the tightest line."};
const char* const kBio2[] = {"Trains on frozen fjords all winter and starts every spring flat out."};
const char* const kBio3[] = {"Learned her tricks in the surf of Cadiz and never repeats one."};
const char* const kBio4[] = {"The strongest rider on the circuit: rough water only makes him smile."};
const char* const kBio5[] = {
    "Luca built his first craft from scrap in his uncle's",
    "boatyard on Lake Como and raced it against the ferries",
    "until the harbour police took an interest. A mechanic",
    "as much as a rider, he tunes his own engine the night",
    "before every race and trusts nobody else with a spanner.",
    "He is the fastest man in a straight line and knows it,",
    "but the corners have cost him more than one podium.",
    "This year he says he has learned to brake. Nobody on",
    "the circuit believes him, and the crowds hope he hasn't.",
};
const char* const kBio6[] = {"Rides the wide brown rivers of the Amazon and makes every jump a show."};
const char* const kBio7[] = {"The most precise rider on the circuit: his lines look drawn with a ruler."};

// The count has to match the length of the array it stands beside, since the draw loop trusts it
// and the arrays carry no end mark.
struct Bio {
  const char* const* lines;
  int count;
};
const Bio kBios[kRiders] = {{kBio0, 8}, {kBio1, 1}, {kBio2, 1}, {kBio3, 1},
                            {kBio4, 1}, {kBio5, 9}, {kBio6, 1}, {kBio7, 1}};

RiderSelectScreen* AsRider(uxscreen* s) { return reinterpret_cast<RiderSelectScreen*>(s); }

// The rider select being drawn (the draw procedures get only their view).
RiderSelectScreen* Current() {
  // Null whenever another screen is current, so callers must test the result before using it.
  return gCurScreen && gCurScreen->nodeID == cNodeRiderSelectID ? AsRider(gCurScreen) : nullptr;
}

bool Season() { return g_HyAppFeDB.mode == cModeSeason; }
bool SecondPlayer() { return g_HyAppFeDB.currPlayer == 2; }

// In a two-player game both players use this same screen in turn; these accessors pick the fields
// of the one choosing now, so the rest of the code need not care who that is.
int PlayerRider() { return SecondPlayer() ? g_HyAppFeDB.rider2 : g_HyAppFeDB.rider; }
void SetPlayerRider(int r) { (SecondPlayer() ? g_HyAppFeDB.rider2 : g_HyAppFeDB.rider) = static_cast<RiderID>(r); }
int PlayerWetsuit() { return SecondPlayer() ? g_HyAppFeDB.wetsuit2 : g_HyAppFeDB.wetsuit; }
void SetPlayerWetsuit(int w) {
  (SecondPlayer() ? g_HyAppFeDB.wetsuit2 : g_HyAppFeDB.wetsuit) = static_cast<WetsuitID>(w);
}

bool ValidRider(int r) { return r >= 0 && r < kRiders; }
bool Unlocked(const RiderSelectScreen* s, int r) { return ValidRider(r) && s->unlockedRiderArray[r] != 0; }

PresentationLayer* Presentation() {
  HyWorld* w = Screen_PresentationWorld();
  return w ? &w->presentation : nullptr;
}

void SetRiderState(int r, int state) {
  if (PresentationLayer* p = Presentation()) p->SetPresRiderState(r, state);
}

// The rider can play its select animation: a set-up presentation rider with
// a select clip. One that cannot counts as having played it.
bool CanPlaySelect(int r) {
  // The range test comes before PresRider, because fewer riders may be set up in the presentation
  // than the eight on the menu.
  PresentationLayer* p = Presentation();
  if (!p || r < 0 || r >= p->NumPresRiders()) return false;
  const PresentationRider* rider = p->PresRider(r);
  return rider && rider->IsSetUp() && rider->NumAnimsOfType(PresentationRider::cSelectAnim) > 0;
}

uxview* Item(RiderSelectScreen* s, int i) { return s->menuItems[i].view; }


// Items 0-5, the wetsuit list and the meters.
void ShowChoiceViews(RiderSelectScreen* s, bool show) {
  // Leaves out the team picture (6) and the player label (7), which are shown by other rules.
  for (int i = 0; i <= 5; ++i) Screen_Show(Item(s, i), show);
  Screen_Show(s->menuItems[kEntryWetsuits].view, show);
  for (uxview* m : s->meterV) Screen_Show(m, show);
}

// Stores four whole numbers per rider in a row, in meter order, with the fraction dropped. Rider
// 2's weight lands at index 4 * 2 + 2 = 10, and 0.5 becomes 62.
void InitRiderInfo(RiderSelectScreen* s) {
  for (int r = 0; r < kRiders; ++r) {
    const RiderAbstractAttr& a = g_riderAbstractAttr[r];
    const float values[4] = {a.balance, a.strength, a.weight, a.trickAbility};
    for (int k = 0; k < 4; ++k) s->RiderStats[4 * r + k] = static_cast<int32_t>(values[k] * kMeterScale);
  }
}

void SyncStatMeters(RiderSelectScreen* s, int r) {
  if (!ValidRider(r)) return;
  for (int k = 0; k < 4; ++k) {
    if (uxview* m = s->meterV[k]) UxViewMgr_Resize(m, s->RiderStats[4 * r + k] + kMeterBase, UxView_Attr(m)->height);
  }
}

void InitStatMeters(uxscreen* screen, RiderSelectScreen* s, int r) {
  for (int k = 0; k < 4; ++k) s->meterV[k] = UxScreenMgr_FindView(screen, static_cast<uint16_t>(kFirstMeterID + k));
  SyncStatMeters(s, r);
}

// Entry 0 is forced open whatever the rules return. The search in SetRiderWetsuit relies on this
// to find at least one entry it may stop on.
void RecalcUnlockedWetsuits(RiderSelectScreen* s) {
  int8_t out[4] = {1, 0, 0, 0};
  CalcUnlockedWetsuits(out);
  s->unlockedWetsuitArray[0] = 1;
  for (int i = 1; i < kWetsuits; ++i) s->unlockedWetsuitArray[i] = out[i] != 0;
}

// Reads the rider from the row on screen, not from the database, so SetRider can tell the old
// rider from the new one while it is switching.
int GetRider(RiderSelectScreen* s) { return Screen_ListEntry(Item(s, kItemRider)); }

void SyncRiderWetsuit(int r) {
  if (!ValidRider(r)) return;
  if (PresentationLayer* p = Presentation()) p->GetPlayerVarietyMngr().SetActiveRiderVariation(r, riderWetsuit[r]);
}

// Direction 0 shows the wetsuit remembered for the current rider; other values step through the
// list. A locked rider returns at once, leaving list, database and file as they were.
void SetRiderWetsuit(RiderSelectScreen* s, int direction) {
  const int r = PlayerRider();
  if (!Unlocked(s, r)) return;
  uxview* list = s->menuItems[kEntryWetsuits].view;
  const int before = Screen_ListEntry(list);
  int entry = before;
  if (direction == 0) {
    entry = riderWetsuit[r] - 1;
    if (entry < 0 || entry >= kWetsuits) entry = 0;
  } else {
    // A negative direction goes up the list, a positive one down, wrapping and skipping locked
    // entries. With entries 0 and 2 open, a negative step from 2 tries 3, then stops at 0. Four
    // tries cover the whole list and end on the starting entry. Adding kWetsuits keeps the
    // remainder from going negative when stepping down from 0.
    const int step = direction < 0 ? 1 : -1;
    for (int tries = 0; tries < kWetsuits; ++tries) {
      entry = (entry + step + kWetsuits) % kWetsuits;
      if (s->unlockedWetsuitArray[entry]) break;
    }
    if (!s->unlockedWetsuitArray[entry]) entry = before;
  }
  Screen_SetListEntry(list, entry);
  SetPlayerWetsuit(entry + 1);
  riderWetsuit[r] = entry + 1;
  if (Season()) {
    HyPlayerFile* f = TmpGetTempPlayerFile();
    // The wetsuit is filed under the season's rider, so SetRider must store the new worldTourRider
    // before it calls this method.
    if (ValidRider(f->worldTourRider)) f->worldTourWetsuit[f->worldTourRider] = static_cast<int8_t>(entry + 1);
    TmpSyncBackupPlayerFile();
  }
  SyncRiderWetsuit(r);
  PresentationLayer* p = Presentation();
  // The sound needs a real change and an idle rider. The change itself has already been applied,
  // so a rider in the middle of an animation still swaps wetsuit, silently.
  if (entry != before && (!p || p->GetPresRiderState(r) == PresentationRider::cIdleLoopState)) Screen_PlayMove();
}

void SetRiderInfo(RiderSelectScreen* s, int r) {
  for (int i = 2; i <= kItemTeam; ++i) Screen_SetListEntry(Item(s, i), r);
  SyncStatMeters(s, r);
}

// A positive direction goes back and any other goes forward, both wrapping: from rider 0 back to
// 7, from 7 on to 0. Locked riders are not skipped, so the player can see what unlocks them.
void SetRider(RiderSelectScreen* s, int direction) {
  uxview* row = Item(s, kItemRider);
  const int shown = GetRider(s);
  const int entry = direction > 0 ? (shown + kRiders - 1) % kRiders : (shown + 1) % kRiders;
  Screen_SetListEntry(row, entry);
  Screen_SetListEntry(Item(s, kItemBio), entry);
  if (s->buttonPressed == cButtonNone) {
    SetRiderState(shown, PresentationRider::cIdleLoopState);
    // Clearing this makes ProcessChoosing play the arrival of the newly shown rider. During an
    // active season tour the flag is left alone, so browsing does not replay it.
    if (!(Season() && TmpGetTempPlayerFile()->activeWorldTour)) s->entryAnimPlayed = 0;
    Screen_PlayMove();
  }
  // The new rider goes into the database before the wetsuit call at the end, which looks up
  // PlayerRider() to decide whose remembered wetsuit to show.
  const int r = GetRider(s);
  SetPlayerRider(r);
  if (Season()) {
    TmpGetTempPlayerFile()->worldTourRider = static_cast<int8_t>(r);
    TmpSyncBackupPlayerFile();
  }
  SetRiderInfo(s, r);
  SetRiderWetsuit(s, 0);
}

// Left and right change the rider, up and down the wetsuit; the menu itself
// stays on its item.
uint16_t RiderSelectHook(uxviewmenu* menu, uint16_t, int16_t h, int16_t v) {
  RiderSelectScreen* s = Current();
  if (!s || &s->menu != menu) return menu->curItem;
  // Refreshed ahead of any move, because SetRiderWetsuit consults this array to skip locked
  // entries. Both axes may act in the same call, the rider first.
  RecalcUnlockedWetsuits(s);
  if (s->buttonPressed != cButtonNone) return menu->curItem;
  // The signs are flipped on the way in: a positive h becomes a negative direction, which moves to
  // the next rider.
  if (h) SetRider(s, -h);
  if (v) SetRiderWetsuit(s, -v);
  uxview* team = Item(s, kItemTeam);
  if (h && s->bioTransitionDone && (!team || team->x == UxView_Attr(team)->targetX))
    PlayToFrameAndPause(gRiderSelCamShots[GetRider(s)]);
  return menu->curItem;
}

// Advances the swap between bio and rows by one step per call and does nothing once
// bioTransitionDone is set. Square starts a swap by clearing that flag; bioVisibleFlag, which
// flips at the end, tells which way it runs. Sums are clamped as int before the cast, since an
// 8-bit alpha would otherwise wrap.
void CharacterBio_Transition(RiderSelectScreen* s) {
  if (s->bioTransitionDone) return;
  if (s->bioVisibleFlag) {
    const int was = bioColor.a;
    bioColor.a = static_cast<uint8_t>(was > kFadeStep ? was - kFadeStep : 0);
    infoColor.a = static_cast<uint8_t>(infoColor.a + kFadeStep > kFadeOpaque ? kFadeOpaque : infoColor.a + kFadeStep);
    // Tests the alpha from before this step: a value no larger than one step has just been taken
    // to zero, so the bio is gone.
    if (was <= kFadeStep) {
      s->bioVisibleFlag = 0;
      s->bioTransitionDone = 1;
    }
  } else {
    infoColor.a = static_cast<uint8_t>(infoColor.a > kFadeStep ? infoColor.a - kFadeStep : 0);
    bioColor.a = static_cast<uint8_t>(bioColor.a + kFadeStep > kFadeOpaque ? kFadeOpaque : bioColor.a + kFadeStep);
    if (bioColor.a >= kFadeOpaque) {
      s->bioVisibleFlag = 1;
      s->bioTransitionDone = 1;
    }
  }
}

// Takes x from the view but computes y itself. Rider 0 has a larger line step: his eighth line
// sits at 332 + 13 * 7 = 423, while rider 5's ninth sits at 331 + 11 * 8 = 419.
void CharacterBio_DrawProc(uxview* view) {
  const int r = PlayerRider();
  int lines = 0;
  const char* const* text = RiderBioLines(r, &lines);
  if (!text || bioColor.a == 0) return;
  const bool long0 = r == 0;
  gPort->font = long0 ? 9 : 8;
  gPort->textColorRGBA = bioColor;
  gPort->spaceAfter = 0;
  const int y0 = long0 ? 332 : 331, step = long0 ? 13 : 11;
  for (int i = 0; i < lines; ++i) {
    UxGraphicsMgr_MoveTo(view->x, static_cast<int16_t>(y0 + step * i));
    UxTextMgr_DrawText(text[i], -1, 417, cTextPortColor);
  }
}

void TeamTexture_DrawProc(uxview* view) {
  RiderSelectScreen* s = Current();
  const int r = s ? Screen_ListEntry(Item(s, kItemTeam)) : PlayerRider();
  if (ValidRider(r)) Screen_DrawPictureAsset(view, kTeamPictureAssetBase + r);
}

// Draws nothing; it uses the draw call to set which views are visible. It first restores the state
// for an unlocked rider, then overrides it if the current one is locked, so no trace of the
// previously shown rider remains.
void UnlockInfo_DrawProc(uxview*) {
  RiderSelectScreen* s = Current();
  if (!s) return;
  uxscreen* screen = &s->head;
  for (int r = kFirstLockableRider; r < kRiders; ++r) Screen_ShowID(screen, static_cast<uint16_t>(kFirstUnlockTextID + r - kFirstLockableRider), false);
  for (int k = 0; k < 4; ++k) Screen_ShowID(screen, static_cast<uint16_t>(kFirstMeterLabelID + k), true);
  if (s->panelSlideDone && !s->transitionOutFlag && s->buttonPressed == cButtonNone) ShowChoiceViews(s, true);
  const int r = PlayerRider();
  if (r < kFirstLockableRider || !ValidRider(r)) return;
  // The unlock texts directly follow the wetsuit list in the numbering, so list ID plus rider hits
  // the right one: rider 4 gives 5028, which is kFirstUnlockTextID.
  const uint16_t unlockText = static_cast<uint16_t>(kWetsuitListID + r);
  if (Unlocked(s, r)) {
    Screen_ShowID(screen, unlockText, false);
    return;
  }
  if (!s->transitionOutFlag) Screen_ShowID(screen, unlockText, true);
  for (int k = 0; k < 4; ++k) Screen_ShowID(screen, static_cast<uint16_t>(kFirstMeterLabelID + k), false);
  ShowChoiceViews(s, false);
}

void HideForSlideOut(RiderSelectScreen* s) {
  ShowChoiceViews(s, false);
  Screen_ShowID(&s->head, kTeamFrameID, false);
  Screen_ShowID(&s->head, kTeamPictureID, false);
}

UxNodeID RiderSelect_FadeOut(RiderSelectScreen* s) {
  uxview* quad = s->menuItems[kEntryFade].view;
  if (!Screen_FadeOut(quad)) return cNodeIsProcessing;
  // Clears the quad once it has covered the screen. On the way back RiderSelectInit makes it
  // opaque again, so that ProcessChoosing can fade in.
  Screen_SetFade(quad, 0);
  return cNodeOptionMenuID;
}

// Serves both ways out and tells them apart by mode: 1 means a confirmed rider and goes forward, 0
// means Triangle and goes back. Until the panel has slid away it reports that the screen is still
// busy.
UxNodeID RiderSelect_SlideOut(RiderSelectScreen* s) {
  if (!Screen_SlideGroup(&s->head, kPanelID, false)) return cNodeIsProcessing;
  FeDB& fe = g_HyAppFeDB;
  if (s->mode == 1) {
    // A season begun without a loaded file gets fresh player data built from the rider and wetsuit
    // just chosen.
    if (Season() && !fe.playerFileLoaded) {
      TmpReInitPlayer1Data(PlayerRider(), PlayerWetsuit(), cCraftGENERIC1);
      if (TmpUnlockNameMatches(fe.playerName)) UnlockAll();
      // The name goes with the file into its working and backup copies.
      std::memcpy(FeDB::playerFile.playerName, fe.playerName, sizeof fe.playerName);
      // Guarantees a terminator even if the copied name filled the whole field.
      FeDB::playerFile.playerName[sizeof FeDB::playerFile.playerName - 1] = 0;
      TmpSyncTempPlayerFile();
      TmpSyncBackupPlayerFile();
    }
    return cNodeGoForward;
  }
  if (SecondPlayer()) {
    // Going back from the second player's turn returns to the first player's craft select, so the
    // turn must be handed back before leaving.
    fe.currPlayer = 1;
    return cNodeCraftSelectID;
  }
  if (Season()) {
    const HyPlayerFile* f = TmpGetTempPlayerFile();
    // With a tour under way, or this rider's third season difficulty open, the way back is the
    // mode select; otherwise it is the name entry.
    const bool expertOpen = ValidRider(f->worldTourRider) && f->unlockedSeasonDiff[f->worldTourRider][2];
    return f->activeWorldTour || expertOpen ? UxNodeID{cNodeModeSelectID} : UxNodeID{cNodeNameEntryID};
  }
  return cNodeGoBack;
}

// Default and selected colour are set alike, so the rows fade together whichever is current. It
// has to run after each transition step, and the type test protects the cast.
void SetChoiceColours(RiderSelectScreen* s) {
  for (int i = 1; i <= 5; ++i) {
    uxview* v = Item(s, i);
    if (!v || UxView_Attr(v)->type != cViewTextMenuItem) continue;
    auto* t = reinterpret_cast<UxTextMenuItemView*>(v);
    t->rgbaDefault = t->rgbaSelected = infoColor;
  }
}

// Works in stages: nothing is accepted until the camera has paused, then until the panel has slid
// in. Only after that are the arrival animation and the buttons handled. The first button taken
// fills buttonPressed, which blocks further buttons and the menu.
UxNodeID ProcessChoosing(RiderSelectScreen* s, uint32_t taps, int r) {
  uxview* quad = s->menuItems[kEntryFade].view;
  if (!s->transitionOutFlag) Screen_SlideGroup(&s->head, kPanelID, true);
  if (!s->fadeOutFlag) Screen_FadeIn(quad);
  if (!CamHasPaused()) return cNodeIsProcessing;
  if (!s->panelSlideDone) {
    Screen_SlideGroup(&s->head, kPanelID, true);
    uxview* team = Item(s, kItemTeam);
    // The team picture reaching its target x is taken as the sign that the whole panel has
    // arrived.
    if (!team || team->x == UxView_Attr(team)->targetX) s->panelSlideDone = 1;
    return cNodeIsProcessing;
  }
  if (!s->transitionOutFlag) {
    Screen_ShowID(&s->head, kTeamFrameID, true);
    Screen_ShowID(&s->head, kTeamPictureID, true);
    // Riders 4-7 are left to UnlockInfo_DrawProc, which knows whether to show their choices or the
    // unlock text.
    if (r < kFirstLockableRider) ShowChoiceViews(s, true);
  }
  if (!s->entryAnimPlayed && Unlocked(s, r)) {
    SetRiderState(r, PresentationRider::cArriveState);
    s->entryAnimPlayed = 1;
  }
  const bool choosing = s->buttonPressed == cButtonNone;
  if (choosing && (taps & PAD_CROSS)) {
    if (Unlocked(s, r)) {
      // Camera shots for the riders start at 2, so rider 0 uses shot 2 and rider 7 shot 9.
      Screen_CutCamera(r + 2);
      SetRiderState(r, PresentationRider::cSelectState);
      Screen_PlayAccept();
      s->buttonPressed = kButtonConfirmed;
    } else {
      Screen_PlaySound(cSndMenuError);
    }
  } else if (choosing && (taps & PAD_TRIANGLE)) {
    if (g_HyApp && g_HyApp->sound) g_HyApp->sound->dialog.StopAllVoices();
    Screen_PlayBack();
    if (g_HyApp && g_HyApp->sound) g_HyApp->sound->FeMusicBank2Stream();
    s->buttonPressed = cButtonTriangle;
    // Mode stays 0 here, which is what makes RiderSelect_SlideOut take the way back.
    s->transitionOutFlag = 1;
    for (int r2 = kFirstLockableRider; r2 < kRiders; ++r2) Screen_ShowID(&s->head, static_cast<uint16_t>(kWetsuitListID + r2), false);
  } else if (choosing && (taps & PAD_SELECT)) {
    Screen_PlayAccept();
    s->buttonPressed = cButtonOptionMenu;
    s->fadeOutFlag = 1;
    g_HyAppFeDB.optionCaller = cNodeRiderSelectID;
  } else if (choosing && (taps & PAD_SQUARE) && s->bioTransitionDone) {
    s->bioTransitionDone = 0;
  }
  // Switches to the confirmed mode in the same frame. With buttonPressed cleared and no transition
  // begun, the choices stay visible while the select animation plays.
  if (s->buttonPressed == kButtonConfirmed) {
    s->buttonPressed = cButtonNone;
    s->mode = 1;
    return cNodeIsProcessing;
  }
  UxNodeID next = cNodeIsProcessing;
  if (s->transitionOutFlag) {
    HideForSlideOut(s);
    next = RiderSelect_SlideOut(s);
  } else if (s->fadeOutFlag) {
    next = RiderSelect_FadeOut(s);
  }
  CharacterBio_Transition(s);
  SetChoiceColours(s);
  if (s->buttonPressed == cButtonNone) UxMenuMgr_ProcessViewMenu(&s->menu, taps);
  return next;
}

// Waits for the select animation, then slides out. A second Cross cuts it short, but only once the
// rider is in the select state. A rider with no such clip, or no presentation at all, passes
// straight through instead of waiting forever.
UxNodeID ProcessConfirmed(RiderSelectScreen* s, uint32_t taps, int r) {
  PresentationLayer* p = Presentation();
  const int state = p ? p->GetPresRiderState(r) : 0;
  if (!s->confirmAnimPlayed) {
    const bool played = !CanPlaySelect(r) ||
                        (state == PresentationRider::cSelectState && ((taps & PAD_CROSS) || p->IsActiveAnimComplete(r)));
    if (played) {
      s->transitionOutFlag = 1;
      s->confirmAnimPlayed = 1;
      if (g_HyApp && g_HyApp->sound) g_HyApp->sound->dialog.StopAllVoices();
      Screen_PlayAccept();
    }
  }
  UxNodeID next = cNodeIsProcessing;
  if (s->confirmAnimPlayed) {
    HideForSlideOut(s);
    next = RiderSelect_SlideOut(s);
  }
  if (s->fadeOutFlag) next = RiderSelect_FadeOut(s);
  return next;
}

}  // namespace

// Returns the bio's lines and their count; a rider outside 0-7 gives null and a count of 0. The
// count pointer may be null.
const char* const* RiderBioLines(int rider, int* lines) {
  if (!ValidRider(rider)) {
    if (lines) *lines = 0;
    return nullptr;
  }
  if (lines) *lines = kBios[rider].count;
  return kBios[rider].lines;
}

void RiderSelectInit(uxscreen* screen) {
  RiderSelectScreen* s = AsRider(screen);
  FeDB& fe = g_HyAppFeDB;
  if (g_HyApp && g_HyApp->sound) g_HyApp->sound->FeMusicStream2Bank();
  Screen_LoadViews(screen);
  Screen_TakeOverTransitions(screen);
  uint16_t ids[kItems];
  for (int i = 0; i < kItems; ++i) ids[i] = static_cast<uint16_t>(kFirstItemID + i);
  s->menu.numItems = 0;
  Screen_InitMenu(screen, &s->menu, s->menuItems, ids, kItems, nullptr, RiderSelectHook);
  s->menuItems[kEntryPanel] = {UxScreenMgr_FindView(screen, kPanelID), kPanelID};
  s->menuItems[kEntryFade] = {UxScreenMgr_FindView(screen, kFadeID), kFadeID};
  s->menuItems[kEntryWetsuits] = {UxScreenMgr_FindView(screen, kWetsuitListID), kWetsuitListID};
  if (uxview* v = UxScreenMgr_FindView(screen, kTeamPictureID)) v->drawProc = TeamTexture_DrawProc;
  if (uxview* v = UxScreenMgr_FindView(screen, kUnlockInfoID)) v->drawProc = UnlockInfo_DrawProc;
  if (uxview* v = Item(s, kItemBio)) v->drawProc = CharacterBio_DrawProc;
  for (int i = 1; i <= 5; ++i) {
    uxview* v = Item(s, i);
    if (!v || UxView_Attr(v)->type != cViewTextMenuItem) continue;
    auto* t = reinterpret_cast<UxTextMenuItemView*>(v);
    // Lets the rows use the colours set here, which the cross-fade depends on.
    t->attr.textFlags |= cUxTextOwnColor;
    t->rgbaSelected = infoColor;
  }
  if (uxview* help = UxScreenMgr_FindView(screen, kHelpID)) {
    if (UxView_Attr(help)->type == cViewStaticText) reinterpret_cast<UxStaticTextView*>(help)->attr.textID = kHelpLineStringID;
  }
  UxMenuMgr_InitViewMenuItems(&s->menu);

  s->bioVisibleFlag = 0;
  s->bioTransitionDone = 1;
  s->fadeOutFlag = s->transitionOutFlag = s->confirmAnimPlayed = s->mode = s->panelSlideDone = 0;
  s->entryAnimPlayed = 0;
  s->buttonPressed = cButtonNone;
  // The bio starts hidden behind the rows on every visit.
  bioColor.a = 0;
  infoColor.a = kFadeOpaque;
  // The first four riders start out open and the rules then update the array.
  int8_t riders[8] = {1, 1, 1, 1, 0, 0, 0, 0};
  CalcUnlockedRiders(riders);
  for (int r = 0; r < kRiders; ++r) s->unlockedRiderArray[r] = riders[r] != 0;
  for (int i = 0; i < kWetsuits; ++i) s->unlockedWetsuitArray[i] = i == 0;

  const UxNodeID previous = Screen_SelectByPreviousNode(&s->menu, nullptr);
  int rider = PlayerRider(), wetsuit = PlayerWetsuit();
  // A season takes its choice from the player file. Otherwise the database choice survives only a
  // return from the craft select or the options; any other entry resets to rider 0 and puts every
  // rider in wetsuit 1.
  if (Season()) {
    const HyPlayerFile* f = TmpGetTempPlayerFile();
    rider = ValidRider(f->worldTourRider) ? f->worldTourRider : 0;
    wetsuit = f->worldTourWetsuit[rider];
  } else if (previous != cNodeCraftSelectID && previous != cNodeOptionMenuID) {
    rider = 0;
    wetsuit = 1;
    for (int32_t& w : riderWetsuit) w = 1;
  }
  // Out-of-range values are replaced before use, since rider indexes several arrays below and
  // wetsuit - 1 becomes a list entry.
  if (!ValidRider(rider)) rider = 0;
  if (wetsuit < 1 || wetsuit > kWetsuits) wetsuit = 1;
  SetPlayerRider(rider);
  SetPlayerWetsuit(wetsuit);
  RecalcUnlockedWetsuits(s);
  riderWetsuit[rider] = wetsuit;
  Screen_SetListEntry(s->menuItems[kEntryWetsuits].view, wetsuit - 1);
  for (int i = 0; i <= kItemTeam; ++i) Screen_SetListEntry(Item(s, i), rider);
  InitRiderInfo(s);
  InitStatMeters(screen, s, rider);
  SyncRiderWetsuit(rider);

  if (fe.numPlayers >= 2) {
    uxview* label = Item(s, kItemPlayer);
    Screen_Show(label, true);
    Screen_SetText(label, SecondPlayer() ? "PLAYER 2" : "PLAYER 1");
    // The second player's turn reads pad 4, the first player's pad 0.
    Screen_ChoosePad(SecondPlayer() ? 4 : 0);
  } else {
    Screen_ChoosePad(0);
  }
  if (previous == cNodeOptionMenuID) Screen_SetFade(s->menuItems[kEntryFade].view, kFadeOpaque);

  for (int r = 0; r < kRiders; ++r) SetRiderState(r, PresentationRider::cIdleLoopState);
  Screen_Narrate(kCueRiderSelect);
  Screen_CutCamera(0);
  // Cuts to the rider instead of travelling there. ProcessChoosing holds back the panel and the
  // buttons until this camera has paused.
  CutToFrameAndPause(gRiderSelCamShots[rider], true);
}

UxNodeID RiderSelectProcess(uxscreen* screen) {
  RiderSelectScreen* s = AsRider(screen);
  const uint32_t taps = Screen_ReadTaps();
  Screen_ShowID(screen, 5006, false);
  Screen_ShowID(screen, 5023, false);
  Screen_ShowID(screen, kTitleID, true);
  Screen_ShowID(screen, kHelpID, true);
  // Taken before the menu runs, so a rider change made in this frame reaches the button handling
  // in the next one.
  const int r = PlayerRider();
  switch (s->mode) {
    case 0: return ProcessChoosing(s, taps, r);
    case 1: return ProcessConfirmed(s, taps, r);
    default: return cNodeIsProcessing;
  }
}
