// Camera paths: the recorded flights of the presentation shots around a race
// (the level fly-through, the start and finish taunts, the front end's dock
// shots and rider close-ups). A path is the engine's linear animation of the
// camera's world matrix (rows right, up, backward, then the eye); a shot
// chains one or more of them.
//
// CamPath_LinearAnimation plays such a chain for one shot of the
// presentation camera manager (PresentationCameraMan.h), which owns it: it
// advances a play-head by the game clock's frame time (RaceApp::GameClock;
// without a clock nothing moves), gives the camera matrix at the play-head,
// moves on to the next path at the end of one, plays a time interval forward
// or backward and can stop on the last frame of a path. The paths belong to
// the loaded level data; the player holds only their addresses, in an array
// from the allocator it was made with.
//
// How it fails: a path is taken only when PathIsSound accepts it (the
// engine's record check against the record's size, a positive frame time
// and length); AddCamPath past the capacity stores nothing and logs a
// warning; SetInterval refuses an end beyond the path's last frame; play
// over no path, or past the last one, answers -1 without touching the
// matrix.
#pragma once

#include <cstdint>

#include "common/Math/Matrix.h"

namespace KyrCore {
class ZAllocator;
}
namespace KyrEngine {
class SRT_LinearAnimation;
}

// The camera paths of one shot group, as the world loader reads a node of
// the level's "Cameras" node: each the image of a camera-path record, its
// first 32-bit word the record's own size (which the loader has checked
// against the element it came from).
struct CamShotGroup {
  void** camShots;
  int32_t numShots;
};

class CamPath_LinearAnimation {
 public:
  // 72 degrees: the field of view of a shot that sets none.
  static constexpr float kDefaultFOV = 1.2566371f;
  // Play-heads closer than this to an interval's end are on it.
  static constexpr float kNearEnd = 0.0025f;

  // Whether `record`, of `bytes` bytes, may be played as a camera path: the
  // engine's linear-animation check (header, channels, at least one frame,
  // every frame inside the record) and a positive, finite frame time and
  // length. False with a diagnostic when not.
  static bool PathIsSound(const void* record, uint32_t bytes);

  // No paths (nothing plays).
  CamPath_LinearAnimation() = default;
  // Room for n paths from alloc (none without room, or for n < 1).
  CamPath_LinearAnimation(KyrCore::ZAllocator* alloc, int n);

  // Stores path at index i when i is below the capacity; otherwise writes a
  // warning. i is not changed.
  void AddCamPath(KyrEngine::SRT_LinearAnimation* path, int& i);
  // Path 0, forward at rate 1, moving on at path ends, its whole length.
  void Reset();
  // The play-head and interval start at 0, the interval ends on the current
  // path's last frame (0 without a path).
  void ResetTimes();

  // One frame of play: out = the transform at the play-head, then the
  // play-head moves by the frame time. The current path's index, or -1 when
  // play stopped (an interval's end reached with stayOnCurrentPath or
  // backward, past the last path, a play-head that would go below 0: then
  // out is not touched, or no path at all).
  int Process(KyrMath::Matrix43& out);

  // The current path's transform at t; false (out untouched) without one.
  bool GetCurrentCamAtTime(KyrMath::Matrix43& out, float t) const;
  // The next path's transform at t; false when no path follows.
  bool GetNextCamAtTime(KyrMath::Matrix43& out, float t) const;

  void SetTime(float t) { currTime = t; }
  // Conversions by the current path's frame time; after play ran past the
  // last path they first return to path 0.
  float TimeFromFrame(int f);
  int FrameFromTime(float t);
  int GetCurrentFrame();
  void SetFrame(int f);

  // Plays from start to end at speed (negative: backward), the play-head at
  // start; false, nothing changed, when end lies beyond the current path's
  // last frame (by more than kNearEnd: the last frame's time reached by its
  // number may round above it).
  bool SetInterval(float start, float end, float speed);

  float GetCurrentTime() const { return currTime; }
  float GetStartTime() const { return startTime; }
  float GetEndTime() const { return endTime; }
  void StayOnCurrentPath(bool stay) { stayOnCurrentPath = stay; }
  float GetFOV() const { return fov; }
  void SetFOV(float f) { fov = f; }
  KyrEngine::SRT_LinearAnimation* GetCamPath(int i) const {
    return campaths && i >= 0 && i < numPaths ? campaths[i] : nullptr;
  }
  int GetNumPaths() const { return numPaths; }
  void SetCurrPath(int i) { currPath = i; }

  // Fields, in order.
  KyrEngine::SRT_LinearAnimation** campaths = nullptr;
  int32_t numPaths = 0;
  int32_t currPath = 0;      // -1 once play ran past the last path
  float currTime = 0.0f;     // seconds within the current path
  float startTime = 0.0f;
  float endTime = 0.0f;      // where play stops or moves on
  float animSpeedAndDir = 1.0f;
  bool stayOnCurrentPath = false;
  float fov = kDefaultFOV;   // radians

 private:
  // The current path (null when there is none); Rewound first returns a
  // path index of -1 to 0.
  KyrEngine::SRT_LinearAnimation* Current() const { return GetCamPath(currPath); }
  const KyrEngine::SRT_LinearAnimation* Rewound();
  static float LastFrameTime(const KyrEngine::SRT_LinearAnimation* path);
};
