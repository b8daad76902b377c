// The presentation cameras: the shots that film the scenes around a race
// (the front end's dock shots and rider close-ups; before the start the
// level fly-through and the start taunts, after the finish the finish
// taunts) and the manager that plays them into the engine camera.
//
// A shot (PresCamDef) is a chain of camera paths (CamPaths.h) under a shot
// id. The world initializer builds the manager over the shots of a load
// from the level's camera groups, in the load's allocator, where they stay
// (nothing is freed on its own); the presentation layer owns the manager,
// hands it the camera to drive and calls Process once a frame; the screens
// cut between shots and play a shot to a frame (fw's UxPresentationCamera).
//
// How it fails: a shot takes only the paths PathIsSound accepts; a shot
// left without paths (an empty or damaged group) writes "error loading
// camera node." and counts as absent: a cut to its id finds no shot. The
// empty manager (no shots, state 4) does nothing for ever. Frame control of
// a shot without paths does nothing; without a camera to drive, the manager
// plays on and writes a warning each frame.
#pragma once

#include <cstdint>

#include "common/Math/La.h"
#include "common/Math/Matrix.h"
#include "common/Math/Quaternion.h"
#include "game/presentation/CamPaths.h"

namespace KyrCore {
class ZAllocator;
}
namespace KyrEngine {
class EssentialCamera;
}

// Presentation shot ids, each with its camera group in the level's
// "Cameras" node (CamNameFromState, world library).
enum ePresCamStates : int {
  cMasterDockShot = 0,
  cGenericShot = 1,
  cUsaRiderCloseUpShot = 2,
  cFranceRiderCloseUpShot = 3,
  cSwedenRiderCloseUpShot = 4,
  cSpainRiderCloseUpShot = 5,
  cRussiaRiderCloseUpShot = 6,
  cItalyRiderCloseUpShot = 7,
  cBrazilRiderCloseUpShot = 8,
  cJapanRiderCloseUpShot = 9,
  cLevelFlyThruShot = 10,
  cLevelStartTauntPlayer1 = 11,
  cLevelStartTauntPlayer2 = 12,
  cLevelFinishTauntPlayer1 = 13,
  cLevelFinishTauntPlayer2 = 14,
  cNumPresCamShots = 15,
};

// A camera's place: eye and orientation (zoom and fov are not filled from a
// matrix and stay 1 and 0).
struct CamState {
  KyrMath::Vector3 camPos{0.0f, 0.0f, 0.0f};
  KyrMath::Quaternion camOrientation;  // (0, 0, 0, 1)
  float zoom = 1.0f;
  float fov = 0.0f;
};

// One shot: its path player, its current camera matrix and state, its id
// and how it plays.
struct PresCamDef {
  enum PlayOptions : int {
    cPlayOnceAndStop = 0,
    cPlayOnceAndPause = 1,
    cPlayLooping = 2,
    cRandomAccess = 3,
    cTerminateList = 4,
  };

  // A shot without paths.
  PresCamDef() = default;
  // The shot stateEnum over the group's sound paths, in order (a path
  // player for them from alloc); without any (no group, no paths, none
  // sound, no room) "error loading camera node." and camAnim stays null.
  PresCamDef(KyrCore::ZAllocator& alloc, int stateEnum, PlayOptions options, const CamShotGroup* csg);

  // The player's Reset.
  void Reset();
  void SetTime(float t);
  // camMtx = the player's transform at its current time.
  void ProcessPaused();
  bool GetNextCamAtTime(KyrMath::Matrix43& m, float time) const;
  // cs = the state of camMtx.
  CamState& GetCurrentCamState();
  // Eye = the matrix's last row, orientation that of its rotation part.
  static CamState DecontructMtxIntoCamState(const KyrMath::Matrix43& m);

  // Fields, in order.
  CamPath_LinearAnimation* camAnim = nullptr;  // null: the shot has no paths
  KyrMath::Matrix43 camMtx;                    // identity until played
  CamState cs;
  int32_t state = 0;  // the shot id
  int32_t targetFrame = 0;
  PlayOptions playOptions = cPlayOnceAndStop;
  const CamShotGroup* shotGroup = nullptr;  // the group it was made from
};

// The manager of one load's shots.
class PresentationCameraMan {
 public:
  // activeState values.
  enum : int { cIdle = 0, cTransition = 1, cPlaying = 2, cComplete = 3, cNoShots = 4 };
  // Fields of view of the shots, radians.
  static constexpr float kDockFOV = 1.3089969f;      // 75 degrees: dock shots; where a close-up opens
  static constexpr float kCloseUpFOV = 0.6981317f;   // 40 degrees
  static constexpr float kFlyThruFOV = 1.6580628f;   // 95 degrees
  static constexpr float kTauntFOV = 0.8726646f;     // 50 degrees
  static constexpr float kOtherFOV = 1.2566371f;     // 72 degrees
  // The target point lies this far ahead of the eye.
  static constexpr float kTargetDistance = 40.0f;

  // No shots, idle.
  PresentationCameraMan() = default;
  // The empty manager: no shots, state 4 for ever, the camera at (5, 5, 5).
  PresentationCameraMan(KyrCore::ZAllocator& alloc, bool nullCamMan);
  // The manager over count shots (the pointers are copied into a new array
  // from alloc; without room it is the empty manager); idle.
  PresentationCameraMan(KyrCore::ZAllocator& alloc, PresCamDef** defs, int count);

  void InitCamToModify(KyrEngine::EssentialCamera* c) { camToModify = c; }

  // Makes the first shot with id camRequestState (and paths) the playing
  // one from its start, stopping at path ends when stay; a cut to the shot
  // already playing goes on. False (requestedCamIsValid false) when no
  // shot has the id or there are no shots.
  bool CutToCam(int camRequestState, bool stay);
  // Frame control of the playing shot: play from where it is to frame and
  // pause there (backward to an earlier frame; on it already: pause);
  // jump to frame and pause; jump to cutFrame, then play to pauseFrame.
  void PlayToFrameAndPause(int frame, bool stay);
  void CutToFrameAndPause(int frame, bool stayOnCurrentPath);
  void CutToFramePlayToFrameAndPause(int cutFrame, int pauseFrame, bool stayOnCurrentPath);
  // Where the playing shot's next path starts: its eye and the point ahead;
  // false without a next path or shots.
  bool GetTargetAndPosForNextCam(KyrMath::Vector3& target, KyrMath::Vector3& pos);
  // The shot's field of view into its player and (but for a rider close-up,
  // which blends there as it plays) into the driven camera.
  void SetUpFOV(int camRequestState);
  // Resets the player of activeCamera[camIndex].
  void ResetCam(int camIndex);
  // Once a frame: plays the active shot into the camera.
  void Process();

  void PausePlay() { pauseCurrentPlay = true; }
  void UnPausePlay() { pauseCurrentPlay = false; }
  bool CamIsPaused() const { return pauseCurrentPlay; }
  const KyrMath::Vector3& GetTargetPos() const { return targetPos; }
  const KyrMath::Vector3& GetCameraPos() const { return cameraPos; }
  int GetCurrentPlayState() const { return activeState; }
  int GetActiveSubCamera() const { return activeSubCamera; }
  bool ActiveCamIsComplete() const { return activeState == cComplete; }
  bool RequestedCamIsValid() const { return requestedCamIsValid; }
  int NumCamDefs() const { return numCamDefs; }
  // The playing shot's path player; null without one.
  CamPath_LinearAnimation* ActivePlayer() const;

  // Pass-throughs to the playing shot's player (nothing, or 0, without one).
  bool GetCurrentCamAtTime(KyrMath::Matrix43& m, float t) const;
  float TimeFromFrame(int f);
  int FrameFromTime(float t);
  int GetCurrentFrame();
  float GetCurrentTime() const;
  void SetFrame(int f);
  void SetTime(float t);
  float GetActiveStartTime() const;
  float GetActiveEndTime() const;
  void StayOnCurrentPath(bool stay);
  int GetNumPaths() const;
  void SetCurrPath(int i);
  float GetActiveFOV() const;
  void SetFOV(float f);

  // Fields, in order.
  KyrEngine::EssentialCamera* camToModify = nullptr;
  PresCamDef** camDefs = nullptr;  // the shots, by index
  int32_t numCamDefs = 0;
  int32_t activeCamera[2] = {0, 0};  // the playing shot's index, a transition's target
  int32_t activeState = cIdle;
  CamState resCam;
  KyrMath::Vector3 targetPos{0.0f, 0.0f, 0.0f};
  KyrMath::Vector3 cameraPos{0.0f, 0.0f, 0.0f};
  bool requestedCamIsValid = false;
  int32_t activeSubCamera = 0;
  int32_t transitionTickDuration = 0;
  int32_t transitionProgress = 0;
  bool pauseCurrentPlay = false;

 private:
  PresCamDef* Active() const;
  int ProcessActiveAnim();
  void UpdateTargetCam();
  void PlayTo(PresCamDef& shot, int frame, bool stay);
};
