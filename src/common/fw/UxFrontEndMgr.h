// The front-end manager: runs the screen graph for one application state.
// Each screen is built in the front-end pool, which is reset for every
// screen, stepped once a frame between the application's per-frame
// procedures, drawn (with a posed modal dialog over it), and replaced by the
// node it returns until a node with cNodeExitFluff set ends the run.
//
// The main menu's attract wrapper also lives here: it counts main-menu
// frames without a tap on any pad and, after cAttractIdleFrames of them,
// sets demo mode and goes to the loading node.
#pragma once

#include <cstdint>

#include "common/fw/UxApp.h"
#include "common/fw/UxScreenMgr.h"

// Creates the front-end pool over the buffer as gCurPool (the block count
// taken as 16 bits); null pool, with a diagnostic, when the buffer cannot
// hold one.
void UxFrontEndMgr_SetPool(void* buffer, uint32_t size, uint32_t numBlocks);

// Runs the screen graph for the state: the application's init procedure
// chooses the first node. 0 when the run ended at the game node, else 1.
// The run also ends (after the frame) once the record's terminateProcess
// is set, and, with a diagnostic, when a node's screen cannot be created
// (a node outside the graph, a screen type the state's table lacks, a pool
// without room).
int32_t UxFrontEndMgr_Run(int state);

// The attract wrapper of the main menu.
constexpr int32_t cAttractIdleFrames = 900;
constexpr UxNodeID cAttractLoadingNode = 25;  // LoadingGame
extern int32_t g_demoCnt;

// The main menu's own procedures and the procedure that puts the player's
// selections back to their defaults before the demo; installed by the
// application.
void UxFrontEndMgr_SetAttractProcs(UxScreenProc mainMenuInit, UxScreenProcessProc mainMenuProcess,
                                   UxProc preDemo);
// The main menu's Init, then the counter to cAttractIdleFrames.
void AttractMainMenuInit(uxscreen* screen);
// The main menu's Process; while it stays, a tap on any pad puts the
// counter back, otherwise it counts down and at zero demo mode is set, the
// selections reset and the loading node returned.
UxNodeID AttractMainMenuProcess(uxscreen* screen);
