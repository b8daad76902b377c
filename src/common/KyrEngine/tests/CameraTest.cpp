#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "common/KyrEngine/Camera.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/Ondel/OndelVU0/OndelVU0_MicroCode.h"
#include "common/Ondel/OndelVU0/VU0_MPG_Manager.h"
#include "platform/diag/Diag.h"
#include "platform/dma/Dma.h"
#include "platform/vu/Vu.h"

using namespace KyrEngine;
using KyrMath::Box3;
using KyrMath::Matrix33;
using KyrMath::Matrix44;
using KyrMath::Vector3;
using KyrMath::Vector4;

namespace {

constexpr float kPi = 3.14159265f;

// A 640-pixel camera with the engine's defaults (hither 10, yon 1000, 60
// degrees, scissor test plane 20) and its box-test program resident on VU0,
// as the water library leaves it.
class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Dma::ResetAll();
    Host::Vu::ClearPrograms();
    Host::Diag::Clear();
    OndelEngine::GetOndelVu0MicroCode();
    OndelEngine::RegisterOndelVu0MicroCode();
    VU0_MPG_Manager::ForceInvalidate();
    VU0_MPG_Manager::Download_MPG(OndelEngine::GetOndelVu0MicroCode());
  }
  void TearDown() override {
    // Every box test ran on VU0 (a refused call leaves a diagnostic).
    EXPECT_EQ(Host::Diag::Count(), 0u);
  }

  static std::unique_ptr<EssentialCamera> MakeCamera() {
    return std::make_unique<EssentialCamera>(640.0f, 65535.0f, 1.0f, 2048.0f, 2048.0f);
  }
  // v as a row vector through M, divided by w.
  static Vector3 Project(const Matrix44& M, const Vector4& v) {
    const Vector4 p = M * v;
    return Vector3(p.x / p.w, p.y / p.w, p.z / p.w);
  }
  static void ExpectOrthonormal(const Matrix33& R) {
    const Matrix33 RRt = R * R.Transpose();
    EXPECT_TRUE(RRt.Equals(Matrix33(), 1e-5f)) << RRt.Fmt().c_str();
    EXPECT_NEAR(R.Det(), 1.0f, 1e-5f);
  }
};

TEST_F(CameraTest, DefaultsAndSetters) {
  auto cam = MakeCamera();
  EXPECT_FLOAT_EQ(cam->renderWidth, 640.0f);
  EXPECT_FLOAT_EQ(cam->renderHeight, 480.0f);
  EXPECT_FLOAT_EQ(cam->fov, 1.0471976f);
  EXPECT_EQ(cam->GetHither(), 10.0f);
  EXPECT_EQ(cam->GetYon(), 1000.0f);
  EXPECT_EQ(cam->GetScissorTestPlane(), 20.0f);
  EXPECT_TRUE(cam->affineRotMTX.IsIdentity(0.0f));
  EXPECT_EQ(cam->GetMatrix(), Matrix44());

  cam->SetYon(-500.0f);
  cam->SetHither(-3.0f);
  EXPECT_EQ(cam->GetYon(), 500.0f);
  EXPECT_EQ(cam->GetHither(), 3.0f);
  cam->SetAspect(1.0f, -0.75f);  // height = width * -ay / window aspect
  EXPECT_FLOAT_EQ(cam->renderHeight, 640.0f * 0.75f / 1.3333334f);

  // From a render context: its depth range top, its picture size, the GS
  // centre.
  auto rc = std::make_unique<RenderContext>();
  rc->screenW = 640;
  rc->screenH = 224;
  rc->maxZBuffer = 0xFFFFFF;
  EssentialCamera fromRc(rc.get(), 2.0f);
  EXPECT_EQ(fromRc.zHither, 16777215.0f);
  EXPECT_EQ(fromRc.zYon, 2.0f);
  EXPECT_EQ(fromRc.cx, 2048.0f);
  EXPECT_EQ(fromRc.cy, 2048.0f);
  EXPECT_EQ(fromRc.renderWidth, 640.0f);
  EXPECT_EQ(fromRc.renderHeight, 224.0f);
}

// The matrices and corners of Update, checked against what they mean rather
// than their entries: the visible frustum's corners land on the picture's
// corners at the two depth-buffer values, the scissor frustum ends at the
// scissor test plane, and the GS clip volume is 4075 pixels across.
TEST_F(CameraTest, UpdateBuildsAConsistentFrustum) {
  auto cam = MakeCamera();
  cam->SetShot(Vector3(100.0f, 5.0f, -30.0f), Vector3(160.0f, -20.0f, -110.0f), Vector3(0.0f, 1.0f, 0.0f));
  cam->Update();
  const Matrix44 affine(cam->GetAffineMatrix());

  const float sx[4] = {1, -1, -1, 1}, sy[4] = {1, 1, -1, -1};
  for (int i = 0; i < 8; ++i) {
    const Vector4& c = cam->GetFrustum()[i];
    EXPECT_NEAR(c.w, 1.0f, 1e-5f);
    const Vector4 camSpace = affine * c;
    const bool far = i < 4;
    EXPECT_NEAR(camSpace.z, far ? -1000.0f : -10.0f, far ? 0.05f : 1e-3f) << i;
    const Vector3 s = Project(cam->GetMatrix(), c);
    // The clip matrix flips x and y against the screen matrix: corner 0 (+x,
    // +y in clip space) is the picture's left edge and its bottom (GS y grows
    // downward).
    EXPECT_NEAR(s.x, 2048.0f - 320.0f * sx[i % 4], 0.05f) << i;
    EXPECT_NEAR(s.y, 2048.0f + 240.0f * sy[i % 4], 0.05f) << i;
    EXPECT_NEAR(s.z, far ? 1.0f : 65535.0f, far ? 1e-2f : 0.5f) << i;
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR((affine * cam->GetScissorFrustum()[i]).z, -20.0f, 1e-3f);
    EXPECT_EQ(cam->GetScissorFrustum()[4 + i], cam->GetFrustum()[4 + i]);
  }

  // Clip space to screen: the edges of the GS clip volume are 2037.5 pixels
  // from the centre.
  const Vector3 edge = Project(cam->GetInverseClipAndScreenMatrix(), Vector4(50.0f, 0.0f, 0.0f, 50.0f));
  EXPECT_NEAR(std::fabs(edge.x - 2048.0f), 2037.5f, 0.05f);
  EXPECT_NEAR(edge.y, 2048.0f, 0.05f);

  // The cull volume ends at half the far distance.
  const Vector3 look = -cam->GetBasisZ();
  const Vector3 mid = Project(cam->GetCullMatrix(), Vector4(cam->position + look * 500.0f));
  EXPECT_NEAR(mid.z, -1.0f, 1e-4f);
  const Vector3 farPoint = Project(cam->GetClipMatrix(), Vector4(cam->position + look * 1000.0f));
  EXPECT_NEAR(farPoint.z, -1.0f, 1e-4f);

  // Zoom magnifies about the centre.
  const Vector4 p(cam->position + look * 100.0f + cam->GetBasisX() * 10.0f);
  const float before = Project(cam->GetMatrix(), p).x - 2048.0f;
  cam->SetZoom(2.0f);
  cam->Update();
  EXPECT_NEAR(Project(cam->GetMatrix(), p).x - 2048.0f, 2.0f * before, 1e-3f);
}

// Boxes around the frustum of a camera placed away from the origin, looking
// along -z with y up (camera space is the world shifted by the eye). In
// camera space the picture spans |x| <= 0.577 d and |y| <= 0.433 d at depth d,
// the GS clip volume |x|, |y| <= 3.68 d.
TEST_F(CameraTest, CullTestClassifiesBoxesAroundTheFrustum) {
  auto cam = MakeCamera();
  const Vector3 eye(1000.0f, 20.0f, -500.0f);
  cam->SetShot(eye, eye + Vector3(0.0f, 0.0f, -1.0f), Vector3(0.0f, 1.0f, 0.0f));
  cam->Update();

  struct Case {
    const char* what;
    Box3 box;  // camera space
    int expect;
  } cases[] = {
      {"in the middle of the picture", Box3(-5, -5, -110, 5, 5, -90), 1},
      {"a point in the picture", Box3(3, 2, -50, 3, 2, -50), 1},
      {"behind the eye", Box3(-5, -5, 50, 5, 5, 60), -1},
      {"beyond the far plane", Box3(-5, -5, -1100, 5, 5, -1050), -1},
      {"reaching beyond the far plane", Box3(-5, -5, -1010, 5, 5, -990), -1},
      {"left of the picture", Box3(-200, -5, -110, -150, 5, -90), -1},
      {"above the picture", Box3(-5, 60, -110, 5, 80, -90), -1},
      {"partly outside the picture, inside the guard band", Box3(40, -5, -110, 80, 5, -90), 1},
      {"across the guard band, beyond the scissor plane", Box3(-10, -5, -110, 400, 5, -90), 0},
      {"across the near plane, over the near part of the frustum", Box3(-2, -2, -15, 2, 2, -5), 2},
      {"across the near plane, beside the near part of the frustum", Box3(12, -1, -30, 16, 1, -5), 0},
      {"flat in x, beside the near part of the frustum", Box3(12, -1, -30, 12, 1, -5), 0},
      {"flat in y, over the near part of the frustum", Box3(-2, 0, -15, 2, 0, -5), 2},
  };
  for (const Case& c : cases) {
    const Box3 world(c.box.mn + eye, c.box.mx + eye);
    EXPECT_EQ(cam->CullTestAABB(world), c.expect) << c.what;
  }

  // The scissor test plane decides between 0 and 2.
  const Box3 nearBox(Vector3(-2, -2, -15) + eye, Vector3(2, 2, -5) + eye);
  cam->SetScissorTestPlane(5.0f);
  EXPECT_EQ(cam->CullTestAABB(nearBox), 0);
}

// A box that crosses the near plane and a side plane of the picture but
// passes outside the frustum's edge: every frustum corner lies beyond one face
// of the box. The camera is turned 30 degrees about y, so the world box's
// faces lie slanted across the view and a box face separates it from the
// frustum near the near plane's right end.
TEST_F(CameraTest, CullTestRejectsABoxThatPassesOutsideTheFrustumsEdge) {
  auto cam = MakeCamera();
  cam->SetShot(Vector3(0, 0, 0), Vector3(0.5f, 0.0f, -0.8660254f), Vector3(0, 1, 0));
  cam->Update();
  ASSERT_NEAR(cam->GetBasisX().x, 0.8660254f, 1e-6f);

  // In camera space the box is u = n.p in [-4.77, 0] and v = n'.p in [5, 20],
  // with n = (0.5, 0, 0.866) (world z) and n' = (0.866, 0, -0.5) (world x):
  // the frustum reaches at most u = -5.77, at the near plane's right end.
  const Box3 beside(5.0f, -1.0f, -4.77f, 20.0f, 1.0f, 0.0f);
  EXPECT_EQ(cam->CullTestAABB(beside), -1);
  // Flat in z on the same face: the unit-cube mapping must not divide by 0.
  const Box3 flat(5.0f, -1.0f, -4.77f, 20.0f, 1.0f, -4.77f);
  EXPECT_EQ(cam->CullTestAABB(flat), -1);
  // Pushed in by 2 along u it reaches into the frustum beside the eye, where
  // only the scissored routine may draw it.
  const Box3 inside(5.0f, -1.0f, -6.77f, 20.0f, 1.0f, -2.0f);
  EXPECT_EQ(cam->CullTestAABB(inside), 2);
}

TEST_F(CameraTest, LookDirectionParallelToUpGivesAValidCamera) {
  // Looking straight down with y up, from a fresh camera (whose own up axis is
  // y too): a right axis is taken from the world axes.
  auto cam = MakeCamera();
  cam->SetShot(Vector3(0, 50, 0), Vector3(0, 0, 0), Vector3(0, 1, 0));
  // Crossing the parallel up alone gives zero right and up axes, a camera whose frustum is not finite.
  ExpectOrthonormal(cam->affineRotMTX);
  EXPECT_TRUE(cam->GetBasisZ().Equals(Vector3(0, 1, 0), 1e-6f));
  cam->Update();
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(std::isfinite(cam->GetFrustum()[i].x));
  EXPECT_EQ(cam->CullTestAABB(Box3(-5, -1, -5, 5, 0, 5)), 1);     // the ground below
  EXPECT_EQ(cam->CullTestAABB(Box3(-5, 60, -5, 5, 70, 5)), -1);   // above the eye

  // Tilting from 45 degrees down to straight down with z up keeps the right
  // axis the camera had: the picture does not spin.
  cam->SetShot(Vector3(0, 0, 50), Vector3(50, 0, 0), Vector3(0, 0, 1));
  const Vector3 right = cam->GetBasisX();
  cam->SetShot(Vector3(0, 0, 50), Vector3(0, 0, 0), Vector3(0, 0, 1));
  ExpectOrthonormal(cam->affineRotMTX);
  EXPECT_TRUE(cam->GetBasisX().Equals(right, 1e-6f));
  EXPECT_TRUE(cam->GetBasisZ().Equals(Vector3(0, 0, 1), 1e-6f));

  // An up of zero length acts the same; a look direction of zero length
  // moves the eye and keeps the rotation.
  cam->SetShotDirection(Vector3(1, 2, 3), Vector3(0, 0, -1), Vector3(0, 0, 0));
  ExpectOrthonormal(cam->affineRotMTX);
  const Matrix33 before = cam->affineRotMTX;
  cam->SetShot(Vector3(4, 5, 6), Vector3(4, 5, 6), Vector3(0, 0, 1));
  EXPECT_EQ(cam->position, Vector3(4, 5, 6));
  EXPECT_EQ(cam->affineRotMTX, before);
}

// Each turn keeps the axis it turns about; PreYaw turns about the world z
// axis, so every axis keeps its world z component. Moves follow the axes.
TEST_F(CameraTest, MovesTurnAboutTheirAxes) {
  auto cam = MakeCamera();
  cam->SetShot(Vector3(0, 0, 0), Vector3(3, -1, -2), Vector3(0, 1, 0));
  struct Move {
    void (EssentialCamera::*turn)(float);
    int keptColumn;  // -1: PreYaw
  } moves[] = {{&EssentialCamera::Pitch, 0}, {&EssentialCamera::Yaw, 1}, {&EssentialCamera::Roll, 2},
               {&EssentialCamera::PreYaw, -1}};
  for (const Move& m : moves) {
    const Matrix33 R = cam->affineRotMTX;
    (cam.get()->*m.turn)(0.3f);
    const Matrix33& N = cam->affineRotMTX;
    ExpectOrthonormal(N);
    EXPECT_FALSE(N.Equals(R, 1e-3f));
    for (int i = 0; i < 3; ++i) {
      if (m.keptColumn >= 0)
        EXPECT_NEAR(N.m[i][m.keptColumn], R.m[i][m.keptColumn], 1e-5f);
      else
        EXPECT_NEAR(N.m[2][i], R.m[2][i], 1e-5f);
    }
  }
  // A pitch of +90 degrees turns the view down onto the former down axis,
  // and the former look direction becomes the up axis.
  const Vector3 up = cam->GetBasisY();
  const Vector3 look = -cam->GetBasisZ();
  cam->Pitch(kPi / 2);
  EXPECT_TRUE((-cam->GetBasisZ()).Equals(-up, 1e-5f));
  EXPECT_TRUE(cam->GetBasisY().Equals(look, 1e-5f));

  const Vector3 p0 = cam->position;
  cam->Dolly(5.0f);
  cam->TruckH(2.0f);
  cam->TruckV(-3.0f);
  const Vector3 expect = p0 + cam->GetBasisZ() * 5.0f + cam->GetBasisX() * 2.0f - cam->GetBasisY() * 3.0f;
  EXPECT_TRUE(cam->position.Equals(expect, 1e-5f));
}

TEST_F(CameraTest, DecomposeRecoversThePlacement) {
  auto cam = MakeCamera();
  cam->SetShot(Vector3(7, -3, 12), Vector3(-4, 2, 1), Vector3(0, 0, 1));
  Matrix44 affine(cam->GetAffineMatrix());
  auto other = MakeCamera();
  other->DecomposeCamera(affine, 1.0f, 1.0f, false);
  EXPECT_TRUE(other->position.Equals(Vector3(7, -3, 12), 1e-4f));
  EXPECT_TRUE(other->affineRotMTX.Equals(cam->affineRotMTX, 0.0f));
  // Orthographic: the depth of the translation is -2 x scale.
  other->DecomposeCamera(affine, 1.0f, 4.0f, true);
  Vector3 t = affine.GetTranslationV3();
  t.z = -8.0f;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(other->position[i], -(cam->affineRotMTX.Row(i) * t), 1e-5f);
}

}  // namespace
