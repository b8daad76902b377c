// The mover view.
#include "common/fw/UxViewMover.h"

#include <cmath>

#include "common/fw/UxAssetMgr.h"
#include "common/fw/UxViewDefMgr.h"
#include "common/fw/UxViewMgr.h"
#include "common/fw/UxViewSizer.h"

void UxViewMover_Init(uxview* view, const UxViewAttr* attr) {
  UxViewMgr_InitView(view);
  UxViewMgr_SetAttr(view, attr, UxViewDefMgr_GetViewAttrSize(attr->type));
  auto* m = reinterpret_cast<UxViewMover*>(view);
  m->head.drawProc = UxViewMover_DrawProc;
  m->movingView = nullptr;
  m->delayCntr = m->attr.delay;
  m->cntr = m->attr.count;
}

void UxViewMover_Destroy(uxview*) {}

void UxViewMover_DrawProc(uxview* view) {
  auto* m = reinterpret_cast<UxViewMover*>(view);
  UxMoverViewAttr& a = m->attr;
  if (!a.view.enabled || m->cntr == 0) return;
  if (!m->movingView) m->movingView = UxViewMgr_FindView(view->viewList, static_cast<uint16_t>(a.viewID));
  uxview* t = m->movingView;
  if (!t || view->transitionFlag || t->transitionFlag) return;
  if (a.initialDelay != 0) {
    --a.initialDelay;
    return;
  }
  if (m->delayCntr != 0) {
    --m->delayCntr;
    return;
  }
  m->delayCntr = a.delay;

  int32_t x = t->x + a.xIncr, y = t->y + a.yIncr;
  bool hit = false;
  if (a.flags & cUxAnimPingPong) {
    if (x > a.xMax || x < a.xMin) a.xIncr = static_cast<int16_t>(-a.xIncr), hit = true;
    if (y > a.yMax || y < a.yMin) a.yIncr = static_cast<int16_t>(-a.yIncr), hit = true;
  } else {
    if (x > a.xMax) x = a.xMin, hit = true;
    else if (x < a.xMin) x = a.xMax, hit = true;
    if (y > a.yMax) y = a.yMin, hit = true;
    else if (y < a.yMin) y = a.yMax, hit = true;
  }
  if (hit && m->cntr >= 1) {
    if (--m->cntr == 0 && (a.flags & cUxAnimHideAtEnd)) {
      UxView_Attr(t)->enabled = 0;
      UxView_Attr(t)->visible = 0;
    }
  }
  UxViewMgr_Locate(t, x, y);
}

// ---------------------------------------------------------------------------
// The path mover.

namespace {

// The path asset with that id when it holds at least one vertex inside its
// data; null otherwise.
const UxPathAsset* UsablePath(int32_t id) {
  const UxAssetHeader* h = UxAssetMgr_GetAsset(id);
  if (!h || h->type != cAssetPath) return nullptr;
  const auto* p = reinterpret_cast<const UxPathAsset*>(h);
  if (h->size < 4 || p->numVerts == 0 || p->numVerts > (h->size - 4) / 12) return nullptr;
  return p;
}

const float* PathVertex(const UxPathAsset* p, uint32_t i) {
  return reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(p) + 20) + 3 * i;
}

// Puts the target at the point of the path at t (0 to 1).
void FollowPath(UxPathViewMover* m, uxview* t) {
  const uint32_t n = m->path->numVerts;
  const float u = m->curStep < 0.0f ? 0.0f : m->curStep > 1.0f ? 1.0f : m->curStep;
  uint32_t i = 0;
  float f = 0.0f;
  if (n > 1) {
    const float s = u * static_cast<float>(n - 1);
    i = static_cast<uint32_t>(s);
    if (i >= n - 1) i = n - 2;
    f = s - static_cast<float>(i);
  }
  const float* a = PathVertex(m->path, i);
  const float* b = PathVertex(m->path, n > 1 ? i + 1 : i);
  m->x0 = a[0], m->y0 = a[1], m->z0 = a[2];
  m->x1 = b[0], m->y1 = b[1], m->z1 = b[2];
  const float x = m->x0 + (m->x1 - m->x0) * f, y = m->y0 + (m->y1 - m->y0) * f;
  UxViewMgr_Locate(t, m->origX + static_cast<int32_t>(std::lround(x)), m->origY + static_cast<int32_t>(std::lround(y)));
}

}  // namespace

void UxPathViewMover_Init(uxview* view, const UxViewAttr* attr) {
  UxViewMgr_InitView(view);
  UxViewMgr_SetAttr(view, attr, UxViewDefMgr_GetViewAttrSize(attr->type));
  auto* m = reinterpret_cast<UxPathViewMover*>(view);
  m->head.drawProc = UxPathViewMover_DrawProc;
  m->movingView = nullptr;
  m->path = nullptr;
  m->initialCntr = m->attr.initialDelay;
  m->delayCntr = 0;
  m->loopCntr = m->attr.loopCount;
  m->stepCnt = 0;
  m->curStep = 0.0f;
  m->origX = m->origY = 0;
  m->x0 = m->y0 = m->z0 = m->x1 = m->y1 = m->z1 = 0.0f;
}

void UxPathViewMover_Destroy(uxview*) {}

void UxPathViewMover_DrawProc(uxview* view) {
  auto* m = reinterpret_cast<UxPathViewMover*>(view);
  UxViewAttr& va = m->attr.view;
  if (!va.enabled || m->loopCntr == 0) {
    va.enabled = 0;
    return;
  }
  if (!m->movingView) {
    uxview* t = UxViewMgr_FindView(view->viewList, static_cast<uint16_t>(m->attr.viewID));
    if (!t || view->transitionFlag || t->transitionFlag) return;
    m->movingView = t;
    m->origX = t->x;
    m->origY = t->y;
    m->path = UsablePath(m->attr.pathID);
  }
  uxview* t = m->movingView;
  if (view->transitionFlag || t->transitionFlag) return;
  if (m->initialCntr >= 1) {
    if (m->initialCntr-- == 1) UxView_Attr(t)->visible = 1;
    return;
  }
  if (m->delayCntr >= 1) {
    --m->delayCntr;
    return;
  }
  if (!m->path || !(m->attr.step != 0.0f) || !std::isfinite(m->attr.step)) return;
  FollowPath(m, t);
  ++m->stepCnt;
  m->curStep += m->attr.step;
  const bool ended = m->attr.step > 0.0f ? m->curStep > 1.0f + 1e-6f : m->curStep < -1e-6f;
  if (!ended) return;
  if (m->loopCntr > 0) --m->loopCntr;
  m->stepCnt = 0;
  if (m->loopCntr != 0) {
    m->delayCntr = m->attr.loopDelay;
    if (m->attr.flags & cUxAnimPingPong) {
      // Back along the path from where the target stands.
      m->attr.step = -m->attr.step;
      m->curStep = m->attr.step > 0.0f ? m->attr.step : 1.0f + m->attr.step;
    } else {
      m->curStep = 0.0f;
      UxViewMgr_Locate(t, m->origX, m->origY);
    }
  } else {
    va.enabled = 0;
    if (m->attr.flags & cUxAnimHideAtEnd) UxView_Attr(t)->visible = 0;
  }
}
