/*
 * Per-frame helpers by which a menu screen moves its own views; apart from the pad focus held in
 * gPadMgr, progress lives in the views' positions, the quad's alpha and the caller's
 * ScreenMenuFlags. A screen loads its views, binds its menu to them, clears the flags and then
 * calls Screen_MenuFrame once a frame. That call slides and fades in until a button is taken, then
 * slides the items out and darkens the quad until both report completion and a node other than
 * cNodeIsProcessing is returned. The views must exist before the menu is bound, since binding
 * looks them up by id.
 */
#include "frontend/screens/ScreenConventions.h"

#include <algorithm>
#include <cstdlib>

#include "game/audio/Audio.h"
#include "common/KyrCore/ZLog.h"
#include "common/fw/GameScrnNodes.h"
#include "common/fw/PadMgr.h"
#include "common/fw/UxScreenMgr.h"
#include "common/fw/UxScreenPresentation.h"
#include "common/fw/UxViewDefMgr.h"
#include "common/fw/UxViewMgr.h"
#include "common/fw/UxViewTypes.h"

// The cast has no type check, so the quad must be a flat view; the same holds for Screen_SetFade.
int Screen_GetFade(const uxview* quad) {
  if (!quad) return 0;
  return reinterpret_cast<const UxFlatView*>(quad)->attr.translucent;
}

void Screen_SetFade(uxview* quad, int alpha) {
  if (!quad) return;
  auto* flat = reinterpret_cast<UxFlatView*>(quad);
  UxFlatView_SetShade(flat, flat->attr.r, flat->attr.g, flat->attr.b, std::clamp(alpha, 0, kFadeOpaque));
}

void Screen_FadeIn(uxview* quad) {
  const int a = Screen_GetFade(quad);
  if (a != 0) Screen_SetFade(quad, a - kFadeStep);
}

// The test comes before the step, so true arrives one call after the quad turns black: from 0,
// eleven calls raise the alpha to 253 (11 x 23) and the twelfth returns true.
bool Screen_FadeOut(uxview* quad) {
  if (!quad) return true;
  const int a = Screen_GetFade(quad);
  if (a >= kFadeOpaque) return true;
  Screen_SetFade(quad, a + kFadeStep);
  return false;
}

namespace {

// The sign of accel is dropped because the goal alone gives the direction. The sum is made in int
// and clamped before narrowing, so a step past the goal cannot wrap: pos 600, goal 640, accel 50
// gives 650, cut to 640.
int16_t StepAxis(int16_t pos, int16_t goal, int16_t accel) {
  if (accel == 0) return goal;
  const int step = std::abs(static_cast<int>(accel));
  if (pos < goal) return static_cast<int16_t>(std::min<int>(pos + step, goal));
  if (pos > goal) return static_cast<int16_t>(std::max<int>(pos - step, goal));
  return pos;
}

}  // namespace

// Each axis steps on its own, so a view with unequal accelerations can finish one axis first; the
// result is true only when both are at the goal.
bool Screen_SlideView(uxview* view, bool in) {
  if (!view) return true;
  const UxViewAttr* a = UxView_Attr(view);
  const int16_t gx = in ? a->targetX : a->startX, gy = in ? a->targetY : a->startY;
  const int16_t x = StepAxis(view->x, gx, a->accelX), y = StepAxis(view->y, gy, a->accelY);
  if (x != view->x || y != view->y) UxViewMgr_Locate(view, x, y);
  return x == gx && y == gy;
}

// Must be called every frame with the same flags, since slideIndex and menuItem_dX carry the
// progress between calls. Items already started keep sliding while later ones join.
bool Screen_StaggeredSlideOut(const uxviewmenu* menu, ScreenMenuFlags* flags, int threshold, int16_t restX) {
  if (!menu || menu->numItems == 0) return true;
  const int n = menu->numItems;
  // slideIndex counts the items that have started, lowest first.
  if (flags->slideIndex <= 0) flags->slideIndex = 1;
  bool lastArrived = false;
  for (int k = 0; k < flags->slideIndex && k < n; ++k) {
    uxview* v = menu->items[n - 1 - k].view;
    const bool arrived = Screen_SlideView(v, false);
    if (k == flags->slideIndex - 1) {
      // An item without a view counts as fully out, so with a threshold below 640 it does not hold
      // up the items above it.
      flags->menuItem_dX = v ? v->x - restX : kSlideOffset;
      lastArrived = arrived;
    }
  }
  if (flags->slideIndex < n) {
    uxview* next = menu->items[n - 1 - flags->slideIndex].view;
    const int t = threshold >= 0 ? threshold : (next ? std::abs(UxView_Attr(next)->accelX) : 0);
    // The next item starts on the following call. With rest x 210, threshold 76 and a step of 40,
    // the distances are 40 and then 80, so the second call releases it.
    if (flags->menuItem_dX > t) ++flags->slideIndex;
    return false;
  }
  return lastArrived;
}

void Screen_LoadViews(uxscreen* screen) {
  const UxViewDef* def = UxViewDefMgr_LoadViewDef(screen->screenID);
  if (!def) {
    KyrCore::zprintf("<< err: no view definition %d for the screen of node %d\n", screen->screenID, screen->nodeID);
    // A null list lets loops over the screen's views end at once.
    screen->views = nullptr;
    return;
  }
  screen->views = UxViewDefMgr_InitViewObjects(def, screen->pool);
}

void Screen_InitMenu(uxscreen* screen, uxviewmenu* menu, uxviewmenuitem* items, const uint16_t* ids, int count,
                     const int32_t* itemNodes, UxViewMenuProcessHook hook) {
  UxMenuMgr_InitViewMenu(menu, items, 0, static_cast<uint16_t>(count), hook, nullptr);
  for (int i = 0; i < count; ++i) {
    items[i].view = UxScreenMgr_FindView(screen, ids[i]);
    items[i].id = itemNodes ? itemNodes[i] : ids[i];
  }
  // Runs last because the items need their views and ids filled in first.
  UxMenuMgr_InitViewMenuItems(menu);
}

void Screen_ClearFlags(ScreenMenuFlags* flags) {
  *flags = {};
  flags->buttonPressed = cButtonNone;
}

UxNodeID Screen_PreviousNode() {
  UxNodeID current = cNodeUndefined, previous = cNodeUndefined;
  UxScreenMgr_GetNodeState(&current, &previous);
  return previous;
}

UxNodeID Screen_SelectByPreviousNode(uxviewmenu* menu, uxview* fadeQuad) {
  const UxNodeID previous = Screen_PreviousNode();
  // Works because Screen_InitMenu can store node numbers as item ids; a menu bound without
  // itemNodes holds view ids instead.
  if (menu) UxMenuMgr_SelectItemByID(menu, previous);
  if (previous == cNodeOptionMenuID) Screen_SetFade(fadeQuad, kFadeOpaque);
  return previous;
}

void Screen_ChoosePad(int pad) { gPadMgr.FocusPad(pad); }

uint32_t Screen_ReadTaps(bool disabled) { return disabled ? 0u : gPadMgr.GetFocusedPadTap(); }
uint32_t Screen_ReadHeld() { return gPadMgr.GetFocusedPadState(); }

void Screen_PlaySound(int feSound) { FeSound::Play(feSound, 1.0f, 0.0f, 0.0f, 0.0f); }
void Screen_PlayAccept() { Screen_PlaySound(cSndMenuWarp); }
void Screen_PlayBack() { Screen_PlaySound(cSndMenuChshheu); }
void Screen_PlayMove() { Screen_PlaySound(cSndMenuSwif); }
void Screen_Narrate(int cue) { FeSound::PlayNarrator(cue); }
void Screen_CutCamera(int shot) { CutToCam(shot); }

// A press starts the way out in the same frame: with the quad at 0, the frame that takes Cross
// already ends at alpha 23. Cross wins when both buttons are tapped together.
UxNodeID Screen_MenuFrame(uxviewmenu* menu, ScreenMenuFlags* f, uxview* fadeQuad, uxview* panel,
                          UxNodeID forwardNode) {
  const uint32_t taps = Screen_ReadTaps(f->disableInput != 0);
  if (!f->fadeOutFlag && !f->transitionOutFlag) {
    Screen_FadeIn(fadeQuad);
    Screen_SlideView(panel, true);
    for (int i = 0; menu && i < menu->numItems; ++i) Screen_SlideView(menu->items[i].view, true);
  }
  if (f->buttonPressed == cButtonNone) {
    if (taps & PAD_CROSS) {
      Screen_PlayAccept();
      f->buttonPressed = cButtonCross;
    } else if (taps & PAD_TRIANGLE) {
      Screen_PlayBack();
      f->buttonPressed = cButtonTriangle;
    } else {
      if (taps & kPadUpOrDown) Screen_PlayMove();
      if (menu) UxMenuMgr_ProcessViewMenu(menu, taps);
    }
    // Setting all three flags together stops the slide-in above from pulling against the
    // slide-out, and makes later taps read as 0.
    if (f->buttonPressed != cButtonNone) {
      f->transitionOutFlag = 1;
      f->fadeOutFlag = 1;
      f->disableInput = 1;
    }
  }
  // Stays true when a caller sets only fadeOutFlag, so the screen then ends on the fade alone.
  bool slid = true;
  if (f->transitionOutFlag) {
    Screen_SlideView(panel, false);
    slid = Screen_StaggeredSlideOut(menu, f, kStaggerFixedThreshold, kMenuRestX);
  }
  if (!f->fadeOutFlag) return cNodeIsProcessing;
  const bool faded = Screen_FadeOut(fadeQuad);
  // The fade is stepped before this test, so it goes on while items are still sliding; the slower
  // of the two decides when the screen ends.
  if (!faded || !slid) return cNodeIsProcessing;
  switch (f->buttonPressed) {
    case cButtonCross: return forwardNode;
    case cButtonTriangle: return cNodeGoBack;
    // Nothing in this function stores this value; a screen sets it, together with the fade flag,
    // to leave for the option menu.
    case cButtonOptionMenu: return cNodeOptionMenuID;
    default: return cNodeIsProcessing;
  }
}

// The type check guards the cast: the list functions below touch curItem only on a view that
// really has it.
UxTextMenuItemView* Screen_AsList(uxview* view) {
  return view && UxView_Attr(view)->type == cViewTextMenuItem ? reinterpret_cast<UxTextMenuItemView*>(view) : nullptr;
}

int Screen_ListEntry(uxview* view) {
  const UxTextMenuItemView* l = Screen_AsList(view);
  return l ? l->curItem : 0;
}

void Screen_SetListEntry(uxview* view, int entry) {
  if (UxTextMenuItemView* l = Screen_AsList(view)) l->curItem = entry;
}

void Screen_Show(uxview* view, bool show) {
  if (view) UxView_Attr(view)->visible = show ? 1 : 0;
}

void Screen_SetTextColor(uxview* v, int32_t colorID) {
  if (!v) return;
  // The colour field sits in a different attribute record per kind of view, so the type picks the
  // cast; dynamic and plain text share one.
  switch (UxView_Attr(v)->type) {
    case cViewStaticText: reinterpret_cast<UxStaticTextViewAttr*>(UxView_Attr(v))->textColorID = colorID; break;
    case cViewDynamicText:
    case cViewText: reinterpret_cast<UxDynamicTextViewAttr*>(UxView_Attr(v))->textColorID = colorID; break;
    default: break;
  }
}

void Screen_MarkMenuItems(const uxviewmenu* menu) {
  for (int i = 0; i < menu->numItems; ++i)
    Screen_SetTextColor(menu->items[i].view, i == menu->curItem ? kMenuColorCurrent : kMenuColorOther);
}

void Screen_SetText(uxview* v, const char* text) {
  if (!v) return;
  const uint16_t type = UxView_Attr(v)->type;
  if (type == cViewDynamicText || type == cViewText) UxDynamicTextView_SetText(v, text);
}

void Screen_ShowID(uxscreen* screen, uint16_t id, bool show) { Screen_Show(UxScreenMgr_FindView(screen, id), show); }
