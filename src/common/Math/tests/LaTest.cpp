#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "common/Math/La.h"
#include "common/Math/Matrix.h"
#include "common/Math/Quaternion.h"

using namespace KyrMath;

// The empty boxes are constants: usable at compile time, before any static
// initialiser has run.
static_assert(Box3::cEmpty.mn.x == 1e30f && Box3::cEmpty.mx.z == -1e30f);
static_assert(Box2::cEmpty.mn.y == 1e30f && Box2::cEmpty.mx.x == -1e30f);
static_assert(IBox2::cEmpty.mn.x == 2147483647 && IBox2::cEmpty.mx.y == -2147483647);

// A static box initialised from the constant in another unit's static
// initialisation already holds its values.
static const Box3 gStaticBox = Box3::cEmpty;

TEST(La, LayoutsMatchStoredForms) {
  EXPECT_EQ(sizeof(Vector3[4]), 48u);
  EXPECT_EQ(offsetof(Box3, mx), 12u);
  EXPECT_EQ(offsetof(Sphere3, r), 12u);
  struct Holder {
    char c;
    Vector4 v;
    Matrix44 m;
  };
  Holder h[3];
  for (auto& e : h) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&e.v) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&e.m) % 16, 0u);
  }
  EXPECT_EQ(gStaticBox, Box3::cEmpty);
}

TEST(La, VectorArithmetic) {
  const Vector3 a(1, 2, 3), b(4, -5, 6);
  EXPECT_EQ(a % b, Vector3(2 * 6 - 3 * -5, 3 * 4 - 1 * 6, 1 * -5 - 2 * 4));
  EXPECT_EQ(Vector3(1, 0, 0) % Vector3(0, 1, 0), Vector3(0, 0, 1));
  EXPECT_FLOAT_EQ(a * b, 4 - 10 + 18);
  EXPECT_EQ(a.Mul(b), Vector3(4, -10, 18));
  EXPECT_FLOAT_EQ(Vector2(1, 2) * Vector2(3, 4), 11.0f);
  EXPECT_EQ(2.0f * Vector2(1, 2), Vector2(2, 4));
  EXPECT_FLOAT_EQ(Vector2(1, 0) % Vector2(0, 1), 1.0f);
  EXPECT_EQ(Vector4(1, 2, 3, 4) + 1.0f, Vector4(2, 3, 4, 5));
  EXPECT_FLOAT_EQ(Vector3(3, 4, 0).Mag(), 5.0f);
  EXPECT_FLOAT_EQ(Vector3(1, 0, 0).DegAngBetween(Vector3(0, 2, 0)), 90.0f);
  EXPECT_EQ(Vector2::UnitAngleAdd(Vector2::UnitFromAngle(0.25f), Vector2::UnitFromAngle(0.5f))
                .Equals(Vector2::UnitFromAngle(0.75f), 1e-6f),
            true);
}

TEST(La, ConversionsKeepLeadingComponents) {
  const Vector4 v(1, 2, 3, 4);
  EXPECT_EQ(Vector3(v), Vector3(1, 2, 3));  // no divide by w
  EXPECT_EQ(Vector2(v), Vector2(1, 2));
  EXPECT_EQ(Vector2(Vector3(5, 6, 7)), Vector2(5, 6));
  EXPECT_EQ(v.AsEuclidian(), Vector3(0.25f, 0.5f, 0.75f));
  EXPECT_EQ(Vector3(SVector3(-3, 4, 5)), Vector3(-3, 4, 5));
  EXPECT_EQ(SVector3(Vector3(1.9f, -1.9f, 0.0f)), SVector3(1, -1, 0));
}

TEST(La, NormalizeLeavesZeroAlone) {
  Vector3 z(0, 0, 0);
  z.Normalize();
  EXPECT_EQ(z, Vector3(0, 0, 0));
  Vector2 z2(0, 0);
  EXPECT_EQ(z2.Normalized(), Vector2(0, 0));
  Vector4 z4(0, 0, 0, 0);
  EXPECT_EQ(z4.Normalized(), Vector4(0, 0, 0, 0));
  EXPECT_FLOAT_EQ(Vector3(0, 3, 4).Normalized().Mag(), 1.0f);
  EXPECT_FLOAT_EQ(Vector3(0, 0, 0).RadAngBetween(Vector3(1, 0, 0)), 0.0f);
}

TEST(La, Bias) {
  struct Case {
    Vector3 v;
    int bias;
  } cases[] = {{{1, -1, 0.5f}, 0}, {{0, 2, -2}, 1}, {{0, 0, 0}, 0}, {{0, 1, -3}, 2}, {{-5, 1, 5}, 0}};
  for (const auto& c : cases) EXPECT_EQ(c.v.Bias(), c.bias) << c.v.Fmt().c_str();
}

TEST(La, EqualsIsInclusive) {
  EXPECT_TRUE(Vector3(1, 2, 3).Equals(Vector3(1.5f, 2, 3), 0.5f));
  EXPECT_FALSE(Vector3(1, 2, 3).Equals(Vector3(1, 2, 3.75f), 0.5f));
}

TEST(La, BoxesGrowFromEmpty) {
  Box3 b;
  b.SetEmpty();
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_TRUE(b.IsEmptyPure());
  b += Vector3(1, 2, 3);
  EXPECT_EQ(b.mn, Vector3(1, 2, 3));
  EXPECT_EQ(b.mx, Vector3(1, 2, 3));
  EXPECT_FALSE(b.IsEmpty());
  b.ExpandBy(Vector3(-1, 5, 0));
  EXPECT_EQ(b, Box3(-1, 2, 0, 1, 5, 3));
  EXPECT_EQ(b.Center(), Vector3(0, 3.5f, 1.5f));
  EXPECT_FLOAT_EQ(b.Volume(), 2 * 3 * 3);

  IBox2 ib = IBox2::cEmpty;
  EXPECT_EQ(ib.mx, IVector2(-2147483647, -2147483647));
  ib += IVector2(3, -4);
  ib += IVector2(-1, 2);
  EXPECT_EQ(ib, IBox2(-1, -4, 3, 2));
  EXPECT_EQ(ib.W(), 4);
  EXPECT_EQ(ib.Area(), 24);
  IBox2 r(5, 5, 1, 1);
  r.Rectify();
  EXPECT_EQ(r, IBox2(1, 1, 5, 5));

  Box2 b2 = Box2::cEmpty;
  b2 += Vector2(1, 1);
  EXPECT_EQ(b2, Box2(1, 1, 1, 1));
}

TEST(La, BoxUnionIntersectionAndContainment) {
  const Box3 a(0, 0, 0, 2, 2, 2), b(1, 1, 1, 3, 3, 3), c(2, 0, 0, 4, 2, 2);
  EXPECT_EQ(a + b, Box3(0, 0, 0, 3, 3, 3));
  EXPECT_EQ(a * b, Box3(1, 1, 1, 2, 2, 2));
  EXPECT_TRUE(a.Intersects(b));
  EXPECT_FALSE(a.Intersects(c));  // touching only
  EXPECT_TRUE(a.IntersectsInclusive(c));
  EXPECT_TRUE(a.Contains(Vector3(1, 1, 1)));
  EXPECT_FALSE(a.Contains(Vector3(2, 1, 1)));
  EXPECT_TRUE(a.ContainsInclusive(Vector3(2, 1, 1)));
  EXPECT_TRUE(a.ContainsExcInc(Vector3(2, 1, 1)));
  EXPECT_FALSE(a.ContainsExcInc(Vector3(0, 1, 1)));
  EXPECT_TRUE(Sphere3(0, 0, 0, 1).QuickBoxIntersectTest(Box3(0.5f, -1, -1, 3, 1, 1)));
  EXPECT_FALSE(Sphere3(0, 0, 0, 1).QuickBoxIntersectTest(Box3(1.5f, -1, -1, 3, 1, 1)));
  EXPECT_TRUE(Sphere3(0, 0, 0, 2).Contains(Sphere3(0.5f, 0, 0, 1)));
}

TEST(La, InverseBilinearSolver) {
  struct Case {
    Vector2 A, B, C, D, P;
    bool ok;
    float s, t;
  } cases[] = {
      // The unit square: a = 0, the linear branch.
      {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0.25f, 0.75f}, true, 0.25f, 0.75f},
      {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 0.5f}, false, 2.0f, 0.5f},
  };
  for (const auto& c : cases) {
    float s = -99, t = -99;
    EXPECT_EQ(Vector2::SolveInverseBilinearInterpolation(c.A, c.B, c.C, c.D, c.P, s, t), c.ok);
    EXPECT_NEAR(s, c.s, 1e-5f);
    EXPECT_NEAR(t, c.t, 1e-5f);
  }
  // Check the quadratic branch against the forward map at a general point.
  const Vector2 A(0, 0), B(4, 0.5f), C(0.5f, 3), D(3, 2.5f);
  auto X = [&](float s, float t) { return (A + (B - A) * s) * (1 - t) + (C + (D - C) * s) * t; };
  const Vector2 e = B - A, f = D - C;
  ASSERT_GT(std::fabs(e % f), 0.01f);
  float s, t;
  EXPECT_TRUE(Vector2::SolveInverseBilinearInterpolation(A, B, C, D, X(0.3f, 0.6f), s, t));
  EXPECT_NEAR(s, 0.3f, 1e-4f);
  EXPECT_NEAR(t, 0.6f, 1e-4f);
  // Degenerate quadrilateral: no linear term, nothing written.
  s = t = 7;
  EXPECT_FALSE(Vector2::SolveInverseBilinearInterpolation(A, A, A, A, Vector2(1, 1), s, t));
  EXPECT_EQ(s, 7);
}

TEST(La, TextForms) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {Vector2(1, 2).Fmt().c_str(), "Vector2(1.000000, 2.000000)"},
      {IVector2(3, -4).Fmt().c_str(), "IVector2(3, -4)"},
      {Vector3(1, -2, 0.5f).Fmt().c_str(), "Vector3(1.000000, -2.000000, 0.500000)"},
      {Vector4(0, 0, 0, 1).Fmt().c_str(), "Vector4(0.000000, 0.000000, 0.000000, 1.000000)"},
      {Complex(1, -1).Fmt().c_str(), "Complex(1.000000, -1.000000)"},
      {Quaternion().Fmt().c_str(), "Quaternion(0.000000, 0.000000, 0.000000, 1.000000)"},
      {IBox2(1, 2, 3, 4).Fmt().c_str(), "IBox2(IVector2(1, 2), IVector2(3, 4))"},
      {Sphere3(1, 2, 3, 4).Fmt().c_str(), "Sphere3(Vector3(1.000000, 2.000000, 3.000000), 4.000000)"},
      {Matrix22().Fmt(1).c_str(), "  |  1.00000  0.00000 |\n  |  0.00000  1.00000 |\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
  EXPECT_EQ(std::string(getIndent(0).c_str()), "");
  EXPECT_EQ(std::string(getIndent(-3).c_str()), "");
  EXPECT_EQ(std::string(getIndent(2).c_str()), "    ");
  // 4 rows of "| " + 4 x 8 + 3 + " |\n" = 160 characters.
  EXPECT_EQ(Matrix44().Fmt().length(), 160u);
  // Long texts are cut at 255 characters, never overrun.
  EXPECT_EQ(Matrix44().Fmt(20).length(), 255u);
  EXPECT_EQ(Box3(1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f).Fmt().length(), 255u);
}

TEST(La, ComplexFunctions) {
  const Complex a(3, 4);
  EXPECT_FLOAT_EQ(a.Mag(), 5.0f);
  EXPECT_FLOAT_EQ(a.Norm(), 25.0f);
  const Complex q = a / Complex(1, 2);
  EXPECT_NEAR((q * Complex(1, 2)).real, 3.0f, 1e-5f);
  EXPECT_NEAR((q * Complex(1, 2)).imag, 4.0f, 1e-5f);
  const Complex r = a.Sqrt();
  EXPECT_NEAR(r.real, 2.0f, 1e-5f);
  EXPECT_NEAR(r.imag, 1.0f, 1e-5f);
  const Complex e = a.Log().Exp();
  EXPECT_NEAR(e.real, 3.0f, 1e-4f);
  EXPECT_NEAR(e.imag, 4.0f, 1e-4f);
  const Complex p = Complex(0, 1).RaiseTo(2.0f);
  EXPECT_NEAR(p.real, -1.0f, 1e-6f);
  EXPECT_NEAR(p.imag, 0.0f, 1e-6f);
}
