/*
 * Shows the course picture before a race and lets a season craft's attribute points be spent. The
 * loading half binds its fade quad on entry, lowers it a step per process call and leaves for the
 * game once it reads zero. The attribute half binds its views, notes the four values as they stood
 * on entry and hands the menu manager CraftAttribHook. That hook moves points between the
 * front-end database and the temporary player file, then redraws the counter and meters from those
 * two, so the screen struct holds no values of its own.
 */
#include "frontend/screens/LoadingScreen.h"

#include <cstddef>

#include "app/core/HyApp.h"
#include "game/audio/Audio.h"
#include "common/fw/GameScrnNodes.h"
#include "common/fw/PadMgr.h"
#include "common/fw/UxScreenMgr.h"
#include "common/fw/UxTextMgr.h"
#include "common/fw/UxViewMgr.h"
#include "common/fw/UxViewTypes.h"
#include "frontend/FeDB.h"
#include "frontend/save/SaveFiles.h"
#include "frontend/save/SaveRules.h"
#include "frontend/screens/ScreenConventions.h"

int DetermineLoadingScreenAsset() {
  if ((g_HyApp && g_HyApp->uxApp.demoMode) || g_HyAppFeDB.mode == cModeRescue) return 4053;
  // The track counts from 1: track 3 gives 4056, while 0 or 9 falls back to 4053.
  const int track = g_HyAppFeDB.track;
  return track >= 1 && track <= 8 ? 4053 + track : 4053;
}

// ---------------------------------------------------------------------------
// Loading screen.

namespace {
constexpr uint16_t kLoadingFadeID = 5001, kLoadingPictureID = 5000;
}  // namespace

void LoadingScreenInit(uxscreen* screen) {
  auto* s = reinterpret_cast<LoadingScreen*>(screen);
  Screen_LoadViews(screen);
  s->menuItems[0] = {UxScreenMgr_FindView(screen, kLoadingFadeID), kLoadingFadeID};
  s->fadeOutFlag = 0;
  // In the demo the picture is hidden, but the quad still fades and so still times the screen.
  if (g_HyApp && g_HyApp->uxApp.demoMode) Screen_ShowID(screen, kLoadingPictureID, false);
  Screen_ChoosePad(-1);
}

UxNodeID LoadingScreenProcess(uxscreen* screen) {
  auto* s = reinterpret_cast<LoadingScreen*>(screen);
  uxview* quad = s->menuItems[0].view;
  // The quad is tested before it is lowered, so the call that brings it to zero still reports
  // processing and the next one leaves.
  if (Screen_GetFade(quad) != 0) {
    Screen_FadeIn(quad);
    return cNodeIsProcessing;
  }
  return cNodeExitFluff | cNodeGameID;
}

// ---------------------------------------------------------------------------
// Craft attributes.

namespace {

constexpr uint16_t kNameID = 5002, kPointsID = 5007;
constexpr uint16_t kAttribItemIDs[4] = {5009, 5010, 5011, 5012};
constexpr uint16_t kStatMeterFirstID = 5013;
constexpr int kAttribs = 4;

// The attribute values when the screen was entered.
int32_t sBaseValues[kAttribs];

CraftAttribScreen* AsAttrib(uxscreen* s) { return reinterpret_cast<CraftAttribScreen*>(s); }

// The season craft's four values in the temporary player file.
int8_t* Values() {
  HyPlayerFile* p = TmpGetTempPlayerFile();
  int rider = p->worldTourRider;
  // Both indices fall back to 0 when out of range, the rider first because it selects the craft.
  // The pointer returned leads into the file itself, so a write through it changes the season data
  // at once.
  if (rider < 0 || rider >= kPlayerFileRiders) rider = 0;
  int craft = p->worldTourCraft[rider];
  if (craft < 0 || craft >= kPlayerFileCrafts) craft = 0;
  return p->craftAttrPoints[rider][craft];
}

int32_t& PointsAvailable() { return g_HyAppFeDB.attributePoints; }

// True while a point can still be spent on some attribute.
bool CanSpend() {
  // Points alone are not enough: with 3 left and all four values at 125 this is false, which lets
  // Cross end the screen.
  if (PointsAvailable() <= 0) return false;
  const int8_t* v = Values();
  for (int i = 0; i < kAttribs; ++i)
    if (v[i] < kCraftAttribMax) return true;
  return false;
}

}  // namespace

void InitStatMeters(CraftAttribScreen* s) {
  const int8_t* v = Values();
  for (int i = 0; i < kAttribs; ++i) {
    s->meterV[i] = UxScreenMgr_FindView(&s->head, static_cast<uint16_t>(kStatMeterFirstID + i));
    // The entry value is the floor for taking points back, so points spent on an earlier visit
    // cannot be refunded.
    sBaseValues[i] = v[i];
  }
  SyncStatMeters(s);
}

void SyncStatMeters(CraftAttribScreen* s) {
  const int8_t* v = Values();
  for (int i = 0; i < kAttribs; ++i)
    if (uxview* m = s->meterV[i]) UxViewMgr_Resize(m, v[i] + 20, UxView_Attr(m)->height);
}

void SyncPointsAvailable(CraftAttribScreen* s) {
  char text[cUxNumberBufferSize];
  UxTextMgr_FormatNumber(text, PointsAvailable());
  Screen_SetText(s->menuItems[1].view, text);
}

uint16_t CraftAttribHook(uxviewmenu* menu, uint16_t index, int16_t h, int16_t /*v*/) {
  // The menu is a member of the screen struct, so its address less the member's offset gives the
  // screen. The hook may therefore be installed only on a CraftAttribScreen's own menu.
  auto* s = reinterpret_cast<CraftAttribScreen*>(reinterpret_cast<char*>(menu) - offsetof(CraftAttribScreen, menu));
  if (h == 0 || index >= kAttribs) return index;
  Screen_PlayMove();
  int8_t& value = Values()[index];
  int32_t& points = PointsAvailable();
  // A point is worth two steps, or one where two would pass a limit. From an entry value of 122,
  // two points give 124 and 125, and taking them back gives 123 and 122, so both points return.
  if (h < 0 && value > sBaseValues[index]) {
    ++points;
    value = static_cast<int8_t>(value - 2 < sBaseValues[index] ? value - 1 : value - 2);
  } else if (h > 0 && points >= 1 && value < kCraftAttribMax) {
    --points;
    value = static_cast<int8_t>(value + 2 > kCraftAttribMax ? value + 1 : value + 2);
  }
  SyncPointsAvailable(s);
  SyncStatMeters(s);
  return index;
}

void CraftAttribInit(uxscreen* screen) {
  CraftAttribScreen* s = AsAttrib(screen);
  Screen_LoadViews(screen);
  // The menu starts at entry 2, so its item index is also the attribute index that the hook uses.
  UxMenuMgr_InitViewMenu(&s->menu, &s->menuItems[2], 0, kAttribs, CraftAttribHook, nullptr);
  for (int i = 0; i < kAttribs; ++i)
    s->menuItems[2 + i] = {UxScreenMgr_FindView(screen, kAttribItemIDs[i]), kAttribItemIDs[i]};
  s->menuItems[0] = {UxScreenMgr_FindView(screen, kNameID), kNameID};
  s->menuItems[1] = {UxScreenMgr_FindView(screen, kPointsID), kPointsID};
  UxMenuMgr_InitViewMenuItems(&s->menu);
  char name[kSaveNameSize];
  const char* stored = TmpGetTempPlayerFile()->playerName;
  int n = 0;
  // The copy stops one short of the buffer, leaving room for the terminator even if the stored
  // name has none.
  for (; n < kSaveNameSize - 1 && stored[n]; ++n) name[n] = stored[n];
  name[n] = 0;
  Screen_SetText(s->menuItems[0].view, name);
  SyncPointsAvailable(s);
  InitStatMeters(s);
  Screen_ChoosePad(-1);
}

UxNodeID CraftAttribProcess(uxscreen* screen) {
  CraftAttribScreen* s = AsAttrib(screen);
  const uint32_t taps = Screen_ReadTaps();
  Screen_MarkMenuItems(&s->menu);
  if (taps & PAD_CROSS) {
    UxMenuMgr_ProcessViewMenu(&s->menu, taps);
    // Points left that can still be spent keep the screen; once none can
    // (all four at the top) it may be left with points unspent.
    if (CanSpend()) return cNodeIsProcessing;
    Screen_PlayAccept();
    return cNodeGoForward;
  }
  // Sideways moves get their sound from the hook.
  if (taps & kPadUpOrDown) Screen_PlayMove();
  UxMenuMgr_ProcessViewMenu(&s->menu, taps);
  return cNodeIsProcessing;
}
