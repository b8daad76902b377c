#include "common/fw/UxScreen.h"

namespace {
const UxNode* gNodes = nullptr;
uint32_t gNumNodes = 0;
const UxScreenInfo* gScreenInfos = nullptr;
uint32_t gNumScreenInfos = 0;

const UxNode* Node(UxNodeID node) {
  return gNodes && node >= 0 && static_cast<uint32_t>(node) < gNumNodes ? &gNodes[node] : nullptr;
}
}  // namespace

void UxScreenMgr_SetNodeTable(const UxNode* table, uint32_t count) {
  gNodes = table;
  gNumNodes = table ? count : 0;
}

void UxScreenMgr_SetScreenInfoTable(const UxScreenInfo* table, uint32_t count) {
  gScreenInfos = table;
  gNumScreenInfos = table ? count : 0;
}

UxNodeID UxScreenMgr_GetNextNode(UxNodeID node) {
  const UxNode* n = Node(node);
  return n ? n->nextNodeID : cNodeUndefined;
}

UxNodeID UxScreenMgr_GetPreviousNode(UxNodeID node) {
  const UxNode* n = Node(node);
  return n ? n->prevNodeID : cNodeUndefined;
}

const UxScreenInfo* UxScreenMgr_GetScreenInfo(UxScreenID id) {
  return gScreenInfos && id >= 0 && static_cast<uint32_t>(id) < gNumScreenInfos ? &gScreenInfos[id] : nullptr;
}
