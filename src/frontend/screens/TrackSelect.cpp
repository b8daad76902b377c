/*
 * Runs two menu screens, the track select and the rescue select, each through an Init that loads
 * the views and a Process called once a frame. A row's list view holds the shown value, and each
 * change is written on to g_HyAppFeDB, from which the preview's draw procedure picks its picture.
 * The track select steps its rows itself, while the rescue select hands its taps to UxMenuMgr and
 * changes values in RescueSelectHook. A leaving button sets buttonPressed and fadeOutFlag; from
 * then on Process slides the views out and returns the FadeOut function's node, which stays
 * cNodeIsProcessing until the fade ends.
 */
#include "frontend/screens/TrackSelect.h"

#include <cstddef>
#include <cstring>

#include "app/core/GameChoices.h"
#include "common/fw/GameScrnNodes.h"
#include "common/fw/PadMgr.h"
#include "common/fw/UxScreenMgr.h"
#include "common/fw/UxView.h"
#include "common/fw/UxViewMgr.h"
#include "common/fw/UxViewTypes.h"
#include "frontend/FeDB.h"
#include "frontend/FeGameData.h"
#include "frontend/save/SaveFiles.h"
#include "frontend/save/SaveRules.h"
#include "frontend/screens/PictureAsset.h"
#include "frontend/screens/ScreenConventions.h"
#include "game/audio/FeSound.h"

namespace {

constexpr uint16_t kTrackListID = 5015, kDiffListID = 5016, kEventListID = 5017, kTitleID = 5018;
constexpr uint16_t kPanelID = 5009, kPreviewID = 5001, kHelpID = 5049, kHelpMarkID = 5014, kLockedID = 5019;
constexpr int32_t kHelpString = 4006, kSeasonDiffHelpString = 3919, kSeasonHelpString = 3915;
constexpr int kTracks = 8, kDifficulties = 3, kEvents = 2, kRows = 3;
constexpr int kCueSingle = 12, kCueSeasonDifficulty = 2;
// Entries of menuItems.
enum { kEntryTrack = 0, kEntryDiff = 1, kEntryEvent = 2, kEntryTitle = 3, kEntryFade = 4, kEntryPanel = 5 };

TrackSelectScreen* AsTrack(uxscreen* s) { return reinterpret_cast<TrackSelectScreen*>(s); }

UxTextMenuItemView* List(TrackSelectScreen* s, int entry) { return Screen_AsList(s->menuItems[entry].view); }

int Entry(TrackSelectScreen* s, int entry) { return Screen_ListEntry(s->menuItems[entry].view); }

void SetEntry(TrackSelectScreen* s, int entry, int value) { Screen_SetListEntry(s->menuItems[entry].view, value); }

// The track row shows the front-end database's name of its track.
int32_t TrackName(UxTextMenuItemView* view, char* text) {
  // List entries count from 0 and tracks from 1, so entry 0 shows trackNames[1]. An entry outside
  // the eight tracks, or one without a name, leaves text untouched.
  const int track = view->curItem + 1;
  const char* name = track >= 1 && track <= kTracks ? g_HyAppFeDB.trackNames[track] : nullptr;
  if (name) {
    // strncpy writes no terminator when the name fills the whole count, so the last byte is set to
    // zero by hand.
    std::strncpy(text, name, cUxViewTextBufferSize - 1);
    text[cUxViewTextBufferSize - 1] = 0;
  }
  return -1;
}

bool SeasonMode() { return g_HyAppFeDB.mode == cModeSeason; }

// The highest difficulty the difficulty row may take.
int MaxDifficulty() {
  if (!SeasonMode()) return kDifficulties - 1;
  const HyPlayerFile* f = TmpGetTempPlayerFile();
  if (f->activeSeason) return f->worldTourDifficulty;
  // The result is held to 0..2: -1 gives 0 and 3 gives 2. ChangeRow adds one to get the number of
  // entries, which here is then at least 1.
  const int max = CalcMaxSeasonDiffIndex();
  return max < 0 ? 0 : max >= kDifficulties ? kDifficulties - 1 : max;
}

// Whether left and right change a row: in a season only the difficulty of
// a season not yet under way, and only when more than one is open.
bool RowEditable(int row) {
  if (!SeasonMode()) return true;
  return row == kEntryDiff && !TmpGetTempPlayerFile()->activeSeason && MaxDifficulty() > 0;
}

bool TrackAvailable(const TrackSelectScreen* s) {
  // Tracks count from 1 and the array from 0, so track 5 reads entry 4. The range test comes first
  // and keeps the index within 0..7.
  const int track = g_HyAppFeDB.GetTrack();
  return track >= 1 && track <= kTracks && s->unlockedTrackArray[track - 1] != 0;
}

// The selected row's highlight; the locked note under the preview.
void Mark(TrackSelectScreen* s) {
  for (int i = 0; i < kRows; ++i)
    if (uxview* v = s->menuItems[i].view) UxView_Attr(v)->selected = i == s->row ? 1 : 0;
  // The menu was set up with two entries, track and difficulty. On the event row, row 2, its
  // curItem therefore keeps the last value it had.
  s->menu.curItem = static_cast<uint16_t>(s->row < 2 ? s->row : s->menu.curItem);
  Screen_ShowID(&s->head, kLockedID, !TrackAvailable(s));
}

// Steps a row's value by h within 0..count-1, wrapping.
int Step(int value, int h, int count) {
  // Meant for h of 1 or -1, as a step past an end lands on the other end whatever its size. With 8
  // entries, 7 + 1 gives 0 and 0 - 1 gives 7; with a single entry the result is 0 either way.
  value += h;
  if (value < 0) return count - 1;
  if (value >= count) return 0;
  return value;
}

// Does not ask whether the row may change: the caller tests RowEditable first. The entry is read
// back after it is set, so the database takes what the list then holds.
void ChangeRow(TrackSelectScreen* s, int h) {
  FeDB& fe = g_HyAppFeDB;
  switch (s->row) {
    case kEntryTrack:
      SetEntry(s, kEntryTrack, Step(Entry(s, kEntryTrack), h, kTracks));
      fe.SetTrack(Entry(s, kEntryTrack) + 1);
      break;
    case kEntryDiff:
      // The count follows the highest open difficulty: with a maximum of 1 the row swaps between 0
      // and 1 and never shows 2.
      SetEntry(s, kEntryDiff, Step(Entry(s, kEntryDiff), h, MaxDifficulty() + 1));
      fe.SetDifficulty(Entry(s, kEntryDiff));
      break;
    default:
      SetEntry(s, kEntryEvent, Step(Entry(s, kEntryEvent), h, kEvents));
      fe.SetEvent(Entry(s, kEntryEvent));
      break;
  }
}

// The next editable row from the current one in direction d (the row stays
// when none is).
void MoveRow(TrackSelectScreen* s, int d) {
  // The third step comes back to the starting row, so with one editable row the selection ends
  // where it began.
  for (int k = 1; k <= kRows; ++k) {
    // Adding twice kRows keeps the sum from going negative, because % keeps the sign in C++. From
    // row 0 going up, 0 - 1 + 6 = 5 gives row 2.
    const int row = (s->row + d * k + kRows * 2) % kRows;
    if (RowEditable(row)) {
      s->row = row;
      return;
    }
  }
}

void SetHelpText(uxview* help, int32_t stringId) {
  // Setting a text id treats the view as a static text view, so the type is checked before the
  // call.
  if (help && UxView_Attr(help)->type == cViewStaticText) UxStaticTextView_SetTextID(help, stringId);
}

// Places the help line and its mark: the help at x (position and target),
// the mark moved dx to the right.
void PlaceHelp(uxscreen* screen, int32_t stringId, int16_t x, int dx) {
  if (uxview* help = UxScreenMgr_FindView(screen, kHelpID)) {
    // From the left edge at x, no longer centred across the screen.
    if (UxView_Attr(help)->type == cViewStaticText) reinterpret_cast<UxStaticTextView*>(help)->attr.textFlags &= ~3u;
    UxView_Attr(help)->targetX = x;
    UxViewMgr_Locate(help, x, help->y);
    SetHelpText(help, stringId);
  }
  if (uxview* mark = UxScreenMgr_FindView(screen, kHelpMarkID)) {
    Screen_Show(mark, true);
    // The target and the position move by the same dx. The move is relative, so a second call
    // would shift the mark again; Init makes it at most once after loading the views.
    UxView_Attr(mark)->targetX = static_cast<int16_t>(UxView_Attr(mark)->targetX + dx);
    UxViewMgr_LocateRel(mark, dx, 0);
  }
}

// The views that slide in and out with the panel.
void SlidePanel(TrackSelectScreen* s, bool in) {
  Screen_SlideView(s->menuItems[kEntryPanel].view, in);
  for (int i = 0; i < kRows; ++i) Screen_SlideView(s->menuItems[i].view, in);
  Screen_SlideView(UxScreenMgr_FindView(&s->head, kPreviewID), in);
  Screen_SlideView(UxScreenMgr_FindView(&s->head, kLockedID), in);
}

}  // namespace

void TrackSelectInit(uxscreen* screen) {
  TrackSelectScreen* s = AsTrack(screen);
  FeDB& fe = g_HyAppFeDB;
  Screen_LoadViews(screen);
  // The menu gets no hooks, because Process moves the rows and changes their values without it.
  UxMenuMgr_InitViewMenu(&s->menu, s->menuItems, 0, 2, nullptr, nullptr);
  // The ids stand in the order of the kEntry enum: ids[4], the fade quad, lands in
  // menuItems[kEntryFade]. Reordering one without the other would mix up the views.
  const uint16_t ids[6] = {kTrackListID, kDiffListID, kEventListID, kTitleID, kFadeQuadID, kPanelID};
  for (int i = 0; i < 6; ++i) s->menuItems[i] = {UxScreenMgr_FindView(screen, ids[i]), ids[i]};
  UxMenuMgr_InitViewMenuItems(&s->menu);
  if (UxTextMenuItemView* l = List(s, kEntryTrack)) l->itemTextHook = TrackName;
  SetEntry(s, kEntryTrack, 0);
  SetHelpText(UxScreenMgr_FindView(screen, kHelpID), kHelpString);
  s->disableInput = 0;
  // The first four are always open; the rules mark the tracks earned since.
  int8_t unlocked[kTracks] = {1, 1, 1, 1, 0, 0, 0, 0};
  CalcUnlockedTracks(unlocked);
  // The i < 4 test keeps the first four open whatever CalcUnlockedTracks leaves in their entries.
  for (int i = 0; i < kTracks; ++i) s->unlockedTrackArray[i] = (i < 4 || unlocked[i]) ? 1 : 0;
  s->buttonPressed = cButtonNone;
  // Puts the database in step with the rows before anything is drawn; track entry 0 becomes track
  // 1. The season branch below overwrites all three.
  fe.SetTrack(Entry(s, kEntryTrack) + 1);
  fe.SetDifficulty(Entry(s, kEntryDiff));
  fe.SetEvent(Entry(s, kEntryEvent));
  s->row = kEntryTrack;
  int cue = kCueSingle;
  if (SeasonMode()) {
    const HyPlayerFile* f = TmpGetTempPlayerFile();
    int track = f->worldTourTrack;
    // A stored track outside 1..8 falls back to 1, so the list entry below is never negative.
    if (track < 1 || track > kTracks) track = 1;
    SetEntry(s, kEntryTrack, track - 1);
    fe.SetTrack(track);
    int diff = f->activeSeason ? f->worldTourDifficulty : CalcMaxSeasonDiffIndex();
    if (diff < 0 || diff >= kDifficulties) diff = 0;
    SetEntry(s, kEntryDiff, diff);
    fe.SetDifficulty(diff);
    // The event row cannot be edited in a season, so it is fixed to the race here.
    SetEntry(s, kEntryEvent, cEventRace);
    fe.SetEvent(cEventRace);
    // A season under way has its rider in the player file; a new one takes the rider chosen in the
    // database. The range test then guards the index into unlockedSeasonDiff.
    int rider = f->activeSeason ? static_cast<int>(f->worldTourRider) : static_cast<int>(fe.rider);
    if (rider < 0 || rider >= kPlayerFileRiders) rider = 0;
    // Only a new season whose rider has the first unlockedSeasonDiff entry set starts on the
    // difficulty row.
    if (!f->activeSeason && f->unlockedSeasonDiff[rider][0]) {
      s->row = kEntryDiff;
      PlaceHelp(screen, kSeasonDiffHelpString, 202, 22);
      cue = kCueSeasonDifficulty;
    } else {
      PlaceHelp(screen, kSeasonHelpString, 294, 114);
      // A negative cue fails the test further down, so nothing is narrated.
      cue = -1;
    }
  }
  // Comes after the row, the unlocked array and the database's track are set, as it reads all
  // three.
  Mark(s);
  s->fadeOutFlag = 0;
  if (uxview* preview = UxScreenMgr_FindView(screen, kPreviewID)) preview->drawProc = TrackTexture_DrawProc;
  Screen_ChoosePad(0);
  if (cue >= 0) Screen_Narrate(cue);
  Screen_CutCamera(1);
}

UxNodeID TrackSelectProcess(uxscreen* screen) {
  TrackSelectScreen* s = AsTrack(screen);
  FeDB& fe = g_HyAppFeDB;
  const uint32_t taps = Screen_ReadTaps(s->disableInput != 0);
  // Tested before the taps are handled, so on the frame of a leaving press the views get both a
  // slide in and a slide out.
  if (!s->fadeOutFlag) {
    Screen_FadeIn(s->menuItems[kEntryFade].view);
    SlidePanel(s, true);
  }
  if (taps & PAD_CROSS) {
    if (TrackAvailable(s)) {
      Screen_PlaySound(cSndMenuWarp);
      s->fadeOutFlag = s->disableInput = 1;
      s->buttonPressed = cButtonCross;
      // Written once more so that the database agrees with the rows before the player file is
      // filled from it.
      fe.SetDifficulty(Entry(s, kEntryDiff));
      fe.SetEvent(Entry(s, kEntryEvent));
      HyPlayerFile* f = TmpGetTempPlayerFile();
      // Runs only for a tour not yet marked active, so entering the next race does not start it
      // over. The setters above must come first, or the copy would take older choices.
      if (SeasonMode() && f->activeWorldTour == 0) {
        f->activeWorldTour = 1;
        TmpCopyPlayerFileFromFEData();
      }
    } else {
      Screen_PlaySound(cSndMenuError);
    }
  } else if (taps & PAD_TRIANGLE) {
    Screen_PlaySound(cSndMenuChshheu);
    s->buttonPressed = cButtonTriangle;
    s->disableInput = s->fadeOutFlag = 1;
  } else if (taps & PAD_SELECT) {
    Screen_PlayAccept();
    s->buttonPressed = cButtonOptionMenu;
    fe.optionCaller = cNodeTrackSelectID;
    s->disableInput = s->fadeOutFlag = 1;
  } else if (taps & kPadUpOrDown) {
    const int before = s->row;
    // Up wins when both directions are tapped in one frame. The move sound depends on the row
    // having really changed.
    MoveRow(s, (taps & PAD_UP) ? -1 : 1);
    if (s->row != before) Screen_PlayMove();
  } else if (taps & kPadLeftOrRight) {
    if (RowEditable(s->row)) {
      ChangeRow(s, (taps & PAD_LEFT) ? -1 : 1);
      Screen_PlayMove();
    }
  }
  // Follows the input handling so that the highlight and locked note already show this frame's
  // change.
  Mark(s);
  if (!s->fadeOutFlag) return cNodeIsProcessing;
  SlidePanel(s, false);
  return TrackSelect_FadeOut(s, s->buttonPressed);
}

UxNodeID TrackSelect_FadeOut(TrackSelectScreen* s, int32_t button) {
  // Advances the fade by one call and holds the node back until the fade reports its end, so
  // Process has to keep calling.
  if (!Screen_FadeOut(s->menuItems[kEntryFade].view)) return cNodeIsProcessing;
  switch (button) {
    case cButtonOptionMenu: return cNodeOptionMenuID;
    case cButtonTriangle: return cNodeGoBack;
    case cButtonCross: return cNodeLoadingGameID;
    default: return cNodeGoForward;
  }
}

void TrackTexture_DrawProc(uxview* view) {
  // The track is read at each draw, so the picture follows the row without being told of a change.
  // Track 3 draws asset 3628.
  Screen_DrawPictureAsset(view, kTrackPreviewAssetBase + g_HyAppFeDB.GetTrack());
}

// ---------------------------------------------------------------------------
// Rescue select.

namespace {

constexpr uint16_t kRescueListID = 5015, kRescueLineID = 5018;
constexpr int kRescueWorlds = 3;

RescueSelectScreen* AsRescue(uxscreen* s) { return reinterpret_cast<RescueSelectScreen*>(s); }

UxTextMenuItemView* RescueList(RescueSelectScreen* s, int entry) { return Screen_AsList(s->menuItems[entry].view); }

}  // namespace

int32_t RescuePreviewAsset(int rescue) {
  return kRescuePreviewAssetBase + (rescue >= 0 && rescue < kRescueWorlds ? rescue : 0);
}

uint16_t RescueSelectHook(uxviewmenu* menu, uint16_t index, int16_t h, int16_t /*v*/) {
  // The hook is given only the menu, so the screen is found by stepping back over the member's
  // offset. This holds only for a menu embedded in a RescueSelectScreen.
  auto* s = reinterpret_cast<RescueSelectScreen*>(reinterpret_cast<char*>(menu) - offsetof(RescueSelectScreen, menu));
  // Without a sideways step, or for an index past the two rows, no value changes.
  if (h == 0 || index > 1) return index;
  if (UxTextMenuItemView* l = RescueList(s, index)) {
    // Only the sign of h counts, so each call moves one entry however large h is.
    l->curItem = Step(l->curItem, h > 0 ? 1 : -1, index == 0 ? kRescueWorlds : kDifficulties);
    if (index == 1) g_HyAppFeDB.SetDifficulty(l->curItem);
  }
  // Done for either row: the line at entry 3 and the database are brought level with the world
  // list.
  if (UxTextMenuItemView* world = RescueList(s, 0)) {
    if (UxTextMenuItemView* line = RescueList(s, kEntryTitle)) line->curItem = world->curItem;
    g_HyAppFeDB.rescue = static_cast<RescueID>(world->curItem);
  }
  return index;
}

void RescueSelectInit(uxscreen* screen) {
  RescueSelectScreen* s = AsRescue(screen);
  Screen_LoadViews(screen);
  static const uint16_t kItemIDs[2] = {kRescueListID, kDiffListID};
  Screen_InitMenu(screen, &s->menu, s->menuItems, kItemIDs, 2, nullptr, RescueSelectHook);
  // Entries 3 to 5 keep the places they have in the track select, so the kEntry names serve both
  // screens. Entry 2 is left alone, as there is no third row.
  s->menuItems[kEntryTitle] = {UxScreenMgr_FindView(screen, kRescueLineID), kRescueLineID};
  s->menuItems[kEntryFade] = {UxScreenMgr_FindView(screen, kFadeQuadID), kFadeQuadID};
  s->menuItems[kEntryPanel] = {UxScreenMgr_FindView(screen, kPanelID), kPanelID};
  // The rows show the database's choices.
  const int rescue = g_HyAppFeDB.rescue >= 0 && g_HyAppFeDB.rescue < kRescueWorlds ? g_HyAppFeDB.rescue : 0;
  for (int entry : {0, static_cast<int>(kEntryTitle)})
    if (UxTextMenuItemView* l = RescueList(s, entry)) l->curItem = rescue;
  if (UxTextMenuItemView* l = RescueList(s, 1)) l->curItem = g_HyAppFeDB.difficulty;
  s->fadeOutFlag = 0;
  s->buttonPressed = cButtonNone;
  if (uxview* preview = UxScreenMgr_FindView(screen, kPreviewID)) preview->drawProc = RescueTexture_DrawProc;
  Screen_SelectByPreviousNode(&s->menu, s->menuItems[kEntryFade].view);
  Screen_ChoosePad(-1);
  Screen_Narrate(kCueSingle);
  Screen_CutCamera(1);
}

UxNodeID RescueSelectProcess(uxscreen* screen) {
  RescueSelectScreen* s = AsRescue(screen);
  const uint32_t taps = Screen_ReadTaps(s->fadeOutFlag != 0);
  if (!s->fadeOutFlag) {
    Screen_FadeIn(s->menuItems[kEntryFade].view);
    Screen_SlideView(s->menuItems[kEntryPanel].view, true);
    for (int i = 0; i < 2; ++i) Screen_SlideView(s->menuItems[i].view, true);
    Screen_SlideView(s->menuItems[kEntryTitle].view, true);
    Screen_SlideView(UxScreenMgr_FindView(screen, kPreviewID), true);
    if (taps & PAD_CROSS) {
      Screen_PlaySound(cSndMenuWarp);
      s->fadeOutFlag = 1;
      s->buttonPressed = cButtonCross;
    } else if (taps & PAD_TRIANGLE) {
      Screen_PlaySound(cSndMenuChshheu);
      s->fadeOutFlag = 1;
      s->buttonPressed = cButtonTriangle;
    } else if (taps & PAD_SELECT) {
      Screen_PlayAccept();
      g_HyAppFeDB.optionCaller = cNodeRescueSelectID;
      s->fadeOutFlag = 1;
      s->buttonPressed = cButtonOptionMenu;
    } else if (taps & 0xf000) {
      Screen_PlaySound(cSndMenuSwif);
    }
    // The menu gets the taps even on the frame of a leaving press. The flag is tested after it, so
    // the slide out and fade begin in that same frame.
    UxMenuMgr_ProcessViewMenu(&s->menu, taps);
    if (!s->fadeOutFlag) return cNodeIsProcessing;
  }
  Screen_SlideView(s->menuItems[kEntryPanel].view, false);
  for (int i = 0; i < 2; ++i) Screen_SlideView(s->menuItems[i].view, false);
  Screen_SlideView(s->menuItems[kEntryTitle].view, false);
  Screen_SlideView(UxScreenMgr_FindView(screen, kPreviewID), false);
  return RescueSelect_FadeOut(s, s->buttonPressed);
}

UxNodeID RescueSelect_FadeOut(RescueSelectScreen* s, int32_t button) {
  if (!Screen_FadeOut(s->menuItems[kEntryFade].view)) return cNodeIsProcessing;
  switch (button) {
    case cButtonOptionMenu: return cNodeOptionMenuID;
    case cButtonTriangle: return cNodeGoBack;
    // Cross has no case of its own and leaves through the default.
    default: return cNodeGoForward;
  }
}

void RescueTexture_DrawProc(uxview* view) { Screen_DrawPictureAsset(view, RescuePreviewAsset(g_HyAppFeDB.rescue)); }
