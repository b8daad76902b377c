// The presentation helpers pass the screens' shot and frame requests on to
// the current camera manager, and do nothing while there is none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/fw/UxScreenPresentation.h"

namespace {

class RecordingCamera : public UxPresentationCamera {
 public:
  std::vector<std::string> calls;
  int state = 0;
  float fov = 0.0f;

  bool CutToCam(int shot, bool flag) override {
    Add("cut", shot, -1, flag);
    return true;
  }
  void PlayToFrameAndPause(int frame, bool flag) override { Add("play", frame, -1, flag); }
  void CutToFrameAndPause(int frame, bool flag) override { Add("cutframe", frame, -1, flag); }
  void CutToFramePlayToFrameAndPause(int from, int to, bool flag) override { Add("cutplay", from, to, flag); }
  int ActiveState() const override { return state; }
  void SetActiveShotFOV(float f) override { fov = f; }

 private:
  void Add(const char* what, int a, int b, bool flag) {
    calls.push_back(std::string(what) + " " + std::to_string(a) + " " + std::to_string(b) + (flag ? " t" : " f"));
  }
};

RecordingCamera* gCamera = nullptr;
UxPresentationCamera* CurrentCamera() { return gCamera; }

void DriveAll() {
  CutToCam(3);
  PlayToFrameAndPause(120);
  CutToFrameAndPause(40, true);
  CutToFramePlayToFrameAndPause(10, 20, false);
  SetFOV(0.75f);
}

TEST(UxScreenPresentationTest, HelpersDriveTheCurrentCameraManagerOrNothing) {
  UxScreenPresentation_SetCameraProc(nullptr);
  DriveAll();  // no procedure: harmless
  UxScreenPresentation_SetCameraProc(CurrentCamera);
  gCamera = nullptr;
  DriveAll();  // no world or no camera manager yet: harmless

  RecordingCamera cam;
  gCamera = &cam;
  DriveAll();
  EXPECT_EQ(cam.calls, (std::vector<std::string>{"cut 3 -1 f", "play 120 -1 t", "cutframe 40 -1 t", "cutplay 10 20 f"}));
  EXPECT_FLOAT_EQ(cam.fov, 0.75f);

  // Once the shot list has ended the field of view is left alone.
  cam.state = UxPresentationCamera::cTerminateList;
  SetFOV(0.5f);
  EXPECT_FLOAT_EQ(cam.fov, 0.75f);
  UxScreenPresentation_SetCameraProc(nullptr);
  gCamera = nullptr;
}

}  // namespace
