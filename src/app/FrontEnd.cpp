#include "app/FrontEnd.h"

#include "app/core/FrontEndTextures.h"
#include "app/core/GameLinks.h"
#include "app/core/HyApp.h"
#include "app/standins/Screens.h"
#include "game/audio/Audio.h"
#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/PacketTemplates.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "common/KyrEngine/ZGC.h"
#include "common/fw/GameScrnNodes.h"
#include "common/fw/PadMgr.h"
#include "common/fw/UxAssetMgr.h"
#include "common/fw/UxFrontEndMgr.h"
#include "common/fw/UxGameMgr.h"
#include "common/fw/UxGraphicsMgr.h"
#include "common/fw/UxMemoryPool.h"
#include "common/fw/UxScreenMgr.h"
#include "common/fw/UxStringMgr.h"
#include "common/fw/UxTextMgr.h"
#include "common/fw/UxViewDefMgr.h"
#include "frontend/FeDB.h"
#include "frontend/save/SaveRules.h"
#include "frontend/screens/CardScreens.h"
#include "frontend/screens/ScreenTables.h"
#include "platform/gs/libgraph.h"

uint32_t gFrontEndFrames[9] = {};

namespace {

int g_fePadIndex = 0;

void CheckedFeInit(bool loadFeAdb, const char* label) {
  if (!g_HyApp->FeInit(loadFeAdb, label)) PhaseFailed("the front end", true);
}

// The state's database current, its screen table and a fresh front-end pool.
void SelectScreens(int db, const UxScreenInfo* table, uint32_t count) {
  HyApp& a = *g_HyApp;
  // The framework works on this application object's table of databases.
  if (gAssetDefs != a.assetDefsTbl) UxAssetMgr_Init(a.assetDefsTbl);
  UxAssetMgr_SetAssetDef(db);
  UxScreenMgr_SetScreenInfoTable(table, count);
  const auto& fw = a.memStore.config.fwConfig;
  UxFrontEndMgr_SetPool(a.memStore.fePoolPtr, static_cast<uint32_t>(fw.poolSize), static_cast<uint32_t>(fw.numBlocks));
  if (!gCurPool) PhaseFailed("the front end's memory pool");
}

void LoadFrontEndFonts() {
  HyApp& a = *g_HyApp;
  if (a.txManStatic && !a.fonts.LoadFrontEndFonts(&a.zfs, a.txManStatic, &a.memStore.gameHeapAllocator))
    PhaseFailed("the front end", true);
}

void InitFrontEnd() {
  HyApp& a = *g_HyApp;
  a.assetDefsTbl[0] = static_cast<UxAssetDef*>(a.memStore.feAdb);
  SelectScreens(0, gScreenObjInfoTable, cScreenMax);
  LoadFrontEndFonts();
  CreateFrontEndTextureManager(cFrontEndState);
  UxAssetMgr_InitKmis(a.assetDefsTbl[0]);
  UxAssetMgr_InitKtis(a.assetDefsTbl[0]);
  a.fonts.InitFontAssets();
  a.fonts.SyncFonts();
  if (!a.uxApp.bootState) InitMemoryCardIcon();
}

void HandleFrontEndStateInit() {
  HyApp& a = *g_HyApp;
  const bool moviePending = a.feMovieFlag != 100;
  CheckedFeInit(!moviePending, "frontEnd");
  a.Engine_Initialize();
  gPadMgr.Reset();
  if (moviePending) {
    a.sound->EnterMovie();
    PlayVictoryOrMakingOfMovie();
    a.sound->ExitMovie();
    CheckedFeInit(true, "frontEnd");
    a.Engine_Initialize();
    gPadMgr.Reset();
  }
  a.FeBackgroundLoad("FrontEndLevel");
  InitFrontEnd();
}

void HandleGameStateInit() {
  SelectScreens(1, gInGameScreenObjInfoTable, cInGameScreenMax);
  g_HyApp->fonts.InitFontAssets();
  g_HyApp->fonts.SyncFonts();
}

void HandleCreditsStateInit() {
  SelectScreens(2, gCreditsScreenObjInfoTable, cCreditsScreenMax);
  g_HyApp->fonts.InitFontAssets();
  g_HyApp->fonts.SyncFonts();
}

void HandleIntroStateInit() {
  HyApp& a = *g_HyApp;
  a.assetDefsTbl[3] = static_cast<UxAssetDef*>(a.memStore.introAdb);
  SelectScreens(3, gIntroScreenObjInfoTable, cIntroScreenMax);
  if (!a.FeInit(false, "intro")) PhaseFailed("the intro", true);
  a.Engine_Initialize();
  a.FeBackgroundLoad(nullptr);
  LoadFrontEndFonts();
  CreateFrontEndTextureManager(cIntroState);
  a.fonts.InitFontAssets();
  a.fonts.SyncFonts();
  // No frame has run yet: the port is given the engine here, so that the
  // in-game, credits and intro databases' models are prepared on its render
  // context and texture manager as they are taken up.
  UxGraphicsMgr_SyncPort(a.rc, a.doubleVDC[a.rc->iFrame & 1], a.debugFont);
  for (int db = 1; db <= 3; ++db) {
    UxAssetMgr_InitKmis(a.assetDefsTbl[db]);
    UxAssetMgr_InitKtis(a.assetDefsTbl[db]);
  }
  UxMemoryMgr_InitTempPool(a.memStore.cardPoolPtr, MemStore::kCardPoolSize, nullptr);
}

}  // namespace

int DetermineNextNode(int state) {
  switch (state) {
    case cFrontEndState: {
      FeDB& db = g_HyAppFeDB;
      const HyPlayerFile* file = TmpGetTempPlayerFile();
      const bool seasonGoesOn = db.mode == cModeSeason && file->activeWorldTour && !db.quitSeason;
      if (!seasonGoesOn && db.option != cOptPlayMovie) db.quitSeason = 0;
      return cNodeMainMenuID;
    }
    case cPreGameState: return g_HyApp->restartFlag ? cNodePreRaceInfoID : cNodePreRaceFlyThruID;
    case cPauseGameState: return cNodePauseGameMenuID;
    case cPostGameState: return g_HyAppFeDB.mode == cModeRescue ? cNodePostRaceOptionsID : cNodePostRaceTauntsID;
    case cCreditsState: return cNodeCreditsID;
    case cLoadingFrontEndState: return cNodeLoadingFrontEndID;
    case cIntroState: return NeedToDisplayBootScreen() ? cNodeBootMemCardCheckID : cNodeCheckForGameFilesID;
    case cGameState: return cNodeUndefined;
    case cPreDemoState: return cNodeExitFluff | cNodeGameID;
    default: return cNodeUndefined;
  }
}

const char* FrontEndMoviePath(int32_t flag) {
  static const char* const kVictoryMovies[8] = {
      "cdrom0:/MOVIES/USA.PSS;1",    "cdrom0:/MOVIES/FRANCE.PSS;1", "cdrom0:/MOVIES/SWEDEN.PSS;1",
      "cdrom0:/MOVIES/SPAIN.PSS;1",  "cdrom0:/MOVIES/RUSSIA.PSS;1", "cdrom0:/MOVIES/ITALY.PSS;1",
      "cdrom0:/MOVIES/BRAZIL.PSS;1", "cdrom0:/MOVIES/JAPAN.PSS;1"};
  return flag >= 0 && flag < 8 ? kVictoryMovies[flag] : flag == 99 ? "cdrom0:/MOVIES/MAKING.PSS;1" : nullptr;
}

void PlayVictoryOrMakingOfMovie() {
  HyApp& a = *g_HyApp;
  const char* path = FrontEndMoviePath(a.feMovieFlag);
  a.feMovieFlag = 100;
  if (!path) return;
  if (a.MoviePlayerInit()) gGameLinks.playMovie(path, 90, 30);
  a.WarmBootZEngine();
}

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
  const int32_t result = UxFrontEndMgr_Run(state);
  if (state == cFrontEndState || state == cPreGameState || state == cPauseGameState || state == cPostGameState)
    gPadMgr.Reset();
  gPadMgr.SetCombineJoyLeftAndDPad(0);
  return result;
}

void DoInitFrontEnd(int state, int* node, int* previous) {
  sceGsSyncPath(0, 0);
  switch (state) {
    case cFrontEndState: HandleFrontEndStateInit(); break;
    case cPreGameState:
    case cPauseGameState:
    case cPostGameState:
    case cLoadingFrontEndState:
    case cPreDemoState: HandleGameStateInit(); break;
    case cCreditsState: HandleCreditsStateInit(); break;
    case cIntroState: HandleIntroStateInit(); break;
    default: break;
  }
  UxStringMgr_SetTable(500);
  UxFontMgr_SetFontColorTable(600);
  UxViewDefMgr_SetTable(700);
  *previous = cNodeUndefined;
  *node = DetermineNextNode(state);
}

void DoEnterFrontEnd(int state) {
  if (state == cFrontEndState) g_HyApp->FeBackgroundEnter();
}

void DoExitFrontEnd(int state) {
  if (state == cFrontEndState) g_HyApp->FeBackgroundExit();
}

void DoFrontEndPreDraw() {}

void DoFrontEndPostDraw() {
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

void DoInitDemo() {}
void DebugStub() {}

void DoFrontEndBkgndProcess() {
  const int state = g_HyApp->uxApp.appState;
  if (state >= 0 && state < 9) ++gFrontEndFrames[state];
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
