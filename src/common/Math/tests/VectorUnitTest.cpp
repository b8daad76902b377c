#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "common/Math/Matrix.h"

using namespace KyrMath;

namespace {

struct Rng {
  std::mt19937 gen{12345};
  float operator()(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen); }
  Matrix44 Matrix() {
    Matrix44 m;
    for (auto& row : m.m)
      for (float& v : row) v = (*this)(-4, 4);
    return m;
  }
  Vector4 Vector() { return Vector4((*this)(-10, 10), (*this)(-10, 10), (*this)(-10, 10), (*this)(-2, 2)); }
};

// Relative tolerance for results that the vector unit may round differently.
bool Near(const Vector4& a, const Vector4& b) {
  return a.Equals(b, 1e-5f * (1.0f + std::fmax(a.Mag(), b.Mag())));
}
bool Near(const Matrix44& a, const Matrix44& b) {
  for (int i = 0; i < 4; ++i)
    if (!Near(a.Row(i), b.Row(i))) return false;
  return true;
}

}  // namespace

TEST(VectorUnit, ProductsMatchScalarOnRandomInputs) {
  Rng rng;
  for (int n = 0; n < 200; ++n) {
    const Matrix44 A = rng.Matrix(), B = rng.Matrix();
    const Matrix44 ref = A * B;
    Matrix44 R;
    Matrix44::HwMul_M44(&R, &A, &B);
    EXPECT_TRUE(Near(R, ref));
    // R may be A or B.
    Matrix44 a = A, b = B;
    Matrix44::HwMul_M44(&a, &a, &B);
    Matrix44::HwMul_M44(&b, &A, &b);
    EXPECT_EQ(a, R);
    EXPECT_EQ(b, R);
  }
}

TEST(VectorUnit, BatchRoutinesMatchScalar) {
  Rng rng;
  const Matrix44 A = rng.Matrix();
  std::vector<Matrix44> Bs(7), Rs(7);
  for (auto& b : Bs) b = rng.Matrix();
  Matrix44::HwMul_M44_N(Rs.data(), &A, Bs.data(), 7);
  for (int k = 0; k < 7; ++k) EXPECT_TRUE(Near(Rs[k], A * Bs[k]));
  Matrix44::HwMul_M44_N(Bs.data(), &A, Bs.data(), 7);  // R may be B
  for (int k = 0; k < 7; ++k) EXPECT_EQ(Bs[k], Rs[k]);

  std::vector<Vector4> V(33), R(33);
  for (auto& v : V) v = rng.Vector();
  Matrix44::HwTransform(R.data(), &A, V.data(), 33);
  Vector4 lo = A * V[0], hi = lo;
  for (int k = 0; k < 33; ++k) {
    const Vector4 s = A * V[k];
    EXPECT_TRUE(Near(R[k], s));
    for (int c = 0; c < 4; ++c) {
      lo[c] = std::fmin(lo[c], s[c]);
      hi[c] = std::fmax(hi[c], s[c]);
    }
  }
  Vector4 bounds[3];
  bounds[2] = Vector4(7, 7, 7, 7);
  Matrix44::HwBounds(bounds, &A, V.data(), 33);
  EXPECT_TRUE(Near(bounds[0], lo));
  EXPECT_TRUE(Near(bounds[1], hi));
  EXPECT_EQ(bounds[2], Vector4(7, 7, 7, 7));  // nothing else written

  Matrix44::HwTransform(V.data(), &A, V.data(), 33);  // R may be V
  for (int k = 0; k < 33; ++k) EXPECT_EQ(V[k], R[k]);
}

TEST(VectorUnit, EdgeCases) {
  const Matrix44 I;
  Vector4 v[2] = {Vector4(1, -2, 3, -4), Vector4(0.5f, 0, -7, 9)};
  Vector4 out[2];
  Matrix44::HwTransform(out, &I, v, 2);
  EXPECT_EQ(out[0], v[0]);
  EXPECT_EQ(out[1], v[1]);
  Matrix44::HwBounds(out, &I, v, 1);
  EXPECT_EQ(out[0], v[0]);
  EXPECT_EQ(out[1], v[0]);

  // A count of 0 touches nothing and does not wrap around.
  Vector4 untouched[2] = {Vector4(1, 1, 1, 1), Vector4(2, 2, 2, 2)};
  Matrix44::HwTransform(untouched, &I, v, 0);
  Matrix44::HwBounds(untouched, &I, v, 0);
  Matrix44 m = Matrix44() * 3.0f;
  Matrix44::HwMul_M44_N(&m, &I, &I, 0);
  EXPECT_EQ(untouched[0], Vector4(1, 1, 1, 1));
  EXPECT_EQ(untouched[1], Vector4(2, 2, 2, 2));
  EXPECT_EQ(m, Matrix44() * 3.0f);
  EXPECT_EQ(I.HwClipTest(v, 0), 0);
  EXPECT_EQ(I.HwClipTest2(v, 0), 0);
}

TEST(VectorUnit, BoxTransform) {
  const Box3 b(-1, -2, -3, 1, 2, 3);
  Box3 out;
  Matrix44::HwBoxTransform(Matrix44(Matrix43::Trx(Vector3(5, 6, 7))), b, out);
  EXPECT_EQ(out, Box3(4, 4, 4, 6, 8, 10));
  Matrix44::HwBoxTransform(Matrix44(Matrix33::RZ(cPI / 2)), b, out);
  EXPECT_TRUE(out.mn.Equals(Vector3(-2, -1, -3), 1e-6f));
  EXPECT_TRUE(out.mx.Equals(Vector3(2, 1, 3), 1e-6f));
  Box3 same = b;  // in and out may be the same box
  Matrix44::HwBoxTransform(Matrix44(Matrix43::Trx(Vector3(5, 6, 7))), same, same);
  EXPECT_EQ(same, Box3(4, 4, 4, 6, 8, 10));

  Rng rng;
  for (int n = 0; n < 50; ++n) {
    Matrix43 a;
    for (auto& row : a.m)
      for (float& x : row) x = rng(-3, 3);
    const Box3 in(rng(-5, 0), rng(-5, 0), rng(-5, 0), rng(0, 5), rng(0, 5), rng(0, 5));
    Matrix44::HwBoxTransform(Matrix44(a), in, out);
    const Box3 ref = a * in;
    EXPECT_TRUE(out.mn.Equals(ref.mn, 1e-4f) && out.mx.Equals(ref.mx, 1e-4f));
  }
}

TEST(VectorUnit, ClipTests) {
  const Matrix44 C = Matrix44::ClipMTX(1.0f, 1, 100);
  auto corners = [](const Box3& b, Vector4* out) {
    for (int k = 0; k < 8; ++k) out[k] = Vector4(BoxCorner(b, k));
  };
  struct Case {
    const char* name;
    Box3 box;
    int test2;
  } cases[] = {
      {"beyond far", Box3(-1, -1, 200, 1, 1, 300), 2},
      {"inside", Box3(-1, -1, 5, 1, 1, 6), 0},
      {"crossing far", Box3(-1, -1, 50, 1, 1, 150), 1},
      {"right of view", Box3(20, -1, 5, 30, 1, 6), 2},
      {"on boundary", Box3(-10, -10, 10, 10, 10, 10), 0},
  };
  Vector4 pts[8];
  for (const auto& c : cases) {
    corners(c.box, pts);
    EXPECT_EQ(C.HwClipTest2(pts, 8), c.test2) << c.name;
    EXPECT_EQ(C.ClipTest(c.box), c.test2) << c.name;
  }
  // Outside different planes: one point beyond +x, one beyond -x.
  Vector4 lr[2] = {Vector4(50, 0, 10, 1), Vector4(-50, 0, 10, 1)};
  EXPECT_EQ(C.HwClipTest2(lr, 2), 1);
  EXPECT_EQ(C.HwClipTest2(lr, 1), 2);
  // HwClipTest reports the first outside point even when later ones are inside.
  Vector4 seq[3] = {Vector4(0, 0, 10, 1), Vector4(0, 50, 10, 1), Vector4(0, 0, 10, 1)};
  EXPECT_EQ(C.HwClipTest(seq, 3), C.ClipJudgement(Vector3(seq[1])));
  EXPECT_EQ(C.HwClipTest(seq, 1), 0);

  // The flags of every point match the scalar judgement.
  Rng rng;
  for (int n = 0; n < 500; ++n) {
    Vector4 p(rng(-40, 40), rng(-40, 40), rng(-50, 250), 1);
    EXPECT_EQ(C.HwClipTest(&p, 1), C.ClipJudgement(Vector3(p)));
    p.w = rng(-3, 3);
    EXPECT_EQ(C.HwClipTest(&p, 1), C.ClipTest(&p, 1));
  }
}
