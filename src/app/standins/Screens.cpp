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

// The riders' places at the start and finish of each track (degrees about z).
struct TauntPlace {
  KyrMath::Vector3 pre;
  float preAngle;
  KyrMath::Vector3 post;
  float postAngle;
};
const TauntPlace kTauntPlaces[9] = {
    {{0.0f, 0.0f, 0.0f}, 0.0f, {0.0f, 0.0f, 0.0f}, 0.0f},
    {{-0.251f, -64.766f, 3.093f}, -8.0f, {5900.139f, 2210.403f, -856.287f}, 107.0f},
    {{-54.817f, 9.393f, 3.043f}, -90.0f, {5641.4f, -1513.489f, -607.734f}, 82.5f},
    {{-64.626f, -4.508f, 3.05f}, -98.0f, {7328.248f, -864.49f, -1044.508f}, 86.5f},
    {{24.273f, -1.897f, -27.65f}, 82.0f, {-3182.114f, 1912.306f, -959.643f}, 59.5f},
    {{-89.162f, -9.785f, -29.916f}, -72.5f, {4775.534f, 3340.071f, -754.432f}, 146.5f},
    {{-24.584f, -8.426f, -0.64f}, -90.0f, {-2505.295f, 873.301f, -940.801f}, -73.5f},
    {{21.542f, -0.776f, 3.146f}, 82.0f, {-2590.536f, 4032.91f, -684.586f}, -140.0f},
    {{39.88f, 1.478f, 3.178f}, 86.0f, {-1163.852f, 4611.289f, -741.869f}, 122.5f},
};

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
    const TauntPlace& p = kTauntPlaces[track];
    const KyrMath::Vector3& at = finish ? p.post : p.pre;
    KyrMath::Matrix44 m(KyrMath::Matrix33::RZ((finish ? p.postAngle : p.preAngle) * 3.14159265f / 180.0f));
    m.m[3][0] = at.x;
    m.m[3][1] = at.y;
    m.m[3][2] = at.z;
    w->presentation.PresRider(0)->SetMtx(m);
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
