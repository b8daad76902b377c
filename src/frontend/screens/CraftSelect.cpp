/*
 * Runs the craft select screen as a small state machine over three slots. Init derives the opening
 * slot and decal from the season file, the last choice or the defaults, then sets up views, models
 * and camera. Each frame Process reads the taps and either starts leaving or feeds the menu, whose
 * hook calls SetCraft or SetCraftDecal; these update the database, the views and the 3D model
 * together. Once fadeOutFlag or transitionOutFlag is set, input stays off and Process repeats the
 * matching exit step until it yields the next node. The draw procs handle what a locked slot
 * shows.
 */
#include "frontend/screens/CraftSelect.h"

#include "app/core/HyApp.h"
#include "common/fw/GameScrnNodes.h"
#include "common/fw/PadMgr.h"
#include "common/fw/UxGraphicsMgr.h"
#include "common/fw/UxScreenMgr.h"
#include "common/fw/UxScreenPresentation.h"
#include "common/fw/UxTextMgr.h"
#include "common/fw/UxViewMgr.h"
#include "common/fw/UxViewTypes.h"
#include "frontend/FeDB.h"
#include "frontend/save/SaveRules.h"
#include "frontend/screens/ScreenConventions.h"
#include "game/audio/Audio.h"
#include "game/presentation/Presentation.h"
#include "game/world/HyWorld.h"

// Decals count from 1 here and in the database, while the decal list's entries count from 0, so
// entry = decal - 1.
int32_t craftDecal[3] = {1, 1, 1};
const int32_t gCraftSelCamShots[3] = {240, 260, 280};

namespace {

constexpr int kSlots = 3;
constexpr int kDecals = 4;
constexpr int kCrafts = 10;
constexpr int kRows = 9;
constexpr int kEntryDecals = 9, kEntryPlayer = 10, kEntryFade = 11, kEntryPanel = 12;
constexpr uint16_t kFirstRowID = 5016, kPanelID = 5001, kFadeID = 5040, kFirstMeterID = 5012;
constexpr uint16_t kFirstMeterLabelID = 5008, kFirstUnlockTextID = 5027, kHelpID = 5027;
constexpr uint16_t kUnlockInfoID = 5030, kDescriptionID = 5035;
constexpr int kCueCraftSelect = 1;
constexpr int kMeterBase = 20;
constexpr int kRiders = 8;
// The presentation's craft models of the generic craft.
constexpr int kGeneric1Model = 8;

// The craft descriptions, five lines each, by craft id: game content.
const char* const kCraftBios[kCrafts][5] = {
    {"THE CLUB RIDER'S FAVOURITE: FORGIVING,", "STABLE AND EASY TO THROW INTO A TURN.",
     "NOT THE QUICKEST OFF THE LINE, BUT IT", "KEEPS ITS FEET IN ROUGH WATER WHEN", "OTHERS START TO BUCK."},
    {"A LIGHTER HULL AND A BIGGER ENGINE", "MAKE THIS THE GENERIC CRAFT FOR", "RIDERS WHO WANT MORE PACE WITHOUT",
     "GIVING UP THE EASY HANDLING OF THE", "CLUB MODEL."},
    {"BUILT FOR LONG LAKE STRAIGHTS: A BIG", "V8-STYLE INTAKE AND A DEEP KEEL GIVE",
     "IT TOP SPEED AND A STEADY RIDE. IT", "TURNS WIDE, SO PLAN THE CORNERS", "EARLY."},
    {"A RACING THOROUGHBRED FROM THE", "ATLANTIC COAST: SHARP IN THE TURNS", "AND FAST ON THE STRAIGHTS, IT ASKS",
     "FOR A LIGHT HAND ON THE THROTTLE", "THROUGH THE CHOP."},
    {"THE FASTEST HULL IN THE NORTH, TUNED", "ON COLD, FLAT FJORD WATER. IT FLIES",
     "IN A STRAIGHT LINE BUT NEEDS ROOM TO", "TURN AND GETS NERVOUS WHEN THE", "WAVES GROW."},
    {"A SURF CRAFT THROUGH AND THROUGH:", "QUICK TO SPIN, EAGER TO JUMP AND", "HAPPIEST WHEN THE WATER IS MOVING.",
     "ITS TOP SPEED IS GOOD RATHER THAN", "GREAT."},
    {"HEAVY, STRONG AND HARD TO KNOCK OFF", "ITS LINE. THE RUSSIAN CRAFT SHRUGS", "OFF WAKES AND WAVES THAT WOULD SEND",
     "LIGHTER CRAFT SPINNING, BUT IT IS", "SLOW TO PICK UP SPEED."},
    {"ALL ENGINE: THE ITALIAN CRAFT HAS THE", "HIGHEST TOP SPEED ON THE CIRCUIT AND",
     "THE LIGHTEST HULL. IN ROUGH WATER IT", "IS A HANDFUL; ON FLAT WATER IT IS", "UNBEATABLE."},
    {"THE MOST NIMBLE CRAFT THERE IS. IT", "LEAPS OFF THE LINE, CHANGES DIRECTION",
     "IN A HEARTBEAT AND STAYS UPRIGHT", "THROUGH THE WILDEST TRICKS. A CROWD", "FAVOURITE."},
    {"PRECISION ENGINEERING: A STIFF HULL", "AND FINE STEERING PUT THE CRAFT", "EXACTLY WHERE THE RIDER POINTS IT.",
     "IT IS SLOW TO ACCELERATE BUT NEVER", "LOSES ITS LINE."},
};

// The cast relies on head being the first member of CraftSelectScreen.
CraftSelectScreen* AsCraft(uxscreen* s) { return reinterpret_cast<CraftSelectScreen*>(s); }

// The menu hook and the draw procs are not handed the screen, so they fetch it here. Null means
// another screen is current, and they must then leave the data alone.
CraftSelectScreen* Current() {
  return gCurScreen && gCurScreen->nodeID == cNodeCraftSelectID ? AsCraft(gCurScreen) : nullptr;
}

bool Season() { return g_HyAppFeDB.mode == cModeSeason; }
bool SecondPlayer() { return g_HyAppFeDB.currPlayer == 2; }
bool ValidRider(int r) { return r >= 0 && r < kRiders; }

// The current player's rider (the season's in a season).
int PlayerRider() {
  // A season's rider comes from the temporary player file, whichever player is current; otherwise
  // each player has a rider field in the database.
  const FeDB& fe = g_HyAppFeDB;
  if (Season()) return TmpGetTempPlayerFile()->worldTourRider;
  return SecondPlayer() ? fe.rider2 : fe.rider;
}
int PlayerCraft() { return SecondPlayer() ? g_HyAppFeDB.craft2 : g_HyAppFeDB.craft; }
// The conditional picks the field itself, not a copy, so the assignment writes to the current
// player's craft.
void SetPlayerCraft(int c) { (SecondPlayer() ? g_HyAppFeDB.craft2 : g_HyAppFeDB.craft) = static_cast<CraftID>(c); }
int PlayerDecal() { return SecondPlayer() ? g_HyAppFeDB.decal2 : g_HyAppFeDB.decal; }
void SetPlayerDecal(int d) { (SecondPlayer() ? g_HyAppFeDB.decal2 : g_HyAppFeDB.decal) = static_cast<DecalID>(d); }

// The unlock table leaves out slot 0, so slot 1 reads column 0 and slot 2 column 1. With a rider
// outside 0-7 only slot 0 is available.
bool SlotAvailable(int slot) {
  if (slot == 0) return true;
  const int r = PlayerRider();
  return (slot == 1 || slot == 2) && ValidRider(r) && TmpGetTempPlayerFile()->unlockedCraft[r][slot - 1] != 0;
}

// The craft id of a slot: the two generic craft, then the rider's own.
int CraftOfSlot(int slot) {
  // An invalid rider falls back to the first of the riders' own craft, so the result is a usable
  // craft id in each case.
  if (slot <= 0) return cCraftGENERIC1;
  if (slot == 1) return cCraftGENERIC2;
  const int r = PlayerRider();
  return cCraftUSA + (ValidRider(r) ? r : 0);
}

int GetCraft(const CraftSelectScreen* s) { return CraftOfSlot(s->currCraft); }

void SetActiveCraft(int model, int decal, int slot) {
  HyWorld* w = Screen_PresentationWorld();
  if (w) w->presentation.GetPlayerVarietyMngr().SetActiveCraftVariation(model, decal, slot);
}

// The menu itself has one item; the other records of menuItems just hold views that the code
// reaches by index.
uxview* Entry(CraftSelectScreen* s, int i) { return s->menuItems[i].view; }


// Only the width changes: 35 points give a width of 55, and the height is read back from the view.
// An invalid rider leaves the meters as they are, since the rider indexes the points table.
void SyncStatMeters(CraftSelectScreen* s) {
  const int r = PlayerRider(), c = GetCraft(s);
  if (!ValidRider(r)) return;
  const int8_t* points = TmpGetTempPlayerFile()->craftAttrPoints[r][c];
  for (int k = 0; k < 4; ++k) {
    if (uxview* m = s->meterV[k]) UxViewMgr_Resize(m, kMeterBase + points[k], UxView_Attr(m)->height);
  }
}

void InitStatMeters(uxscreen* screen, CraftSelectScreen* s) {
  for (int k = 0; k < 4; ++k) s->meterV[k] = UxScreenMgr_FindView(screen, static_cast<uint16_t>(kFirstMeterID + k));
  SyncStatMeters(s);
}

void SetCraftInfo(CraftSelectScreen* s) {
  // Each row is a list with one entry per craft, so selecting the craft id in all nine switches
  // the whole panel to that craft.
  for (int i = 0; i < kRows; ++i) Screen_SetListEntry(Entry(s, i), GetCraft(s));
  SyncStatMeters(s);
}

// Model numbers are not craft ids. The generic craft are models 8 and 9, and the rider's own craft
// has the rider's number, so slot 1 shows model 9 and slot 2 with rider 3 shows model 3.
void SyncCraftDecal(CraftSelectScreen* s) {
  const int slot = s->currCraft;
  if (slot < 2)
    SetActiveCraft(kGeneric1Model + slot, craftDecal[slot], slot);
  else if (ValidRider(PlayerRider()))
    SetActiveCraft(PlayerRider(), craftDecal[2], 2);
}

// Dresses all three slots at once, because the camera can move to a locked craft too. A locked one
// gets cDecalLocked in place of a chosen decal, and slot 1 also has its remembered decal put back
// to 1.
void SetInitialCraftDecals() {
  SetActiveCraft(kGeneric1Model, craftDecal[0], 0);
  if (SlotAvailable(1)) {
    SetActiveCraft(kGeneric1Model + 1, craftDecal[1], 1);
  } else {
    SetActiveCraft(kGeneric1Model + 1, cDecalLocked, 1);
    craftDecal[1] = 1;
  }
  const int r = PlayerRider();
  if (ValidRider(r)) SetActiveCraft(r, SlotAvailable(2) ? craftDecal[2] : cDecalLocked, 2);
}

// Entry 0 is open in every slot, which gives the search in SetCraftDecal a place to stop. The file
// stores only the further decals, so entry d reads column d - 1; slot 2 gets none of them.
void LoadUnlockedDecals(CraftSelectScreen* s) {
  const int r = PlayerRider();
  const HyPlayerFile* f = TmpGetTempPlayerFile();
  for (int slot = 0; slot < kSlots; ++slot) {
    s->unlockedDecalArray[slot][0] = 1;
    for (int d = 1; d < kDecals; ++d)
      s->unlockedDecalArray[slot][d] = slot < 2 && ValidRider(r) && f->unlockedDecals[r][slot][d - 1] != 0;
  }
}

// Direction 0 restores the slot's remembered decal, as SetCraft needs after a slot change; other
// values step from the entry on show. A locked slot returns at once, which leaves its cDecalLocked
// look and the stored decal untouched.
void SetCraftDecal(CraftSelectScreen* s, int direction) {
  const int slot = s->currCraft;
  if (!SlotAvailable(slot)) return;
  uxview* list = Entry(s, kEntryDecals);
  // After a slot change this is still the entry of the slot just left; it decides at the end
  // whether the move sound plays.
  const int before = Screen_ListEntry(list);
  const int r = PlayerRider();
  HyPlayerFile* f = TmpGetTempPlayerFile();
  int entry = 0;
  if (slot == 2) {
    // The rider's own craft comes in its team's colours only.
    entry = 0;
    craftDecal[2] = 1;
    if (Season() && ValidRider(r)) f->worldTourDecal[r][2] = 1;
  } else {
    entry = direction == 0 ? craftDecal[slot] - 1 : before;
    // Covers a remembered decal that this rider has not unlocked, as the array outlives a change
    // of rider.
    if (entry < 0 || entry >= kDecals || !s->unlockedDecalArray[slot][entry]) entry = 0;
    if (direction != 0) {
      // The hook passes the negated stick value, so a negative direction means the next entry.
      // With entries 0 and 2 open, stepping on from 2 tries 3, which is closed, then wraps to 0.
      // Adding kDecals keeps the remainder from going negative when stepping back from 0.
      const int step = direction < 0 ? 1 : -1;
      for (int tries = 0; tries < kDecals; ++tries) {
        entry = (entry + step + kDecals) % kDecals;
        if (s->unlockedDecalArray[slot][entry]) break;
      }
    }
    craftDecal[slot] = entry + 1;
    // A season keeps a decal for each rider and slot in the player file, and the backup copy is
    // synced with it.
    if (Season() && ValidRider(r)) {
      f->worldTourDecal[r][slot] = static_cast<int8_t>(entry + 1);
      TmpSyncBackupPlayerFile();
    }
  }
  Screen_SetListEntry(list, entry);
  SetPlayerDecal(entry + 1);
  SyncCraftDecal(s);
  if (entry != before) Screen_PlayMove();
}

// The hook negates the stick here too, so right goes 0, 1, 2, 0 and left goes 0, 2, 1, 0. Locked
// slots are not skipped: the player can look at them, and Process refuses them on Cross.
void SetCraft(CraftSelectScreen* s, int direction) {
  const int before = s->currCraft;
  const int slot = direction > 0 ? (before + kSlots - 1) % kSlots : (before + 1) % kSlots;
  if (slot != before) {
    // If the running craft sound can't be stopped, the change is dropped before anything is
    // written, so slot, database and views still agree.
    if (!FeSound::StopCraft()) return;
    FeSound::PlayCraft(CraftOfSlot(slot));
    Screen_PlayMove();
  }
  s->currCraft = slot;
  SetPlayerCraft(GetCraft(s));
  const int r = PlayerRider();
  if (Season() && ValidRider(r)) {
    TmpGetTempPlayerFile()->worldTourCraft[r] = static_cast<int8_t>(GetCraft(s));
    TmpSyncBackupPlayerFile();
  }
  // currCraft must already hold the new slot, because both calls below read it: the first for the
  // rows and meters, the second for the decal and the model.
  SetCraftInfo(s);
  SetCraftDecal(s, 0);
  PlayToFrameAndPause(gCraftSelCamShots[slot]);
}

// Left and right change the slot, up and down the decal; the menu's one
// item stays selected.
uint16_t CraftSelectHook(uxviewmenu* menu, uint16_t, int16_t h, int16_t v) {
  // Ignores menus of other screens, and input once a button has started the exit, so the choice
  // can't change while the screen is leaving.
  CraftSelectScreen* s = Current();
  if (!s || &s->menu != menu || s->buttonPressed != cButtonNone) return menu->curItem;
  if (h) SetCraft(s, -h);
  if (v) SetCraftDecal(s, -v);
  return menu->curItem;
}

// Switches the views that make sense only for an available craft. Process turns them on and the
// unlock draw proc turns them off.
void ShowChoiceViews(CraftSelectScreen* s, bool show) {
  Screen_ShowID(&s->head, kDescriptionID, show);
  Screen_Show(Entry(s, kEntryDecals), show);
  for (uxview* m : s->meterV) Screen_Show(m, show);
}

// Sets visibility afresh on each draw: both unlock texts are hidden and the meter labels shown,
// then a locked slot reverses that for its own text (5028 for slot 1, 5029 for slot 2) and hides
// the meters, decal list and description.
void UnlockInfo_DrawProc(uxview*) {
  CraftSelectScreen* s = Current();
  if (!s) return;
  uxscreen* screen = &s->head;
  Screen_ShowID(screen, 5028, false);
  Screen_ShowID(screen, 5029, false);
  for (int k = 0; k < 4; ++k) Screen_ShowID(screen, static_cast<uint16_t>(kFirstMeterLabelID + k), true);
  const int slot = s->currCraft;
  if (slot == 0) return;
  const uint16_t unlockText = static_cast<uint16_t>(kFirstUnlockTextID + slot);
  if (SlotAvailable(slot)) {
    Screen_ShowID(screen, unlockText, false);
    return;
  }
  // Without the flag check, the text that Process hides on Triangle would come back while the
  // panel slides out.
  if (!s->transitionOutFlag) Screen_ShowID(screen, unlockText, true);
  for (int k = 0; k < 4; ++k) Screen_ShowID(screen, static_cast<uint16_t>(kFirstMeterLabelID + k), false);
  ShowChoiceViews(s, false);
}

void CraftBio_DrawProc(uxview*) {
  CraftSelectScreen* s = Current();
  const char* const* lines = CraftBioLines(s ? GetCraft(s) : PlayerCraft());
  if (!lines) return;
  gPort->font = 11;
  gPort->textColor = 10;
  gPort->spaceAfter = 0;
  gPort->fontScaleX = gPort->fontScaleY = 1.16f;
  // The five lines sit 15 apart, at y 305 to 365. The font scale belongs to the shared port, so it
  // goes back to 1 afterwards or later text would be drawn enlarged.
  for (int i = 0; i < 5; ++i) {
    UxGraphicsMgr_MoveTo(280, static_cast<int16_t>(305 + 15 * i));
    UxTextMgr_DrawText(lines[i], -1, 300, cUxTextFitToView);
  }
  gPort->fontScaleX = gPort->fontScaleY = 1.0f;
}

void HideRows(CraftSelectScreen* s) {
  for (int i = 1; i <= kEntryDecals; ++i) Screen_Show(Entry(s, i), false);
  for (uxview* m : s->meterV) Screen_Show(m, false);
}

// Called each frame until the panel is out; only then is the next node chosen. Player 1 of two
// hands over here, and currPlayer turns to 2 before the rider select opens, so that screen works
// for player 2.
UxNodeID CraftSelect_SlideOut(CraftSelectScreen* s, int button) {
  if (!Screen_SlideGroup(&s->head, kPanelID, false)) return cNodeIsProcessing;
  FeDB& fe = g_HyAppFeDB;
  if (button != cButtonCross) return cNodeGoBack;
  if (fe.numPlayers < 2 || fe.currPlayer != 1) return cNodeGoForward;
  fe.currPlayer = 2;
  return cNodeRiderSelectID;
}

// Waits for the fade to finish, then maps the button that started the exit to a node.
UxNodeID CraftSelect_FadeOut(CraftSelectScreen* s, int button) {
  if (!Screen_FadeOut(Entry(s, kEntryFade))) return cNodeIsProcessing;
  switch (button) {
    case cButtonOptionMenu: return cNodeOptionMenuID;
    case cButtonTriangle: return cNodeGoBack;
    case cButtonCross: return g_HyAppFeDB.mode == cModeRescue ? UxNodeID{cNodeRescueSelectID} : UxNodeID{cNodeGoForward};
    default: return cNodeGoForward;
  }
}

}  // namespace

const char* const* CraftBioLines(int craft) { return craft >= 0 && craft < kCrafts ? kCraftBios[craft] : nullptr; }

void CraftSelectInit(uxscreen* screen) {
  CraftSelectScreen* s = AsCraft(screen);
  FeDB& fe = g_HyAppFeDB;
  if (g_HyApp && g_HyApp->sound) g_HyApp->sound->FeMusicStream2Bank();
  Screen_LoadViews(screen);
  Screen_TakeOverTransitions(screen);
  const uint16_t itemID = kFirstRowID;
  Screen_InitMenu(screen, &s->menu, s->menuItems, &itemID, 1, nullptr, CraftSelectHook);
  // Fills the records past the one the menu was given, so that Entry works for the rows, the decal
  // list and the player label. The views must be loaded by then.
  for (int i = 0; i <= kEntryPlayer; ++i) {
    const uint16_t id = static_cast<uint16_t>(kFirstRowID + i);
    s->menuItems[i] = {UxScreenMgr_FindView(screen, id), id};
  }
  if (uxview* v = UxScreenMgr_FindView(screen, kUnlockInfoID)) v->drawProc = UnlockInfo_DrawProc;
  if (uxview* v = UxScreenMgr_FindView(screen, kDescriptionID)) v->drawProc = CraftBio_DrawProc;
  s->menuItems[kEntryFade] = {UxScreenMgr_FindView(screen, kFadeID), kFadeID};
  s->menuItems[kEntryPanel] = {UxScreenMgr_FindView(screen, kPanelID), kPanelID};
  s->menuItems[13] = {nullptr, 0};
  if (uxview* help = UxScreenMgr_FindView(screen, kHelpID)) {
    // The text id field exists only in the static text layout, so the view's type is checked
    // before the cast.
    if (UxView_Attr(help)->type == cViewStaticText) reinterpret_cast<UxStaticTextView*>(help)->attr.textID = kHelpLineStringID;
  }
  UxMenuMgr_InitViewMenuItems(&s->menu);

  s->fadeOutFlag = s->transitionOutFlag = s->currCraft = s->disableInput = 0;
  s->buttonPressed = cButtonNone;
  LoadUnlockedDecals(s);
  FeSound::StopCraft();
  FeSound::PlayCraft(PlayerCraft());
  const UxNodeID previous = Screen_SelectByPreviousNode(&s->menu, nullptr);

  // The opening choice has three sources: the season file, the database when coming back from the
  // track select or option menu, or else slot 0 with all decals at 1. Craft ids from 2 up are
  // riders' own craft and map to slot 2, so craft 5 opens slot 2.
  int slot = 0, decal = 1;
  const int r = PlayerRider();
  if (Season()) {
    const HyPlayerFile* f = TmpGetTempPlayerFile();
    const int c = ValidRider(r) ? f->worldTourCraft[r] : 0;
    slot = c >= 2 ? 2 : c == 1 ? 1 : 0;
    decal = ValidRider(r) ? f->worldTourDecal[r][slot] : 1;
  } else if (previous == cNodeTrackSelectID || previous == cNodeOptionMenuID) {
    const int c = PlayerCraft();
    slot = c >= 2 ? 2 : c == 1 ? 1 : 0;
    decal = PlayerDecal();
  } else {
    for (int32_t& d : craftDecal) d = 1;
  }
  // A stored decal outside 1-4 would put the list and the models out of range, and slot 2 accepts
  // decal 1 only.
  if (decal < 1 || decal > kDecals) decal = 1;
  if (slot == 2) decal = 1;
  s->currCraft = slot;
  SetPlayerCraft(CraftOfSlot(slot));
  SetPlayerDecal(decal);
  // Must precede SetInitialCraftDecals, which reads craftDecal to dress the models.
  craftDecal[slot] = decal;
  Screen_SetListEntry(Entry(s, kEntryDecals), decal - 1);
  InitStatMeters(screen, s);
  SetCraftInfo(s);
  SetInitialCraftDecals();

  if (fe.numPlayers >= 2) {
    uxview* label = Entry(s, kEntryPlayer);
    Screen_Show(label, true);
    Screen_SetText(label, SecondPlayer() ? "PLAYER 2" : "PLAYER 1");
    // The second player's pad is number 4, not 1.
    Screen_ChoosePad(SecondPlayer() ? 4 : 0);
  } else {
    Screen_ChoosePad(0);
  }
  // These two nodes are entered and left through a fade, so the quad starts opaque and Process
  // fades it in.
  if (previous == cNodeTrackSelectID || previous == cNodeOptionMenuID)
    Screen_SetFade(Entry(s, kEntryFade), kFadeOpaque);

  Screen_Narrate(kCueCraftSelect);
  Screen_CutCamera(0);
  // The first view cuts straight to the slot's frame; later slot changes play the camera there.
  CutToFrameAndPause(gCraftSelCamShots[slot], true);
}

UxNodeID CraftSelectProcess(uxscreen* screen) {
  CraftSelectScreen* s = AsCraft(screen);
  const uint32_t taps = Screen_ReadTaps(s->disableInput != 0);
  // Both calls advance an animation and are repeated each frame; they stop once an exit begins, or
  // they would work against the slide and fade out.
  if (!s->fadeOutFlag && !s->transitionOutFlag) {
    Screen_SlideGroup(screen, kPanelID, true);
    Screen_FadeIn(Entry(s, kEntryFade));
  }
  const bool available = SlotAvailable(s->currCraft);
  if (available && !s->transitionOutFlag) ShowChoiceViews(s, true);
  if (!s->disableInput) {
    if (taps & PAD_CROSS) {
      if (available) {
        const FeDB& fe = g_HyAppFeDB;
        // With two players, player 1 leaves by the slide because the rider select follows; player
        // 2 or a lone player leaves by the fade.
        if (fe.currPlayer != fe.numPlayers && fe.numPlayers >= 2)
          s->transitionOutFlag = 1;
        else
          s->fadeOutFlag = 1;
        s->buttonPressed = cButtonCross;
        s->disableInput = 1;
        Screen_PlayAccept();
        if (g_HyApp && g_HyApp->sound) g_HyApp->sound->FeMusicBank2Stream();
        FeSound::StopCraft();
        Screen_PlaySound(cSndMenuThrottleShot);
      } else {
        Screen_PlaySound(cSndMenuError);
      }
    } else if (taps & PAD_TRIANGLE) {
      Screen_PlayBack();
      FeSound::StopCraft();
      s->transitionOutFlag = 1;
      s->buttonPressed = cButtonTriangle;
      Screen_ShowID(screen, 5028, false);
      Screen_ShowID(screen, 5029, false);
      s->disableInput = 1;
    } else if (taps & PAD_SELECT) {
      Screen_PlayAccept();
      FeSound::StopCraft();
      s->fadeOutFlag = 1;
      s->buttonPressed = cButtonOptionMenu;
      s->disableInput = 1;
      // Records where the option menu was opened from.
      g_HyAppFeDB.optionCaller = cNodeCraftSelectID;
    } else {
      // Left, right, up and down reach CraftSelectHook through this call.
      UxMenuMgr_ProcessViewMenu(&s->menu, taps);
    }
  }
  // Tested in the same frame as the press, so the exit starts at once. The rows are hidden every
  // frame, since views shown earlier in the frame or by a draw proc would otherwise stay visible.
  if (s->fadeOutFlag) {
    HideRows(s);
    Screen_SlideGroup(screen, kPanelID, false);
    return CraftSelect_FadeOut(s, s->buttonPressed);
  }
  if (s->transitionOutFlag) {
    HideRows(s);
    Screen_ShowID(screen, kDescriptionID, false);
    return CraftSelect_SlideOut(s, s->buttonPressed);
  }
  return cNodeIsProcessing;
}
