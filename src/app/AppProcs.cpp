#include "app/AppProcs.h"

#include <cstdio>

#include "app/FrontEnd.h"
#include "app/ProgramLinks.h"
#include "app/UxGameViews.h"
#include "app/core/FrontEndTextures.h"
#include "app/core/HyApp.h"
#include "game/race/HyBaseGame.h"
#include "game/audio/Audio.h"
#include "common/fw/GameScrnNodes.h"
#include "common/fw/PadMgr.h"
#include "common/fw/UxAssetMgr.h"
#include "common/fw/UxCardMgr.h"
#include "common/fw/UxDialog.h"
#include "common/fw/UxFrontEndMgr.h"
#include "common/fw/UxGameMgr.h"
#include "common/fw/UxGraphicsMgr.h"
#include "common/fw/UxMemoryPool.h"
#include "common/fw/UxScreenMgr.h"
#include "common/fw/UxScreenPresentation.h"
#include "common/fw/UxStringMgr.h"
#include "common/fw/UxTextMgr.h"
#include "common/fw/UxViewDefMgr.h"
#include "frontend/FeDB.h"
#include "frontend/FeGameData.h"
#include "frontend/save/SaveFiles.h"
#include "frontend/screens/CardScreens.h"
#include "frontend/screens/MainMenus.h"
#include "platform/mc/Mc.h"

bool InitGameMgrProcs() {
  UxApp& r = g_HyApp->uxApp;
  r.initProc = DoInit;
  r.frontEndProc = DoFrontEnd;
  r.frontEndInitProc = DoInitFrontEnd;
  r.frontEndEntryProc = DoEnterFrontEnd;
  r.frontEndExitProc = DoExitFrontEnd;
  r.frontEndPreDrawProc = DoFrontEndPreDraw;
  r.frontEndPostDrawProc = DoFrontEndPostDraw;
  r.frontEndScreenEntryProc = DoFrontEndScreenEntry;
  r.frontEndScreenExitProc = DoFrontEndScreenExit;
  r.frontEndBkgndProcessProc = DoFrontEndBkgndProcess;
  r.loadGameProc = DoLoadGame;
  r.preGameProc = DoPreGame;
  r.postGameProc = DoPostGame;
  r.exitGameProc = DoExitGame;
  r.prePeriodProc = DoPrePeriod;
  r.postPeriodProc = DoPostPeriod;
  r.processOSProc = nullptr;
  r.processPadsProc = DoProcessPads;
  r.soundProc = DoSound;
  r.processProc = DoProcess;
  r.preDrawProc = DoPreDraw;
  r.postDrawProc = DoPostDraw;
  r.drawProc = DoDraw;
  r.preDemoProc = DoPreDemo;
  r.postDemoProc = DoPostDemo;
  r.beepProc = nullptr;
  r.pauseAfterPeriods = 0;
  if (const char* missing = UxGameMgr_MissingFrameProc(&r)) {
    std::fprintf(stderr, "riptyd: the game's %s is not installed; the main loop cannot run\n", missing);
    return false;
  }
  return true;
}

void InitGameOptions() {
  GameOptions& o = g_HyApp->options;
  o.sound = 1;
  o.surround = 1;
  o.playByPlay = 126;
  o.crowd = 84;
  o.sfx = 126;
  o.music = 126;
  o.pad[0] = o.pad[1] = 0;
  g_HyApp->pauseControllerID = -1;
  g_HyApp->forcePauseFlag = 0;
}

void DoInit(uint16_t bootState) {
  HyApp& a = *g_HyApp;
  if (bootState == 0) {
    // The UI framework's screen, view, metafile and card managers are set up
    // here as they arrive.
    UxGraphicsMgr_Init(nullptr, nullptr, nullptr, 0, 0);
    UxMemoryMgr_Init();
    MemStore& s = a.memStore;
    a.assetDefsTbl[0] = static_cast<UxAssetDef*>(s.feAdb);
    a.assetDefsTbl[1] = static_cast<UxAssetDef*>(s.gameAdb);
    a.assetDefsTbl[2] = static_cast<UxAssetDef*>(s.creditsAdb);
    a.assetDefsTbl[3] = static_cast<UxAssetDef*>(s.introAdb);
    UxAssetMgr_Init(a.assetDefsTbl);
    UxAssetMgr_SetAssetDef(0);
    UxFontMgr_Init();
    UxStringMgr_Init();
    UxViewDefMgr_InitAppViewObjectVTables(gGameViewObjectSizes, gGameViewAttrSizes, gGameViewObjectConstructors,
                                          gGameViewObjectDestructors, gGameViewObjectAssetHandlers);
    UxDialogMgr_Init(nullptr);  // dialogs read the focused pad
    UxScreenMgr_SetNodeTable(gGameNodeTable, cNodesMax);
    UxFrontEndMgr_SetAttractProcs(MainMenuInit, MainMenuProcess, [] { g_HyAppFeDB.PreDemo(); });
    UxScreenPresentation_SetCameraProc(CurrentPresentationCamera);
    sceMcInit();
    UxCardMgr_Init(gFileTypeList, cFileType_Max, gDirName);
    TmpSetUnlockConfig(&s.config.unlockConfig);
    InitGameOptions();
    a.fonts.InitFonts(&s.appHeapAllocator);
  }
  gPort->spaceAfter = 0;
  gPort->font = 0;
  gPort->textColor = 0;
  gPadMgr._padRepeatOnFlag = 1;
  gPadMgr._padRepeatDelay = 30;
  gPadMgr._padRepeatRate = 20;
}

void DoProcessPads() {
  gPadMgr.Process();
  if (gPadMgr.ConnectionChanged()) g_HyApp->forcePauseFlag = 1;
}

void DoSound() { g_HyApp->sound->Process(); }

void DoProcess() {
  HyApp& a = *g_HyApp;
  UxApp& r = a.uxApp;
  const ButtonState taps = gPadMgr.GetAllPadsTapState();
  if (r.demoMode) {
    if (taps != 0 || a.forcePauseFlag) {
      r.credits = 0;
      r.aborted = 1;
      return;
    }
  }
  if (!(taps & PAD_START) && !a.forcePauseFlag) {
    a.Process();
    return;
  }
  if (!r.frontEndProc) return;
  r.appState = cPauseGameState;
  a.pauseControllerID = gPadMgr.GetStartPressedPad();
  r.aborted = static_cast<uint16_t>(r.frontEndProc(cPauseGameState));
  r.appState = cGameState;
  a.forcePauseFlag = 0;
}

void DoPreDraw() {}

void DoDraw() {
  HyApp& a = *g_HyApp;
  switch (a.uxApp.appState) {
    case cFrontEndState:
      a.Engine_SetupForFrame();
      a.FeBackgroundDisplay();
      SetFERenderSettings();
      break;
    case cPreGameState:
      a.Engine_SetupForFrame();
      a.PreRaceDisplay();
      SetFERenderSettings();
      break;
    case cPauseGameState:
    case cPostGameState:
    case cLoadingFrontEndState:
    case cGameState:
      a.Engine_SetupForFrame();
      a.Display();
      SetFERenderSettings();
      if (a.uxApp.appState == cGameState && !a.uxApp.aborted && a.game) a.game->DrawOSD();
      break;
    case cIntroState:
      a.Engine_SetupForFrame();
      SetFERenderSettings();
      break;
    default: break;  // credits, pre-demo
  }
}

void DoPostDraw() { g_HyApp->PostDisplay(); }

void DoPrePeriod() { g_HyApp->restartFlag = 0; }

void DoPostPeriod() {}

void DoLoadGame() {
  g_HyApp->LoadGame();
  g_HyApp->restartFlag = 0;
}

void DoPreGame() {
  HyApp& a = *g_HyApp;
  a.forcePauseFlag = 0;
  CreateFrontEndTextureManager(cGameState);
  if (a.game) {
    a.game->Init();
    a.game->InitOSD();
  }
}

void DoPostGame() {}

void DoExitGame() {}

void DoPreDemo() { g_HyApp->uxApp.gameOver = 1; }

void DoPostDemo() { g_HyAppFeDB.PostDemo(); }

void DoInitCamera() {}
