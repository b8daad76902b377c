#include "common/fw/UxScreenPresentation.h"

namespace {
UxPresentationCameraProc gCameraProc = nullptr;

UxPresentationCamera* Camera() { return gCameraProc ? gCameraProc() : nullptr; }
}  // namespace

void UxScreenPresentation_SetCameraProc(UxPresentationCameraProc proc) { gCameraProc = proc; }

void CutToCam(int shot) {
  if (UxPresentationCamera* cam = Camera()) cam->CutToCam(shot, false);
}

void PlayToFrameAndPause(int frame) {
  if (UxPresentationCamera* cam = Camera()) cam->PlayToFrameAndPause(frame, true);
}

void CutToFrameAndPause(int frame, bool flag) {
  if (UxPresentationCamera* cam = Camera()) cam->CutToFrameAndPause(frame, flag);
}

void CutToFramePlayToFrameAndPause(int from, int to, bool flag) {
  if (UxPresentationCamera* cam = Camera()) cam->CutToFramePlayToFrameAndPause(from, to, flag);
}

void SetFOV(float fov) {
  UxPresentationCamera* cam = Camera();
  if (cam && cam->ActiveState() != UxPresentationCamera::cTerminateList) cam->SetActiveShotFOV(fov);
}

bool CamHasPaused() {
  const UxPresentationCamera* cam = Camera();
  return !cam || cam->HasPaused();
}
