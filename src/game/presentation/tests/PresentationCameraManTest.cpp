#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/KyrEngine/Camera.h"
#include "game/presentation/PresentationCameraMan.h"
#include "game/presentation/tests/CamTestKit.h"

using CamTest::Numbered;
using CamTest::Path;
using KyrMath::Vector3;

namespace {

constexpr float kDeg = 3.14159265f / 180.0f;

// A manager over these shots (index: id, option, paths):
//   0 master dock shot, random access, one path of 30 frames
//   1 generic shot, random access, an empty group (absent)
//   2 close-up, random access, 30 frames; 3 close-up, one frame
//   4 fly-through, play once and stop, 10 frames then 5 frames
//   5 start taunt, play looping, 4 frames
// and a camera it drives.
struct Manager : testing::Test {
  CamTest::Clock clock;
  CamTest::Heap heap;
  Path master = Numbered(30, 30.0f, 0), closeUp = Numbered(30, 30.0f, 2), closeUp1 = Numbered(1, 30.0f, 3),
       fly1 = Numbered(10, 30.0f, 10), fly2 = Numbered(5, 30.0f, 11), taunt = Numbered(4, 30.0f, 12);
  std::vector<std::vector<void*>> lists;
  std::vector<CamShotGroup> groups;
  std::vector<PresCamDef*> defs;
  KyrEngine::EssentialCamera cam{640.0f, 1.0f, 1000.0f, 2048.0f, 2048.0f};
  PresentationCameraMan* man = nullptr;

  void SetUp() override {
    lists = {{master.data()}, {}, {closeUp.data()}, {closeUp1.data()}, {fly1.data(), fly2.data()}, {taunt.data()}};
    groups.resize(lists.size());
    const int ids[] = {cMasterDockShot, cGenericShot, cUsaRiderCloseUpShot, cFranceRiderCloseUpShot,
                       cLevelFlyThruShot, cLevelStartTauntPlayer1};
    const PresCamDef::PlayOptions options[] = {PresCamDef::cRandomAccess, PresCamDef::cRandomAccess,
                                               PresCamDef::cRandomAccess, PresCamDef::cRandomAccess,
                                               PresCamDef::cPlayOnceAndStop, PresCamDef::cPlayLooping};
    CamTest::Log quiet;
    for (size_t i = 0; i < lists.size(); ++i) {
      groups[i] = CamShotGroup{lists[i].data(), int32_t(lists[i].size())};
      defs.push_back(KyrCore::NewAligned<PresCamDef>(&heap, heap, ids[i], options[i], &groups[i]));
    }
    man = KyrCore::NewAligned<PresentationCameraMan>(&heap, heap, defs.data(), int(defs.size()));
    man->InitCamToModify(&cam);
    cam.SetFOV(0.5f);
  }
  // Steps until the playing shot stops moving (paused or complete); the
  // steps taken.
  int PlayOut(int limit = 200) {
    int n = 0;
    while (man->GetCurrentPlayState() == PresentationCameraMan::cPlaying && !man->CamIsPaused() && n < limit) {
      man->Process();
      ++n;
    }
    return n;
  }
};

}  // namespace

// Cuts: the shot already playing goes on; an unknown id, or a shot whose
// group held no paths, is refused and leaves the playing shot alone.
TEST_F(Manager, CutsFindTheirShotAndACutToThePlayingShotGoesOn) {
  EXPECT_EQ(man->GetCurrentPlayState(), PresentationCameraMan::cIdle);
  ASSERT_TRUE(man->CutToCam(cMasterDockShot, false));
  EXPECT_EQ(man->GetCurrentPlayState(), PresentationCameraMan::cPlaying);
  for (int i = 0; i < 5; ++i) man->Process();
  EXPECT_EQ(man->GetCurrentFrame(), 5);
  EXPECT_NEAR(cam.position.x, 4.0f, 1e-4f);

  EXPECT_TRUE(man->CutToCam(cMasterDockShot, false));
  EXPECT_TRUE(man->RequestedCamIsValid());
  EXPECT_EQ(man->GetCurrentFrame(), 5) << "the shot goes on";

  for (int id : {int(cGenericShot), int(cJapanRiderCloseUpShot), 99, -1}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(man->CutToCam(id, false));
    EXPECT_FALSE(man->RequestedCamIsValid());
    EXPECT_EQ(man->activeCamera[0], 0);
    EXPECT_EQ(man->GetCurrentPlayState(), PresentationCameraMan::cPlaying);
    EXPECT_EQ(man->GetCurrentFrame(), 5);
  }
}

// The fly-through is at 95 degrees at once; a close-up opens at 75 and
// narrows to 40 over its interval (t = frame / 29 on a 30-frame path); on a
// one-frame path it is at 40 at once; dock shots 75, taunts 50.
TEST_F(Manager, FieldsOfView) {
  ASSERT_TRUE(man->CutToCam(cLevelFlyThruShot, false));
  EXPECT_NEAR(cam.fov, 95.0f * kDeg, 1e-5f);
  man->Process();
  EXPECT_NEAR(cam.fov, 95.0f * kDeg, 1e-5f);

  ASSERT_TRUE(man->CutToCam(cUsaRiderCloseUpShot, false));
  EXPECT_NEAR(cam.fov, 95.0f * kDeg, 1e-5f) << "a close-up sets its camera as it plays";
  EXPECT_NEAR(man->GetActiveFOV(), 40.0f * kDeg, 1e-5f);
  for (int k = 0; k < 29; ++k) {
    man->Process();
    EXPECT_NEAR(cam.fov / kDeg, 75.0f - 35.0f * float(k) / 29.0f, 1e-3f) << k;
  }

  cam.SetFOV(0.5f);
  ASSERT_TRUE(man->CutToCam(cFranceRiderCloseUpShot, false));
  man->Process();
  EXPECT_NEAR(cam.fov, 40.0f * kDeg, 1e-5f);
  EXPECT_TRUE(std::isfinite(cam.fov));

  ASSERT_TRUE(man->CutToCam(cMasterDockShot, false));
  EXPECT_NEAR(cam.fov, 75.0f * kDeg, 1e-5f);
  ASSERT_TRUE(man->CutToCam(cLevelStartTauntPlayer1, false));
  EXPECT_NEAR(cam.fov, 50.0f * kDeg, 1e-5f);
  man->SetUpFOV(42);
  EXPECT_NEAR(cam.fov, 72.0f * kDeg, 1e-5f);
}

// Frame control: to the frame it is on only pauses; to an earlier frame it
// plays backward and pauses there; to a later one forward; a frame past the
// path is refused and the shot starts again; a cut to a frame pauses there.
TEST_F(Manager, PlayToAFramePausesThere) {
  ASSERT_TRUE(man->CutToCam(cMasterDockShot, false));
  for (int i = 0; i < 12; ++i) man->Process();
  ASSERT_EQ(man->GetCurrentFrame(), 12);

  man->PlayToFrameAndPause(12, false);
  EXPECT_TRUE(man->CamIsPaused());
  man->Process();
  EXPECT_EQ(man->GetCurrentFrame(), 12);
  EXPECT_NEAR(cam.position.x, 12.0f, 1e-4f);

  man->PlayToFrameAndPause(4, false);
  EXPECT_FALSE(man->CamIsPaused());
  EXPECT_EQ(man->ActivePlayer()->animSpeedAndDir, -1.0f);
  EXPECT_EQ(PlayOut(), 8);
  EXPECT_TRUE(man->CamIsPaused());
  EXPECT_NEAR(man->GetCurrentTime(), 4.0f / 30.0f, 1e-6f);
  man->Process();
  EXPECT_NEAR(cam.position.x, 4.0f, 1e-4f);

  man->PlayToFrameAndPause(20, false);
  EXPECT_EQ(PlayOut(), 16);
  EXPECT_NEAR(man->GetCurrentTime(), 20.0f / 30.0f, 1e-6f);
  EXPECT_EQ(man->GetCurrentPlayState(), PresentationCameraMan::cPlaying);

  {
    CamTest::Log log;
    man->PlayToFrameAndPause(40, false);
    EXPECT_TRUE(log.Has("<< ERR: the current active camera is 0\n")) << log.Text();
  }
  EXPECT_EQ(man->GetCurrentTime(), 0.0f);

  man->CutToFrameAndPause(7, false);
  man->Process();
  EXPECT_NEAR(cam.position.x, 7.0f, 1e-4f);
  man->CutToFramePlayToFrameAndPause(2, 6, true);
  EXPECT_EQ(PlayOut(), 4);
  EXPECT_NEAR(man->GetCurrentTime(), 6.0f / 30.0f, 1e-6f);
}

// At the end of its path a random-access shot pauses on its last frame; a
// play-once shot completes; a looping one completes and starts again at its
// next cut; a cut after completion plays from the start.
TEST_F(Manager, RandomAccessPausesAndPlayOnceCompletes) {
  ASSERT_TRUE(man->CutToCam(cMasterDockShot, false));
  EXPECT_EQ(PlayOut(), 29);
  EXPECT_TRUE(man->CamIsPaused());
  EXPECT_EQ(man->GetCurrentPlayState(), PresentationCameraMan::cPlaying);
  EXPECT_EQ(man->GetActiveSubCamera(), -1);

  ASSERT_TRUE(man->CutToCam(cLevelFlyThruShot, true));  // stays on its first path
  EXPECT_EQ(PlayOut(), 9);
  EXPECT_TRUE(man->ActiveCamIsComplete());
  man->Process();
  EXPECT_EQ(man->GetCurrentPlayState(), PresentationCameraMan::cComplete);

  ASSERT_TRUE(man->CutToCam(cLevelFlyThruShot, false));  // complete: starts again, both paths
  EXPECT_EQ(man->GetCurrentTime(), 0.0f);
  EXPECT_EQ(PlayOut(), 9 + 4);
  EXPECT_TRUE(man->ActiveCamIsComplete());

  ASSERT_TRUE(man->CutToCam(cLevelStartTauntPlayer1, false));
  EXPECT_EQ(PlayOut(), 3);
  EXPECT_TRUE(man->ActiveCamIsComplete());
  EXPECT_EQ(man->ActivePlayer()->currPath, 0) << "a looping shot is back at its start";

  // A random-access shot that ran past its last path holds its last view.
  void* paths[] = {fly1.data(), fly2.data()};
  CamShotGroup g{paths, 2};
  PresCamDef* d = KyrCore::NewAligned<PresCamDef>(&heap, heap, int(cGenericShot), PresCamDef::cRandomAccess, &g);
  PresentationCameraMan m2(heap, &d, 1);
  m2.InitCamToModify(&cam);
  ASSERT_TRUE(m2.CutToCam(cGenericShot, false));
  for (int i = 0; i < 13; ++i) m2.Process();
  EXPECT_TRUE(m2.CamIsPaused());
  EXPECT_EQ(m2.ActivePlayer()->currPath, -1);
  m2.Process();
  EXPECT_NEAR(cam.position.x, 3.0f, 1e-4f);
  EXPECT_NEAR(cam.position.y, 11.0f, 1e-4f);
}

// The driven camera: eye at the path's eye, rotation the transpose of the
// path's, the target 40 units ahead along the view (the negated third
// row); the next path's start for the pre-race screen.
TEST_F(Manager, DrivesTheCameraAndGivesTheNextPathsStart) {
  const KyrMath::Quaternion turn(Vector3(0.0f, 0.0f, 1.0f), 0.5f);
  Path turned = CamTest::MakePath(
      3, 30.0f, [](int i) { return Vector3(1.0f + float(i), 2.0f, 3.0f); }, [&](int) { return turn; });
  void* paths[] = {turned.data(), fly2.data()};
  CamShotGroup g{paths, 2};
  PresCamDef* d = KyrCore::NewAligned<PresCamDef>(&heap, heap, int(cLevelStartTauntPlayer2), PresCamDef::cPlayOnceAndStop, &g);
  PresentationCameraMan m2(heap, &d, 1);
  m2.InitCamToModify(&cam);
  ASSERT_TRUE(m2.CutToCam(cLevelStartTauntPlayer2, false));
  m2.Process();
  const KyrMath::Matrix33 r(turn);
  EXPECT_NEAR(cam.position.x, 1.0f, 1e-5f);
  EXPECT_NEAR(m2.GetCameraPos().z, 3.0f, 1e-5f);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(cam.affineRotMTX.m[i][j], r.m[j][i], 1e-4f) << i << j;
  const Vector3 back(r.m[2][0], r.m[2][1], r.m[2][2]);
  const Vector3 want = Vector3(1.0f, 2.0f, 3.0f) - back * 40.0f;
  EXPECT_NEAR(m2.GetTargetPos().x, want.x, 1e-3f);
  EXPECT_NEAR(m2.GetTargetPos().y, want.y, 1e-3f);
  EXPECT_NEAR(m2.GetTargetPos().z, want.z, 1e-3f);

  Vector3 target, pos;
  ASSERT_TRUE(m2.GetTargetAndPosForNextCam(target, pos));
  EXPECT_NEAR(pos.y, 11.0f, 1e-5f);  // the second path's frame 0: (0, 11, 0)
  EXPECT_NEAR(target.z, -40.0f, 1e-4f);
  ASSERT_TRUE(man->CutToCam(cMasterDockShot, false));
  EXPECT_FALSE(man->GetTargetAndPosForNextCam(target, pos));
}

// Shots from damaged groups: damaged paths are left out; a shot left with
// none is absent. The empty manager does nothing.
TEST_F(Manager, DamagedPathsAreRefusedAndTheEmptyManagerDoesNothing) {
  Path shortPath = Numbered(8, 30.0f, 5);
  shortPath.anim()->nFrames = 9;  // one frame more than the record holds
  Path noFrames = Numbered(2, 30.0f, 6);
  noFrames.anim()->nFrames = 0;
  {
    void* paths[] = {shortPath.data(), closeUp.data(), nullptr};
    CamShotGroup g{paths, 3};
    CamTest::Log log;
    PresCamDef d(heap, cGenericShot, PresCamDef::cRandomAccess, &g);
    ASSERT_NE(d.camAnim, nullptr);
    EXPECT_EQ(d.camAnim->GetNumPaths(), 1);
    EXPECT_EQ(d.camAnim->GetCamPath(0), closeUp.anim());
    EXPECT_TRUE(log.Has("<< err: camera path 0 of shot 1 is damaged; left out\n")) << log.Text();
  }
  {
    void* paths[] = {shortPath.data(), noFrames.data()};
    CamShotGroup g{paths, 2};
    CamTest::Log log;
    PresCamDef* d = KyrCore::NewAligned<PresCamDef>(&heap, heap, int(cGenericShot), PresCamDef::cRandomAccess, &g);
    EXPECT_EQ(d->camAnim, nullptr);
    EXPECT_TRUE(log.Has("error loading camera node.\n")) << log.Text();
    PresentationCameraMan m2(heap, &d, 1);
    EXPECT_FALSE(m2.CutToCam(cGenericShot, false));
    m2.PlayToFrameAndPause(3, false);
    m2.Process();
    EXPECT_EQ(m2.GetCurrentPlayState(), PresentationCameraMan::cIdle);
  }

  PresentationCameraMan empty(heap, true);
  empty.InitCamToModify(&cam);
  EXPECT_EQ(empty.GetCurrentPlayState(), PresentationCameraMan::cNoShots);
  EXPECT_EQ(empty.GetCameraPos().x, 5.0f);
  EXPECT_FALSE(empty.CutToCam(cMasterDockShot, false));
  empty.PlayToFrameAndPause(3, false);
  empty.CutToFrameAndPause(3, false);
  empty.CutToFramePlayToFrameAndPause(1, 3, false);
  empty.Process();
  EXPECT_EQ(empty.GetCurrentPlayState(), PresentationCameraMan::cNoShots);
  Vector3 t, p;
  EXPECT_FALSE(empty.GetTargetAndPosForNextCam(t, p));
}
