#include "common/fw/UxViewMgr.h"

#include <cstring>

#include "common/fw/UxGraphicsMgr.h"
#include "common/fw/UxViewDefMgr.h"

void UxViewMgr_InitView(uxview* view) {
  view->entryProc = UxViewMgr_SlideIn;
  view->exitProc = UxViewMgr_SlideOut;
}

void UxViewMgr_SetAttr(uxview* view, const UxViewAttr* attr, uint32_t size) {
  std::memcpy(UxView_Attr(view), attr, size);
  view->x = attr->startX;
  view->y = attr->startY;
}

void UxViewMgr_DrawView(uxview* view) {
  if (view->drawProc && UxView_Attr(view)->visible) view->drawProc(view);
}

void UxViewMgr_DrawViews(uxview* first) {
  for (uxview* v = first; v; v = v->nextView) UxViewMgr_DrawView(v);
}

uxview* UxViewMgr_FindView(uxview* first, uint16_t id) {
  for (uxview* v = first; v; v = v->nextView)
    if (UxView_Attr(v)->id == id) return v;
  return nullptr;
}

void UxViewMgr_Locate(uxview* view, int32_t x, int32_t y) {
  view->x = static_cast<int16_t>(x);
  view->y = static_cast<int16_t>(y);
  if (view->locateProc) view->locateProc(view, view->x, view->y);
}

void UxViewMgr_LocateRel(uxview* view, int32_t dx, int32_t dy) { UxViewMgr_Locate(view, view->x + dx, view->y + dy); }

void UxViewMgr_Resize(uxview* view, int32_t width, int32_t height) {
  UxViewAttr* a = UxView_Attr(view);
  a->width = static_cast<uint16_t>(width);
  a->height = static_cast<uint16_t>(height);
  if (view->sizeProc) view->sizeProc(view, a->width, a->height);
}

void UxViewMgr_ResizeRel(uxview* view, int32_t dw, int32_t dh) {
  const UxViewAttr* a = UxView_Attr(view);
  UxViewMgr_Resize(view, a->width + dw, a->height + dh);
}

void UxViewMgr_RGBA(uxview* view, UxColor** colors, int32_t* count) {
  *colors = nullptr;
  *count = 0;
  if (view->rgbaProc) view->rgbaProc(view, colors, count);
}

int16_t UxViewMgr_EntryViews(uxview* first) {
  int16_t done = 1;
  for (uxview* v = first; v; v = v->nextView)
    if (v->entryProc && !v->entryProc(v)) done = 0;
  return done;
}

int16_t UxViewMgr_ExitViews(uxview* first) {
  int16_t done = 1;
  for (uxview* v = first; v; v = v->nextView)
    if (v->exitProc && !v->exitProc(v)) done = 0;
  return done;
}

void UxViewMgr_DestroyView(uxview* view) {
  if (UxViewDestructor d = UxViewDefMgr_GetViewObjectDestructor(UxView_Attr(view)->type)) d(view);
}

void UxViewMgr_DestroyViews(uxview* first) {
  for (uxview* v = first; v;) {
    uxview* next = v->nextView;
    UxViewMgr_DestroyView(v);
    v = next;
  }
}

void UxViewMgr_SetPen(uxview* view, int32_t mode) {
  switch (mode) {
    case 0: UxGraphicsMgr_MoveTo(view->x, view->y); break;
    case 1: UxGraphicsMgr_MoveTo(view->x, gPort->penLoc.y); break;
    case 2: UxGraphicsMgr_MoveTo(gPort->penLoc.x, view->y); break;
    default: UxGraphicsMgr_MoveTo(0, 0); break;
  }
}

namespace {

// One axis of a slide: jumps with no acceleration, else steps toward the
// goal without passing it. True when the coordinate moved.
bool Step(int16_t& c, int16_t goal, int16_t accel) {
  if (c == goal) return false;
  if (accel == 0) {
    c = goal;
    return false;  // a jump arrives in the same step
  }
  const int32_t step = accel < 0 ? -int32_t(accel) : int32_t(accel);
  if (c < goal)
    c = static_cast<int16_t>(goal - c > step ? c + step : goal);
  else
    c = static_cast<int16_t>(c - goal > step ? c - step : goal);
  return true;
}

int16_t Slide(uxview* view, int16_t goalX, int16_t goalY) {
  const UxViewAttr* a = UxView_Attr(view);
  int16_t x = view->x, y = view->y;
  const bool movedX = Step(x, goalX, a->accelX);
  const bool movedY = Step(y, goalY, a->accelY);
  view->x = x;
  view->y = y;
  int16_t done;
  if (!movedX && !movedY) {
    view->speedX = view->speedY = 0;
    view->transitionFlag = 0;
    done = 1;
  } else {
    view->transitionFlag = 1;
    done = 0;
  }
  if (view->locateProc) view->locateProc(view, x, y);
  return done;
}

}  // namespace

int16_t UxViewMgr_SlideIn(uxview* view) {
  const UxViewAttr* a = UxView_Attr(view);
  return Slide(view, a->targetX, a->targetY);
}

int16_t UxViewMgr_SlideOut(uxview* view) {
  const UxViewAttr* a = UxView_Attr(view);
  return Slide(view, a->startX, a->startY);
}
