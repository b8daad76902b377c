#include "common/fw/UxDialog.h"

#include <cstring>

#include "common/fw/PadMgr.h"
#include "common/fw/UxGameMgr.h"
#include "common/fw/UxScreenMgr.h"
#include "common/fw/UxStdBeep.h"
#include "common/fw/UxViewDefMgr.h"
#include "common/fw/UxViewMgr.h"

uxdialog* gCurDialog = nullptr;
UxDialogGetPadProc gStdModalDialogGetPadProc = nullptr;

void UxDialogMgr_Init(UxDialogGetPadProc padProc) {
  gStdModalDialogGetPadProc = padProc;
  gCurDialog = nullptr;
}

uxdialog* UxDialogMgr_InitDialog(int32_t viewDefID, UxScreenID screenID, uxscreen* parent) {
  const UxScreenInfo* info = UxScreenMgr_GetScreenInfo(screenID);
  if (!info || !parent || !parent->pool || info->screenObjSize < sizeof(uxdialog)) return nullptr;
  auto* d = static_cast<uxdialog*>(UxMemoryMgr_AllocatePtr(parent->pool, info->screenObjSize));
  if (!d) return nullptr;
  std::memset(d, 0, info->screenObjSize);
  d->viewDefID = viewDefID;
  uxscreen& s = d->dialog;
  s.constructor = info->constructor;
  s.destructor = info->destructor;
  s.transitionProc = info->transitionProc;
  s.processProc = info->processProc;
  s.drawProc = info->drawProc;
  s.screenID = screenID;
  s.pool = parent->pool;
  s.visible = 1;
  s.views = nullptr;
  s.state = cScreenEntryState;
  d->screen = parent;
  return d;
}

uxdialog* UxDialogMgr_PoseDialog(int32_t viewDefID, UxScreenID screenID, uxscreen* parent, uint32_t exitMask) {
  if (!parent || !parent->pool) return nullptr;
  UxMemoryPoolState saved;
  UxMemoryMgr_GetState(parent->pool, &saved);
  uxdialog* d = UxDialogMgr_InitDialog(viewDefID, screenID, parent);
  if (!d) return nullptr;
  d->exitMask = exitMask;
  d->pads = d->exitPads = 0;
  d->memPoolState = saved;
  gCurDialog = d;
  d->data = nullptr;
  d->processHook = nullptr;
  if (d->dialog.constructor) {
    const uint32_t slot = gPort ? gPort->curSlot : 0;
    if (gPort) gPort->curSlot = gPort->dialogSlot;
    d->dialog.constructor(&d->dialog);
    if (gPort) gPort->curSlot = slot;
  }
  return d;
}

uxdialog* UxDialogMgr_PosingDialog() { return gCurDialog; }

bool UxDialogMgr_DoDialog(uxdialog* dialog, UxNodeID node, UxNodeID* next) {
  uxscreen& s = dialog->dialog;
  switch (s.state) {
    case cScreenEntryState:
      if (!s.transitionProc || s.transitionProc(&s)) s.state = cScreenProcessState;
      break;
    case cScreenProcessState: {
      if (!s.processProc) {
        s.state = cScreenExitState;
        break;
      }
      UxNodeID r = s.processProc(&s);
      if (r == cNodeGoForward)
        r = UxScreenMgr_GetNextNode(node);
      else if (r == cNodeGoBack)
        r = UxScreenMgr_GetPreviousNode(node);
      if (r != cNodeUndefined && r != node) {
        if (next) *next = r;
        if (r != cNodeIsProcessing) s.state = cScreenExitState;
      } else if (next) {
        *next = cNodeIsProcessing;
      }
      break;
    }
    case cScreenExitState:
      if (!s.transitionProc || s.transitionProc(&s)) s.state = cScreenDoneState;
      break;
    case cScreenDoneState:
      // Putting the pool back frees the dialog and its views at once.
      gCurDialog = nullptr;
      UxMemoryMgr_SetState(s.pool, &dialog->memPoolState);
      break;
    default:
      break;
  }
  return false;
}

void UxDialogMgr_ExitDialog(uxdialog* dialog, uint32_t pads) {
  dialog->exitPads = pads;
  dialog->dialog.state = cScreenExitState;
}

void StdModalDialogInit(uxscreen* screen) {
  auto* d = reinterpret_cast<uxdialog*>(screen);
  const UxViewDef* def = UxViewDefMgr_LoadViewDef(d->viewDefID);
  screen->views = def ? UxViewDefMgr_InitViewObjects(def, screen->pool) : nullptr;
}

UxNodeID StdModalDialogProcess(uxscreen* screen) {
  auto* d = reinterpret_cast<uxdialog*>(screen);
  uint32_t bits = 0;
  if (gStdModalDialogGetPadProc)
    bits = gStdModalDialogGetPadProc();
  else if (gApp && gApp->padMgr)
    bits = gApp->padMgr->GetFocusedPadTap();
  d->pads = bits;
  const UxNodeID r = d->processHook ? d->processHook(d, bits) : cNodeIsProcessing;
  if (r != cNodeIsProcessing) return r;
  if (bits & d->exitMask) {
    UxStdBeep(cUxBeepDialogClosed);
    d->exitPads = bits & 0xFFFFu;
    screen->state = cScreenExitState;
  }
  return cNodeIsProcessing;
}

void StdModalDialogDraw(uxscreen* screen) {
  if (screen->visible) UxViewMgr_DrawViews(screen->views);
}

void StdModalDialogDestroy(uxscreen* screen) { UxViewMgr_DestroyViews(screen->views); }
