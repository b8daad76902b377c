/*
 * Plays the scenes that lead from the loaded course to the start, and the riders' reactions after
 * the finish. Each scene is a pair: an Init that loads the views, picks the pad and sets the
 * starting state, and a Process that runs per frame and answers cNodeIsProcessing until the scene
 * may be left. The shots borrow the first human's chase camera, so the presentation has to be off
 * before the panel's Init warps the cameras behind the craft for the count-down. Both taunt scenes
 * share gTaunts and step it from the first rider to the second to done; their Inits must set it
 * before their Process reads it.
 */
#include "frontend/screens/RaceScreens.h"

#include <cstdio>
#include <cstring>

#include "app/core/HyApp.h"
#include "app/core/UxGameViewTypes.h"
#include "game/audio/Audio.h"
#include "common/Ondel/WaterDomain.h"
#include "common/fw/GameScrnNodes.h"
#include "common/fw/PadMgr.h"
#include "common/fw/UxGraphicsMgr.h"
#include "common/fw/UxScreenMgr.h"
#include "common/fw/UxScreenPresentation.h"
#include "common/fw/UxStringMgr.h"
#include "common/fw/UxTextMgr.h"
#include "common/fw/UxViewTypes.h"
#include "frontend/FeDB.h"
#include "frontend/save/SaveRules.h"
#include "frontend/screens/PauseMenu.h"
#include "frontend/screens/ScreenConventions.h"
#include "game/presentation/LevelPresCamInfo.h"
#include "game/presentation/Presentation.h"
#include "game/presentation/PresentationCameraMan.h"
#include "game/presentation/PresentationRider.h"
#include "game/race/HyBaseGame.h"
#include "game/race/HyCamera.h"
#include "game/race/Players.h"
#include "game/world/HyWorld.h"

// Starts with whose turn set to 2 (done) and no riders counted, so a taunt step taken before any
// Init would find nothing to wait for.
TauntState gTaunts = {{0, 1}, 2, 0, {PresentationRider::cFinishLineLoseState, PresentationRider::cFinishLineLoseState}};

namespace {

// On the information panel the highlight marks the human racers' rows; the normal colour is for
// the two lines drawn by Info_DrawProc.
constexpr int32_t cColorHighlight = 7;
constexpr int32_t cColorNormal = 10;
// Extra water simulated around the shot's target and the next shot's.
constexpr float kShotWaterRadius = 700.0f;
// The coming shot's target gets this much smaller region while the current shot is still playing,
// so its water is already being simulated before the cut.
constexpr float kNextShotWaterRadius = 50.0f;
constexpr int kShotEnded = 3;

// Indexed by track - 1, since track ids start at 1: track 3 is entry 2, RED ROCK CANYON.
const char* const kTrackDisplayNames[8] = {"MIRROR LAKE", "BAYOU RUN",  "RED ROCK CANYON", "JUNGLE FALLS",
                                           "ICE FLOES",   "BIG SURF",   "SUNKEN CITY",     "HARBOUR LIGHTS"};

// The result can be null, when there is no application or neither it nor its game has a world, so
// callers test it before use.
HyWorld* PresWorld() {
  if (!g_HyApp) return nullptr;
  HyApp& a = *g_HyApp;
  return a.game && a.game->world ? a.game->world : a.world;
}

// A null world gives a null camera manager, which lets callers make one test for both.
PresentationCameraMan* CamMan(HyWorld* w) { return w ? w->presentation.GetPresCamMan() : nullptr; }

// Rescue mode has no use for these scenes: the fly-through and the start taunts jump to the panel,
// the panel passes after one step, and the finish taunts jump to the post-game menu.
bool Rescue() { return g_HyAppFeDB.mode == cModeRescue; }

bool CrossTapped() { return (gPadMgr.GetFocusedPadTap() & PAD_CROSS) != 0; }

// When both players picked the same rider, one presentation rider stands for both, and the taunt
// scenes leave out the second turn.
bool TwoPlayersOnDifferentRiders() {
  const FeDB& fe = g_HyAppFeDB;
  return fe.numPlayers == 2 && fe.rider != fe.rider2;
}

// A valid requested shot and presentation riders to film.
bool PresentationReady(HyWorld* w) {
  // The order of the tests matters: a camera manager is found only through a world, so w is known
  // to be non-null by the time its riders are counted.
  PresentationCameraMan* cm = CamMan(w);
  return cm && cm->RequestedCamIsValid() && w->presentation.NumPresRiders() > 0;
}

void SwitchPresentationOff(HyWorld* w) {
  if (w) w->DeactivatePres();
}

// The presentation films through the first human's chase camera, which the
// race holds still while the shots play.
void FilmThroughChaseCamera(HyWorld* w) {
  // Without a world, a human player or that player's camera, nothing is changed. The camera is put
  // in explicit mode before it is handed over, so that the chase logic and the presentation do not
  // both steer it.
  HumanPlayer* h = w && w->GetNumberHumanPlayers() > 0 ? w->GetHumanPlayer(0) : nullptr;
  HyGame::HyCamera* cam = h ? h->GetCameraMan() : nullptr;
  if (!cam) return;
  cam->SetMode(HyGame::HyCamera::cModeExplicit);
  w->presentation.InitPresCamera(cam->GetEssentialCamera());
}

// Places presentation rider `which` (0 or 1) at the track's start or finish.
void PlaceRider(HyWorld* w, int which, bool finish) {
  // Track ids run from 1, so 0 or an id past the table leaves the rider where it stands instead of
  // reading outside the camera data.
  const int track = static_cast<int>(g_HyAppFeDB.GetTrack());
  if (track < 1 || track >= FeDB::cNumTracks) return;
  // `which` is the taunt slot and index the presentation rider in it. With one rider loaded, slot
  // 1 holds index 1, which fails the range test, so callers may place both slots without counting
  // the riders first.
  const int index = gTaunts.riders[which];
  if (index < 0 || index >= w->presentation.NumPresRiders()) return;
  PresentationRider* r = w->presentation.PresRider(index);
  if (!r) return;
  const LevelPresCamInfo& info = GetLevelPresCamInfo(track);
  // The position and orientation come from the slot, not the rider's index, so the two starting or
  // finishing spots stay the same whoever stands on them.
  const KyrMath::Matrix44 m = finish ? PlaceMatrix(info.postRiderPos[which], info.postRiderOrient[which])
                                     : PlaceMatrix(info.preRiderPos[which], info.preRiderOrient[which]);
  r->SetMtx(m);
}

void SetRiderState(HyWorld* w, int which, int state) { w->presentation.SetPresRiderState(gTaunts.riders[which], state); }

// The rider has played its clip of the state to the end. A rider without a
// clip of that state never enters it: its taunt counts as done at once, so
// the scene does not wait for it.
bool RiderDone(HyWorld* w, int which, int state) {
  const int r = gTaunts.riders[which];
  const PresentationRider* rider = r >= 0 && r < w->presentation.NumPresRiders() ? w->presentation.PresRider(r) : nullptr;
  if (!rider || !rider->IsSetUp() || rider->NumAnimsOfType(state) == 0) return true;
  // Both tests are needed. A rider that has moved to another state may have a finished clip there,
  // and that must not count as the end of this one.
  return w->presentation.GetPresRiderState(r) == state && w->presentation.IsActiveAnimComplete(r);
}

// The listener follows the presentation camera.
void ListenFromCamera(HyWorld* w) {
  // Called after the world has stepped, so the sound uses this frame's camera. The second argument
  // is the vector from camera to target, passed at its full length, not as a unit vector.
  PresentationCameraMan* cm = CamMan(w);
  if (!cm || !g_HyApp || !g_HyApp->sound) return;
  const KyrMath::Vector3 pos = cm->GetCameraPos();
  const KyrMath::Vector3 target = cm->GetTargetPos();
  g_HyApp->sound->ProcessPres(pos, KyrMath::Vector3(target.x - pos.x, target.y - pos.y, target.z - pos.z));
}

void ExtraWaterAround(HyWorld* w, const KyrMath::Vector3& centre, float radius) {
  if (OndelEngine::WaterDomain* water = w->GetWaterDomain()) water->AddDynamicWaterSimulationRegion(centre, radius);
}

// Empty text draws nothing, which is how the panel leaves out a second line. The box starts at 320
// - 300 = 20 and is 600 wide, so it is centred on x = 320.
void DrawCentredLine(int16_t y, const char* text) {
  if (!text || !*text) return;
  constexpr int kWidth = 600;
  UxGraphicsMgr_MoveTo(320 - kWidth / 2, y);
  UxTextMgr_DrawText(text, -1, kWidth, cTextCenter);
}

}  // namespace

const char* TrackDisplayName(int track) { return track >= 1 && track <= 8 ? kTrackDisplayNames[track - 1] : ""; }

// ---- Fly-through (26) ----

void PreRaceFlyThruInit(uxscreen* screen) {
  // The cast holds because head is the first member of the screen record; head has to stay first
  // in these structs.
  auto* s = reinterpret_cast<PreRaceFlyThruScreen*>(screen);
  Screen_LoadViews(screen);
  gPadMgr.FocusPad(-1);
  HyWorld* w = PresWorld();
  // The layer hands the chase camera to its camera manager as well.
  if (w) FilmThroughChaseCamera(w);
  // The cut follows the camera hand-over above, so the first shot already films through the chase
  // camera.
  CutToCam(cLevelFlyThruShot);
  if (g_HyApp) g_HyApp->EnterPreRace();
  s->delay = 0;
}

UxNodeID PreRaceFlyThruProcess(uxscreen* screen) {
  auto* s = reinterpret_cast<PreRaceFlyThruScreen*>(screen);
  // Tested before the world is stepped, so in rescue mode no fly-through frame is run.
  if (Rescue()) return cNodePreRaceInfoID;
  HyWorld* w = PresWorld();
  UxNodeID result = cNodeIsProcessing;
  // Checked again on every frame, not just at Init: if the requested shot becomes invalid or the
  // riders are gone, the presentation is switched off and the scene ends.
  if (PresentationReady(w)) {
    PresentationCameraMan* cm = CamMan(w);
    // The world steps first, so the play state tested next belongs to this frame. A shot that has
    // ended or is paused finishes the scene.
    w->Process();
    if (cm->GetCurrentPlayState() != kShotEnded && !cm->CamIsPaused()) {
      ExtraWaterAround(w, cm->GetTargetPos(), kShotWaterRadius);
      KyrMath::Vector3 nextTarget(0.0f, 0.0f, 0.0f), nextPos(0.0f, 0.0f, 0.0f);
      if (cm->GetTargetAndPosForNextCam(nextTarget, nextPos)) ExtraWaterAround(w, nextTarget, kNextShotWaterRadius);
      ListenFromCamera(w);
    } else {
      result = cNodeGoForward;
    }
    while (s->delay > 0) {
      ExtraWaterAround(w, cm->GetTargetPos(), kShotWaterRadius);
      w->Process();
      --s->delay;
    }
  } else {
    SwitchPresentationOff(w);
    result = cNodeGoForward;
  }
  // Cross overrides whatever the shot decided. The presentation stays on here because the taunts
  // still film with it; if they are left out, PreRaceInfoInit switches it off.
  if (CrossTapped()) result = cNodeGoForward;
  if (result != cNodeGoForward) return result;
  const FeDB& fe = g_HyAppFeDB;
  // Single races have start taunts, and so do season events other than free ride. In the remaining
  // cases the scene skips node 27 and names the information panel directly.
  const bool taunts = fe.mode == cModeSingle || (fe.mode == cModeSeason && fe.event != cEventFreeRide);
  return taunts ? cNodeGoForward : UxNodeID{cNodePreRaceInfoID};
}

// ---- Start-line taunts (27) ----

void PreRaceTauntsInit(uxscreen* screen) {
  auto* s = reinterpret_cast<PreRaceTauntsScreen*>(screen);
  s->delay = 0;
  s->player1StartTauntDone = s->player2StartTauntDone = 0;
  Screen_LoadViews(screen);
  gPadMgr.FocusPad(-1);
  CutToCam(cLevelStartTauntPlayer1);
  HyWorld* w = PresWorld();
  // The fly-through may have switched the presentation off. The turn is then set to done, and the
  // first step of the Process goes forward without waiting for a clip.
  if (w && w->presentation.IsActive()) {
    gTaunts.numPresRiders = w->presentation.NumPresRiders();
    PlaceRider(w, 0, false);
    PlaceRider(w, 1, false);
    SetRiderState(w, 0, PresentationRider::cStartLineState);
    // While the first rider taunts, the second idles. With a single rider loaded there is no
    // second state to set.
    if (gTaunts.numPresRiders == 2) SetRiderState(w, 1, PresentationRider::cIdleLoopState);
    gTaunts.focusState = 0;
  } else {
    gTaunts.focusState = 2;
  }
  // The fly-through's sound ends here and the crafts stay silent during the taunts;
  // PreRaceInfoInit starts the craft sounds again.
  if (g_HyApp && g_HyApp->sound) {
    g_HyApp->sound->ExitFlyThrough();
    g_HyApp->sound->StopCraftSounds();
  }
}

UxNodeID PreRaceTauntsProcess(uxscreen*) {
  if (Rescue()) return cNodePreRaceInfoID;
  HyWorld* w = PresWorld();
  // Leaving by Cross switches the presentation off just as the normal end of the scene does.
  if (CrossTapped()) {
    SwitchPresentationOff(w);
    return cNodeGoForward;
  }
  if (!w) return cNodeGoForward;
  w->Process();
  UxNodeID result = cNodeIsProcessing;
  // The turn goes 0, 1, 2, or straight from 0 to 2 when there is one player, both share a rider,
  // or fewer than two riders are loaded. Reaching 2 does not leave at once: the default case does
  // that on the next frame.
  switch (gTaunts.focusState) {
    case 0:
      if (RiderDone(w, 0, PresentationRider::cStartLineState)) {
        if (TwoPlayersOnDifferentRiders()) {
          if (gTaunts.numPresRiders >= 2) {
            gTaunts.focusState = 1;
            // The camera cut and the riders' swap go together: the second starts its taunt as the
            // first drops back to idling.
            CutToCam(cLevelStartTauntPlayer2);
            SetRiderState(w, 1, PresentationRider::cStartLineState);
            if (gTaunts.numPresRiders == 2) SetRiderState(w, 0, PresentationRider::cIdleLoopState);
          } else {
            gTaunts.focusState = 2;
          }
        } else {
          gTaunts.focusState = 2;
        }
      }
      break;
    case 1:
      if (RiderDone(w, 1, PresentationRider::cStartLineState)) gTaunts.focusState = 2;
      break;
    default:
      SwitchPresentationOff(w);
      result = cNodeGoForward;
      break;
  }
  ListenFromCamera(w);
  return result;
}

// ---- Information (28) ----

void PreRaceInfoLines(char line1[64], char line2[64]) {
  const FeDB& fe = g_HyAppFeDB;
  // Both lines are emptied first, so a race type without a case leaves a blank panel, and a combo
  // race outside the season keeps its second line empty.
  line1[0] = line2[0] = 0;
  switch (fe.raceType) {
    case cRaceTypeCombo:
      std::snprintf(line1, 64, "%s", "COMBINED TRICK AND TIME = WINNER");
      if (fe.mode == cModeSeason) {
        const int track = static_cast<int>(fe.GetTrack());
        int needed = 0;
        if (track >= 1 && track <= 8 && fe.difficulty >= 0 && fe.difficulty <= 2) {
          const HyPlayerFile* file = TmpGetTempPlayerFile();
          // The table's goal is made an int before the subtraction so that the difference can go
          // negative. A goal of 5000 with 3200 points gives 1800; with 5600 points it gives -600,
          // which the floor below turns into 0. A missing player file counts as no points.
          needed = static_cast<int>(fe.levelGoalTable[track - 1][fe.difficulty][fe.raceType].pointsNeeded) -
                   (file ? file->currentPointTotal : 0);
        }
        if (needed < 0) needed = 0;
        std::snprintf(line2, 64, "YOU NEED %d MORE SEASON POINTS TO CONTINUE", needed);
      }
      break;
    case cRaceTypeTrick:
      std::snprintf(line1, 64, "%s", "TRICKS = TIME");
      std::snprintf(line2, 64, "%s", "RUN OUT OF TIME, GAME OVER");
      break;
    case cRaceTypeTime:
      if (fe.numPlayers == 2) {
        std::snprintf(line1, 64, "%s", "GATES = BOOST");
        std::snprintf(line2, 64, "%s", "STEAL BOOST FROM YOUR FRIEND");
      } else {
        std::snprintf(line1, 64, "%s", "THIS ONE'S ALL ABOUT SPEED");
        std::snprintf(line2, 64, "%s", "GATES = BOOST");
      }
      break;
    default: break;
  }
}

// The lines are built anew at each draw, so they follow the current race data and need no storage
// of their own. The port's font, colour and spacing are set before drawing because DrawCentredLine
// does not set them.
void Info_DrawProc(uxview*) {
  char line1[64], line2[64];
  PreRaceInfoLines(line1, line2);
  gPort->font = 18;
  gPort->textColor = cColorNormal;
  gPort->spaceAfter = 0;
  DrawCentredLine(350, line1);
  DrawCentredLine(375, line2);
}

namespace {

// Views 5004 to 5021 fill items 0 to 17 of the record; the last two of its 20 items stay empty.
constexpr uint16_t cInfoFirstID = 5004;
constexpr int cInfoViews = 18;

// Both ends are included: 5025 to 5027 covers three views.
void ShowRange(uxscreen* s, int first, int last, bool show) {
  for (int id = first; id <= last; ++id) Screen_ShowID(s, static_cast<uint16_t>(id), show);
}

// The five records of the track in a time or trick race.
void FillRecordTable(uxscreen* screen, bool trick) {
  const FeDB& fe = g_HyAppFeDB;
  const int track = static_cast<int>(fe.GetTrack());
  const HyRecordFile* rec = TmpGetTempRecordFile();
  if (!rec || track < 1 || track > 8) return;
  // The tables hold five places per track, one track after the other: track 3 uses entries 10 to
  // 14.
  const int first = (track - 1) * 5;
  for (int i = 0; i < 5; ++i) {
    const int e = first + i;
    // One byte longer than a stored name and zero-filled, so a name that fills its whole field
    // still ends in a terminator.
    char name[kSaveNameSize + 1] = {};
    std::memcpy(name, trick ? rec->recordTrickPlayers[e] : rec->recordRacePlayers[e], kSaveNameSize);
    const int rider = trick ? rec->recordTrickRiders[e] : rec->recordRaceRiders[e];
    char value[cUxNumberBufferSize + 16];
    if (trick) UxTextMgr_FormatNumber(value, static_cast<int32_t>(rec->recordTrickScores[e]));
    else FormatTime(value, rec->recordRaceTimes[e]);
    // The columns are runs of five views: names from 5038, riders from 5043, times or scores from
    // 5048. Third place is therefore 5040, 5045 and 5050.
    Screen_SetText(UxScreenMgr_FindView(screen, static_cast<uint16_t>(5038 + i)), name);
    Screen_SetText(UxScreenMgr_FindView(screen, static_cast<uint16_t>(5043 + i)),
                   rider >= 0 && rider < FeDB::cNumRiders ? fe.characterNames[rider] : "");
    Screen_SetText(UxScreenMgr_FindView(screen, static_cast<uint16_t>(5048 + i)), value);
  }
}

}  // namespace

void PreRaceInfoInit(uxscreen* screen) {
  auto* s = reinterpret_cast<PreRaceInfoScreen*>(screen);
  FeDB& fe = g_HyAppFeDB;
  Screen_LoadViews(screen);
  HyWorld* w = PresWorld();
  // The panel can be reached from the fly-through, from the taunts or by a restart, so it ends the
  // presentation itself. This must come before the cameras are warped further down.
  SwitchPresentationOff(w);
  if (Rescue()) {
    // Rescue mode shows none of the panel, but the rest of this Init still runs, because the
    // starting line has to be entered in any case.
    for (uxview* v = screen->views; v; v = v->nextView) Screen_Show(v, false);
  }
  for (int i = 0; i < cPreRaceInfoItems; ++i) s->menuItems[i] = {nullptr, 0};
  for (int i = 0; i < cInfoViews; ++i) {
    const uint16_t id = static_cast<uint16_t>(cInfoFirstID + i);
    s->menuItems[i] = {UxScreenMgr_FindView(screen, id), id};
  }
  Screen_SetText(UxScreenMgr_FindView(screen, 5053), fe.GetTrackName());
  static const char* const kDifficulty[3] = {"AMATEUR", "PRO", "EXPERT"};
  Screen_SetText(UxScreenMgr_FindView(screen, 5055),
                 fe.difficulty >= 0 && fe.difficulty <= 2 ? kDifficulty[fe.difficulty] : "");
  if (uxview* v = UxScreenMgr_FindView(screen, 5054)) v->drawProc = Info_DrawProc;

  if (!Rescue()) {
    // Time and trick races swap the racers' list (5001 to 5021) for the record table (5028 to
    // 5053). A combo race keeps the list and fills it from the world's players.
    if (fe.raceType == cRaceTypeTrick || fe.raceType == cRaceTypeTime) {
      const bool trick = fe.raceType == cRaceTypeTrick;
      ShowRange(screen, 5001, 5021, false);
      ShowRange(screen, 5025, 5027, false);
      Screen_SetText(UxScreenMgr_FindView(screen, 5028), trick ? "TOP 5 TRICK SCORES" : "TOP 5 RACE TIMES");
      ShowRange(screen, 5028, 5053, true);
      Screen_ShowID(screen, trick ? 4999 : 4998, true);
      if (trick) Screen_SetText(UxScreenMgr_FindView(screen, 5032), UxStringMgr_GetString(225));
      FillRecordTable(screen, trick);
    } else if (w) {
      // Eight is the room between the columns: markers start at 5006 and names at 5014, so a ninth
      // marker would land on the first name.
      const int racers = w->GetNumberTotalPlayers() < 8 ? w->GetNumberTotalPlayers() : 8;
      for (int i = 0; i < racers; ++i) {
        BasePlayer* p = w->GetPlayer(i);
        if (!p) continue;
        uxview* marker = UxScreenMgr_FindView(screen, static_cast<uint16_t>(5006 + i));
        uxview* name = UxScreenMgr_FindView(screen, static_cast<uint16_t>(5014 + i));
        Screen_Show(marker, true);
        Screen_Show(name, true);
        if (p->IsCpuPlayer()) {
          Screen_SetText(name, fe.ConvertCountryToName(p->playerInfo.name));
          continue;
        }
        // Index 1 is the second human only if the world has more than one; in a one-player race it
        // does not take the second player's name.
        const bool second = i == 1 && w->GetNumberHumanPlayers() > 1;
        char text[16];
        // Cut at seven characters, which fits the 16-byte buffer. Without a loaded player file the
        // text is "Player 1" or "Player 2".
        if (fe.playerFileLoaded) std::snprintf(text, sizeof text, "%.7s", second ? fe.playerName2 : fe.playerName);
        else std::snprintf(text, sizeof text, "Player %d", second ? 2 : 1);
        Screen_SetText(name, text);
        Screen_SetTextColor(marker, cColorHighlight);
        Screen_SetTextColor(name, cColorHighlight);
        const int rider = second ? fe.rider2 : fe.rider;
        if (rider >= 0 && rider < FeDB::cNumRiders) fe.playerRider = fe.characterNames[rider];
      }
    }
  }

  // The starting line is entered before the cameras are warped, and the craft sounds start once
  // both are done.
  if (g_HyApp) {
    g_HyApp->EnterStartingLine();
    if (w) {
      // Behind the craft for the count-down: the warp places the chase
      // cameras, their views follow at once (no camera step runs before "GO!").
      w->WarpHumanPlayerCameras();
      for (int i = 0; i < w->GetNumberHumanPlayers(); ++i) {
        HumanPlayer* h = w->GetHumanPlayer(i);
        if (h && h->GetCameraMan()) h->GetCameraMan()->ProcessCamera();
      }
    }
    if (g_HyApp->sound) {
      g_HyApp->sound->StartCraftSounds();
      g_HyApp->sound->event.PlayPreRace();
    }
  }
  if (g_HyApp && g_HyApp->sound) g_HyApp->sound->dialog.StopAllVoices();
  gPadMgr.FocusPad(0);
}

UxNodeID PreRaceInfoProcess(uxscreen*) {
  // The tap is read once, so the sound and the answer below agree. The starting line is processed
  // even on the frame that leaves.
  const bool cross = CrossTapped();
  if (cross) {
    FeSound::Play(cSndMenuWarp, 1.0f, 0.0f, 0.0f, 0.0f);
    if (g_HyApp && g_HyApp->sound) g_HyApp->sound->dialog.Stop();
  }
  if (g_HyApp && g_HyApp->game) g_HyApp->game->ProcessStartingLine();
  return cross || Rescue() ? cNodeGoForward : cNodeIsProcessing;
}

// ---- Count-down (29) ----

void PreRaceStartInit(uxscreen* screen) {
  auto* s = reinterpret_cast<PreRaceStartScreen*>(screen);
  SwitchPresentationOff(PresWorld());
  Screen_LoadViews(screen);
  // Kept in the record because the Process reads the count-down's progress from this view; when it
  // is missing, the race starts at once.
  s->countDownV = UxScreenMgr_FindView(screen, 5000);
  gPadMgr.FocusPad(-1);
  if (g_HyApp) g_HyApp->BeginCountDown();
}

UxNodeID PreRaceStartProcess(uxscreen* screen) {
  auto* s = reinterpret_cast<PreRaceStartScreen*>(screen);
  if (g_HyApp && g_HyApp->game) g_HyApp->game->ProcessStartingLine();
  if (!s->countDownV) {
    // Without the count-down view there is nothing to wait for.
    if (g_HyApp) g_HyApp->EnterRace();
    return cNodeExitFluff | cNodeGameID;
  }
  const auto* cd = reinterpret_cast<const UxCountdownView*>(s->countDownV);
  // One interval more than the start number has to pass. From 3, the screen waits while the count
  // is 0 to 3 and leaves at 4.
  if (cd->numIntervalsPassed <= cd->attr.startNumber) return cNodeIsProcessing;
  // The race is entered on the same step that leaves the screens, so it begins as the count-down
  // ends.
  if (g_HyApp) g_HyApp->EnterRace();
  return cNodeExitFluff | cNodeGameID;
}

// ---- Finish taunts (30) ----

namespace {

// Rank 1 counts as the win; any other rank, or no running game to ask, gives the lose state.
int FinishStateOf(int player) {
  const bool won = g_HyApp && g_HyApp->game && g_HyApp->game->GetRank(player) == 1;
  return won ? PresentationRider::cFinishLineWinState : PresentationRider::cFinishLineLoseState;
}

}  // namespace

void PostRaceTauntsInit(uxscreen* screen) {
  auto* s = reinterpret_cast<PostRaceTauntsScreen*>(screen);
  s->delay = 0;
  s->player1FinishTauntDone = s->player2FinishTauntDone = 0;
  Screen_LoadViews(screen);
  gPadMgr.FocusPad(-1);
  HyWorld* w = PresWorld();
  // Without a shot and riders the turn is set to done before the camera or the riders are touched,
  // and the scene passes on its first step.
  if (!PresentationReady(w)) {
    gTaunts.focusState = 2;
    return;
  }
  w->ActivatePres();
  FilmThroughChaseCamera(w);
  gTaunts.numPresRiders = w->presentation.NumPresRiders();
  PlaceRider(w, 0, true);
  PlaceRider(w, 1, true);
  if (gTaunts.numPresRiders == 2) SetRiderState(w, 1, PresentationRider::cIdleLoopState);
  const FeDB& fe = g_HyAppFeDB;
  // With a shared rider the one taunt shown follows the rank of player index 1; otherwise the
  // first rider follows index 0.
  const int player = fe.numPlayers == 2 && fe.rider == fe.rider2 ? 1 : 0;
  // The chosen state is stored because the Process must wait for the very state the rider was
  // given.
  gTaunts.finishState[0] = FinishStateOf(player);
  SetRiderState(w, 0, gTaunts.finishState[0]);
  gTaunts.focusState = 0;
  if (g_HyApp && g_HyApp->sound) g_HyApp->sound->EnterPostRace();
}

UxNodeID PostRaceTauntsProcess(uxscreen* screen) {
  auto* s = reinterpret_cast<PostRaceTauntsScreen*>(screen);
  if (Rescue()) return cNodePostGameMenuID;
  HyWorld* w = PresWorld();
  // Skipping puts the loaded riders back to the start-line state, so that they do not stay in a
  // win or lose state.
  if (CrossTapped()) {
    if (w && gTaunts.numPresRiders > 0) {
      SetRiderState(w, 0, PresentationRider::cStartLineState);
      if (gTaunts.numPresRiders > 1) SetRiderState(w, 1, PresentationRider::cStartLineState);
    }
    return cNodeGoForward;
  }
  if (!w) return cNodeGoForward;
  w->Process();
  UxNodeID result = cNodeIsProcessing;
  switch (gTaunts.focusState) {
    case 0:
      // The cut is made on the scene's first step and the flag keeps it from being repeated, which
      // would restart the shot on each frame.
      if (!s->player1FinishTauntDone) {
        CutToCam(cLevelFinishTauntPlayer1);
        s->player1FinishTauntDone = 1;
      }
      if (RiderDone(w, 0, gTaunts.finishState[0])) {
        if (gTaunts.numPresRiders > 1 && TwoPlayersOnDifferentRiders()) {
          gTaunts.focusState = 1;
          // The second rider's result is looked up when its turn comes and stored before RiderDone
          // compares against it.
          gTaunts.finishState[1] = FinishStateOf(1);
          SetRiderState(w, 1, gTaunts.finishState[1]);
          SetRiderState(w, 0, PresentationRider::cIdleLoopState);
        } else {
          gTaunts.focusState = 2;
        }
      }
      break;
    case 1:
      if (g_HyAppFeDB.numPlayers == 2) {
        if (!s->player2FinishTauntDone) {
          CutToCam(cLevelFinishTauntPlayer2);
          s->player2FinishTauntDone = 1;
        }
        if (RiderDone(w, 1, gTaunts.finishState[1])) gTaunts.focusState = 2;
      } else {
        gTaunts.focusState = 2;
      }
      break;
    default: result = cNodeGoForward; break;
  }
  ListenFromCamera(w);
  return result;
}
