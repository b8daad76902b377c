// The dialog manager: one modal dialog posed over the current screen, built
// from a view definition in the screen's pool. It takes over input until a
// pad in its exit mask is pressed, and its memory goes back to the pool when
// its exit transition ends.
#pragma once

#include <cstdint>

#include "common/fw/UxMemoryPool.h"
#include "common/fw/UxScreen.h"

struct uxdialog;

using UxDialogProcessHook = UxNodeID (*)(uxdialog* dialog, uint32_t pads);
using UxDialogGetPadProc = uint32_t (*)();

struct uxdialog {
  uxscreen dialog;       // the dialog's own screen record
  uxscreen* screen;      // the parent screen
  int32_t viewDefID;     // the view definition of its views
  uint32_t pads;         // the pad bits it saw this frame
  uint32_t exitMask;     // pad bits that close it
  uint32_t exitPads;     // the bits that closed it
  void* data;            // free for the screen
  UxDialogProcessHook processHook;
  UxMemoryPoolState memPoolState;  // the parent pool before the dialog
};

extern uxdialog* gCurDialog;
extern UxDialogGetPadProc gStdModalDialogGetPadProc;

// Stores the pad procedure and clears the posed dialog.
void UxDialogMgr_Init(UxDialogGetPadProc padProc);
// Poses a dialog of screen type screenID (of the current screen-info table)
// over the parent; the dialog, or null when the parent has no pool, the
// screen type is unknown or the pool has no room.
uxdialog* UxDialogMgr_PoseDialog(int32_t viewDefID, UxScreenID screenID, uxscreen* parent, uint32_t exitMask);
uxdialog* UxDialogMgr_PosingDialog();
// One step of the dialog's state machine; always false.
bool UxDialogMgr_DoDialog(uxdialog* dialog, UxNodeID node, UxNodeID* next);
// Records the bits as exitPads and starts the exit.
void UxDialogMgr_ExitDialog(uxdialog* dialog, uint32_t pads);
// Allocates the dialog record from the parent's pool and fills its screen
// head; null when there is no memory.
uxdialog* UxDialogMgr_InitDialog(int32_t viewDefID, UxScreenID screenID, uxscreen* parent);

// The standard modal dialog's procedures (its screen-info entry).
void StdModalDialogInit(uxscreen* dialog);
UxNodeID StdModalDialogProcess(uxscreen* dialog);
void StdModalDialogDraw(uxscreen* dialog);
void StdModalDialogDestroy(uxscreen* dialog);
