/*
 * Runs the menu shown after a race and the quit confirmation it can lead to. Init finds the views
 * and sets which items can be used; Process then runs once per frame and returns cNodeIsProcessing
 * until a choice is final. In the options menu, Cross starts a slide-out, and Act carries out the
 * chosen item only when that has finished. In the confirmation, Process moves the cursor while the
 * draw procedure of one view reads the answer and leaves the next node for Process to return. The
 * two screens share the qualified, quitSeason and newDataNotSaved flags of g_HyAppFeDB.
 */
#include "frontend/screens/PostRaceOptions.h"

#include <cstdlib>
#include <cstring>

#include "app/core/HyApp.h"
#include "game/audio/Audio.h"
#include "common/fw/GameScrnNodes.h"
#include "common/fw/PadMgr.h"
#include "common/fw/UxGraphicsMgr.h"
#include "common/fw/UxScreenMgr.h"
#include "common/fw/UxTextMgr.h"
#include "common/fw/UxViewTypes.h"
#include "frontend/FeDB.h"
#include "frontend/save/SaveRules.h"
#include "frontend/screens/ScreenConventions.h"
#include "game/race/CraftController.h"

// Season standing copied from the backup player file at the first save and put back if the race is
// then restarted. It outlives the screen, since saving leaves for another node; userSaved marks it
// as taken, and continue, restart and quit clear that mark.
SavedStanding gSavedStanding = {};

namespace {

constexpr int cItemContinue = 0, cItemRestart = 1, cItemSave = 2, cItemQuit = 3;
constexpr int32_t cColorHighlight = 7, cColorDisabled = 9, cColorNormal = 10;
constexpr int32_t cSingleContinueStringID = 262;
constexpr int32_t cQuitFormattedTextID = 3622;

bool Season() { return g_HyAppFeDB.mode == cModeSeason; }

void PlayFe(int sound) { FeSound::Play(sound, 1.0f, 0.0f, 0.0f, 0.0f); }

// The season rider's season craft points in the player file (null when the
// rider or craft is outside the tables).
int8_t* SeasonCraftPoints(HyPlayerFile& f) {
  const int rider = f.worldTourRider;
  if (rider < 0 || rider >= kPlayerFileRiders) return nullptr;
  const int craft = f.worldTourCraft[rider];
  if (craft < 0 || craft >= kPlayerFileCrafts) return nullptr;
  return f.craftAttrPoints[rider][craft];
}

// The pointer from SeasonCraftPoints leads into the local copy, which exists because that helper
// needs a non-const file, so the bytes must be taken before returning. With a rider or craft out
// of range, the saved craft points keep their earlier contents.
void TakeStanding(const HyPlayerFile& backup) {
  SavedStanding& s = gSavedStanding;
  std::memcpy(s.riderPoints, backup.riderPoints, sizeof s.riderPoints);
  s.currentPointTotal = backup.currentPointTotal;
  s.worldTourTrack = backup.worldTourTrack;
  HyPlayerFile copy = backup;
  if (const int8_t* p = SeasonCraftPoints(copy)) std::memcpy(s.craftAttrPoints, p, sizeof s.craftAttrPoints);
}

// The craft points go to the rider and craft that f itself names, as the saved standing does not
// record whose they were. A null file is ignored.
void GiveStanding(HyPlayerFile* f) {
  if (!f) return;
  const SavedStanding& s = gSavedStanding;
  std::memcpy(f->riderPoints, s.riderPoints, sizeof s.riderPoints);
  f->currentPointTotal = s.currentPointTotal;
  f->worldTourTrack = s.worldTourTrack;
  if (int8_t* p = SeasonCraftPoints(*f)) std::memcpy(p, s.craftAttrPoints, sizeof s.craftAttrPoints);
}

void MarkItems(PostRaceOptionsScreen* m) {
  for (int i = 0; i < 4; ++i) {
    uxview* v = m->menuItems[i].view;
    if (!v) continue;
    const UxViewAttr* a = UxView_Attr(v);
    // Disabled is tested first, so a disabled item keeps colour 9 even under the cursor; otherwise
    // the current item gets 7 and the others 10.
    Screen_SetTextColor(v, !a->enabled ? cColorDisabled : i == m->menu.curItem ? cColorHighlight : cColorNormal);
  }
}

// The chosen item's action once the items have slid out.
UxNodeID Act(PostRaceOptionsScreen* m) {
  FeDB& fe = g_HyAppFeDB;
  switch (m->menu.curItem) {
    case cItemContinue:
      fe.qualified = 0;
      TmpSyncBackupRecordFile();
      fe.SetTrack(fe.nextTrack);
      if (Season()) {
        TmpSyncBackupRecordFile();
        TmpSyncBackupPlayerFile();
      }
      gSavedStanding.userSaved = 0;
      return cNodeLoadingFrontEndID;
    case cItemRestart:
      if (g_HyApp) {
        g_HyApp->uxApp.replay = 1;
        g_HyApp->restartFlag = 1;
        g_HyApp->ResetRace(HyGame::CraftController::cModePad);
      }
      // The restore calls come first, so that the saved standing is laid over the restored files.
      // The test needs qualified and userSaved as the race left them, which is why both are
      // cleared only afterwards.
      if (Season()) {
        TmpRestoreTempRecordFile();
        TmpRestoreTempPlayerFile();
        if (fe.qualified && gSavedStanding.userSaved) {
          GiveStanding(TmpGetTempPlayerFile());
          GiveStanding(TmpGetBackupPlayerFile());
        }
      } else {
        TmpSyncBackupRecordFile();
      }
      gSavedStanding.userSaved = 0;
      fe.qualified = 0;
      return cNodeExitFluff;
    case cItemSave:
      // Only the first save after a race takes the standing; saving again keeps that first copy
      // because userSaved is already set.
      if (Season() && !gSavedStanding.userSaved)
        if (const HyPlayerFile* backup = TmpGetBackupPlayerFile()) TakeStanding(*backup);
      gSavedStanding.userSaved = 1;
      return cNodeSaveConfirmID;
    case cItemQuit:
      gSavedStanding.userSaved = 0;
      // Set before the branch below because the confirmation words its question by this flag. With
      // unsaved data, the track and files stay untouched here, and QuitConfirm_Answer updates them
      // if the player agrees.
      fe.quitSeason = 1;
      if (fe.newDataNotSaved) return cNodeQuitConfirmID;
      fe.qualified = 0;
      fe.SetTrack(fe.nextTrack);
      if (Season()) {
        TmpSyncBackupRecordFile();
        TmpSyncBackupPlayerFile();
      }
      return cNodeLoadingFrontEndID;
    default: return cNodeIsProcessing;
  }
}

}  // namespace

void PostRaceOptionsInit(uxscreen* screen) {
  auto* m = reinterpret_cast<PostRaceOptionsScreen*>(screen);
  Screen_LoadViews(screen);
  static const uint16_t kIDs[4] = {5000, 5001, 5002, 5003};
  Screen_InitMenu(screen, &m->menu, m->menuItems, kIDs, 4, nullptr);
  m->transitionOutFlag = 0;
  m->menuItem_dX = 0;
  const FeDB& fe = g_HyAppFeDB;
  // A season can continue only after qualifying. Outside a season there is nothing to quit, so
  // that item is hidden and Continue gets another text. MarkItems reads the enabled flags, so it
  // has to run after this.
  if (Season()) {
    if (!fe.qualified)
      if (uxview* v = m->menuItems[cItemContinue].view) UxView_Attr(v)->enabled = 0;
  } else {
    if (uxview* v = m->menuItems[cItemQuit].view) {
      UxView_Attr(v)->enabled = 0;
      UxView_Attr(v)->visible = 0;
    }
    if (uxview* v = m->menuItems[cItemContinue].view)
      if (UxView_Attr(v)->type == cViewStaticText)
        reinterpret_cast<UxStaticTextViewAttr*>(UxView_Attr(v))->textID = cSingleContinueStringID;
  }
  UxMenuMgr_InitViewMenuItems(&m->menu);
  MarkItems(m);
  gPadMgr.FocusPad(-1);
}

UxNodeID PostRaceOptionsProcess(uxscreen* screen) {
  auto* m = reinterpret_cast<PostRaceOptionsScreen*>(screen);
  const ButtonState taps = gPadMgr.GetFocusedPadTap();
  if (taps & PAD_CROSS) {
    PlayFe(cSndMenuWarp);
    m->transitionOutFlag = 1;
  } else if (taps & kPadUpOrDown) {
    PlayFe(cSndMenuSwif);
  }
  UxNodeID result = cNodeIsProcessing;
  if (m->transitionOutFlag) {
    // The items slide back out, the last first; each follows once the one
    // below it has moved further than the first item's step.
    const int threshold = m->menuItems[0].view ? std::abs(UxView_Attr(m->menuItems[0].view)->accelX) : 0;
    int dX = kSlideOffset;
    bool started = true, firstHome = false;
    for (int i = 3; i >= 0 && started; --i) {
      uxview* v = m->menuItems[i].view;
      const bool home = Screen_SlideView(v, false);
      // A missing view counts as fully moved, so it does not hold up the items above it. With a
      // threshold of 20, an item at distance 20 still blocks the next one, and at 21 releases it
      // in the same frame.
      dX = v ? v->x - kMenuRestX : kSlideOffset;
      if (i == 0) firstHome = home;
      started = dX > threshold;
    }
    m->menuItem_dX = dX;
    // A first item whose start lies nearer than the slide's length acts
    // once it is home, so the screen never waits for a distance it cannot
    // reach.
    if (m->menuItem_dX >= kSlideOffset || firstHome) result = Act(m);
  }
  // Once the slide has begun the menu gets no more input, so curItem stays the item that was
  // chosen.
  if (!m->transitionOutFlag) {
    UxMenuMgr_ProcessViewMenu(&m->menu, taps);
    MarkItems(m);
  }
  return result;
}

// ---- Quit confirmation (43) ----

namespace {

// The draw procedure receives only its view, so Init leaves the screen here for it.
QuitConfirmScreen* gQuit = nullptr;

void MarkAnswer(QuitConfirmScreen* q) {
  for (int i = 0; i < 2; ++i) {
    uxview* v = q->menuItems[i].view;
    if (!v) continue;
    UxView_Attr(v)->selected = i == q->curItem ? 1 : 0;
    Screen_SetTextColor(v, i == q->curItem ? cColorHighlight : cColorNormal);
  }
}

}  // namespace

void QuitConfirmInit(uxscreen* screen) {
  auto* q = reinterpret_cast<QuitConfirmScreen*>(screen);
  gQuit = q;
  Screen_LoadViews(screen);
  q->menuItems[0] = {UxScreenMgr_FindView(screen, 5001), 5001};
  q->menuItems[1] = {UxScreenMgr_FindView(screen, 5002), 5002};
  // Drawing this view also polls for the answer, so the confirmation depends on it being drawn.
  if (uxview* v = UxScreenMgr_FindView(screen, 5000)) v->drawProc = QuitConfirm_DrawProc;
  const FeDB& fe = g_HyAppFeDB;
  if (fe.quitSeason || fe.newDataNotSaved)
    for (uint16_t id : {uint16_t{5000}, uint16_t{5001}, uint16_t{5002}}) Screen_ShowID(screen, id, true);
  q->nextNodeID = cNodeIsProcessing;
  q->delay = 60;
  q->curItem = 0;
  gPadMgr.FocusPad(-1);
}

UxNodeID QuitConfirmProcess(uxscreen* screen) {
  auto* q = reinterpret_cast<QuitConfirmScreen*>(screen);
  const FeDB& fe = g_HyAppFeDB;
  // With nothing to confirm, the screen moves on without asking.
  if (!fe.quitSeason && !fe.newDataNotSaved) {
    q->nextNodeID = cNodeLoadingFrontEndID;
    return q->nextNodeID;
  }
  if (gPadMgr.GetFocusedPadTap() & kPadUpOrDown) {
    PlayFe(cSndMenuSwif);
    // Two answers, so Up and Down do the same: 0 becomes 1 and 1 becomes 0.
    q->curItem ^= 1;
  }
  MarkAnswer(q);
  return q->nextNodeID;
}

void QuitConfirm_DrawProc(uxview*) {
  QuitConfirmScreen* q = gQuit;
  if (!q || q->nextNodeID != cNodeIsProcessing) return;
  FeDB& fe = g_HyAppFeDB;
  gPort->font = 18;
  gPort->textColor = cColorNormal;
  gPort->spaceAfter = 0;
  UxGraphicsMgr_MoveTo(20, 184);
  UxTextMgr_DrawText(fe.quitSeason ? "ARE YOU SURE YOU WANT TO EXIT WITHOUT" : "ARE YOU SURE YOU WANT TO CONTINUE WITHOUT",
                     -1, 300, 0);
  UxGraphicsMgr_MoveTo(20, 204);
  UxTextMgr_DrawText("SAVING?", -1, 300, 0);
  UxGraphicsMgr_MoveTo(300, 300);
  UxTextMgr_DrawFormattedText(cQuitFormattedTextID, 100, 0);
  QuitConfirm_Answer();
}

void QuitConfirm_Answer() {
  QuitConfirmScreen* q = gQuit;
  // An answer is taken once: after nextNodeID is set, later calls return here.
  if (!q || q->nextNodeID != cNodeIsProcessing) return;
  FeDB& fe = g_HyAppFeDB;
  for (auto& item : q->menuItems) Screen_Show(item.view, true);
  if (!(gPadMgr.GetFocusedPadTap() & PAD_CROSS)) return;
  PlayFe(cSndMenuWarp);
  // Answer 0, the one selected at the start, goes back and withdraws the quit request; answer 1
  // gives up the unsaved data and loads the front end.
  if (q->curItem == 0) {
    fe.quitSeason = 0;
    q->nextNodeID = cNodeGoBack;
  } else {
    fe.qualified = 0;
    TmpSyncBackupRecordFile();
    if (Season()) TmpSyncBackupPlayerFile();
    q->nextNodeID = cNodeLoadingFrontEndID;
    fe.SetTrack(fe.nextTrack);
  }
  for (auto& item : q->menuItems) Screen_Show(item.view, false);
}
