// The screen records that screens and the modal dialog share: node codes,
// screen states, the screen-info and node records and the uxscreen head.
// The screen manager's operations on them are in UxScreenMgr.h.
#pragma once

#include <cstdint>

#include "common/fw/UxGraphicsMgr.h"

struct uxview;
struct uxscreen;
struct UxMemoryPool;

using UxNodeID = UxID;
using UxScreenID = UxID;

enum UxNodes : int32_t {
  cNodeUndefined = -1,
  cNodeIsProcessing = -2,
  cNodeGoForward = -3,
  cNodeGoBack = -4,
  cNodeGameNodesBaseID = 0,
  cNodeGameID = 32767,
  cNodeExitFluff = 32768,
};

enum UxScreenStates : uint32_t {
  cScreenEntryState = 0,
  cScreenProcessState = 1,
  cScreenExitState = 2,
  cScreenDoneState = 3,
  cScreenBeginEntryState = 4,
  cScreenBeginExitState = 5,
  cScreenUndefinedState = 6,
};

using UxScreenProc = void (*)(uxscreen* screen);
using UxScreenTransitionProc = int16_t (*)(uxscreen* screen);
using UxScreenProcessProc = UxNodeID (*)(uxscreen* screen);

struct UxNode {
  UxNodeID nodeID;
  UxNodeID nextNodeID;
  UxNodeID prevNodeID;
  UxScreenID screenID;
};

struct UxScreenInfo {
  uint32_t screenObjSize;
  UxScreenProc constructor;
  UxScreenProc destructor;
  UxScreenTransitionProc transitionProc;
  UxScreenProcessProc processProc;
  UxScreenProc drawProc;
};

struct uxscreen {
  UxScreenID screenID;
  UxNodeID nodeID;
  UxMemoryPool* pool;
  uxview* views;
  uint32_t state;
  uint32_t transitionState;
  uint32_t visible;
  UxScreenProc constructor;
  UxScreenProc destructor;
  UxScreenTransitionProc transitionProc;
  UxScreenProcessProc processProc;
  UxScreenProc drawProc;
};
