// The fader view.
#include "common/fw/UxViewFader.h"

#include "common/fw/UxViewDefMgr.h"
#include "common/fw/UxViewMgr.h"

namespace {

float Clamp255(float v) { return v < 0.0f ? 0.0f : v > 255.0f ? 255.0f : v; }

}  // namespace

void UxViewFader_Init(uxview* view, const UxViewAttr* attr) {
  UxViewMgr_InitView(view);
  UxViewMgr_SetAttr(view, attr, UxViewDefMgr_GetViewAttrSize(attr->type));
  auto* f = reinterpret_cast<UxViewFader*>(view);
  f->head.drawProc = UxViewFader_DrawProc;
  f->fadingView = nullptr;
  f->fadeCntr = f->attr.fadeCount;
  f->initialCntr = f->attr.initialDelay;
  f->delayCntr = 0;
  f->loopCntr = f->attr.loopCount;
  for (int i = 0; i < cUxFaderMaxColors; ++i) {
    f->r[i] = f->g[i] = f->b[i] = f->a[i] = 0.0f;
    f->origRGBA[i] = UxColor{0, 0, 0, 0};
  }
  f->rgba = nullptr;
  f->rgbaCnt = 0;
}

void UxViewFader_Destroy(uxview*) {}

void UxViewFader_InitFade(UxViewFader* f, int32_t mode) {
  for (int32_t i = 0; i < f->rgbaCnt; ++i) {
    if (mode == 0) f->origRGBA[i] = f->rgba[i];
    else if (mode == 1) f->rgba[i] = f->origRGBA[i];
    f->r[i] = f->rgba[i].r;
    f->g[i] = f->rgba[i].g;
    f->b[i] = f->rgba[i].b;
    f->a[i] = f->rgba[i].a;
  }
}

void UxViewFader_Fade(UxViewFader* f) {
  for (int32_t i = 0; i < f->rgbaCnt; ++i) {
    f->r[i] = Clamp255(f->r[i] + f->attr.dr);
    f->g[i] = Clamp255(f->g[i] + f->attr.dg);
    f->b[i] = Clamp255(f->b[i] + f->attr.db);
    f->a[i] = Clamp255(f->a[i] + f->attr.da);
    f->rgba[i] = UxColor{static_cast<uint8_t>(f->r[i]), static_cast<uint8_t>(f->g[i]), static_cast<uint8_t>(f->b[i]),
                         static_cast<uint8_t>(f->a[i])};
  }
}

void UxViewFader_DrawProc(uxview* view) {
  auto* f = reinterpret_cast<UxViewFader*>(view);
  UxViewAttr& va = f->attr.view;
  if (!va.enabled || f->loopCntr == 0) {
    va.enabled = 0;
    return;
  }
  if (f->fadingView && (!f->rgba || f->rgbaCnt <= 0)) return;
  if (!f->fadingView) {
    uxview* t = UxViewMgr_FindView(view->viewList, static_cast<uint16_t>(f->attr.viewID));
    if (!t || view->transitionFlag || t->transitionFlag) return;
    f->fadingView = t;
    UxViewMgr_RGBA(t, &f->rgba, &f->rgbaCnt);
    if (f->rgbaCnt > cUxFaderMaxColors) f->rgbaCnt = cUxFaderMaxColors;
    if (!f->rgba || f->rgbaCnt <= 0) return;
    UxViewFader_InitFade(f, 0);
  }
  uxview* t = f->fadingView;
  if (view->transitionFlag || t->transitionFlag) return;
  if (f->initialCntr >= 1) {
    if (f->initialCntr-- == 1) UxView_Attr(t)->visible = 1;
    return;
  }
  if (f->delayCntr >= 1) {
    --f->delayCntr;
    return;
  }
  UxViewFader_Fade(f);
  if (f->fadeCntr < 1) return;
  if (--f->fadeCntr != 0) return;
  if (f->loopCntr > 0) --f->loopCntr;
  if (f->loopCntr != 0) {
    f->fadeCntr = f->attr.fadeCount;
    f->delayCntr = f->attr.loopDelay;
    if (f->attr.flags & cUxAnimPingPong) {
      f->attr.dr = -f->attr.dr;
      f->attr.dg = -f->attr.dg;
      f->attr.db = -f->attr.db;
      f->attr.da = -f->attr.da;
    } else {
      UxViewFader_InitFade(f, 1);
    }
  } else {
    va.enabled = 0;
    if (f->attr.flags & cUxAnimHideAtEnd) UxView_Attr(t)->visible = 0;
  }
}
