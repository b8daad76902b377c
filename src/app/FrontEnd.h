// The front-end procedures that the application installs in the UxApp
// record: the front-end run of each application state (the screen graph
// through the front-end manager) with its per-state set-up, entry, exit,
// background and draw hooks.
#pragma once

#include <cstdint>

int32_t DoFrontEnd(int state);
void DoInitFrontEnd(int state, int* node, int* previous);
void DoEnterFrontEnd(int state);
void DoExitFrontEnd(int state);
void DoFrontEndPreDraw();
void DoFrontEndPostDraw();
void DoFrontEndScreenEntry();
void DoFrontEndScreenExit();
void DoFrontEndBkgndProcess();
// Empty hooks that nothing installs.
void DoInitDemo();
void DebugStub();

// The first node of the state's screen graph.
int DetermineNextNode(int state);
// The pending front-end movie: the victory movie of a rider country (0-7) or
// the making-of movie (99); afterwards no movie is pending (100).
void PlayVictoryOrMakingOfMovie();
// The file of a pending front-end movie flag (as above); null for any other.
const char* FrontEndMoviePath(int32_t flag);

// The 2-D render state of the UI after the frame's 3-D drawing.
void SetFERenderSettings();
// "feAppState = <name>" through the diagnostics when the state changed.
void logFeAppState(int state);

// Front-end frames run so far, per application state.
extern uint32_t gFrontEndFrames[9];
