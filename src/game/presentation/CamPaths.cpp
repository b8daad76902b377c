/*
 * Plays a chain of recorded camera animations one frame at a time. Process scales the clock's
 * frame time by the signed rate, asks the current path for its matrix while moving the play-head,
 * then compares that play-head with endTime to go on, change path or stop. ResetTimes and
 * SetInterval set the start, play-head and end that Process works with; both measure against the
 * current path, so the path has to be chosen before either is called. Frame numbers become seconds
 * through that same path's frame duration.
 */
#include "game/presentation/CamPaths.h"

#include <cmath>
#include <cstring>

#include "common/KyrCore/ZAllocator.h"
#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/SRT_LinearAnimation.h"
#include "common/KyrGame/ZGameTimeManager.h"
#include "game/race/RaceApp.h"

using KyrEngine::SRT_LinearAnimation;

namespace {

float FrameTime() {
  KyrGame::ZGameTimeManager* clock = RaceApp::GameClock();
  return clock ? clock->gameFrameTime : 0.0f;
}

}  // namespace

bool CamPath_LinearAnimation::PathIsSound(const void* record, uint32_t bytes) {
  if (!SRT_LinearAnimation::Validate(record, bytes)) return false;
  SRT_LinearAnimation h;
  std::memcpy(static_cast<void*>(&h), record, sizeof h);
  // The negated comparisons refuse NaN as well as zero and negative values.
  if (!(h.frameDuration > 0.0f) || !std::isfinite(h.frameDuration) || !(h.animationDuration > 0.0f) ||
      !std::isfinite(h.animationDuration)) {
    KyrCore::zprintf("<< err camera path: frame time %g s, length %g s\n", double(h.frameDuration),
                     double(h.animationDuration));
    return false;
  }
  return true;
}

CamPath_LinearAnimation::CamPath_LinearAnimation(KyrCore::ZAllocator* alloc, int n) {
  if (alloc && n > 0)
    campaths = static_cast<SRT_LinearAnimation**>(alloc->zmallocAligned(unsigned(n) * sizeof(void*), 4));
  // numPaths is set only once the array exists, so a failed allocation leaves a player for which
  // every index is out of range.
  if (campaths) {
    numPaths = n;
    for (int i = 0; i < n; ++i) campaths[i] = nullptr;
  }
}

void CamPath_LinearAnimation::AddCamPath(SRT_LinearAnimation* path, int& i) {
  if (i >= 0 && i < numPaths) {
    campaths[i] = path;
    return;
  }
  KyrCore::zprintf(" -- warning did not add CamPath animation: %d\n", i);
}

void CamPath_LinearAnimation::Reset() {
  currPath = 0;
  animSpeedAndDir = 1.0f;
  stayOnCurrentPath = false;
  ResetTimes();
}

float CamPath_LinearAnimation::LastFrameTime(const SRT_LinearAnimation* path) {
  // A 3.0 s path with 0.1 s frames has its last frame at 2.9 s.
  return path ? path->animationDuration - path->frameDuration : 0.0f;
}

void CamPath_LinearAnimation::ResetTimes() {
  currTime = startTime = 0.0f;
  endTime = LastFrameTime(Current());
}

int CamPath_LinearAnimation::Process(KyrMath::Matrix43& out) {
  if (numPaths <= 0 || currPath < 0 || currPath >= numPaths) return -1;
  const float dt = FrameTime() * animSpeedAndDir;
  if (currTime + dt < 0.0f) return -1;
  // The end is judged on the play-head before the path's wrap, so a frame
  // time longer than the path's own frames cannot step over the end into a
  // second pass.
  const float ahead = currTime + dt;
  if (const SRT_LinearAnimation* path = Current()) path->GetLoopedAndAdvance(currTime, dt, out);
  else currTime = ahead;
  const bool near = std::fabs(ahead - endTime) < kNearEnd;

  if (animSpeedAndDir > 0.0f) {
    if (!near && ahead < endTime) return currPath;
    if (stayOnCurrentPath) {
      currTime = endTime;
      return -1;
    }
    if (++currPath < numPaths) {
      // Time left over from the finished path is dropped: the next one starts at 0.
      startTime = currTime = 0.0f;
      endTime = Current() ? LastFrameTime(Current()) : startTime;
    } else {
      currPath = -1;
    }
    return currPath;
  }
  // Backward play has its end below its start, so the comparison is reversed, and the play-head is
  // pinned to endTime on arrival.
  if (near || ahead <= endTime) {
    currTime = endTime;
    return -1;
  }
  return currPath;
}

bool CamPath_LinearAnimation::GetCurrentCamAtTime(KyrMath::Matrix43& out, float t) const {
  const SRT_LinearAnimation* path = Current();
  if (!path) return false;
  path->GetWorldMatrixAtTime(t, out);
  return true;
}

bool CamPath_LinearAnimation::GetNextCamAtTime(KyrMath::Matrix43& out, float t) const {
  // Without the test, a currPath of -1 would name path 0 as the following one.
  const SRT_LinearAnimation* next = currPath >= 0 ? GetCamPath(currPath + 1) : nullptr;
  if (!next) return false;
  next->GetWorldMatrixAtTime(t, out);
  return true;
}

const SRT_LinearAnimation* CamPath_LinearAnimation::Rewound() {
  if (currPath == -1) currPath = 0;
  return Current();
}

float CamPath_LinearAnimation::TimeFromFrame(int f) {
  const SRT_LinearAnimation* path = Rewound();
  return path ? float(f) * path->frameDuration : 0.0f;
}

int CamPath_LinearAnimation::FrameFromTime(float t) {
  const SRT_LinearAnimation* path = Rewound();
  if (!path) return 0;
  const float f = t / path->frameDuration;
  if (!std::isfinite(f)) return 0;
  // Converting a float outside int's range is undefined, so large values are held at two thousand
  // million either way; the rest truncate toward zero, 0.25 s at 0.1 s a frame giving 2.
  return f >= 2.0e9f ? 2000000000 : f <= -2.0e9f ? -2000000000 : static_cast<int>(f);
}

int CamPath_LinearAnimation::GetCurrentFrame() { return FrameFromTime(currTime); }

void CamPath_LinearAnimation::SetFrame(int f) { currTime = TimeFromFrame(f); }

bool CamPath_LinearAnimation::SetInterval(float start, float end, float speed) {
  // The last frame's time by frame number (frames x frame time) may round
  // above the path's length less a frame: an end that near is on it.
  if (end > LastFrameTime(Current()) + kNearEnd) return false;
  animSpeedAndDir = speed;
  endTime = end;
  startTime = currTime = start;
  return true;
}
