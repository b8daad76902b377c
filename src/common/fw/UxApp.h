// The UI framework's application record: the state flags, the current
// application state, memory-card file information, the pad manager and the
// application's procedures, which the game manager calls through it.
#pragma once

#include <cstdint>

class PadMgr;

// Application states (stored 16-bit).
enum AppStates : uint16_t {
  cFrontEndState = 0,
  cPreGameState = 1,
  cPauseGameState = 2,
  cPostGameState = 3,
  cCreditsState = 4,
  cLoadingFrontEndState = 5,
  cIntroState = 6,
  cGameState = 7,
  cPreDemoState = 8,
  cAppStates_MaxStates = 9,
};

// Procedure slots; a null slot is not installed.
using UxInitProc = void (*)(uint16_t bootState);
using UxFrontEndProc = int32_t (*)(int state);
using UxFrontEndInitProc = void (*)(int state, int* node, int* previous);
using UxStateProc = void (*)(int state);
using UxProc = void (*)();

struct UxApp {
  uint16_t aborted;            // the current game is being left
  uint16_t gameOver;           // the game has ended
  uint16_t periodOver;         // ends the current period of frames
  uint16_t demoMode;           // the game being played is the attract demo
  uint16_t credits;            // show the credits after the demo
  uint16_t replay;             // play the game again without loading it
  uint16_t pad;                // not used by the framework
  uint16_t terminateProcess;   // end the main loop
  uint16_t pauseAfterPeriods;  // open the pause screens after every period
  uint16_t appState;           // AppStates
  uint16_t bootState;          // 0 until the first game load begins, then 1
  int32_t curCard;
  int32_t curRecordsCard;
  char fileName[32];
  char shortTitle[32];
  PadMgr* padMgr;

  UxInitProc initProc;
  UxFrontEndProc frontEndProc;
  UxFrontEndInitProc frontEndInitProc;
  UxStateProc frontEndEntryProc;
  UxStateProc frontEndExitProc;
  UxProc frontEndPreDrawProc;
  UxProc frontEndPostDrawProc;
  UxProc frontEndScreenEntryProc;
  UxProc frontEndScreenExitProc;
  UxProc frontEndBkgndProcessProc;
  UxProc loadGameProc;
  UxProc preGameProc;
  UxProc postGameProc;
  UxProc exitGameProc;
  UxProc prePeriodProc;
  UxProc postPeriodProc;
  UxProc processOSProc;
  UxProc processPadsProc;
  UxProc soundProc;
  UxProc processProc;
  UxProc preDrawProc;
  UxProc postDrawProc;
  UxProc drawProc;
  UxProc preDemoProc;
  UxProc postDemoProc;
  UxProc beepProc;
};
