// The game's procedures that the game manager calls through the UxApp
// record: start-up and per-cycle set-up of the UI, the game frame's pad,
// sound, process and draw steps with the pause on Start, the load and
// pre-game steps, and the attract-demo hooks.
#pragma once

#include <cstdint>

// Fills the record's slots (the front-end ones from the front-end shell) and
// clears pauseAfterPeriods. False, with a message, when one of the per-frame
// procedures that the main loop calls without a test is missing.
bool InitGameMgrProcs();
// The game options' defaults; no pad has opened the pause menu.
void InitGameOptions();

void DoInit(uint16_t bootState);
void DoProcessPads();
void DoSound();
void DoProcess();
void DoPreDraw();
void DoDraw();
void DoPostDraw();
void DoPrePeriod();
void DoPostPeriod();
void DoLoadGame();
void DoPreGame();
void DoPostGame();
void DoExitGame();
void DoPreDemo();
void DoPostDemo();
void DoInitCamera();
