#include "common/fw/UxGraphicsMgr.h"

#include <cstring>
#include <new>

#include "common/KyrEngine/OrderTable.h"
#include "common/KyrEngine/PacketTemplates.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/Math/La.h"

UxPort gDefaultPort;
UxPort* gPort = &gDefaultPort;
int32_t gDefaultDispID = 0;
int32_t gCurDispID = 0;
KyrEngine::OrderTable* gCurOT = nullptr;
KyrEngine::KyrDmaTag* gCurOTSlot = nullptr;

void UxGraphicsMgr_Init(KyrEngine::OrderTable* ot0, KyrEngine::OrderTable* ot1, int32_t* dispID,
                        uint32_t overlaySlot, uint32_t dialogSlot) {
  UxGraphicsMgr_InitPort(&gDefaultPort, ot0, ot1, dispID ? dispID : &gDefaultDispID, overlaySlot, dialogSlot);
  gPort = &gDefaultPort;
}

void UxGraphicsMgr_InitPort(UxPort* port, KyrEngine::OrderTable* ot0, KyrEngine::OrderTable* ot1, int32_t* dispID,
                            uint32_t overlaySlot, uint32_t dialogSlot) {
  std::memset(static_cast<void*>(port), 0, sizeof(UxPort));
  new (&port->screenMTX) KyrMath::Matrix44();  // identity
  port->ot[0] = ot0;
  port->ot[1] = ot1;
  port->dispID = dispID;
  port->overlaySlot = overlaySlot;
  port->curSlot = overlaySlot;
  port->dialogSlot = dialogSlot;
  port->screenRes = -1;
  port->transMode = 2;
  port->fontScaleX = 1.0f;
  port->fontScaleY = 1.0f;
  port->alpha = 256;
}

void UxGraphicsMgr_SetPort(UxPort* port) {
  gPort = port;
  UxGraphicsMgr_SyncPort();
}

void UxGraphicsMgr_SetSlots(uint32_t current, uint32_t dialog) {
  gPort->curSlot = current;
  gPort->overlaySlot = current;
  gPort->dialogSlot = dialog;
  UxGraphicsMgr_SyncPort();
}

void UxGraphicsMgr_SyncPort() {
  UxPort* p = gPort;
  if (!p) return;
  if (p->dispID && p->dispID != &gCurDispID) gCurDispID = *p->dispID;
  gCurOT = p->ot[gCurDispID & 1];
  gCurOTSlot = nullptr;
  // A slot outside the table selects none rather than a tag past its end.
  if (gCurOT && gCurOT->tags && p->curSlot < static_cast<uint32_t>(gCurOT->nTags))
    gCurOTSlot = &gCurOT->tags[p->curSlot];
}

void UxGraphicsMgr_SyncPort(KyrEngine::RenderContext* rc, KyrEngine::VifDmaConstructor* frameVDC,
                            KyrEngine::ZFont* font) {
  gPort->kyrRc = rc;
  gPort->kyrFrameVDC = frameVDC;
  gPort->kyrDebugFont = font;
  gPort->screenRes = -1;
}

void UxGraphicsMgr_SetScreenRes(int32_t res) {
  UxPort* p = gPort;
  p->screenRes = res;
  if (!p->kyrRc) return;
  const float h = res == c640by480 ? 480.0f : 448.0f;
  p->screenMTX = p->kyrRc->Calculate2dDrawMatrix(KyrMath::Vector2(0.0f, 0.0f), KyrMath::Vector2(640.0f, h));
  if (!p->kyrFrameVDC) return;
  if (KyrEngine::DrawMatrixUpload* m = p->kyrRc->AddDrawMatrixUpload(p->kyrFrameVDC)) m->SetMtx(p->screenMTX);
}

void UxGraphicsMgr_MoveTo(int16_t x, int16_t y) {
  gPort->penLoc.x = x;
  gPort->penLoc.y = y;
}

void UxGraphicsMgr_MoveRel(int16_t dx, int16_t dy) {
  gPort->penLoc.x = static_cast<int16_t>(gPort->penLoc.x + dx);
  gPort->penLoc.y = static_cast<int16_t>(gPort->penLoc.y + dy);
}

void UxGraphicsMgr_Destroy() {}
