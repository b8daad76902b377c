// The game manager: owns the main loop and walks the application through its
// states (intro, front end, game load, pre-game, the game's frames, pause,
// post-game, loading the front end, the attract demo and its credits) by
// calling the procedures of the bound UxApp record.
#pragma once

#include "common/fw/UxApp.h"

// The bound record; null until UxGameMgr_Init.
extern UxApp* gApp;

// Binds the record and resets it: intro state, flags clear (replay and pad
// kept), no file information, every procedure slot but initProc and
// postPeriodProc cleared.
void UxGameMgr_Init(UxApp* app, PadMgr* padMgr);
// The main loop. Returns when terminateProcess is set, and at once when no
// record is bound or a per-frame procedure that the loop calls untested is
// missing (UxGameMgr_MissingFrameProc).
void UxGameMgr_Run();
void UxGameMgr_SetAppState(int state);
// Sets credits and demoMode (the main menu's attract time-out).
void UxGameMgr_SetDemoMode();
void UxGameMgr_SetFileInfo(int card, const char* fileName, const char* shortTitle);
void UxGameMgr_SetRecordsInfo(int card);

// The name of the first of the six per-frame slots that the frame loop calls
// without a test (processPadsProc, soundProc, processProc, preDrawProc,
// drawProc, postDrawProc) that is not installed; null when all are.
const char* UxGameMgr_MissingFrameProc(const UxApp* app);
