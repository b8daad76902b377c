#include <gtest/gtest.h>

#include "common/Math/Matrix.h"
#include "common/Math/Quaternion.h"

using namespace KyrMath;

namespace {
constexpr float kTol = 1e-5f;

Matrix43 SomeAffine(float a) {
  Matrix43 m(Matrix33::RXYZ(Vector3(a, 2 * a, -a)) * Matrix33::ScaleXYZ(Vector3(1.5f, 0.5f, 2)));
  m.SetTranslation(Vector3(3, -2, 7 * a));
  return m;
}
}  // namespace

TEST(Matrix, DefaultIsIdentity) {
  Matrix44 m;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(m.m[i][j], i == j ? 1.0f : 0.0f);
  EXPECT_TRUE(Matrix33().IsIdentity(0));
  EXPECT_EQ(Matrix43().GetTranslation(), Vector3(0, 0, 0));
}

TEST(Matrix, RowVectorConventionAndProductOrder) {
  // Translation in the last row; A * B applies B first.
  const Matrix43 T = Matrix43::Trx(Vector3(10, 0, 0));
  const Matrix43 R(Matrix33::RZ(cPI / 2));
  const Vector3 p(1, 0, 0);
  EXPECT_TRUE((T * p).Equals(Vector3(11, 0, 0), kTol));
  EXPECT_TRUE((R * p).Equals(Vector3(0, 1, 0), kTol));        // RZ turns x toward y
  EXPECT_TRUE(((T * R) * p).Equals(Vector3(10, 1, 0), kTol));  // rotate, then translate
  EXPECT_TRUE(((R * T) * p).Equals(Vector3(0, 11, 0), kTol));  // translate, then rotate

  for (float a : {0.1f, 0.7f, -1.3f}) {
    const Matrix43 A = SomeAffine(a), B = SomeAffine(-0.5f * a);
    const Vector3 q(0.3f, -2, 5);
    EXPECT_TRUE(((A * B) * q).Equals(A * (B * q), 1e-4f));
    // The same through Matrix44 and Vector4.
    const Vector4 h = (Matrix44(A) * Matrix44(B)) * Vector4(q);
    EXPECT_TRUE(Vector3(h).Equals(A * (B * q), 1e-4f));
    EXPECT_FLOAT_EQ(h.w, 1.0f);
    // Matrix33 * Matrix43 rotates B's translation; Matrix43 * Matrix33 keeps A's.
    const Matrix33 Q = Matrix33::RX(a);
    EXPECT_TRUE((Q * B).GetTranslation().Equals(Q * B.GetTranslation(), kTol));
    EXPECT_EQ((A * Q).GetTranslation(), A.GetTranslation());
    EXPECT_TRUE(((A * Q) * q).Equals(A * (Q * q), 1e-4f));
  }
}

TEST(Matrix, Rotations) {
  for (float t : {0.3f, 1.1f, -2.0f}) {
    EXPECT_TRUE((Matrix33::RZ(t) * Matrix33::RZ(0.4f)).Equals(Matrix33::RZ(t + 0.4f), kTol));
    EXPECT_TRUE(Matrix33::RXYZ(Vector3(0, 0, t)).Equals(Matrix33::RZ(t), kTol));
    EXPECT_TRUE(Matrix33(Vector3(0, 0, 1), t).Equals(Matrix33::RZ(t), kTol));
    EXPECT_TRUE(Matrix33(Vector3(1, 0, 0), t).Equals(Matrix33::RX(t), kTol));
    EXPECT_TRUE(Matrix33(Vector3(0, 1, 0), t).Equals(Matrix33::RY(t), kTol));
    EXPECT_TRUE(Matrix33(Quaternion(0, 0, std::sin(t / 2), std::cos(t / 2))).Equals(Matrix33::RZ(t), kTol));
    EXPECT_TRUE((Matrix22::R(t) * Vector2(1, 0)).Equals(Vector2(std::cos(t), std::sin(t)), kTol));
  }
  // RXYZ turns about z first, then y, then x.
  const Vector3 a(0.2f, -0.5f, 0.9f), p(1, 2, 3);
  EXPECT_TRUE((Matrix33::RXYZ(a) * p).Equals(Matrix33::RX(a.x) * (Matrix33::RY(a.y) * (Matrix33::RZ(a.z) * p)), kTol));
  EXPECT_TRUE(Matrix33(Quaternion(0, 0, 0, 0)).IsIdentity(0));
}

TEST(Matrix, InverseDeterminantAndCofactors) {
  Matrix33 zeroRow = Matrix33::RX(0.5f);
  zeroRow.m[1][0] = zeroRow.m[1][1] = zeroRow.m[1][2] = 0;
  EXPECT_EQ(zeroRow.Inverse(), zeroRow);
  EXPECT_EQ(Matrix33::Scale(2).Inverse(), Matrix33::Scale(0.5f));
  Matrix44 singular;
  singular.m[2][0] = singular.m[2][1] = singular.m[2][2] = 0;
  EXPECT_EQ(singular.Inverse(), singular);

  Matrix44 I;
  EXPECT_EQ(I.Cof(0, 1), 0.0f);
  EXPECT_EQ(I.Cof(2, 2), 1.0f);
  EXPECT_EQ(I.Det(), 1.0f);

  EXPECT_TRUE(Matrix43::Trx(Vector3(1, -2, 3)).Inverse().Equals(Matrix43::Trx(Vector3(-1, 2, -3)), kTol));
  for (float a : {0.25f, -0.8f}) {
    const Matrix43 A = SomeAffine(a);
    EXPECT_TRUE((A * A.Inverse()).Equals(Matrix43(), 1e-5f));
    const Matrix44 P = Matrix44(A) * Matrix44::ClipMTX(1.3f, 1, 100);
    EXPECT_TRUE((P * P.Inverse()).Equals(Matrix44(), 1e-4f));
    const Matrix33 Q(A);
    EXPECT_TRUE((Q * Q.Inverse()).Equals(Matrix33(), 1e-5f));
    EXPECT_NEAR(Q.Det(), 1.5f * 0.5f * 2.0f, 1e-5f);
    EXPECT_NEAR(Matrix44(A).Det(), Q.Det(), 1e-5f);
  }
  const Matrix44 M(1, 2, 3, 4, 0, 1, 4, 2, 5, 6, 0, 1, 2, 0, 1, 3);
  EXPECT_TRUE((M.Transpose().Transpose()) == M);
  EXPECT_EQ(M.Transpose().m[0][1], M.m[1][0]);
}

TEST(Matrix, OrthogonalizeAndInertia) {
  Matrix33 m(2, 0, 0, 1, 1, 0, 0, 0, 3);
  m.Orthogonalize();
  EXPECT_TRUE(m.IsIdentity(kTol));

  const Matrix33 t = Matrix33::BoxInertiaTensor(Box3(1, 1, 1, 3, 3, 3), 1.0f);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(t.m[i][j], i == j ? 2.0f / 3.0f + 8.0f : -4.0f, 1e-5f);
  EXPECT_EQ(Matrix33::BoxInertiaTensor(Vector3(1, 2, 3), 12).Diagonal(), Vector3(13, 10, 5));
  EXPECT_FLOAT_EQ(Matrix33::SphereInertiaTensor(2, 5).m[1][1], 0.4f * 5 * 4);

  const Vector3 a(1, -2, 0.5f), v(0.3f, 4, -1);
  EXPECT_TRUE((Matrix33::Star(a) * v).Equals(a % v, kTol));
  EXPECT_TRUE((Matrix33::Proj(a) * v).Equals(a * ((a * v) / (a * a)), kTol));
}

TEST(Matrix, SRTAndBases) {
  const Quaternion q = Quaternion(Vector3(1, 2, 3), 0.8f);
  Matrix43 srt;
  srt.SetSRT(2, q, Vector3(1, 2, 3));
  EXPECT_TRUE(Matrix33(srt).Equals(Matrix33(q) * 2.0f, kTol));
  EXPECT_EQ(srt.GetTranslation(), Vector3(1, 2, 3));
  Matrix43 qn;
  qn.SetSRT_QNorm(2, q * 3.0f, Vector3(1, 2, 3));
  EXPECT_TRUE(qn.Equals(srt, kTol));
  qn.SetSRT_QNorm(3, Quaternion(0, 0, 0, 0), Vector3(0, 0, 0));
  EXPECT_TRUE(Matrix33(qn).Equals(Matrix33::Scale(3), 0));

  const Matrix33 R = Matrix33::RXYZ(Vector3(0.3f, -0.2f, 1.0f));
  const Vector3 X = R.Row(0), Y = R.Row(1), Z = R.Row(2), O(5, -1, 2);
  const Matrix43 toWorld = Matrix43::OrthonormalBasisToWorld(X, Y, Z, O);
  const Matrix43 toBasis = Matrix43::WorldToOrthonormalBasis(X, Y, Z, O);
  const Vector3 p(0.5f, 7, -3);
  EXPECT_TRUE((toBasis * (toWorld * p)).Equals(p, 1e-5f));
  EXPECT_NEAR((toBasis * p).x, (p - O) * X, 1e-5f);

  Matrix43 r = SomeAffine(0.4f), l = r;
  r.RightTranslate(Vector3(1, 1, 1));
  l.LeftTranslate(Vector3(1, 1, 1));
  EXPECT_TRUE((r * p).Equals(SomeAffine(0.4f) * (p + Vector3(1, 1, 1)), 1e-4f));
  EXPECT_TRUE((l * p).Equals(SomeAffine(0.4f) * p + Vector3(1, 1, 1), 1e-4f));
}

TEST(Matrix, BoxProducts) {
  const Box3 b(-1, -2, -3, 1, 2, 3);
  const Box3 r = Matrix43(Matrix33::RZ(cPI / 2)) * b;
  EXPECT_TRUE(r.mn.Equals(Vector3(-2, -1, -3), kTol));
  EXPECT_TRUE(r.mx.Equals(Vector3(2, 1, 3), kTol));
  const Box3 t = Matrix44(Matrix43::Trx(Vector3(1, 1, 1))) * b;
  EXPECT_EQ(t, Box3(0, -1, -2, 2, 3, 4));
}

// ---------------------------------------------------------------------------
// Projection and clip matrices

TEST(Projection, ScreenMatrixMapsDepthRange) {
  const float hither = 2, yon = 1000, zH = 4000.0f, zY = 10.0f;
  const Matrix44 S = Matrix44::ScreenMTX(320, 1.0f, 0.5f, 2048, 2048, zH, zY, hither, yon);
  const Vector4 a = S * Vector4(0, 0, hither, 1);
  const Vector4 b = S * Vector4(0, 0, yon, 1);
  EXPECT_NEAR(a.z / a.w, zH, 1e-3f);
  EXPECT_NEAR(b.z / b.w, zY, 1e-3f);
  EXPECT_FLOAT_EQ(a.x / a.w, 2048);
  EXPECT_FLOAT_EQ(a.y / a.w, 2048);
  const Vector4 c = S * Vector4(1, 1, 10, 1);
  EXPECT_FLOAT_EQ(c.x / c.w, 2048 - 320 * 1.0f * 1 / 10);
  EXPECT_FLOAT_EQ(c.y / c.w, 2048 - 320 * 0.5f * 1 / 10);
}

TEST(Projection, ClipMatrixAndJudgements) {
  const Matrix44 C = Matrix44::ClipMTX(Vector2(1, 1), 1, 100);
  const Vector4 n = C * Vector4(0, 0, 1, 1), f = C * Vector4(0, 0, 100, 1);
  EXPECT_FLOAT_EQ(n.z / n.w, 1.0f);
  EXPECT_FLOAT_EQ(f.z / f.w, -1.0f);
  // Camera space looks down +z with w = -z: a point with x = z is on the boundary.
  struct Case {
    Vector3 p;
    int flags;
  } cases[] = {
      {{0, 0, 10}, 0},       {{10, 0, 10}, 0},      {{11, 0, 10}, 2},  // x/w = -x/z side flips
      {{-11, 0, 10}, 1},     {{0, 11, 10}, 8},      {{0, -11, 10}, 4},
      {{0, 0, 200}, 16},     {{0, 0, 0.5f}, 32},  // w < 0: beyond yon is +z
  };
  for (const auto& c : cases) EXPECT_EQ(C.ClipJudgement(c.p), c.flags) << c.p.Fmt().c_str();
  // W < 0 compares against |W|.
  Matrix44 neg;
  neg.m[3][3] = -2;
  EXPECT_EQ(neg.ClipJudgement(Vector3(1.5f, 0, 0)), 0);
  EXPECT_EQ(neg.ClipJudgement(Vector3(2.5f, 0, 0)), 1);

  const Box3 inside(-1, -1, 5, 1, 1, 6), crossing(-1, -1, 50, 1, 1, 150), beyond(-1, -1, 200, 1, 1, 300);
  EXPECT_EQ(C.ClipJudgementOR(inside), 0);
  EXPECT_EQ(C.ClipJudgementAND(crossing), 0);
  EXPECT_EQ(C.ClipJudgementOR(crossing), 16);
  EXPECT_EQ(C.ClipJudgementAND(beyond), 16);
  EXPECT_EQ(C.ClipTest(inside), 0);
  EXPECT_EQ(C.ClipTest(crossing), 1);
  EXPECT_EQ(C.ClipTest(beyond), 2);
}

TEST(Projection, PerspectivesFovOrthoAndShadow) {
  EXPECT_EQ(Matrix44::GluPerspective(1.0f, 1.0f, 1, 100), Matrix44::MAXPerspectiveGL(1.0f, 1.0f, 1, 100));
  const Matrix44 g = Matrix44::GluPerspective(cPI / 2, 2.0f, 1, 100);
  EXPECT_NEAR(g.m[1][1], 1.0f, 1e-6f);
  EXPECT_NEAR(g.m[0][0], 0.5f, 1e-6f);
  EXPECT_NEAR(Matrix33::FovMTX(cPI / 2).m[0][0], 1.0f, 1e-6f);
  EXPECT_EQ(Matrix33::FovMTX(cPI / 2).m[2][2], 1.0f);

  // The perspective screen matrix scales by lambda first, then the screen matrix.
  const Matrix44 P = Matrix44::GetMaxPerspMTX(1.2f, 1, 500, 65535, 1, 2048, 2048, 1, 1, 640);
  const Matrix44 expect = Matrix44::ScreenMTX(320, 1, 1, 2048, 2048, 65535, 1, 1, 500) *
                          Matrix44(Matrix33::FovMTX(1.2f));
  EXPECT_EQ(P, expect);

  const Matrix44 O = Matrix44::GetMaxOrthoMTX(4, 1, 101, 0, 100, 320, 224, 1, 1, 640);
  const Vector4 o = O * Vector4(1, -1, 51, 1);
  EXPECT_FLOAT_EQ(o.x, 320 + 120);
  EXPECT_FLOAT_EQ(o.y, 224 - 120);
  EXPECT_FLOAT_EQ(o.z, 50);
  EXPECT_FLOAT_EQ(o.w, 1);

  const Vector3 L(2, 10, 1), N = Vector3(0.2f, 1, 0.1f).Normalized();
  const Matrix44 Sh = Matrix44::ShadowMTX(L, N);
  for (const Vector3& p : {Vector3(1, 2, 3), Vector3(-4, 0.5f, 2)}) {
    const Vector3 s = (Sh * Vector4(p)).AsEuclidian();
    EXPECT_NEAR(s * N, 0.0f, 1e-4f);
    EXPECT_NEAR(((s - L) % (p - L)).Mag(), 0.0f, 1e-3f);  // on the ray from the light
  }
  const Vector3 onPlane = Vector3(1, 0, 0) % N;
  EXPECT_TRUE((Sh * Vector4(onPlane)).AsEuclidian().Equals(onPlane, 1e-5f));
}

TEST(Projection, ProjectBox) {
  const Matrix44 C = Matrix44::ClipMTX(Vector2(2, 1), 1, 100);
  const Box2 b = C.Project(Box3(-1, -1, 2, 1, 1, 4));
  EXPECT_FLOAT_EQ(b.mn.x, -1.0f);
  EXPECT_FLOAT_EQ(b.mx.x, 1.0f);
  EXPECT_FLOAT_EQ(b.mn.y, -0.5f);
  EXPECT_FLOAT_EQ(b.mx.y, 0.5f);
  EXPECT_TRUE(C.Project(Vector3(1, 1, 4)).Equals(Vector2(0.5f, 0.25f), 1e-6f));
}
