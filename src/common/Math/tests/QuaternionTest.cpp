#include <gtest/gtest.h>

#include <cfloat>

#include "common/Math/Quaternion.h"

using namespace KyrMath;

namespace {
constexpr float kTol = 1e-5f;
bool SameRotation(const Quaternion& a, const Quaternion& b, float tol = kTol) {
  return a.Equals(b, tol) || a.Equals(-b, tol);
}
bool Finite(const Quaternion& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
}  // namespace

TEST(Quaternion, ProductAndRotation) {
  EXPECT_EQ(Quaternion(), Quaternion(0, 0, 0, 1));
  for (float t : {0.3f, -1.2f, 2.5f}) {
    EXPECT_TRUE((Quaternion::RZ(t) * Quaternion::RZ(0.5f)).Equals(Quaternion::RZ(t + 0.5f), kTol));
    EXPECT_TRUE((Quaternion::RZ(t) * Vector3(1, 0, 0)).Equals(Vector3(std::cos(t), std::sin(t), 0), kTol));
    EXPECT_TRUE(Matrix33(Quaternion::RX(t)).Equals(Matrix33::RX(t), kTol));
    EXPECT_TRUE(Matrix33(Quaternion::RY(t)).Equals(Matrix33::RY(t), kTol));
    EXPECT_TRUE(Matrix33(Quaternion::RZ(t)).Equals(Matrix33::RZ(t), kTol));
  }
  // Matrix33(p * q) == Matrix33(p) * Matrix33(q), and the rotation agrees with the matrix.
  const Quaternion p(Vector3(1, 2, -1), 0.7f), q(Vector3(-3, 0.5f, 2), 1.9f);
  EXPECT_TRUE(Matrix33(p * q).Equals(Matrix33(p) * Matrix33(q), kTol));
  const Vector3 v(0.3f, -4, 2);
  EXPECT_TRUE((p * v).Equals(Matrix33(p) * v, 1e-4f));
  EXPECT_TRUE(((p * q) * v).Equals(p * (q * v), 1e-4f));
  // A non-unit quaternion also scales by its squared length.
  EXPECT_TRUE(((p * 2.0f) * v).Equals((p * v) * 4.0f, 1e-4f));
  EXPECT_TRUE((p / p).Equals(Quaternion(), kTol));
  EXPECT_TRUE((p * p.Inverse()).Equals(Quaternion(), kTol));
}

TEST(Quaternion, FromMatrixBothBranches) {
  for (float t : {0.1f, 1.0f, 2.0f, 3.0f, 3.1f, -3.1f, -1.5f}) {
    EXPECT_TRUE(SameRotation(Quaternion(Matrix33::RY(t)), Quaternion::RY(t))) << t;
    EXPECT_TRUE(SameRotation(Quaternion(Matrix33::RX(t)), Quaternion::RX(t))) << t;
    EXPECT_TRUE(SameRotation(Quaternion(Matrix33::RZ(t)), Quaternion::RZ(t))) << t;
  }
  const Quaternion q = Quaternion(Vector3(1, -2, 0.5f), 2.9f);
  EXPECT_TRUE(SameRotation(Quaternion(Matrix33(q)), q));
}

TEST(Quaternion, NormalizeLogExpAxisAngle) {
  Quaternion z(0, 0, 0, 0);
  z.Normalize();
  EXPECT_EQ(z, Quaternion(0, 0, 0, 0));
  EXPECT_FLOAT_EQ(Quaternion(1, 2, 3, 4).Normalized().Tensor(), 1.0f);
  EXPECT_EQ(Quaternion().Log(), Quaternion(0, 0, 0, 0));
  EXPECT_EQ(Quaternion(0, 0, 0, 123).Exp(), Quaternion());
  const Quaternion q(Vector3(0, 1, 0), 1.2f);
  EXPECT_TRUE(q.Log().Exp().Equals(q, kTol));

  Vector3 axis(9, 9, 9);
  float angle = -1;
  Quaternion().AxisAngle(&axis, &angle);
  EXPECT_EQ(axis, Vector3(9, 9, 9));
  EXPECT_EQ(angle, 0.0f);
  q.AxisAngle(&axis, &angle);
  EXPECT_TRUE(axis.Equals(Vector3(0, 1, 0), kTol));
  EXPECT_NEAR(angle, 1.2f, kTol);

  // |w| rounded past 1: the angle stays finite.
  for (float w : {1.0000001f, -1.0000001f, 1.5f}) {
    axis = Vector3(9, 9, 9);
    Quaternion(0, 0, 0, w).AxisAngle(&axis, &angle);
    EXPECT_TRUE(std::isfinite(angle)) << w;
    EXPECT_TRUE(std::isfinite(axis.x) && std::isfinite(axis.y) && std::isfinite(axis.z)) << w;
  }
}

TEST(Quaternion, Slerp) {
  const Quaternion a = Quaternion::RZ(0.0f);
  struct Case {
    float angle;  // of the second quaternion about z
    bool lerp;
  } cases[] = {{0.9f, true}, {2.0f, false}, {2.6f, false}};
  for (const auto& c : cases) {
    const Quaternion b = Quaternion::RZ(c.angle);
    const Quaternion mid = Quaternion::Slerp(a, b, 0.5f);
    if (c.lerp) {
      EXPECT_EQ(mid, Quaternion::Lerp(a, b, 0.5f));
    } else {
      EXPECT_NEAR(mid.Tensor(), 1.0f, kTol);
      EXPECT_TRUE(mid.Equals(Quaternion::RZ(c.angle / 2), kTol));
    }
    EXPECT_TRUE(Quaternion::Slerp(a, b, 0).Equals(a, kTol));
    EXPECT_TRUE(Quaternion::Slerp(a, b, 1).Equals(b, kTol));
  }
  // d = -0.5: the second quaternion is negated first (the shorter arc).
  const Quaternion b = -Quaternion::RZ(2 * std::acos(0.5f));
  ASSERT_NEAR(a.Dot(b), -0.5f, 1e-6f);
  EXPECT_TRUE(Quaternion::Slerp(a, b, 1).Equals(-b, kTol));
  EXPECT_TRUE(Quaternion::Slerp(a, b, 0.5f).Equals(Quaternion::RZ(std::acos(0.5f)), kTol));
}

TEST(Quaternion, SlerpOfOppositeQuaternionsIsFinite) {
  const Quaternion a = Quaternion(Vector3(1, 2, 3), 0.8f);
  // d = -1 exactly, and rounded just below -1.
  const Quaternion cases[] = {-a, -a * 1.0000001f};
  for (const Quaternion& b : cases) {
    for (float t : {0.0f, 0.25f, 1.0f}) {
      const Quaternion r = Quaternion::Slerp(a, b, t);
      EXPECT_TRUE(Finite(r)) << t;
    }
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0.5f), Quaternion::Lerp(a, -b, 0.5f), kTol));
  }
  const Quaternion x(1, 0, 0, 0);
  EXPECT_TRUE(Finite(Quaternion::Slerp(x, -x, 0.5f)));
}

TEST(Quaternion, ConstructionAndPacking) {
  EXPECT_TRUE(Quaternion(Vector3(0, 0, 5), 1.0f).Equals(Quaternion::RZ(1.0f), kTol));
  EXPECT_TRUE(Quaternion(Vector3(0, 0, 0), 1.0f).Equals(Quaternion(0, 0, 0, std::cos(0.5f)), kTol));
  const Quaternion ft(Vector3(1, 0, 0), Vector3(0, 2, 0));
  EXPECT_TRUE((ft * Vector3(1, 0, 0)).Equals(Vector3(0, 1, 0), kTol));
  const Quaternion par(Vector3(1, 1, 1), Vector3(2, 2, 2));  // parallel: zero axis, no NaN
  EXPECT_TRUE(Finite(par));
  EXPECT_TRUE(par.Equals(Quaternion(), 1e-3f));
  // Opposite directions: half a turn about some axis square to them, never the zero quaternion.
  for (const Vector3& d : {Vector3(0, 0, -1), Vector3(1, 0, 0), Vector3(0.3f, -2, 0.5f)}) {
    const Quaternion opp(d, -d * 3.0f);
    EXPECT_NEAR(opp.x * opp.x + opp.y * opp.y + opp.z * opp.z + opp.w * opp.w, 1.0f, kTol);
    EXPECT_TRUE((opp * d.Normalized()).Equals(-d.Normalized(), 1e-4f));
  }

  EXPECT_EQ(Quaternion(Pack16Quaternion(0, 0, 32767, -32767)), Quaternion(0, 0, 1, -1));
  EXPECT_EQ(Quaternion(Pack8Quaternion(127, 0, 0, -127)), Quaternion(1, 0, 0, -1));
  EXPECT_EQ(Pack16Quaternion(Quaternion(0.5f, -1, 2, 0)), Pack16Quaternion(16384, -32767, 32767, 0));
  EXPECT_EQ(Pack8Quaternion(Quaternion(0.5f, -1, 0, 1)), Pack8Quaternion(64, -127, 0, 127));
  EXPECT_EQ(Pack16Quaternion(Pack8Quaternion(127, -127, 0, 0)), Pack16Quaternion(32767, -32767, 0, 0));
}

TEST(Quaternion, SquadAndIntermediate) {
  const Quaternion q0 = Quaternion::RZ(0.0f), q1 = Quaternion::RZ(0.5f), q2 = Quaternion::RZ(1.0f);
  Quaternion a, b;
  Quaternion::Intermediate(q0, q1, q2, a, b);
  // Evenly spaced rotations about one axis: the inner points are q1 itself.
  EXPECT_TRUE(a.Equals(q1, kTol));
  EXPECT_TRUE(b.Equals(q1, kTol));
  EXPECT_TRUE(Quaternion::Squad(0, q0, a, b, q1).Equals(q0, kTol));
  EXPECT_TRUE(Quaternion::Squad(1, q0, a, b, q1).Equals(q1, kTol));
}
