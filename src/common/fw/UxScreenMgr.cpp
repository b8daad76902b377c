#include "common/fw/UxScreenMgr.h"

#include <cstring>

#include "common/KyrCore/ZLog.h"
#include "common/fw/UxMemoryPool.h"
#include "common/fw/UxView.h"
#include "common/fw/UxViewMgr.h"

using KyrCore::zprintf;

const UxNode* gNodeTable = nullptr;
uint32_t gNodeTableCount = 0;
const UxScreenInfo* gCurScreenInfoTable = nullptr;
uint32_t gCurScreenInfoCount = 0;
UxNodeID gCurNodeID = cNodeUndefined;
UxNodeID gPrevNodeID = cNodeUndefined;
uxscreen* gCurScreen = nullptr;
UxMemoryPool* gCurPool = nullptr;

namespace {
const UxNode* Node(UxNodeID node) {
  return gNodeTable && node >= 0 && static_cast<uint32_t>(node) < gNodeTableCount ? &gNodeTable[node] : nullptr;
}

void BeginExit(uxscreen* screen) {
  screen->transitionState = cScreenBeginExitState;
  screen->state = cScreenExitState;
}
}  // namespace

void UxScreenMgr_SetNodeTable(const UxNode* table, uint32_t count) {
  gNodeTable = table;
  gNodeTableCount = table ? count : 0;
}

void UxScreenMgr_SetScreenInfoTable(const UxScreenInfo* table, uint32_t count) {
  gCurScreenInfoTable = table;
  gCurScreenInfoCount = table ? count : 0;
}

UxNodeID UxScreenMgr_GetNextNode(UxNodeID node) {
  const UxNode* n = Node(node);
  return n ? n->nextNodeID : cNodeUndefined;
}

UxNodeID UxScreenMgr_GetPreviousNode(UxNodeID node) {
  const UxNode* n = Node(node);
  return n ? n->prevNodeID : cNodeUndefined;
}

UxScreenID UxScreenMgr_GetScreenID(UxNodeID node) {
  const UxNode* n = Node(node);
  return n ? n->screenID : cNodeUndefined;
}

const UxScreenInfo* UxScreenMgr_GetScreenInfo(UxScreenID id) {
  return gCurScreenInfoTable && id >= 0 && static_cast<uint32_t>(id) < gCurScreenInfoCount ? &gCurScreenInfoTable[id]
                                                                                           : nullptr;
}

void UxScreenMgr_SetNodeState(UxNodeID current, UxNodeID previous) {
  gCurNodeID = current;
  gPrevNodeID = previous;
}

void UxScreenMgr_GetNodeState(UxNodeID* current, UxNodeID* previous) {
  if (current) *current = gCurNodeID;
  if (previous) *previous = gPrevNodeID;
}

uxscreen* UxScreenMgr_InitScreen(UxNodeID node, UxMemoryPool* pool) {
  if (!Node(node)) {
    zprintf("<< err: node %d is not in the screen graph\n", node);
    return nullptr;
  }
  const UxScreenID id = UxScreenMgr_GetScreenID(node);
  const UxScreenInfo* info = UxScreenMgr_GetScreenInfo(id);
  if (!info || info->screenObjSize < sizeof(uxscreen)) {
    zprintf("<< err: node %d names screen %d, which the current screen table does not hold\n", node, id);
    return nullptr;
  }
  if (!pool) {
    zprintf("<< err: no pool for the screen of node %d\n", node);
    return nullptr;
  }
  auto* s = static_cast<uxscreen*>(UxMemoryMgr_AllocatePtr(pool, info->screenObjSize));
  if (!s) return nullptr;
  // The pool's data is not cleared on reset: start every record from zero.
  std::memset(static_cast<void*>(s), 0, info->screenObjSize);
  s->screenID = id;
  s->nodeID = node;
  s->pool = pool;
  s->views = nullptr;
  s->state = cScreenEntryState;
  s->transitionState = cScreenBeginEntryState;
  s->visible = 1;
  s->constructor = info->constructor;
  s->destructor = info->destructor;
  s->transitionProc = info->transitionProc;
  s->processProc = info->processProc;
  s->drawProc = info->drawProc;
  return s;
}

uxscreen* UxScreenMgr_CreateScreen(UxNodeID node, UxMemoryPool* pool) {
  uxscreen* s = UxScreenMgr_InitScreen(node, pool);
  if (s && s->constructor) s->constructor(s);
  return s;
}

bool UxScreenMgr_ProcessScreen(uxscreen* screen, UxNodeID current, UxNodeID* next) {
  screen->transitionState = cScreenUndefinedState;
  switch (screen->state) {
    case cScreenEntryState:
      if (!screen->transitionProc || screen->transitionProc(screen)) screen->state = cScreenProcessState;
      return false;
    case cScreenProcessState: {
      if (!screen->processProc) {
        BeginExit(screen);
        return false;
      }
      UxNodeID r = screen->processProc(screen);
      if (r == cNodeGoForward)
        r = UxScreenMgr_GetNextNode(current);
      else if (r == cNodeGoBack)
        r = UxScreenMgr_GetPreviousNode(current);
      if (r == cNodeUndefined || r == current) r = cNodeIsProcessing;
      if (r != cNodeIsProcessing) BeginExit(screen);
      if (next) *next = r;
      return false;
    }
    case cScreenExitState:
      if (!screen->transitionProc || screen->transitionProc(screen)) screen->state = cScreenDoneState;
      return false;
    case cScreenDoneState:
      return true;
    default:
      return false;
  }
}

void UxScreenMgr_DrawScreen(uxscreen* screen) {
  if (screen->visible && screen->drawProc) screen->drawProc(screen);
}

uxview* UxScreenMgr_FindView(uxscreen* screen, uint16_t id) { return UxViewMgr_FindView(screen->views, id); }

uint32_t UxScreenMgr_GetState(const uxscreen* screen) { return screen->state; }
void UxScreenMgr_SetState(uxscreen* screen, uint32_t state) { screen->state = state; }
bool UxScreenMgr_IsVisible(const uxscreen* screen) { return screen->visible != 0; }
void UxScreenMgr_ShowHide(uxscreen* screen, bool show) { screen->visible = show ? 1 : 0; }

void StdScreenDestructor(uxscreen* screen) { UxViewMgr_DestroyViews(screen->views); }

void StdDrawScreen(uxscreen* screen) {
  if (screen->visible) UxViewMgr_DrawViews(screen->views);
}

int16_t StdTransitionScreen(uxscreen* screen) {
  if (!screen->views) return 1;
  if (screen->state == cScreenEntryState) return UxViewMgr_EntryViews(screen->views);
  if (screen->state == cScreenExitState) return UxViewMgr_ExitViews(screen->views);
  return 1;
}
