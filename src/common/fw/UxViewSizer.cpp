// The sizer view.
#include "common/fw/UxViewSizer.h"

#include "common/fw/UxViewDefMgr.h"
#include "common/fw/UxViewMgr.h"

void UxViewSizer_Init(uxview* view, const UxViewAttr* attr) {
  UxViewMgr_InitView(view);
  UxViewMgr_SetAttr(view, attr, UxViewDefMgr_GetViewAttrSize(attr->type));
  auto* s = reinterpret_cast<UxViewSizer*>(view);
  s->head.drawProc = UxViewSizer_DrawProc;
  s->sizingView = nullptr;
  s->dxyCntr = s->attr.dxyCount;
  s->initialCntr = s->attr.initialDelay;
  s->delayCntr = 0;
  s->loopCntr = s->attr.loopCount;
  s->anchorX = s->anchorY = 0;
  s->w = s->h = 0.0f;
  s->origX = s->origY = s->origW = s->origH = 0;
}

void UxViewSizer_Destroy(uxview*) {}

void UxViewSizer_Size(UxViewSizer* s, uxview* t) {
  s->w += s->attr.dx;
  s->h += s->attr.dy;
  const int32_t wi = static_cast<int32_t>(s->w), hi = static_cast<int32_t>(s->h);
  const int32_t gw = wi - s->origW, gh = hi - s->origH;
  int32_t x = s->origX, y = s->origY;
  switch (s->attr.anchorType) {
    case 0:
      x = s->origX - (gw >> 1);
      y = s->origY - (gh >> 1);
      break;
    case 2:
      x = s->origX - gw;
      break;
    case 3:
      y = s->origY - gh;
      break;
    case 4:
      x = s->origX - gw;
      y = s->origY - gh;
      break;
    default:
      break;
  }
  UxViewMgr_Locate(t, x, y);
  UxViewMgr_Resize(t, wi, hi);
}

void UxViewSizer_DrawProc(uxview* view) {
  auto* s = reinterpret_cast<UxViewSizer*>(view);
  UxViewAttr& va = s->attr.view;
  if (!va.enabled || s->loopCntr == 0) {
    va.enabled = 0;
    return;
  }
  if (!s->sizingView) {
    uxview* t = UxViewMgr_FindView(view->viewList, static_cast<uint16_t>(s->attr.viewID));
    if (!t || view->transitionFlag || t->transitionFlag) return;
    const UxViewAttr* ta = UxView_Attr(t);
    s->sizingView = t;
    s->w = ta->width;
    s->h = ta->height;
    s->anchorX = s->origX = t->x;
    s->anchorY = s->origY = t->y;
    s->origW = ta->width;
    s->origH = ta->height;
  }
  uxview* t = s->sizingView;
  if (view->transitionFlag || t->transitionFlag) return;
  if (s->initialCntr >= 1) {
    if (s->initialCntr-- == 1) UxView_Attr(t)->visible = 1;
    return;
  }
  if (s->delayCntr >= 1) {
    --s->delayCntr;
    return;
  }
  UxViewSizer_Size(s, t);
  if (s->dxyCntr < 1) return;
  if (--s->dxyCntr != 0) return;
  if (s->loopCntr > 0) --s->loopCntr;
  if (s->loopCntr != 0) {
    s->dxyCntr = s->attr.dxyCount;
    s->delayCntr = s->attr.loopDelay;
    if (s->attr.flags & cUxAnimPingPong) {
      s->attr.dx = -s->attr.dx;
      s->attr.dy = -s->attr.dy;
    } else {
      UxViewMgr_Locate(t, s->origX, s->origY);
      UxViewMgr_Resize(t, s->origW, s->origH);
      s->w = static_cast<float>(s->origW);
      s->h = static_cast<float>(s->origH);
    }
  } else {
    va.enabled = 0;
    if (s->attr.flags & cUxAnimHideAtEnd) UxView_Attr(t)->visible = 0;
  }
}
