// Screen presentation helpers: the menu screens drive the 3-D presentation
// scene behind them (the shots of the current world's presentation camera
// manager) knowing only shot and frame numbers. The application installs
// the procedure that finds the current camera manager (the running game's
// world, else the front-end world); every helper does nothing while there
// is none.
#pragma once

// The presentation camera manager as the screens drive it.
class UxPresentationCamera {
 public:
  // The manager's active state when its shot list has ended.
  static constexpr int cTerminateList = 4;

  virtual ~UxPresentationCamera() = default;
  virtual bool CutToCam(int shot, bool flag) = 0;
  virtual void PlayToFrameAndPause(int frame, bool flag) = 0;
  virtual void CutToFrameAndPause(int frame, bool flag) = 0;
  virtual void CutToFramePlayToFrameAndPause(int from, int to, bool flag) = 0;
  virtual int ActiveState() const = 0;
  // The field of view of the active shot's camera path.
  virtual void SetActiveShotFOV(float fov) = 0;
  // Whether the camera has arrived where it was last sent and holds there
  // (a manager with no shot to play counts as arrived).
  virtual bool HasPaused() const { return true; }
};

// The current camera manager, or null.
using UxPresentationCameraProc = UxPresentationCamera* (*)();
void UxScreenPresentation_SetCameraProc(UxPresentationCameraProc proc);

// Cuts to the shot.
void CutToCam(int shot);
// Plays the active shot on to the frame and holds it there.
void PlayToFrameAndPause(int frame);
// Jumps to the frame and holds it.
void CutToFrameAndPause(int frame, bool flag);
// Jumps to one frame, plays to the other and holds.
void CutToFramePlayToFrameAndPause(int from, int to, bool flag);
// Sets the active shot's field of view unless the shot list has ended.
void SetFOV(float fov);
// Whether the camera holds still where it was sent; true without a camera
// manager, so that a screen waiting for it never waits for ever.
bool CamHasPaused();
