#include "common/fw/UxFrontEndMgr.h"

#include "common/KyrCore/ZLog.h"
#include "common/fw/PadMgr.h"
#include "common/fw/UxDialog.h"
#include "common/fw/UxGameMgr.h"
#include "common/fw/UxGraphicsMgr.h"
#include "common/fw/UxMemoryPool.h"
#include "common/fw/UxScreenMgr.h"
#include "platform/gs/libgraph.h"

using KyrCore::zprintf;

int32_t g_demoCnt = cAttractIdleFrames;

namespace {
UxScreenProc gMainMenuInit = nullptr;
UxScreenProcessProc gMainMenuProcess = nullptr;
UxProc gPreDemo = nullptr;

void Call(UxProc p) {
  if (p) p();
}

// Draws the posed dialog into the port's dialog slot.
void DrawDialog(uxdialog* dialog) {
  if (gPort) {
    gPort->curSlot = gPort->dialogSlot;
    UxGraphicsMgr_SyncPort();
  }
  dialog->dialog.drawProc(&dialog->dialog);
  if (gPort) {
    gPort->curSlot = gPort->overlaySlot;
    UxGraphicsMgr_SyncPort();
  }
}

// A dialog still posed when its screen goes away: its memory goes back with
// the pool, so it must not stay the posed one.
void DropDialog() {
  if (uxdialog* d = UxDialogMgr_PosingDialog()) {
    if (d->dialog.destructor) d->dialog.destructor(&d->dialog);
    gCurDialog = nullptr;
  }
}
}  // namespace

void UxFrontEndMgr_SetPool(void* buffer, uint32_t size, uint32_t numBlocks) {
  gCurPool = UxMemoryMgr_CreatePool(buffer, static_cast<uint16_t>(numBlocks), size);
}

int32_t UxFrontEndMgr_Run(int state) {
  UxApp* app = gApp;
  if (!app) {
    zprintf("<< err: UxFrontEndMgr_Run without an application record\n");
    return 1;
  }
  UxGameMgr_SetAppState(state);
  UxNodeID node = cNodeUndefined;
  UxNodeID previous = cNodeUndefined;
  if (app->frontEndInitProc) app->frontEndInitProc(state, &node, &previous);
  if (app->frontEndEntryProc) app->frontEndEntryProc(state);

  while (!app->terminateProcess) {
    UxScreenMgr_SetNodeState(node & ~cNodeExitFluff, previous);
    if (node & cNodeExitFluff) {
      sceGsSyncPath(0, 0);
      break;
    }
    sceGsSyncPath(0, 0);
    if (gCurPool) UxMemoryMgr_ResetPool(gCurPool);
    uxscreen* screen = UxScreenMgr_InitScreen(node, gCurPool);
    gCurScreen = screen;
    if (!screen) {
      zprintf("<< err: the screen of node %d cannot be created; the front end ends\n", node);
      node = cNodeExitFluff;
      break;
    }
    if (screen->transitionState == cScreenBeginEntryState) Call(app->frontEndScreenEntryProc);
    if (screen->constructor) screen->constructor(screen);

    previous = node;
    node = cNodeIsProcessing;
    bool done = false;
    while (!done) {
      Call(app->processOSProc);
      Call(app->processPadsProc);
      Call(app->soundProc);
      Call(app->frontEndBkgndProcessProc);

      if (uxdialog* dialog = UxDialogMgr_PosingDialog()) {
        UxDialogMgr_DoDialog(dialog, previous, &node);
      } else {
        done = UxScreenMgr_ProcessScreen(screen, previous, &node);
        if (screen->transitionState == cScreenBeginExitState) Call(app->frontEndScreenExitProc);
      }

      Call(app->frontEndPreDrawProc);
      UxGraphicsMgr_SyncPort();
      Call(app->drawProc);
      if (screen->drawProc) screen->drawProc(screen);
      if (uxdialog* dialog = UxDialogMgr_PosingDialog(); dialog && dialog->dialog.drawProc) DrawDialog(dialog);
      Call(app->frontEndPostDrawProc);

      // Ending the program must not wait for the screen to choose a node.
      if (app->terminateProcess) break;
    }
    if (!done) DropDialog();
    if (screen->destructor) screen->destructor(screen);
  }

  node &= ~cNodeExitFluff;
  if (app->frontEndExitProc) app->frontEndExitProc(state);
  return node == cNodeGameID ? 0 : 1;
}

void UxFrontEndMgr_SetAttractProcs(UxScreenProc mainMenuInit, UxScreenProcessProc mainMenuProcess,
                                   UxProc preDemo) {
  gMainMenuInit = mainMenuInit;
  gMainMenuProcess = mainMenuProcess;
  gPreDemo = preDemo;
}

void AttractMainMenuInit(uxscreen* screen) {
  if (gMainMenuInit) gMainMenuInit(screen);
  g_demoCnt = cAttractIdleFrames;
}

UxNodeID AttractMainMenuProcess(uxscreen* screen) {
  const UxNodeID r = gMainMenuProcess ? gMainMenuProcess(screen) : cNodeIsProcessing;
  if (r != cNodeIsProcessing) return r;
  const bool tapped = gApp && gApp->padMgr && gApp->padMgr->GetAllPadsTapState() != 0;
  if (tapped) {
    g_demoCnt = cAttractIdleFrames;
    return cNodeIsProcessing;
  }
  if (--g_demoCnt > 0) return cNodeIsProcessing;
  g_demoCnt = cAttractIdleFrames;
  UxGameMgr_SetDemoMode();
  Call(gPreDemo);
  return cAttractLoadingNode;
}
