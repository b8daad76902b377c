#include "app/standins/FrontEnd.h"

#include <new>

#include "app/HyApp.h"
#include "frontend/FeDB.h"
#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/PacketTemplates.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/ZGC.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "common/fw/PadMgr.h"
#include "common/fw/UxGameMgr.h"
#include "common/fw/UxAssetMgr.h"
#include "common/fw/UxGraphicsMgr.h"
#include "common/fw/UxStringMgr.h"
#include "common/fw/UxTextMgr.h"
#include "platform/gs/libgraph.h"
#include "platform/video/Vsync.h"

KyrEngine::TextureManager* gFeTextureManager = nullptr;
uint32_t gStandinFrontEndFrames[9] = {};

namespace {

constexpr int cNodeIsProcessing = -2;
constexpr int cNodeGameID = 32767;
constexpr int cNodeExitFluff = 32768;

int g_fePadIndex = 0;
int g_demoCnt = kAttractIdleFrames;

void Call(UxProc p) {
  if (p) p();
}

// The first node of each state's screen graph.
int DetermineNextNode(int state) {
  switch (state) {
    case cFrontEndState: return 0;                                            // MainMenu
    case cPreGameState: return g_HyApp->restartFlag ? 28 : 26;                // PreRaceInfo / PreRaceFlyThru
    case cPauseGameState: return 31;                                          // PauseGameMenu
    case cPostGameState: return g_HyAppFeDB.mode == cModeRescue ? 41 : 30;   // PostRaceOptions / PostRaceTaunts
    case cCreditsState: return 44;                                            // Credits
    case cLoadingFrontEndState: return 35;                                    // LoadingFrontEnd
    case cIntroState: return 46;                                              // CheckForGameFiles
    case cGameState: return -1;
    case cPreDemoState: return cNodeExitFluff | cNodeGameID;
    default: return -1;
  }
}

// One frame of the state's stand-in screen: cNodeIsProcessing to stay, else
// the exit node (cNodeExitFluff, with cNodeGameID to start the game).
int StepScreen(int state, int frame) {
  const ButtonState taps = gPadMgr.GetAllPadsTapState();
  switch (state) {
    case cFrontEndState:
      if (frame == 0) g_demoCnt = kAttractIdleFrames;
      if (taps & (PAD_START | PAD_CROSS)) return cNodeExitFluff | cNodeGameID;
      if (taps) {
        g_demoCnt = kAttractIdleFrames;
      } else if (--g_demoCnt <= 0) {
        g_demoCnt = kAttractIdleFrames;
        UxGameMgr_SetDemoMode();
        g_HyAppFeDB.PreDemo();
        return cNodeExitFluff | cNodeGameID;
      }
      return cNodeIsProcessing;
    case cPauseGameState:
      if (taps & PAD_START) return cNodeExitFluff | cNodeGameID;
      if (taps & PAD_TRIANGLE) return cNodeExitFluff;
      return cNodeIsProcessing;
    case cIntroState: return frame + 1 >= kIntroFrames ? cNodeExitFluff : cNodeIsProcessing;
    case cPreGameState: return frame + 1 >= kPreGameFrames ? cNodeExitFluff | cNodeGameID : cNodeIsProcessing;
    case cPostGameState: return frame + 1 >= kPostGameFrames ? cNodeExitFluff : cNodeIsProcessing;
    case cLoadingFrontEndState: return frame + 1 >= kLoadingFrames ? cNodeExitFluff : cNodeIsProcessing;
    case cCreditsState: return frame + 1 >= kCreditsFrames ? cNodeExitFluff : cNodeIsProcessing;
    default: return cNodeExitFluff;
  }
}

// The front-end loop of one state with its stand-in screen.
int RunFrontEnd(int state) {
  UxApp* app = gApp;
  UxGameMgr_SetAppState(state);
  int node = -1, previous = -1;
  if (app->frontEndInitProc) app->frontEndInitProc(state, &node, &previous);
  if (app->frontEndEntryProc) app->frontEndEntryProc(state);

  if (!app->terminateProcess && !(node & cNodeExitFluff)) {
    sceGsSyncPath(0, 0);
    Call(app->frontEndScreenEntryProc);
    for (int frame = 0;; ++frame) {
      Call(app->processOSProc);
      Call(app->processPadsProc);
      Call(app->soundProc);
      Call(app->frontEndBkgndProcessProc);
      const int next = StepScreen(state, frame);
      if (next != cNodeIsProcessing) Call(app->frontEndScreenExitProc);
      Call(app->frontEndPreDrawProc);
      UxGraphicsMgr_SyncPort();
      Call(app->drawProc);
      Call(app->frontEndPostDrawProc);
      // The credits draw without the frame's flip: pace them by the display.
      if (state == cCreditsState) {
        sceGsSyncV(0);
        sceGsSyncV(0);
      }
      ++gStandinFrontEndFrames[state < 9 ? state : 0];
      if (next != cNodeIsProcessing) {
        node = next;
        break;
      }
      if (app->terminateProcess) break;
    }
  }
  if (node & cNodeExitFluff) sceGsSyncPath(0, 0);
  node &= ~cNodeExitFluff;
  if (app->frontEndExitProc) app->frontEndExitProc(state);
  return node == cNodeGameID ? 0 : 1;
}

void HandleFrontEndStateInit() {
  HyApp& a = *g_HyApp;
  const bool moviePending = a.feMovieFlag != 100;
  if (!a.FeInit(!moviePending, "frontEnd")) PhaseFailed("the front end");
  a.Engine_Initialize();
  gPadMgr.Reset();
  if (moviePending) {
    // No movie player yet: the pending movie is dropped.
    a.sound.EnterMovie();
    a.feMovieFlag = 100;
    if (!a.MoviePlayerInit()) PhaseFailed("the movie");
    a.WarmBootZEngine();
    a.sound.ExitMovie();
    if (!a.FeInit(true, "frontEnd")) PhaseFailed("the front end");
    a.Engine_Initialize();
    gPadMgr.Reset();
  }
  a.FeBackgroundLoad("FrontEndLevel");
  a.assetDefsTbl[0] = static_cast<UxAssetDef*>(a.memStore.feAdb);
  // Registering the table again (database 0 current) keeps the framework on
  // this application object's table.
  UxAssetMgr_Init(a.assetDefsTbl);
  // The fonts' textures go into the static store before the screens' store
  // takes the graphics memory above it.
  if (a.txManStatic) a.fonts.LoadFrontEndFonts(&a.zfs, a.txManStatic, &a.memStore.gameHeapAllocator);
  CreateFrontEndTextureManager(cFrontEndState);
  UxAssetMgr_InitKmis(a.assetDefsTbl[0]);
  UxAssetMgr_InitKtis(a.assetDefsTbl[0]);
  a.fonts.InitFontAssets();
  a.fonts.SyncFonts();
  UxStringMgr_SetTable(500);
  UxFontMgr_SetFontColorTable(600);
}

void HandleIntroStateInit() {
  HyApp& a = *g_HyApp;
  if (!a.FeInit(false, "intro")) PhaseFailed("the intro");
  a.Engine_Initialize();
  a.FeBackgroundLoad(nullptr);
  if (a.txManStatic) a.fonts.LoadFrontEndFonts(&a.zfs, a.txManStatic, &a.memStore.gameHeapAllocator);
  CreateFrontEndTextureManager(cIntroState);
  // The intro's database (3) current for its font assets.
  a.assetDefsTbl[3] = static_cast<UxAssetDef*>(a.memStore.introAdb);
  UxAssetMgr_Init(a.assetDefsTbl);
  UxAssetMgr_SetAssetDef(3);
  a.fonts.InitFontAssets();
  a.fonts.SyncFonts();
}

}  // namespace

void logFeAppState(int state) {
  static int last = -1;
  if (state == last) return;
  last = state;
  static const char* const kNames[] = {"cFrontEndState", "cPreGameState", "cPauseGameState",
                                       "cPostGameState", "cCreditsState", "cLoadingFrontEndState",
                                       "cIntroState",    "cGameState",    "cPreDemoState"};
  KyrCore::zprintf("\n    --> feAppState = %s\n", state >= 0 && state < 9 ? kNames[state] : "unknown");
}

int32_t DoFrontEnd(int state) {
  // After a failed game load there is no race to present: the game is
  // aborted at once and the front end is loaded again.
  if ((state == cPreGameState || state == cPreDemoState) && g_HyApp->gameLoadFailed) return 1;
  if (g_HyApp->memStore.config.systemConfig.logAppFlow) logFeAppState(state);
  gPadMgr.SetCombineJoyLeftAndDPad(1);
  if (state == cFrontEndState) gPadMgr.Reset();
  const int32_t result = RunFrontEnd(state);
  if (state == cFrontEndState || state == cPreGameState || state == cPauseGameState || state == cPostGameState)
    gPadMgr.Reset();
  gPadMgr.SetCombineJoyLeftAndDPad(0);
  return result;
}

void DoInitFrontEnd(int state, int* node, int* previous) {
  sceGsSyncPath(0, 0);
  switch (state) {
    case cFrontEndState: HandleFrontEndStateInit(); break;
    case cIntroState: HandleIntroStateInit(); break;
    default: break;  // the other states keep the phase they run in
  }
  *previous = -1;
  *node = DetermineNextNode(state);
}

void DoEnterFrontEnd(int state) {
  if (state == cFrontEndState) g_HyApp->FeBackgroundEnter();
}

void DoExitFrontEnd(int state) {
  if (state == cFrontEndState) g_HyApp->FeBackgroundExit();
}

void DoFrontEndPreDraw() {}

// Until the real screens exist, each stand-in screen says in debug text
// which state runs and which buttons leave it.
void DrawStandinBanner(int state) {
  HyApp& a = *g_HyApp;
  if (!a.gc || !a.rc) return;
  // By application state: front end, pre-game, pause, post-game, credits,
  // loading the front end, intro, game, pre-demo.
  static const char* const kTitles[] = {"MAIN MENU", "PRE-RACE", "PAUSE", "POST-RACE", "CREDITS",
                                        "LOADING",   "INTRO",    "RACE",  "ATTRACT DEMO"};
  static const char* const kHints[] = {"Start or Cross: start a race", "", "Start: resume   Triangle: quit race",
                                       "", "", "", "", "", ""};
  const int i = state >= 0 && state < 9 ? state : 0;
  KyrEngine::VifDmaConstructor* list = a.rc->GetConstructionVDC();
  // 2-D text only: any camera matrices will do.
  a.gc->SetupForFrame(KyrMath::Matrix44(), KyrMath::Matrix44(), a.doubleVDC[a.rc->iFrame & 1]);
  KyrEngine::Packets::Add_NormalAlpha(list);
  KyrEngine::Packets::Add_ZWrite_OFF(list);
  KyrEngine::Packets::Add_ZTE_OFF(list);
  a.gc->TextHeight(16.0f);
  a.gc->Color(255, 255, 255);
  a.gc->Printf(48.0f, 60.0f, "%s", kTitles[i]);
  a.gc->TextHeight(10.0f);
  a.gc->Color(200, 200, 200);
  if (kHints[i][0]) a.gc->Printf(48.0f, 100.0f, "%s", kHints[i]);
  a.gc->Printf(48.0f, 400.0f, "stand-in screen: the menus are not built yet");
}

void DoFrontEndPostDraw() {
  DrawStandinBanner(g_HyApp->uxApp.appState);
  switch (g_HyApp->uxApp.appState) {
    case cFrontEndState:
    case cPreGameState:
    case cPauseGameState:
    case cPostGameState:
    case cLoadingFrontEndState:
    case cIntroState: g_HyApp->FeBackgroundPostDisplay(); break;
    default: break;
  }
}

void DoFrontEndScreenEntry() {
  if (gFeTextureManager) {
    gFeTextureManager->topAddress = gFeTextureManager->baseAddress;
    gFeTextureManager->high8TopAddress = gFeTextureManager->high8BaseAddress;
    gFeTextureManager->nCluts = 0;
    gFeTextureManager->nTextures = 0;
  }
  gPadMgr.SetPadRepeatDelayRate(20, 7);
}

void DoFrontEndScreenExit() {}

void DoFrontEndBkgndProcess() {
  g_fePadIndex = (g_fePadIndex + 1) % 8;
  if (gPadMgr.ConnectionChanged(g_fePadIndex)) {
    switch (g_HyApp->uxApp.appState) {
      case cFrontEndState:
      case cPreGameState:
      case cPauseGameState:
      case cPostGameState:
      case cIntroState: gPadMgr.Reset(); break;
      default: break;
    }
  }
  g_HyApp->FeBackgroundProcess();
}

void SetFERenderSettings() {
  using namespace KyrEngine;
  RenderContext* rc = g_HyApp->rc;
  UxGraphicsMgr_SyncPort(rc, g_HyApp->doubleVDC[rc->iFrame & 1], g_HyApp->debugFont);
  VifDmaConstructor* list = rc->GetConstructionVDC();
  Packets::AddRef(list, zref_AlphaContext, &comPck_NormalAlpha, 6);
  Packets::AddRef(list, zref_FrameBufferContext, &comPck_ZWrite_OFF, 3);
  Packets::AddRef(list, zref_TestContext, &comPck_ZTE_OFF, 3);
  UxGraphicsMgr_SetScreenRes(c640by448);
}

void CreateFrontEndTextureManager(int) {
  HyApp& a = *g_HyApp;
  gFeTextureManager = nullptr;
  gPort->kyrTexMan = nullptr;
  if (!a.txManStatic) return;
  void* mem = a.memStore.gameHeapAllocator.zmallocAligned(sizeof(KyrEngine::TextureManager), 4);
  if (!mem) return;
  gFeTextureManager = new (mem) KyrEngine::TextureManager(50, a.txManStatic->topAddress,
                                                          &a.memStore.gameHeapAllocator,
                                                          a.txManStatic->high8TopAddress);
  gPort->kyrTexMan = gFeTextureManager;
}
