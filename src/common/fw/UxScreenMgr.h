// The screen manager: the node graph and the screen-info table in use, the
// node being entered, and the life of one screen (created from a pool, then
// stepped once a frame through entry, process, exit and done).
//
// Node codes a screen's process procedure may return: a node of the graph,
// cNodeUndefined or the current node (stay), cNodeIsProcessing (stay),
// cNodeGoForward / cNodeGoBack (the current node's next / previous link; a
// link of cNodeUndefined stays), or a value with cNodeExitFluff set, which
// leaves the front-end loop (cNodeExitFluff | cNodeGameID starts the game).
#pragma once

#include <cstdint>

#include "common/fw/UxScreen.h"

extern const UxNode* gNodeTable;
extern uint32_t gNodeTableCount;
extern const UxScreenInfo* gCurScreenInfoTable;
extern uint32_t gCurScreenInfoCount;
extern UxNodeID gCurNodeID;
extern UxNodeID gPrevNodeID;
extern uxscreen* gCurScreen;
extern UxMemoryPool* gCurPool;

// The tables in use; the counts bound lookups (a node or screen id outside
// its table finds nothing).
void UxScreenMgr_SetNodeTable(const UxNode* table, uint32_t count);
void UxScreenMgr_SetScreenInfoTable(const UxScreenInfo* table, uint32_t count);
// The node's fields: cNodeUndefined for a node outside the table.
UxNodeID UxScreenMgr_GetNextNode(UxNodeID node);
UxNodeID UxScreenMgr_GetPreviousNode(UxNodeID node);
UxScreenID UxScreenMgr_GetScreenID(UxNodeID node);
// The entry of the current screen-info table, null outside it.
const UxScreenInfo* UxScreenMgr_GetScreenInfo(UxScreenID id);

// The node being entered and the node it was entered from.
void UxScreenMgr_SetNodeState(UxNodeID current, UxNodeID previous);
void UxScreenMgr_GetNodeState(UxNodeID* current, UxNodeID* previous);

// A screen record of the node's screen type from the pool: the record
// cleared, then screen id, node id, pool, no views, entry state, begin-entry
// transition state, visible and the type's five procedures. The constructor
// is not called. Null (with a diagnostic) for a node outside the table, a
// screen type outside the current table or smaller than uxscreen, no pool,
// or a pool without room.
uxscreen* UxScreenMgr_InitScreen(UxNodeID node, UxMemoryPool* pool);
// The same, then the constructor.
uxscreen* UxScreenMgr_CreateScreen(UxNodeID node, UxMemoryPool* pool);
// One step of the screen's state machine for the current node; the node the
// screen chose (or cNodeIsProcessing) goes to *next when next is given.
// True once the screen is done.
bool UxScreenMgr_ProcessScreen(uxscreen* screen, UxNodeID current, UxNodeID* next);
// The draw procedure, while the screen is visible.
void UxScreenMgr_DrawScreen(uxscreen* screen);
// The view with that id in the screen's chain, null when absent.
uxview* UxScreenMgr_FindView(uxscreen* screen, uint16_t id);
uint32_t UxScreenMgr_GetState(const uxscreen* screen);
void UxScreenMgr_SetState(uxscreen* screen, uint32_t state);
bool UxScreenMgr_IsVisible(const uxscreen* screen);
void UxScreenMgr_ShowHide(uxscreen* screen, bool show);

// The standard procedures: destroy the view chain; draw it while the screen
// is visible; step every view's entry (exit) procedure in the entry (exit)
// state and AND the results (true with no views, and in other states).
void StdScreenDestructor(uxscreen* screen);
void StdDrawScreen(uxscreen* screen);
int16_t StdTransitionScreen(uxscreen* screen);
