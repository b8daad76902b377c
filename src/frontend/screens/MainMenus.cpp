/*
 * Runs the title screen and the menus that settle mode, season, race type, rescue type and number
 * of players. A menu's init binds its items, with the fade quad and any title in entries past the
 * menu's own count, takes over their sliding and calls StartMenu. Its process calls MenuFrame once
 * a frame, which keeps its progress in the screen's ScreenMenuFlags, and turns the MenuEnd it gets
 * into a node. Choices go to g_HyAppFeDB, the mode at the Cross and the others when the slide-out
 * ends. The title polls Start by itself, and the season confirmation takes its answer in a draw
 * procedure.
 */
#include "frontend/screens/MainMenus.h"

#include <cstdio>

#include "app/core/HyApp.h"
#include "common/fw/GameScrnNodes.h"
#include "common/fw/PadMgr.h"
#include "common/fw/UxGraphicsMgr.h"
#include "common/fw/UxScreenMgr.h"
#include "common/fw/UxScreenPresentation.h"
#include "common/fw/UxTextMgr.h"
#include "common/fw/UxViewTypes.h"
#include "frontend/FeDB.h"
#include "frontend/FeGameData.h"
#include "frontend/save/SaveRules.h"
#include "game/audio/Audio.h"
#include "game/presentation/Presentation.h"
#include "game/world/HyWorld.h"

namespace {

// Text colours of the colour table: the current item, the others, an item
// that cannot be chosen.
constexpr int32_t kColorSelected = 7;
constexpr int32_t kColorNormal = 10;
constexpr int32_t kColorDisabled = 2;

// Narrator cues.
constexpr int kCueTitle = 8;
constexpr int kCueModeSelect = 13;
constexpr int kCueNumPlayers = 7;

// Presentation shots: the dock's master shot behind the title, the menus' shot.
constexpr int kShotTitle = 0, kShotMenus = 1;

// The presentation riders' idle loop.
constexpr int kRiderStateIdle = 0;

// The pad of the second player.
constexpr int kSecondPad = 4;

uxview* Find(uxscreen* s, uint16_t id) { return UxScreenMgr_FindView(s, id); }

void MarkItems(uxviewmenu* menu) {
  for (int i = 0; i < menu->numItems; ++i) {
    uxview* v = menu->items[i].view;
    if (!v) continue;
    const bool enabled = UxView_Attr(v)->enabled != 0;
    // Disabled is tested first, so an item that cannot be chosen keeps its colour even when it is
    // the current one.
    Screen_SetTextColor(v, !enabled ? kColorDisabled : i == menu->curItem ? kColorSelected : kColorNormal);
  }
}

// The screen slides its own views: the framework's transitions finish at once.
void OwnSlides(uxviewmenuitem* items, int count) {
  // Callers count the title and fade entries too, such as 5 for the mode menu's three items,
  // because MenuFrame moves or fades those itself.
  for (int i = 0; i < count; ++i)
    if (uxview* v = items[i].view) v->entryProc = v->exitProc = nullptr;
}

// The array reference fixes the size at 8, so a longer name is cut to 7 characters and still
// terminated.
void SetName(char (&to)[8], const char* name) { std::snprintf(to, sizeof to, "%s", name); }

// How a menu screen's frame ended.
enum class MenuEnd { Running, Forward, Back, Options };

// How the menus differ in the common frame.
struct MenuStyle {
  int threshold;      // stagger of the slide-out: pixels, or -1 for the next item's acceleration
  bool keepReading;   // the pad is read while sliding out (a choice can be reversed)
  UxNodeID node;      // the option menu's caller
};

// One frame of a menu screen: fade and slide in, Cross and Triangle start
// the slide-out, Select the fade to the option menu, up and down move. The
// title (may be null) slides with the items. `onCross` runs when Cross is
// taken.
template <typename OnCross>
MenuEnd MenuFrame(uxviewmenu* menu, ScreenMenuFlags& f, uxview* title, uxview* fade, const MenuStyle& style,
                  OnCross onCross) {
  const uint32_t taps = Screen_ReadTaps(f.disableInput != 0);
  // This repeats each frame until a choice is made. Input is not held back meanwhile, so a Cross
  // can arrive while the items are still sliding in.
  if (!f.fadeOutFlag && !f.transitionOutFlag) {
    Screen_FadeIn(fade);
    Screen_SlideView(title, true);
    for (int i = 0; i < menu->numItems; ++i) Screen_SlideView(menu->items[i].view, true);
  }
  if (!f.fadeOutFlag) {
    // Without keepReading the first button is final. With it, Cross and Triangle can replace each
    // other during the slide-out, but the same button twice is ignored, so its sound and flags are
    // not started again.
    const bool open = f.buttonPressed == cButtonNone || style.keepReading;
    if ((taps & PAD_CROSS) && open && f.buttonPressed != cButtonCross) {
      Screen_PlayAccept();
      f.buttonPressed = cButtonCross;
      f.transitionOutFlag = 1;
      if (!style.keepReading) f.disableInput = 1;
      // With keepReading, Cross, Triangle, Cross would run this twice. The two menus that use it
      // therefore pass an empty callback and store their choice on MenuEnd::Forward.
      onCross();
    } else if ((taps & PAD_TRIANGLE) && open && f.buttonPressed != cButtonTriangle) {
      Screen_PlayBack();
      f.buttonPressed = cButtonTriangle;
      f.transitionOutFlag = 1;
      if (!style.keepReading) f.disableInput = 1;
    } else if ((taps & PAD_SELECT) && f.buttonPressed == cButtonNone) {
      // Select counts only while no other button has been taken. It sets fadeOutFlag and not
      // transitionOutFlag, so the items stay where they are while the quad darkens.
      Screen_PlaySound(cSndMenuChime);
      f.buttonPressed = cButtonOptionMenu;
      f.fadeOutFlag = 1;
      f.disableInput = 1;
      g_HyAppFeDB.optionCaller = static_cast<int8_t>(style.node);
    } else if (f.buttonPressed == cButtonNone) {
      // The cursor moves only while no button is taken. curItem is thus frozen during the
      // slide-out, and the process functions can rely on it when Forward comes.
      if (taps & kPadUpOrDown) Screen_PlayMove();
      UxMenuMgr_ProcessViewMenu(menu, taps);
    }
    MarkItems(menu);
  }
  // The fade is looked at before the slide-out, so a frame that has taken Select can end only as
  // Options or Running.
  if (f.fadeOutFlag) return Screen_FadeOut(fade) ? MenuEnd::Options : MenuEnd::Running;
  if (!f.transitionOutFlag) return MenuEnd::Running;
  Screen_SlideView(title, false);
  if (!Screen_StaggeredSlideOut(menu, &f, style.threshold, kMenuRestX)) return MenuEnd::Running;
  // The last button taken decides: a Cross followed by Triangle, where the menu allows it, ends as
  // Back although the slide-out began with the Cross.
  return f.buttonPressed == cButtonCross ? MenuEnd::Forward : MenuEnd::Back;
}

// Common set-up of a menu screen after its items are bound.
void StartMenu(uxscreen* screen, uxviewmenu* menu, ScreenMenuFlags& f, uxview* fade, int pad, int shot,
               bool byPreviousNode = true) {
  // The flags must be clear before the first MenuFrame, or a leftover transitionOutFlag would
  // start the slide-out at once.
  Screen_ClearFlags(&f);
  // A caller that passes false keeps the selection it has set up itself. It then needs the opaque
  // quad set here, so that a return from the option menu fades in.
  if (byPreviousNode) {
    Screen_SelectByPreviousNode(menu, fade);
  } else if (Screen_PreviousNode() == cNodeOptionMenuID) {
    Screen_SetFade(fade, kFadeOpaque);
  }
  // Colours are set after the selection is settled, so the first frame already marks the right
  // item.
  MarkItems(menu);
  Screen_ChoosePad(pad);
  Screen_CutCamera(shot);
  (void)screen;
}

// Null while there is no application object, so the result has to be tested before use.
HyWorld* FrontEndWorld() { return g_HyApp ? g_HyApp->world : nullptr; }

}  // namespace

// ---------------------------------------------------------------------------
// Title (node 0).

namespace {

constexpr uint16_t kTitleFadeID = 5003;
// Kept outside the screen struct, so that coming back to the title does not reset player 1's file
// a second time.
bool gInitPlayerFile = true;

MainMenuScreen* AsTitle(uxscreen* s) { return reinterpret_cast<MainMenuScreen*>(s); }

}  // namespace

void MainMenu_ResetPlayerFileInit() { gInitPlayerFile = true; }

void MainMenuInit(uxscreen* screen) {
  MainMenuScreen* s = AsTitle(screen);
  Screen_LoadViews(screen);
  s->menuItems[0] = {Find(screen, kTitleFadeID), kTitleFadeID};
  const UxNodeID previous = Screen_PreviousNode();
  // Coming back from either of these menus the title shows at once. From other nodes the quad is
  // left as loaded for MainMenuProcess to fade.
  if (previous == cNodeModeSelectID || previous == cNodeRiderSelectID) Screen_SetFade(s->menuItems[0].view, 0);
  FeDB& fe = g_HyAppFeDB;
  if (gInitPlayerFile) {
    TmpInitPlayer1Data();
    // The name is written into the current file before the two sync calls, so that it is in place
    // when they run.
    SetName(TmpGetCurrentPlayerFile()->playerName, "PLAYER1");
    SetName(fe.playerName, "PLAYER1");
    SetName(fe.playerName2, "PLAYER2");
    TmpSyncTempPlayerFile();
    TmpSyncBackupPlayerFile();
    gInitPlayerFile = false;
  }
  // The flag is set below although nothing was read from a card, which keeps this block from
  // running again. The default rider, wetsuit, craft and decal hang on the same flag, so later
  // visits to the title leave the players' choices alone.
  if (!fe.recordFileLoaded) {
    TmpInitRecordData();
    TmpSyncTempRecordFile();
    TmpSyncBackupRecordFile();
    fe.recordFileLoaded = 1;
    fe.rider = fe.rider2 = cRiderUSA;
    fe.wetsuit = fe.wetsuit2 = static_cast<WetsuitID>(1);
    fe.craft = fe.craft2 = static_cast<CraftID>(0);
    fe.decal = fe.decal2 = static_cast<DecalID>(1);
  }
  // Each visit to the title drops back to one player, so an earlier two-player choice does not
  // carry over into the next game.
  fe.currPlayer = 1;
  fe.numPlayers = 1;
  Screen_ChoosePad(0);
  // The dock's master shot, held on its first frame while the riders idle.
  CutToCam(kShotTitle);
  CutToFrameAndPause(0, false);
  Screen_Narrate(kCueTitle);
}

UxNodeID MainMenuProcess(uxscreen* screen) {
  // Start is read from the first frame on and need not wait for the fade to finish.
  Screen_FadeIn(AsTitle(screen)->menuItems[0].view);
  if (!(Screen_ReadTaps() & PAD_START)) return cNodeIsProcessing;
  Screen_PlayAccept();
  return cNodeGoForward;
}

// ---------------------------------------------------------------------------
// Mode menu (node 1).

namespace {

constexpr uint16_t kModeItemIDs[3] = {5002, 5003, 5004};
// These entries lie past the menu's three items, so MarkItems and the loop that slides the items
// do not reach them.
constexpr int kModeTitleEntry = 3, kModeFadeEntry = 4;
constexpr uint16_t kModeTitleID = 5001;

ModeSelectScreen* AsMode(uxscreen* s) { return reinterpret_cast<ModeSelectScreen*>(s); }

// Runs as soon as Cross is taken. That is early enough to be final, because the mode menu does not
// keep reading the pad and the slide-out can then end only as Forward.
void StoreMode(int item) {
  FeDB& fe = g_HyAppFeDB;
  switch (item) {
    case 0:
      // A single race uses the loaded player's name if there is one. Rescue goes back to PLAYER1
      // even with a file loaded, and a season leaves the name alone.
      SetName(fe.playerName, fe.playerFileLoaded ? TmpGetTempPlayerFile()->playerName : "PLAYER1");
      fe.mode = cModeSingle;
      break;
    case 1:
      fe.mode = cModeSeason;
      // The season path has no race-type menu, so the type is fixed here.
      fe.raceType = cRaceTypeCombo;
      break;
    default:
      SetName(fe.playerName, "PLAYER1");
      fe.mode = cModeRescue;
      break;
  }
}

}  // namespace

void ModeSelectInit(uxscreen* screen) {
  ModeSelectScreen* s = AsMode(screen);
  Screen_LoadViews(screen);
  Screen_InitMenu(screen, &s->menu, s->menuItems, kModeItemIDs, 3, nullptr);
  s->menuItems[kModeTitleEntry] = {Find(screen, kModeTitleID), kModeTitleID};
  s->menuItems[kModeFadeEntry] = {Find(screen, kFadeQuadID), kFadeQuadID};
  OwnSlides(s->menuItems, 5);
  StartMenu(screen, &s->menu, s->flags, s->menuItems[kModeFadeEntry].view, 0, kShotMenus);
  Screen_Narrate(kCueModeSelect);
}

UxNodeID ModeSelectProcess(uxscreen* screen) {
  ModeSelectScreen* s = AsMode(screen);
  const MenuStyle style{kStaggerFixedThreshold, false, cNodeModeSelectID};
  switch (MenuFrame(&s->menu, s->flags, s->menuItems[kModeTitleEntry].view, s->menuItems[kModeFadeEntry].view, style,
                    [s] { StoreMode(s->menu.curItem); })) {
    case MenuEnd::Forward:
      // The branch reads the mode that StoreMode wrote at the Cross, not the menu item.
      switch (g_HyAppFeDB.mode) {
        case cModeSeason: return cNodeSeasonSelectID;
        case cModeRescue: return cNodeRescueTypeSelectID;
        default: return cNodeSingleRaceTypeSelectID;
      }
    case MenuEnd::Back: return cNodeGoBack;
    case MenuEnd::Options: return cNodeOptionMenuID;
    default: return cNodeIsProcessing;
  }
}

// ---------------------------------------------------------------------------
// Season menu (node 5).

namespace {

constexpr uint16_t kSeasonViewIDs[3] = {5000, 5001, 5002};
// Runs parallel to kSeasonViewIDs: the same position in both lists belongs to the same item, so
// the two must be reordered together.
constexpr int32_t kSeasonItemIDs[3] = {5002, 5003, 5004};
constexpr int kSeasonNew = 0, kSeasonLoad = 1, kSeasonContinue = 2, kSeasonFadeEntry = 3;

SeasonSelectScreen* AsSeason(uxscreen* s) { return reinterpret_cast<SeasonSelectScreen*>(s); }

// A season under way, or one finished with the season's rider.
bool SeasonToLose(const HyPlayerFile& p) {
  // The rider indexes unlockedMovies and is checked first. A season under way counts even when the
  // rider is out of range.
  const int r = p.worldTourRider;
  const bool riderOk = r >= 0 && r < kPlayerFileRiders;
  return p.activeWorldTour || (riderOk && p.unlockedMovies[r]);
}

}  // namespace

void SeasonSelectInit(uxscreen* screen) {
  SeasonSelectScreen* s = AsSeason(screen);
  Screen_LoadViews(screen);
  Screen_InitMenu(screen, &s->menu, s->menuItems, kSeasonViewIDs, 3, kSeasonItemIDs);
  s->menuItems[kSeasonFadeEntry] = {Find(screen, kFadeQuadID), kFadeQuadID};
  // Continue needs a loaded file as well as a season in it. Otherwise the item is both disabled
  // and hidden.
  const bool canContinue = g_HyAppFeDB.playerFileLoaded && SeasonToLose(*TmpGetTempPlayerFile());
  if (uxview* v = s->menuItems[kSeasonContinue].view) {
    UxView_Attr(v)->enabled = canContinue ? 1 : 0;
    UxView_Attr(v)->visible = canContinue ? 1 : 0;
  }
  // The items are set up again now that Continue's flags are final.
  UxMenuMgr_InitViewMenuItems(&s->menu);
  OwnSlides(s->menuItems, 4);
  StartMenu(screen, &s->menu, s->flags, s->menuItems[kSeasonFadeEntry].view, -1, kShotMenus);
}

UxNodeID SeasonSelectProcess(uxscreen* screen) {
  SeasonSelectScreen* s = AsSeason(screen);
  // The pad is read during the slide-out, so Triangle can still undo a Cross. For that reason the
  // player file is touched only under MenuEnd::Forward.
  const MenuStyle style{-1, true, cNodeSeasonSelectID};
  switch (MenuFrame(&s->menu, s->flags, nullptr, s->menuItems[kSeasonFadeEntry].view, style, [] {})) {
    case MenuEnd::Forward: {
      FeDB& fe = g_HyAppFeDB;
      fe.currPlayer = 1;
      fe.numPlayers = 1;
      switch (s->menu.curItem) {
        // The loaded flag is not asked here, so a season that exists only in the temporary file
        // also leads to the confirmation.
        case kSeasonNew: return SeasonToLose(*TmpGetTempPlayerFile()) ? cNodeSeasonConfirmID : cNodeNameEntryID;
        case kSeasonLoad: return cNodeSeasonListID;
        default:
          // The temporary file is restored before it is read: the copy into the front-end data and
          // the test below both depend on it. A season under way goes on to the track menu, a
          // finished one to the rider menu.
          TmpRestoreTempPlayerFile();
          TmpCopyFEDataFromPlayerFile(1);
          return TmpGetTempPlayerFile()->activeWorldTour ? cNodeTrackSelectID : cNodeRiderSelectID;
      }
    }
    case MenuEnd::Back: return cNodeGoBack;
    case MenuEnd::Options: return cNodeOptionMenuID;
    default: return cNodeIsProcessing;
  }
}

// ---------------------------------------------------------------------------
// Season confirmation (node 6).

namespace {

constexpr uint16_t kConfirmTextID = 5000;
constexpr int kConfirmFont = 18;
constexpr int kConfirmColor = 10;

SeasonConfirmScreen* AsConfirm(uxscreen* s) { return reinterpret_cast<SeasonConfirmScreen*>(s); }

}  // namespace

void SeasonConfirmInit(uxscreen* screen) {
  SeasonConfirmScreen* s = AsConfirm(screen);
  Screen_LoadViews(screen);
  // This field carries the answer from the draw procedure to the process function. The processing
  // value means no answer yet, so it has to be set before the first draw.
  s->nextNodeID = cNodeIsProcessing;
  if (uxview* v = Find(screen, kConfirmTextID)) v->drawProc = Confirm_DrawProc;
  Screen_ChoosePad(-1);
  Screen_CutCamera(kShotMenus);
}

void Confirm_DrawProc(uxview* /*view*/) {
  // A draw procedure receives just its view, so the screen comes from gCurScreen.
  if (!gCurScreen) return;
  SeasonConfirmScreen* s = AsConfirm(gCurScreen);
  const uint32_t taps = Screen_ReadTaps();
  if (gPort) {
    gPort->font = kConfirmFont;
    gPort->textColor = kConfirmColor;
    gPort->spaceAfter = 0;
  }
  UxGraphicsMgr_MoveTo(20, 184);
  UxTextMgr_DrawText("If you start a new season, you will lose", -1, 300, 0);
  UxGraphicsMgr_MoveTo(20, 204);
  UxTextMgr_DrawText("any unsaved data.  Are you sure?", -1, 300, 0);
  // The first answer stands. Later frames still draw the question but take no more buttons.
  if (s->nextNodeID != cNodeIsProcessing) return;
  if (taps & PAD_CROSS) {
    Screen_PlayAccept();
    s->nextNodeID = cNodeGoForward;
  } else if (taps & PAD_TRIANGLE) {
    Screen_PlayBack();
    s->nextNodeID = cNodeGoBack;
  }
}

// Input is handled in the draw pass, so an answer given there is returned by the next call of this
// function.
UxNodeID SeasonConfirmProcess(uxscreen* screen) { return AsConfirm(screen)->nextNodeID; }

// ---------------------------------------------------------------------------
// Race-type menu (nodes 2 and 3).

namespace {

constexpr uint16_t kTypeViewIDs[3] = {5000, 5001, 5002};
constexpr int32_t kTypeItemIDs[3] = {5002, 5003, 5004};
constexpr int kTypeFadeEntry = 3;

RaceTypeSelectScreen* AsRaceType(uxscreen* s) { return reinterpret_cast<RaceTypeSelectScreen*>(s); }

}  // namespace

void RaceTypeSelectInit(uxscreen* screen) {
  RaceTypeSelectScreen* s = AsRaceType(screen);
  Screen_LoadViews(screen);
  Screen_InitMenu(screen, &s->menu, s->menuItems, kTypeViewIDs, 3, kTypeItemIDs);
  s->menuItems[kTypeFadeEntry] = {Find(screen, kFadeQuadID), kFadeQuadID};
  OwnSlides(s->menuItems, 4);
  StartMenu(screen, &s->menu, s->flags, s->menuItems[kTypeFadeEntry].view, 0, kShotMenus);
}

UxNodeID RaceTypeSelectProcess(uxscreen* screen) {
  RaceTypeSelectScreen* s = AsRaceType(screen);
  // These two functions serve both nodes 2 and 3. Passing the screen's own node lets the option
  // menu record which of them called it.
  const MenuStyle style{-1, false, screen->nodeID};
  switch (MenuFrame(&s->menu, s->flags, nullptr, s->menuItems[kTypeFadeEntry].view, style, [] {})) {
    case MenuEnd::Forward:
      // The item index is cast as it stands, so the order of the menu must match the values of
      // RaceTypeID.
      g_HyAppFeDB.raceType = static_cast<RaceTypeID>(s->menu.curItem);
      return cNodeGoForward;
    case MenuEnd::Back: return cNodeGoBack;
    case MenuEnd::Options: return cNodeOptionMenuID;
    default: return cNodeIsProcessing;
  }
}

// ---------------------------------------------------------------------------
// Rescue-type menu (node 4).

namespace {

constexpr uint16_t kRescueTypeIDs[2] = {5000, 5001};
// Follows the two items directly, so OwnSlides has to be given 3 to cover it.
constexpr int kRescueTypeFadeEntry = 2;

RescueTypeSelectScreen* AsRescueType(uxscreen* s) { return reinterpret_cast<RescueTypeSelectScreen*>(s); }

}  // namespace

void RescueTypeSelectInit(uxscreen* screen) {
  RescueTypeSelectScreen* s = AsRescueType(screen);
  Screen_LoadViews(screen);
  Screen_InitMenu(screen, &s->menu, s->menuItems, kRescueTypeIDs, 2, nullptr);
  s->menuItems[kRescueTypeFadeEntry] = {Find(screen, kFadeQuadID), kFadeQuadID};
  OwnSlides(s->menuItems, 3);
  StartMenu(screen, &s->menu, s->flags, s->menuItems[kRescueTypeFadeEntry].view, -1, kShotMenus);
}

UxNodeID RescueTypeSelectProcess(uxscreen* screen) {
  RescueTypeSelectScreen* s = AsRescueType(screen);
  const MenuStyle style{-1, false, cNodeRescueTypeSelectID};
  switch (MenuFrame(&s->menu, s->flags, nullptr, s->menuItems[kRescueTypeFadeEntry].view, style, [] {})) {
    case MenuEnd::Forward:
      // Item 0 is free ride and any other index is time attack. It is stored when the slide-out
      // ends.
      g_HyAppFeDB.rescueType = s->menu.curItem == 0 ? cRescueTypeFreeRide : cRescueTypeTimeAttack;
      return cNodeGoForward;
    case MenuEnd::Back: return cNodeGoBack;
    case MenuEnd::Options: return cNodeOptionMenuID;
    default: return cNodeIsProcessing;
  }
}

// ---------------------------------------------------------------------------
// Number of players (node 8).

namespace {

constexpr uint16_t kPlayerItemIDs[2] = {5002, 5003};
constexpr int kPlayersTitleEntry = 2, kPlayersFadeEntry = 3;
constexpr uint16_t kPlayersTitleID = 5001, kPlayersFadeID = 5006;

NumPlayerSelectScreen* AsPlayers(uxscreen* s) { return reinterpret_cast<NumPlayerSelectScreen*>(s); }

}  // namespace

void NumPlayerSelectInit(uxscreen* screen) {
  NumPlayerSelectScreen* s = AsPlayers(screen);
  Screen_LoadViews(screen);
  Screen_InitMenu(screen, &s->menu, s->menuItems, kPlayerItemIDs, 2, nullptr);
  // Two players need the second controller: without it the second player's
  // selections would wait for a pad that is not there.
  if (uxview* two = s->menuItems[1].view) UxView_Attr(two)->enabled = gPadMgr.IsPadConneted(kSecondPad) ? 1 : 0;
  s->menuItems[kPlayersTitleEntry] = {Find(screen, kPlayersTitleID), kPlayersTitleID};
  s->menuItems[kPlayersFadeEntry] = {Find(screen, kPlayersFadeID), kPlayersFadeID};
  UxMenuMgr_InitViewMenuItems(&s->menu);  // the first item
  OwnSlides(s->menuItems, 4);
  // The last argument turns off selection by previous node, so the cursor stays on the first item
  // however the screen was reached.
  StartMenu(screen, &s->menu, s->flags, s->menuItems[kPlayersFadeEntry].view, 0, kShotMenus, false);
  Screen_Narrate(kCueNumPlayers);
  if (HyWorld* w = FrontEndWorld()) {
    const FeDB& fe = g_HyAppFeDB;
    // The rider set idling is that of the player whose turn it is: rider2 when currPlayer is 2,
    // otherwise rider.
    w->presentation.SetPresRiderState(fe.currPlayer == 2 ? fe.rider2 : fe.rider, kRiderStateIdle);
  }
}

UxNodeID NumPlayerSelectProcess(uxscreen* screen) {
  NumPlayerSelectScreen* s = AsPlayers(screen);
  const MenuStyle style{kStaggerFixedThreshold, true, cNodeNumPlayerSelectID};
  uxview* fade = s->menuItems[kPlayersFadeEntry].view;
  switch (MenuFrame(&s->menu, s->flags, s->menuItems[kPlayersTitleEntry].view, fade, style, [] {})) {
    case MenuEnd::Forward:
      g_HyAppFeDB.numPlayers = static_cast<uint8_t>(s->menu.curItem == 1 ? 2 : 1);
      // Cleared along with the new number of players, so that no craft count is left over from an
      // earlier selection.
      g_HyAppFeDB.numCraft = 0;
      return cNodeGoForward;
    // Rescue names its target outright, while the other modes use the general step back.
    case MenuEnd::Back: return g_HyAppFeDB.mode == cModeRescue ? UxNodeID{cNodeRescueTypeSelectID} : cNodeGoBack;
    case MenuEnd::Options:
      // The quad is cleared although the fade-out has just ended. StartMenu makes it opaque again
      // when the option menu returns here.
      Screen_SetFade(fade, 0);
      return cNodeOptionMenuID;
    default: return cNodeIsProcessing;
  }
}
