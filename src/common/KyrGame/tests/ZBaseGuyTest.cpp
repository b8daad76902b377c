#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "animwriter/Figure.h"
#include "common/KyrEngine/tests/ModelTestUtil.h"
#include "common/KyrGame/ZBaseGuy.h"

using namespace ModelTest;
using AnimTool::FigurePivot;
using KyrGame::ZBaseGuy;
using KyrMath::Matrix43;
using KyrMath::Quaternion;
using KyrMath::Vector3;

namespace {

struct Guy {
  Rig rig;
  ZModel* model = nullptr;
  ZBaseGuy* guy = nullptr;
  AnimStackElement pose{};
  Guy() {
    std::vector<uint8_t> kmi;
    std::string error;
    EXPECT_TRUE(Kmic::Compile(AnimTool::FigureMesh(), {}, &kmi, &error)) << error;
    model = rig.rc->LoadModel(rig.Place(kmi), uint32_t(kmi.size()), rig.txMan, nullptr, 0.0f, true);
    guy = new (rig.alloc.zmallocAligned(sizeof(ZBaseGuy), 4)) ZBaseGuy();
    EXPECT_EQ(guy->Initialize(&rig.alloc, model), 1);
    pose.m_NumBones = AnimTool::cFigureBones;
    pose.m_NumMarkers = 1;
    pose.m_RootOffset = FigurePivot(0);
    pose.m_Markers[0] = Vector3(1, 2, 3);
    guy->SetModelMTX(Matrix43(), 1.0f);
  }
};

// The identity pose: every bone matrix a pure translation by (chained pivot
// - bind pivot), pivots chained through the parents in table order.
TEST(ZBaseGuy, BindPoseAndRootOffset) {
  Guy g;
  ASSERT_EQ(g.guy->GetNumBones(), unsigned(AnimTool::cFigureBones));
  g.pose.m_RootOffset = FigurePivot(0) + Vector3(0, 0, 2);  // lifted by 2
  g.guy->BuildSkeletonFromAnimStackElement(g.pose);
  for (int b = 0; b < AnimTool::cFigureBones; ++b) {
    const KyrMath::Matrix44& M = g.guy->boneMTX[b];
    EXPECT_EQ(M.m[0][0], 1.0f);
    EXPECT_NEAR(M.m[3][2], 2.0f, 1e-5f) << b;
    EXPECT_NEAR(M.m[3][0], 0.0f, 1e-5f) << b;
    const Vector3 p = g.guy->GetBonePivot(b);
    EXPECT_NEAR((p - (FigurePivot(b) + Vector3(0, 0, 2))).Mag(), 0.0f, 1e-4f) << b;
  }
  EXPECT_NEAR(g.guy->skeletonBox.mn.z, 4.2f + 2.0f, 1e-4f);   // the knees
  EXPECT_NEAR(g.guy->skeletonBox.mx.z, 15.0f + 2.0f, 1e-4f);  // the neck
  EXPECT_EQ(g.guy->GetWorldMarker(), Vector3(1, 2, 3));
  EXPECT_EQ(g.guy->GetBoneQuat(AnimTool::cFigureBones), Quaternion(0, 0, 0, 1));
}

// A turned torso carries the pivots of the head and arms round with it,
// while the legs (children of the pelvis) stay.
TEST(ZBaseGuy, PivotsFollowTheirParents) {
  Guy g;
  const Quaternion turn(Vector3(0, 0, 1), 1.5707964f);
  for (int b : {AnimTool::cTorso, AnimTool::cHead, AnimTool::cLeftUpperArm, AnimTool::cLeftForearm,
                AnimTool::cRightUpperArm, AnimTool::cRightForearm})
    g.pose.m_BoneQuats[b] = turn;
  g.guy->BuildSkeletonFromAnimStackElement(g.pose);
  const Vector3 torso = FigurePivot(AnimTool::cTorso);
  for (int b = 0; b < AnimTool::cFigureBones; ++b) {
    const Vector3 bind = FigurePivot(b);
    const bool turned = b >= AnimTool::cHead && b <= AnimTool::cRightForearm;
    const Vector3 rel = bind - torso;
    const Vector3 expect = turned ? torso + Vector3(-rel.y, rel.x, rel.z) : bind;
    EXPECT_NEAR((g.guy->GetBonePivot(b) - expect).Mag(), 0.0f, 1e-3f) << b;
  }
  // A vertex of the left hand goes where the turn takes it.
  const Vector3 hand(-3.15f, 0.0f, 9.2f);
  const KyrMath::Vector4 out = g.guy->boneMTX[AnimTool::cLeftForearm] * KyrMath::Vector4(hand.x, hand.y, hand.z, 1);
  EXPECT_NEAR(out.x, 0.0f, 1e-3f);
  EXPECT_NEAR(out.y, -3.15f, 1e-3f);
}

TEST(ZBaseGuy, ModelMatrixScaleAndBoxes) {
  Guy g;
  Matrix43 at;
  at.SetTranslation(Vector3(10, 0, 0));
  g.guy->SetSkinOffset(0.5f);
  g.guy->SetModelMTX(at, 2.0f);
  g.guy->BuildSkeletonFromAnimStackElement(g.pose);
  EXPECT_NEAR(g.guy->boundingBox.mx.z, 30.5f, 1e-3f);
  EXPECT_NEAR(g.guy->boundingBox.mn.z, 8.4f - 0.5f, 1e-3f);
  EXPECT_EQ(g.guy->GetWorldMarker(), Vector3(12, 4, 6));
  // The drawn skin uses the placement without the scale.
  EXPECT_NEAR(g.guy->worldBoneMTX[0].m[3][0], 10.0f, 1e-5f);
  EXPECT_NEAR((g.guy->GetBonePivot(AnimTool::cHead) - Vector3(10, 0, 30)).Mag(), 0.0f, 1e-3f);
  // A model with another bone count is refused.
  std::vector<uint8_t> kmi;
  std::string error;
  ASSERT_TRUE(Kmic::Compile(Kmic::SkinnedArm("arm", 3, 10, 2, {}, ""), {}, &kmi, &error));
  ZModel* arm = g.rig.rc->LoadModel(g.rig.Place(kmi), uint32_t(kmi.size()), g.rig.txMan, nullptr, 0.0f, true);
  g.guy->SetSkinModel(arm);
  EXPECT_EQ(g.guy->skinModel, g.model);
}

// Drawn only when wholly inside the GS clip volume, for cameras that see it.
TEST(ZBaseGuy, CullingPerCamera) {
  Guy g;
  g.guy->BuildSkeletonFromAnimStackElement(g.pose);
  const KyrMath::Box3 box = g.guy->boundingBox;
  g.guy->UpdateVisibility(&box, nullptr, 0);
  EXPECT_FALSE(g.guy->IsCulledByAllCameras());
  struct Case { Vector3 eye, target; bool culled; } cases[] = {
      {{0, -80, 10}, {0, 0, 9}, false},   // in full view
      {{0, -80, 10}, {0, 80, 9}, false},  // (the same, looking through it)
      {{0, -80, 10}, {0, -160, 9}, true}, // looking away
      {{0, -0.5f, 9}, {0, 0, 9}, true},   // so near its pivots cross the near plane
      {{0, -30, 9}, {30, -30, 9}, true},  // beside the edge of the picture
  };
  for (const Case& c : cases) {
    g.rig.cam->SetShot(c.eye, c.target, Vector3(0, 0, 1));
    g.rig.cam->Update();
    const EssentialCamera* cams[2] = {nullptr, g.rig.cam};
    g.guy->UpdateVisibility(&box, cams, 2);
    EXPECT_EQ(g.guy->CheckIsCulled(g.rig.cam) != 0, c.culled) << c.target.y << " " << c.eye.y;
    EXPECT_EQ(g.guy->IsCulled(), c.culled);
    if (!c.culled) {
      EXPECT_GT(g.guy->GetCameraDistance(), 60.0f);
      EXPECT_LT(g.guy->GetCameraDistance(), 90.0f);
    }
  }
}

// Drawing writes the world bone matrices into this frame's packet data (the
// other parity untouched), the light matrices, and calls the model's list.
TEST(ZBaseGuy, AddGuyPacketsWritesThisFramesMatrices) {
  Guy g;
  Matrix43 at;
  at.SetTranslation(Vector3(0, 0, 1));
  g.guy->SetModelMTX(at, 1.0f);
  g.guy->BuildSkeletonFromAnimStackElement(g.pose);
  g.rig.cam->SetShot(Vector3(0, -80, 10), Vector3(0, 0, 9), Vector3(0, 0, 1));
  g.rig.cam->Update();
  const EssentialCamera* cams[1] = {g.rig.cam};
  g.guy->UpdateVisibility(&g.guy->boundingBox, cams, 1);
  ASSERT_EQ(g.guy->CheckIsCulled(g.rig.cam), 0);
  g.guy->SetupLights(Vector3(0, 0, -2), 0.7f, 0.2f);
  VifDmaConstructor* d = g.rig.BeginFrame();
  const uint32_t parity = g.rig.rc->iFrame & 1;
  VifDmaConstructor* list = g.rig.rc->GetConstructionVDC();
  const uint32_t before = list->GetDmaSize();
  g.guy->AddGuyPackets(g.rig.rc, d);
  EXPECT_EQ(g.guy->lightDir, Vector3(0, 0, -1));
  const ZRefPacket* call = reinterpret_cast<const ZRefPacket*>(list->dmaTop - 16);
  EXPECT_EQ(call->dmaTag.ID, cTagCALL);
  EXPECT_EQ(call->dmaTag.ADDR, g.model->modelFrame[parity].packetRef.addr);
  EXPECT_EQ(list->GetDmaSize() - before, 16u * 3u);  // two light uploads and the call
  const ZBone* head = g.model->bones->Bone(AnimTool::cHead);
  ASSERT_GT(head->nMtxOffsets, 0u);
  const uint32_t place = head->packetMtxOffsets.get()[0];
  EXPECT_EQ(Host::Mem::FromAddr<float>(g.model->modelFrame[parity].packetData.addr + place)[14], 1.0f);
  EXPECT_EQ(Host::Mem::FromAddr<float>(g.model->modelFrame[1 - parity].packetData.addr + place)[14], 0.0f);
  g.rig.EndFrame();
  // Culled: nothing at all.
  g.guy->cameraDistance = ZBaseGuy::cCulled;
  g.rig.BeginFrame();
  const uint32_t n = g.rig.rc->GetConstructionVDC()->GetDmaSize();
  g.guy->AddGuyPackets(g.rig.rc, d);
  EXPECT_EQ(g.rig.rc->GetConstructionVDC()->GetDmaSize(), n);
  g.rig.EndFrame();
}

// The demo's figure waves while it walks (the wave clip slerped onto the walk
// clip, as the pose stack blends them). Wherever the hand comes up level with
// the head it must be seen clear of the head both from the front and from
// the side: a hand in line with the head in either view reads as an arm
// through the head.
TEST(ZBaseGuy, TheFiguresWavingHandIsSeenClearOfItsHead) {
  Guy g;
  const std::vector<AnimTool::ClipFrame> walk = AnimTool::WalkClip(), wave = AnimTool::WaveClip();
  // Half sizes: the head box 2.4 x 2.4 x 2.7, the forearm about 1 across.
  const float kClearXY = 1.2f + 0.5f, kClearZ = 1.35f + 0.5f;
  int level = 0;
  for (float blend : {0.0f, 0.2f, 0.4f, 0.6f, 0.8f})
    for (size_t f = 0; f < wave.size(); ++f) {
      const AnimTool::ClipFrame& a = wave[f];
      const AnimTool::ClipFrame& b = walk[f % walk.size()];
      for (int k = 0; k < AnimTool::cFigureBones; ++k) g.pose.m_BoneQuats[k] = Quaternion::Slerp(a.bones[k], b.bones[k], blend);
      g.pose.m_RootOffset = a.rootOffset * (1.0f - blend) + b.rootOffset * blend;
      g.guy->BuildSkeletonFromAnimStackElement(g.pose);
      const KyrMath::Vector4 hand = g.guy->boneMTX[AnimTool::cRightForearm] * KyrMath::Vector4(3.15f, 0, 9.2f, 1);
      const KyrMath::Vector4 head = g.guy->boneMTX[AnimTool::cHead] * KyrMath::Vector4(0, 0, 16.65f, 1);
      if (std::fabs(hand.z - head.z) >= kClearZ) continue;
      ++level;
      EXPECT_GE(std::fabs(hand.x - head.x), kClearXY) << "seen from the front: blend " << blend << " frame " << f;
      EXPECT_GE(std::fabs(hand.y - head.y), kClearXY) << "seen from the side: blend " << blend << " frame " << f;
    }
  EXPECT_GT(level, 12);  // the wave does bring the hand up to the head
}

// The figure faces -y at rest; carried round its circle it faces the way it
// goes (not walking backwards).
TEST(ZBaseGuy, TheFigureFacesAlongItsPath) {
  const AnimTool::LinearTrack t = AnimTool::CircleTrack(12.0f, 90);
  ASSERT_GT(t.keys.size(), 2u);
  for (size_t k = 0; k < t.keys.size(); ++k) {
    const AnimTool::SrtKey& now = t.keys[k];
    const Vector3 travel = (t.keys[(k + 1) % t.keys.size()].T - now.T).Normalized();
    const Vector3 facing = now.R * Vector3(0, -1, 0);
    EXPECT_GT(facing * travel, 0.98f) << "key " << k;
  }
}

}  // namespace
