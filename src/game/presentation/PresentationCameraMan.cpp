/*
 * Plays shots, each a chain of camera paths, and writes the resulting eye, orientation and field
 * of view into the engine camera. CutToCam picks a shot and sets the playing state; from then on
 * each Process lets the shot's player fill camMtx, and UpdateTargetCam copies that matrix to the
 * driven camera. Until a cut succeeds Process moves nothing, and no method here leaves the state
 * cNoShots. The frame controls and pass-throughs all work on the shot at activeCamera[0], whatever
 * the play state.
 */
#include "game/presentation/PresentationCameraMan.h"

#include <cmath>
#include <cstring>

#include "common/KyrCore/ZAllocator.h"
#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/Camera.h"
#include "common/KyrEngine/SRT_LinearAnimation.h"

using KyrEngine::SRT_LinearAnimation;
using KyrMath::Matrix33;
using KyrMath::Matrix43;
using KyrMath::Vector3;

namespace {

// The first three rows are the axes; row 3, the eye, is left out.
Matrix33 RotationPart(const Matrix43& m) {
  return Matrix33(m.m[0][0], m.m[0][1], m.m[0][2], m.m[1][0], m.m[1][1], m.m[1][2], m.m[2][0], m.m[2][1],
                  m.m[2][2]);
}

// Plays to a time closer than this to the play-head: already there.
constexpr float kOnFrame = 0.0025f;

}  // namespace

// ---------------------------------------------------------------------------
// Shots

PresCamDef::PresCamDef(KyrCore::ZAllocator& alloc, int stateEnum, PlayOptions options, const CamShotGroup* csg)
    : state(stateEnum), playOptions(options), shotGroup(csg) {
  // Two passes: the player is built for a fixed number of paths, so the sound ones are counted
  // first. In a group of four with path 1 damaged, sound is 3 and paths 0, 2 and 3 go to places 0,
  // 1 and 2.
  int sound = 0;
  const int n = csg && csg->camShots ? csg->numShots : 0;
  for (int i = 0; i < n; ++i) {
    const void* path = csg->camShots[i];
    uint32_t bytes = 0;
    if (path) std::memcpy(&bytes, path, 4);
    if (path && CamPath_LinearAnimation::PathIsSound(path, bytes)) ++sound;
    else KyrCore::zprintf("<< err: camera path %d of shot %d is damaged; left out\n", i, stateEnum);
  }
  if (sound > 0) {
    CamPath_LinearAnimation* player = KyrCore::NewAligned<CamPath_LinearAnimation>(&alloc, &alloc, sound);
    // A player without room for every counted path is not used; camAnim stays null and cuts pass
    // the shot over.
    if (player && player->GetNumPaths() == sound) {
      int k = 0;
      for (int i = 0; i < n; ++i) {
        void* path = csg->camShots[i];
        uint32_t bytes = 0;
        if (path) std::memcpy(&bytes, path, 4);
        // The same test as in the counting pass, so that k ends at sound and never runs past the
        // player's places.
        if (!path || !CamPath_LinearAnimation::PathIsSound(path, bytes)) continue;
        player->AddCamPath(static_cast<SRT_LinearAnimation*>(path), k);
        ++k;
      }
      player->Reset();
      camAnim = player;
    }
  }
  if (!camAnim) KyrCore::zprintf("error loading camera node.\n");
}

void PresCamDef::Reset() {
  if (camAnim) camAnim->Reset();
}

void PresCamDef::SetTime(float t) {
  if (camAnim) camAnim->SetTime(t);
}

void PresCamDef::ProcessPaused() {
  // Evaluates without advancing, so a jump made while paused shows at the next Process.
  if (camAnim) camAnim->GetCurrentCamAtTime(camMtx, camAnim->GetCurrentTime());
}

bool PresCamDef::GetNextCamAtTime(Matrix43& m, float time) const {
  return camAnim && camAnim->GetNextCamAtTime(m, time);
}

CamState& PresCamDef::GetCurrentCamState() {
  const CamState s = DecontructMtxIntoCamState(camMtx);
  // Copied field by field: assigning the whole of s would put zoom and fov back to their defaults.
  cs.camPos = s.camPos;
  cs.camOrientation = s.camOrientation;
  return cs;
}

CamState PresCamDef::DecontructMtxIntoCamState(const Matrix43& m) {
  CamState s;
  s.camPos = m.Row(3);
  s.camOrientation = KyrMath::Quaternion(RotationPart(m));
  return s;
}

// ---------------------------------------------------------------------------
// The manager

PresentationCameraMan::PresentationCameraMan(KyrCore::ZAllocator&, bool)
    : activeState(cNoShots), cameraPos(5.0f, 5.0f, 5.0f) {}

PresentationCameraMan::PresentationCameraMan(KyrCore::ZAllocator& alloc, PresCamDef** defs, int count) {
  // Only the pointers are copied, so the shots must outlive the manager. A count of zero leaves
  // camDefs null and ends as the empty manager, just as a failed allocation does.
  if (count > 0 && defs)
    camDefs = static_cast<PresCamDef**>(alloc.zmallocAligned(unsigned(count) * sizeof(PresCamDef*), 4));
  if (!camDefs) {
    activeState = cNoShots;
    cameraPos = Vector3(5.0f, 5.0f, 5.0f);
    return;
  }
  std::memcpy(camDefs, defs, unsigned(count) * sizeof(PresCamDef*));
  numCamDefs = count;
}

PresCamDef* PresentationCameraMan::Active() const {
  // The index starts at 0, so before any cut this is already the first shot.
  const int i = activeCamera[0];
  return camDefs && i >= 0 && i < numCamDefs ? camDefs[i] : nullptr;
}

CamPath_LinearAnimation* PresentationCameraMan::ActivePlayer() const {
  const PresCamDef* d = Active();
  return d ? d->camAnim : nullptr;
}

void PresentationCameraMan::ResetCam(int camIndex) {
  if (camIndex < 0 || camIndex > 1) return;
  const int i = activeCamera[camIndex];
  if (camDefs && i >= 0 && i < numCamDefs && camDefs[i]) camDefs[i]->Reset();
}

bool PresentationCameraMan::CutToCam(int s, bool stay) {
  if (activeState == cNoShots) {
    requestedCamIsValid = false;
    return false;
  }
  // Neither the stay flag nor a pause is touched here: a paused shot still counts as playing and
  // remains paused. A completed shot fails this test and starts again below.
  if (activeState == cPlaying && ActivePlayer() && Active()->state == s) {
    requestedCamIsValid = true;
    return true;
  }
  // The first usable match wins. With ids 0, 2, 2 a cut to 2 takes index 1, or index 2 when the
  // shot at 1 has no paths.
  for (int i = 0; i < numCamDefs; ++i) {
    PresCamDef* d = camDefs[i];
    // A shot without paths is absent.
    if (!d || !d->camAnim || d->state != s) continue;
    // Set before the calls below, since ResetCam and SetUpFOV find the shot through this index.
    activeCamera[0] = i;
    ResetCam(0);
    activeState = cPlaying;
    d->camAnim->StayOnCurrentPath(stay);
    pauseCurrentPlay = false;
    requestedCamIsValid = true;
    SetUpFOV(s);
    return true;
  }
  // The shot that was active before the failed cut carries on unchanged.
  requestedCamIsValid = false;
  return false;
}

void PresentationCameraMan::SetUpFOV(int s) {
  CamPath_LinearAnimation* p = ActivePlayer();
  // The ranges below cover every id of ePresCamStates, so this value is left only for ids outside
  // it.
  float fov = kOtherFOV;
  if (s == cMasterDockShot || s == cGenericShot) fov = kDockFOV;
  else if (s >= cUsaRiderCloseUpShot && s <= cJapanRiderCloseUpShot) fov = kCloseUpFOV;
  else if (s == cLevelFlyThruShot) fov = kFlyThruFOV;
  else if (s >= cLevelStartTauntPlayer1 && s <= cLevelFinishTauntPlayer2) fov = kTauntFOV;
  if (p) p->SetFOV(fov);
  // A close-up's camera reaches its field of view as the path plays.
  if (s >= cUsaRiderCloseUpShot && s <= cJapanRiderCloseUpShot) return;
  if (camToModify) camToModify->SetFOV(fov);
}

void PresentationCameraMan::PlayTo(PresCamDef& shot, int frame, bool stay) {
  CamPath_LinearAnimation& p = *shot.camAnim;
  const float t0 = p.GetCurrentTime();
  const float t1 = p.TimeFromFrame(frame);
  // This exit leaves the play options and the stay flag as they were.
  if (std::fabs(t0 - t1) < kOnFrame) {
    pauseCurrentPlay = true;
    return;
  }
  pauseCurrentPlay = false;
  // The direction comes from the order of the times: from 2.0 to a frame at 1.5 the speed is -1.
  // When the player refuses the interval, the shot is reset and plays on from there.
  if (!p.SetInterval(t0, t1, t1 < t0 ? -1.0f : 1.0f)) {
    KyrCore::zprintf("<< ERR: you are probably trying to play the frame range for the wrong path.\n");
    KyrCore::zprintf("<< ERR: the current active camera is %d\n", activeCamera[0]);
    KyrCore::zprintf("<< ERR: reseting it so that it harmlessly behaves wrong...\n");
    ResetCam(0);
  }
  // Makes ProcessActiveAnim pause at the end of the interval instead of completing. The option is
  // stored in the shot, so it also holds after later cuts to it.
  shot.playOptions = PresCamDef::cPlayOnceAndPause;
  p.StayOnCurrentPath(stay);
}

void PresentationCameraMan::PlayToFrameAndPause(int frame, bool stay) {
  PresCamDef* d = Active();
  if (activeState == cNoShots || !d || !d->camAnim) return;
  PlayTo(*d, frame, stay);
}

void PresentationCameraMan::CutToFrameAndPause(int frame, bool stayOnCurrentPath) {
  PresCamDef* d = Active();
  if (activeState == cNoShots || !d || !d->camAnim) return;
  d->camAnim->SetFrame(frame);
  // Process then only evaluates the chosen frame and does not move on from it.
  pauseCurrentPlay = true;
  d->playOptions = PresCamDef::cPlayOnceAndPause;
  d->camAnim->StayOnCurrentPath(stayOnCurrentPath);
}

void PresentationCameraMan::CutToFramePlayToFrameAndPause(int cutFrame, int pauseFrame, bool stayOnCurrentPath) {
  PresCamDef* d = Active();
  if (activeState == cNoShots || !d || !d->camAnim) return;
  // Must come before PlayTo, which takes the current time as the start of its interval. Cutting to
  // 30 with a pause at 10 therefore plays backward.
  d->camAnim->SetFrame(cutFrame);
  PlayTo(*d, pauseFrame, stayOnCurrentPath);
}

bool PresentationCameraMan::GetTargetAndPosForNextCam(Vector3& target, Vector3& pos) {
  if (activeState == cNoShots) {
    requestedCamIsValid = false;
    return false;
  }
  const PresCamDef* d = Active();
  Matrix43 m;
  if (!d || !d->GetNextCamAtTime(m, 0.0f)) return false;
  pos = m.Row(3);
  // The view runs against the matrix's third row: an eye at (0, 2, 0) with row (0, 0, 1) gives the
  // target (0, 2, -40).
  target = pos - m.Row(2) * kTargetDistance;
  return true;
}

void PresentationCameraMan::Process() {
  switch (activeState) {
    case cPlaying:
      activeState = ProcessActiveAnim();
      break;
    // After completion the driven camera keeps the last view until another cut.
    default:  // idle, complete, no shots; transitions are not made
      break;
  }
}

int PresentationCameraMan::ProcessActiveAnim() {
  PresCamDef* d = Active();
  if (!d || !d->camAnim) return cComplete;
  CamPath_LinearAnimation& p = *d->camAnim;
  // The state stays cPlaying during a pause, so ActiveCamIsComplete is false; resCam and
  // activeSubCamera keep their values from the last played frame.
  if (pauseCurrentPlay) {
    d->ProcessPaused();
    UpdateTargetCam();
    return cPlaying;
  }
  // Done before the player advances, so the blend uses the play-head of the previous step. Once
  // both values agree within 0.001 the camera is left alone, which is at once for shots whose
  // value SetUpFOV gave to both.
  if (camToModify && std::fabs(camToModify->fov - p.GetFOV()) > 0.001f) {
    // A close-up opens at the dock's field of view and reaches its own at
    // the end of its interval (at once when the interval is one frame).
    const float span = p.GetEndTime() - p.GetStartTime();
    const float t = span != 0.0f ? (p.GetCurrentTime() - p.GetStartTime()) / span : 1.0f;
    // With a close-up's interval from 1.0 to 3.0 and the play-head at 1.5, t is 0.25 and the
    // result is 0.25 * 40 + 0.75 * 75 = 66.25 degrees.
    camToModify->SetFOV(t * p.GetFOV() + (1.0f - t) * kDockFOV);
  }
  const int r = p.Process(d->camMtx);
  activeSubCamera = r;
  resCam = d->GetCurrentCamState();
  // Runs before the end of play is tested, so the step that ends the shot still reaches the
  // camera.
  UpdateTargetCam();
  if (r >= 0) return cPlaying;
  // Both options hold the last view in the playing state; a caller waiting for the end has to ask
  // CamIsPaused.
  if (d->playOptions == PresCamDef::cPlayOnceAndPause || d->playOptions == PresCamDef::cRandomAccess) {
    pauseCurrentPlay = true;
    return cPlaying;
  }
  if (d->playOptions == PresCamDef::cPlayLooping) {
    p.Reset();
  }
  return cComplete;
}

void PresentationCameraMan::UpdateTargetCam() {
  if (activeState == cNoShots) return;
  // Leaving here also keeps cameraPos and targetPos at their old values.
  if (!camToModify) {
    KyrCore::zprintf("warning: Presentation Camera Man processing without a camera to modify./n");
    return;
  }
  const PresCamDef* d = Active();
  if (!d) return;
  const Matrix43& m = d->camMtx;
  cameraPos = m.Row(3);
  camToModify->position = cameraPos;
  // The camera takes the transpose of the path's rotation, which for a pure rotation is its
  // inverse.
  camToModify->affineRotMTX = RotationPart(m).Transpose();
  targetPos = cameraPos - m.Row(2) * kTargetDistance;
}

// ---------------------------------------------------------------------------
// Pass-throughs

bool PresentationCameraMan::GetCurrentCamAtTime(Matrix43& m, float t) const {
  const CamPath_LinearAnimation* p = ActivePlayer();
  return p && p->GetCurrentCamAtTime(m, t);
}
float PresentationCameraMan::TimeFromFrame(int f) {
  CamPath_LinearAnimation* p = ActivePlayer();
  // A result of 0 can also be a real time, so it does not tell the caller that a player is
  // missing.
  return p ? p->TimeFromFrame(f) : 0.0f;
}
int PresentationCameraMan::FrameFromTime(float t) {
  CamPath_LinearAnimation* p = ActivePlayer();
  return p ? p->FrameFromTime(t) : 0;
}
int PresentationCameraMan::GetCurrentFrame() {
  CamPath_LinearAnimation* p = ActivePlayer();
  return p ? p->GetCurrentFrame() : 0;
}
float PresentationCameraMan::GetCurrentTime() const {
  const CamPath_LinearAnimation* p = ActivePlayer();
  return p ? p->GetCurrentTime() : 0.0f;
}
void PresentationCameraMan::SetFrame(int f) {
  // Moves the play-head only; the driven camera follows at the next Process, and only in the
  // playing state.
  if (CamPath_LinearAnimation* p = ActivePlayer()) p->SetFrame(f);
}
void PresentationCameraMan::SetTime(float t) {
  if (CamPath_LinearAnimation* p = ActivePlayer()) p->SetTime(t);
}
float PresentationCameraMan::GetActiveStartTime() const {
  const CamPath_LinearAnimation* p = ActivePlayer();
  return p ? p->GetStartTime() : 0.0f;
}
float PresentationCameraMan::GetActiveEndTime() const {
  const CamPath_LinearAnimation* p = ActivePlayer();
  return p ? p->GetEndTime() : 0.0f;
}
void PresentationCameraMan::StayOnCurrentPath(bool stay) {
  if (CamPath_LinearAnimation* p = ActivePlayer()) p->StayOnCurrentPath(stay);
}
int PresentationCameraMan::GetNumPaths() const {
  const CamPath_LinearAnimation* p = ActivePlayer();
  return p ? p->GetNumPaths() : 0;
}
void PresentationCameraMan::SetCurrPath(int i) {
  if (CamPath_LinearAnimation* p = ActivePlayer()) p->SetCurrPath(i);
}
float PresentationCameraMan::GetActiveFOV() const {
  const CamPath_LinearAnimation* p = ActivePlayer();
  return p ? p->GetFOV() : 0.0f;
}
void PresentationCameraMan::SetFOV(float f) {
  // The driven camera is not set here but blended from kDockFOV in ProcessActiveAnim: half way
  // through the interval, 1.0 gives about 1.15.
  if (CamPath_LinearAnimation* p = ActivePlayer()) p->SetFOV(f);
}
