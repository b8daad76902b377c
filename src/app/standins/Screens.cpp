#include "app/standins/Screens.h"

#include <cstdio>

#include "app/core/HyApp.h"
#include "app/core/UxGameViewTypes.h"
#include "common/fw/GameScrnNodes.h"
#include "common/fw/PadMgr.h"
#include "common/fw/UxScreenMgr.h"
#include "common/fw/UxViewDefMgr.h"
#include "common/fw/UxViewTypes.h"
#include "common/fw/UxScreenPresentation.h"
#include "game/presentation/LevelPresCamInfo.h"
#include "game/race/HyBaseGame.h"
#include "game/race/HyCamera.h"
#include "game/race/Players.h"
#include "game/world/HyWorld.h"

namespace {

StandinScreen* AsStandin(uxscreen* s) { return reinterpret_cast<StandinScreen*>(s); }

const char* NodeTitle(UxNodeID node) {
  static const char* const kTitles[cNodesMax] = {
      "MAIN MENU",       "MODE SELECT",     "RACE TYPE",       "RACE TYPE",        "RESCUE TYPE",
      "SEASON",          "NEW SEASON",      "SEASON LIST",     "PLAYERS",          "NAME ENTRY",
      "RIDER SELECT",    "CRAFT SELECT",    "TRACK SELECT",    "RESCUE SELECT",    "OPTIONS",
      "SOUND OPTIONS",   "GAME OPTIONS",    "CONTROLLER",      "MEMORY CARD",      "LOAD RECORDS",
      "LOAD PLAYER",     "SAVE",            "DELETE FILES",    "RESET RECORDS",    "RECORDS",
      "LOADING",         "FLY-THROUGH",     "TAUNTS",          "RACE INFO",        "GET READY",
      "TAUNTS",          "PAUSED",          "OPTIONS",         "CONTROLLER",       "RESULTS",
      "LOADING",         "STANDINGS",       "NEW RECORD",      "UNLOCKED",         "CRAFT",
      "FAILED",          "RACE OVER",       "SAVE",            "QUIT",             "CREDITS",
      "MEMORY CARD",     "GAME FILES",      "INTRO",           "LOADING"};
  return node >= 0 && node < cNodesMax ? kTitles[node] : "";
}

// The presentation around a race, at its least: the shots of the level's
// camera groups, the first presentation rider taunting at its place.
constexpr int kFlyThruShot = 10, kStartTauntShot = 11, kFinishTauntShot = 13;

HyWorld* PresWorld() {
  HyApp& a = *g_HyApp;
  return a.game && a.game->world ? a.game->world : a.world;
}

// The first presentation rider at the track's place, put into a state.
void Taunt(bool finish, int state) {
  HyWorld* w = PresWorld();
  if (!w || w->presentation.NumPresRiders() == 0) return;
  const int track = gStandinScreensTrack >= 1 && gStandinScreensTrack <= 8 ? gStandinScreensTrack : 0;
  if (track) {
    const LevelPresCamInfo& p = GetLevelPresCamInfo(track);
    w->presentation.PresRider(0)->SetMtx(
        finish ? PlaceMatrix(p.postRiderPos[0], p.postRiderOrient[0]) : PlaceMatrix(p.preRiderPos[0], p.preRiderOrient[0]));
  }
  w->ActivatePres();
  w->presentation.SetPresRiderState(0, state);
}

// The presentation films through the first human's chase camera, held
// still by the race while the shots play.
void FilmThroughChaseCamera() {
  HyWorld* w = PresWorld();
  HumanPlayer* h = w && w->GetNumberHumanPlayers() > 0 ? w->GetHumanPlayer(0) : nullptr;
  HyGame::HyCamera* cam = h ? h->GetCameraMan() : nullptr;
  if (!cam) return;
  cam->SetMode(HyGame::HyCamera::cModeExplicit);
  w->presentation.InitPresCamera(cam->GetEssentialCamera());
}

}  // namespace

int gStandinScreensTrack = 0;

void StandinScreenInit(uxscreen* screen) {
  StandinScreen* s = AsStandin(screen);
  s->frames = 0;
  s->countDownV = nullptr;
  const UxViewDef* def = UxViewDefMgr_LoadViewDef(screen->screenID);
  const bool own = def != nullptr;
  if (!def) def = UxViewDefMgr_LoadViewDef(cStandinViewDefID);
  screen->views = def ? UxViewDefMgr_InitViewObjects(def, screen->pool) : nullptr;
  if (!own) {
    if (uxview* title = UxScreenMgr_FindView(screen, 5000)) UxDynamicTextView_SetText(title, NodeTitle(screen->nodeID));
  }
  gPadMgr.FocusPad(-1);

  HyApp& a = *g_HyApp;
  switch (screen->nodeID) {
    case cNodePreRaceFlyThruID:
      FilmThroughChaseCamera();
      CutToCam(kFlyThruShot);
      a.EnterPreRace();
      break;
    case cNodePreRaceTauntsID:
      CutToCam(kStartTauntShot);
      Taunt(false, PresentationRider::cStartLineState);
      break;
    case cNodePostRaceTauntsID: {
      FilmThroughChaseCamera();
      CutToCam(kFinishTauntShot);
      const bool won = a.game && a.game->GetRank(0) == 1;
      Taunt(true, won ? PresentationRider::cFinishLineWinState : PresentationRider::cFinishLineLoseState);
      break;
    }
    case cNodePreRaceInfoID: a.EnterStartingLine(); break;
    case cNodePreRaceStartID:
      s->countDownV = own ? UxScreenMgr_FindView(screen, 5000) : nullptr;
      a.BeginCountDown();
      break;
    default: break;
  }
}

UxNodeID StandinScreenProcess(uxscreen* screen) {
  StandinScreen* s = AsStandin(screen);
  const int32_t frame = s->frames++;
  const ButtonState taps = gPadMgr.GetFocusedPadTap();
  const bool cross = (taps & PAD_CROSS) != 0;
  const bool passed = frame + 1 >= cStandinPassFrames || cross;
  // The scenes around the race stay alive: the world runs every frame.
  const UxNodeID node = screen->nodeID;
  if (node == cNodePreRaceFlyThruID || node == cNodePreRaceTauntsID || node == cNodePostRaceTauntsID)
    if (HyWorld* w = PresWorld()) w->Process();
  switch (screen->nodeID) {
    case cNodeLoadingGameID: return frame >= 1 ? cNodeGoForward : cNodeIsProcessing;
    // The scenes play while the screens pass as they always have (a few
    // frames or Cross), so the race's start keeps its time.
    case cNodePreRaceFlyThruID:
    case cNodePreRaceTauntsID:
    case cNodePostRaceTauntsID:
    case cNodePreRaceInfoID: return passed ? cNodeGoForward : cNodeIsProcessing;
    case cNodePreRaceStartID: {
      bool go;
      if (s->countDownV) {
        const auto* cd = reinterpret_cast<const UxCountdownView*>(s->countDownV);
        go = cd->numIntervalsPassed > cd->attr.startNumber;
      } else {
        go = frame + 1 >= 3 * cStandinPassFrames;
      }
      if (!go) return cNodeIsProcessing;
      g_HyApp->EnterRace();
      return cNodeExitFluff | cNodeGameID;
    }
    case cNodeOverallInfoID:
    case cNodeNewRecordID:
    case cNodeUnlockedID:
    case cNodeCraftAttributesID:
    case cNodeFailedID: return cross ? UxNodeID{cNodePostRaceOptionsID} : UxNodeID{cNodeIsProcessing};
    case cNodePostRaceOptionsID: return cross ? cNodeExitFluff : cNodeIsProcessing;
    case cNodeQuitConfirmID:
      if (cross) return cNodeExitFluff;
      return (taps & PAD_TRIANGLE) ? cNodeGoBack : cNodeIsProcessing;
    case cNodeOptionMenuID:
      if (cross) return cNodeMemCardOptID;
      return (taps & PAD_TRIANGLE) ? UxNodeID{cNodeMainMenuID} : UxNodeID{cNodeIsProcessing};
    default:
      if (cross)
        return UxScreenMgr_GetNextNode(screen->nodeID) != cNodeUndefined ? cNodeGoForward : cNodeGoBack;
      return (taps & PAD_TRIANGLE) ? cNodeGoBack : cNodeIsProcessing;
  }
}

void MainMenuInit(uxscreen* screen) {
  StandinScreenInit(screen);
  // The dock's master shot, held on its first frame.
  CutToCam(0);
  CutToFrameAndPause(0, false);
}

UxNodeID MainMenuProcess(uxscreen* screen) {
  AsStandin(screen)->frames++;
  const ButtonState taps = gPadMgr.GetFocusedPadTap();
  if (taps & PAD_SQUARE) return cNodeOptionMenuID;
  if (taps & PAD_SELECT) return cNodeNameEntryID;
  return (taps & (PAD_START | PAD_CROSS)) ? UxNodeID{cNodeLoadingGameID} : UxNodeID{cNodeIsProcessing};
}
