#include "common/fw/UxGameMgr.h"

#include <cstring>

#include "common/KyrCore/ZLog.h"
#include "common/fw/UxGraphicsMgr.h"

UxApp* gApp = nullptr;

void UxGameMgr_Init(UxApp* app, PadMgr* padMgr) {
  gApp = app;
  if (!app) return;
  app->appState = cIntroState;
  app->padMgr = padMgr;
  app->aborted = 0;
  app->gameOver = 0;
  app->periodOver = 0;
  app->demoMode = 0;
  app->credits = 0;
  app->terminateProcess = 0;
  app->pauseAfterPeriods = 0;
  app->bootState = 0;
  app->fileName[0] = '\0';
  app->shortTitle[0] = '\0';
  app->curCard = 0;
  app->curRecordsCard = 0;
  const UxInitProc init = app->initProc;
  const UxProc postPeriod = app->postPeriodProc;
  app->frontEndProc = nullptr;
  app->frontEndInitProc = nullptr;
  app->frontEndEntryProc = app->frontEndExitProc = nullptr;
  app->frontEndPreDrawProc = app->frontEndPostDrawProc = app->frontEndScreenEntryProc = app->frontEndScreenExitProc =
      app->frontEndBkgndProcessProc = app->loadGameProc = app->preGameProc = app->postGameProc = app->exitGameProc =
          app->prePeriodProc = app->processOSProc = app->processPadsProc = app->soundProc = app->processProc =
              app->preDrawProc = app->postDrawProc = app->drawProc = app->preDemoProc = app->postDemoProc =
                  app->beepProc = nullptr;
  app->initProc = init;
  app->postPeriodProc = postPeriod;
}

void UxGameMgr_SetAppState(int state) {
  if (gApp) gApp->appState = static_cast<uint16_t>(state);
}

void UxGameMgr_SetDemoMode() {
  if (!gApp) return;
  gApp->credits = 1;
  gApp->demoMode = 1;
}

void UxGameMgr_SetFileInfo(int card, const char* fileName, const char* shortTitle) {
  if (!gApp) return;
  gApp->curCard = card;
  std::strncpy(gApp->fileName, fileName ? fileName : "", sizeof gApp->fileName - 1);
  gApp->fileName[sizeof gApp->fileName - 1] = '\0';
  std::strncpy(gApp->shortTitle, shortTitle ? shortTitle : "", sizeof gApp->shortTitle - 1);
  gApp->shortTitle[sizeof gApp->shortTitle - 1] = '\0';
}

void UxGameMgr_SetRecordsInfo(int card) {
  if (gApp) gApp->curRecordsCard = card;
}

const char* UxGameMgr_MissingFrameProc(const UxApp* app) {
  if (!app->processPadsProc) return "processPadsProc";
  if (!app->soundProc) return "soundProc";
  if (!app->processProc) return "processProc";
  if (!app->preDrawProc) return "preDrawProc";
  if (!app->drawProc) return "drawProc";
  if (!app->postDrawProc) return "postDrawProc";
  return nullptr;
}

namespace {

void Call(UxProc proc) {
  if (proc) proc();
}

// One game: the pre-game step, its periods of frames, the pause between
// periods and the post-game step; played again while replay is set at its end.
void PlayGame(UxApp* app) {
  do {
    app->appState = cGameState;
    app->aborted = app->gameOver = app->periodOver = app->replay = 0;
    if (app->demoMode) Call(app->preDemoProc);
    Call(app->preGameProc);
    if (app->frontEndProc)
      app->aborted = static_cast<uint16_t>(app->frontEndProc(app->demoMode ? cPreDemoState : cPreGameState));

    while (!app->gameOver && !app->aborted) {
      app->appState = cGameState;
      app->periodOver = 0;
      Call(app->prePeriodProc);
      while (!app->aborted && !app->gameOver && !app->periodOver) {
        Call(app->processOSProc);
        app->processPadsProc();
        app->soundProc();
        app->processProc();
        app->preDrawProc();
        UxGraphicsMgr_SyncPort();
        app->drawProc();
        app->postDrawProc();
      }
      if (app->demoMode) app->aborted = 1;  // a demo plays one period
      Call(app->postPeriodProc);
      if (app->pauseAfterPeriods && !app->demoMode && !app->gameOver && !app->aborted && app->frontEndProc)
        app->aborted = static_cast<uint16_t>(app->frontEndProc(cPauseGameState));
    }

    Call(app->postGameProc);
    if (app->frontEndProc && !app->aborted && !app->demoMode) app->frontEndProc(cPostGameState);
  } while (app->replay);
}

}  // namespace

void UxGameMgr_Run() {
  UxApp* app = gApp;
  if (!app) return;
  if (const char* missing = UxGameMgr_MissingFrameProc(app)) {
    KyrCore::zprintf("UxGameMgr_Run: %s is not installed; the main loop does not start\n", missing);
    return;
  }

  if (app->initProc) app->initProc(0);
  if (app->frontEndProc) app->frontEndProc(cIntroState);

  while (!app->terminateProcess) {
    if (app->frontEndProc) {
      while (app->frontEndProc(cFrontEndState) != 0 && !app->terminateProcess) {
      }
    }
    if (app->terminateProcess) break;

    app->appState = cGameState;
    app->bootState = 1;
    Call(app->loadGameProc);

    for (;;) {
      PlayGame(app);
      if (app->frontEndProc) app->frontEndProc(cLoadingFrontEndState);
      Call(app->exitGameProc);
      if (app->demoMode) {
        if (app->frontEndProc && app->credits) {
          if (app->initProc) app->initProc(1);
          app->frontEndProc(cCreditsState);
        }
        app->demoMode = 0;
        app->credits = 0;
        Call(app->postDemoProc);
      }
      // A replay asked for after the loading screen plays the game again
      // without a new load.
      if (!app->replay) break;
    }

    if (app->terminateProcess) break;
    if (app->initProc) app->initProc(1);
  }
}
