#include <gtest/gtest.h>

#include "common/Math/Geometry.h"

using namespace KyrMath;

namespace {
constexpr float kEps = 1e-5f;
constexpr float kTol = 1e-4f;

// A placement mapping the unit cube onto [lo, lo + size].
Matrix43 Place(const Vector3& lo, const Vector3& size) {
  Matrix43 m(Matrix33::ScaleXYZ(size));
  m.SetTranslation(lo);
  return m;
}
}  // namespace

TEST(Solids, Sphere) {
  const Sphere3 s(0, 0, 0, 1);
  Vector3 p1, p2, n1, n2;
  EXPECT_EQ(LineSeg3(Vector3(-2, 0, 0), Vector3(2, 0, 0)).Intersection(s, p1, p2, n1, n2, false, kEps),
            eDoubleIntersection);
  EXPECT_TRUE(p1.Equals(Vector3(-1, 0, 0), kTol) && p2.Equals(Vector3(1, 0, 0), kTol));
  EXPECT_TRUE(n1.Equals(Vector3(-1, 0, 0), kTol) && n2.Equals(Vector3(1, 0, 0), kTol));

  struct Case {
    Vector3 a, b;
    bool oneWay;
    IntersectionReturnType code;
    Vector3 p1;
  } cases[] = {
      {{-0.2f, 0, 0}, {0.5f, 0, 0}, false, eInside, {-1, 0, 0}},  // nearer surface point
      {{0.2f, 0, 0}, {-0.5f, 0, 0}, false, eInside, {1, 0, 0}},
      {{-2, 0, 0}, {0, 0, 0}, false, eIntersection, {-1, 0, 0}},
      {{0, 0, 0}, {3, 0, 0}, false, eIntersection, {1, 0, 0}},
      {{0, 0, 0}, {3, 0, 0}, true, eWrongWay, {}},
      {{-5, 0, 0}, {-3, 0, 0}, false, eHitBeyondEnd, {}},
      {{3, 0, 0}, {5, 0, 0}, false, eHitBeyondStart, {}},
      {{-2, 3, 0}, {2, 3, 0}, false, eParallel, {}},
  };
  for (const auto& c : cases) {
    const IntersectionReturnType r = LineSeg3(c.a, c.b).Intersection(s, p1, p2, n1, n2, c.oneWay, kEps);
    EXPECT_EQ(r, c.code) << c.a.Fmt().c_str();
    if (r == eInside || r == eIntersection) {
      EXPECT_TRUE(p1.Equals(c.p1, kTol)) << p1.Fmt().c_str();
    }
  }
}

TEST(Solids, Ellipsoid) {
  // Box [1, 5] x [0, 2] x [0, 2]: semi-axes 2, 1, 1 about (3, 1, 1).
  const Ellipsoid e(Place(Vector3(1, 0, 0), Vector3(4, 2, 2)));
  Vector3 p1, p2, n1, n2;
  EXPECT_EQ(LineSeg3(Vector3(0, 1, 1), Vector3(6, 1, 1)).Intersection(e, p1, p2, n1, n2, false, kEps),
            eDoubleIntersection);
  EXPECT_TRUE(p1.Equals(Vector3(1, 1, 1), kTol) && p2.Equals(Vector3(5, 1, 1), kTol));
  EXPECT_TRUE(n1.Equals(Vector3(-1, 0, 0), kTol) && n2.Equals(Vector3(1, 0, 0), kTol));
  EXPECT_EQ(LineSeg3(Vector3(3, 3, 1), Vector3(3, -1, 1)).Intersection(e, p1, p2, n1, n2, false, kEps),
            eDoubleIntersection);
  EXPECT_TRUE(p1.Equals(Vector3(3, 2, 1), kTol) && n1.Equals(Vector3(0, 1, 0), kTol));
  // A surface normal off the axes is the gradient direction, not the radial one.
  const Vector3 onSurface(3 + 2 * std::cos(0.6f), 1 + std::sin(0.6f), 1);
  const Vector3 grad = Vector3((onSurface.x - 3) / 4, onSurface.y - 1, 0).Normalized();
  EXPECT_EQ(LineSeg3(onSurface + grad, onSurface - grad * 0.1f).Intersection(e, p1, p2, n1, n2, false, kEps),
            eIntersection);
  EXPECT_TRUE(p1.Equals(onSurface, kTol));
  EXPECT_TRUE(n1.Equals(grad, kTol));

  EXPECT_EQ(LineSeg3(Vector3(3, 1, 1), Vector3(9, 1, 1)).Intersection(e, p1, p2, n1, n2, true, kEps), eWrongWay);
  EXPECT_EQ(LineSeg3(Vector3(3, 1, 1), Vector3(9, 1, 1)).Intersection(e, p1, p2, n1, n2, false, kEps), eIntersection);
  EXPECT_TRUE(p1.Equals(Vector3(5, 1, 1), kTol));
  EXPECT_EQ(LineSeg3(Vector3(2.5f, 1, 1), Vector3(3, 1, 1)).Intersection(e, p1, p2, n1, n2, false, kEps), eInside);
  EXPECT_EQ(LineSeg3(Vector3(0, 5, 1), Vector3(6, 5, 1)).Intersection(e, p1, p2, n1, n2, false, kEps), eParallel);
  // A point-like segment inside or outside.
  EXPECT_EQ(LineSeg3(Vector3(3, 1, 1), Vector3(3, 1, 1)).Intersection(e, p1, p2, n1, n2, false, kEps), eIntersection);
  EXPECT_EQ(LineSeg3(Vector3(9, 1, 1), Vector3(9, 1, 1)).Intersection(e, p1, p2, n1, n2, false, kEps), eParallel);
}

TEST(Solids, Cylinder) {
  // Radius 1 about the z axis through (0, 0), from z = 0 to z = 3.
  const Cylinder c(Place(Vector3(-1, -1, 0), Vector3(2, 2, 3)));
  EXPECT_EQ(c.zNormal, Vector3(0, 0, 1));
  EXPECT_EQ(c.center, Vector3(0, 0, 1.5f));
  EXPECT_EQ(c.radius, 1.0f);
  Vector3 p1, p2, n1, n2;
  struct Case {
    Vector3 a, b;
    bool oneWay;
    IntersectionReturnType code;
    Vector3 p1, n1, p2, n2;
  } cases[] = {
      // Through the side, both ways.
      {{-3, 0, 1}, {3, 0, 1}, false, eDoubleIntersection, {-1, 0, 1}, {-1, 0, 0}, {1, 0, 1}, {1, 0, 0}},
      // Down through both caps.
      {{0.2f, 0, 5}, {0.2f, 0, -1}, false, eDoubleIntersection, {0.2f, 0, 0}, {0, 0, -1}, {0.2f, 0, 3}, {0, 0, 1}},
      // In through the top cap, out through the side.
      {{0, 0, 4}, {3, 0, 0}, false, eDoubleIntersection, {0.75f, 0, 3}, {0, 0, 1}, {1, 0, 8.0f / 3}, {1, 0, 0}},
      // From inside out through the side.
      {{0, 0, 1}, {3, 0, 1}, false, eIntersection, {1, 0, 1}, {1, 0, 0}, {}, {}},
      {{0, 0, 1}, {3, 0, 1}, true, eNoIntersection, {}, {}, {}, {}},
      // From outside to inside.
      {{-3, 0, 2}, {0, 0, 2}, false, eIntersection, {-1, 0, 2}, {-1, 0, 0}, {}, {}},
      {{0, 0, 1}, {0.5f, 0, 2}, false, eInside, {0, 0, 1}, {0, 0, -1}, {}, {}},
      // Beside it: both endpoints beyond x = 1 in local space.
      {{2, -3, 1}, {2, 3, 1}, false, eNoIntersection, {}, {}, {}, {}},
      // Passing between the bounding box corner and the side.
      {{0.9f, 2, 1}, {2, 0.9f, 1}, false, eNoIntersection, {}, {}, {}, {}},
  };
  for (const auto& cs : cases) {
    const IntersectionReturnType r = LineSeg3(cs.a, cs.b).Intersection(c, p1, p2, n1, n2, cs.oneWay, kEps);
    EXPECT_EQ(r, cs.code) << cs.a.Fmt().c_str() << " " << cs.b.Fmt().c_str();
    if (r == eIntersection || r == eDoubleIntersection || r == eInside) {
      EXPECT_TRUE(p1.Equals(cs.p1, kTol)) << p1.Fmt().c_str();
      EXPECT_TRUE(n1.Equals(cs.n1, kTol)) << n1.Fmt().c_str();
    }
    if (r == eDoubleIntersection) {
      EXPECT_TRUE(p2.Equals(cs.p2, kTol)) << p2.Fmt().c_str();
      EXPECT_TRUE(n2.Equals(cs.n2, kTol)) << n2.Fmt().c_str();
    }
  }
  // Parallel to the axis, outside the radius but inside the box: no side solve, no NaN.
  EXPECT_EQ(LineSeg3(Vector3(0.9f, 0.9f, 5), Vector3(0.9f, 0.9f, -1)).Intersection(c, p1, p2, n1, n2, false, kEps),
            eNoIntersection);
}

TEST(Solids, Cube) {
  const Cube b(Place(Vector3(0, 0, 0), Vector3(4, 2, 2)));
  EXPECT_EQ(b.xNormal, Vector3(1, 0, 0));
  EXPECT_EQ(b.GetClosestNormal(Vector3(0.5f, 0.5f, 0.5f)), Vector3(0, 0, 1));  // three-way tie goes to z
  EXPECT_EQ(b.GetClosestNormal(Vector3(0.1f, 0.1f, 0.5f)), Vector3(0, -1, 0));  // x/y tie goes to y
  EXPECT_EQ(b.GetClosestNormal(Vector3(0.05f, 0.1f, 0.5f)), Vector3(-1, 0, 0));
  Vector3 p1, p2, n1, n2;
  struct Case {
    Vector3 a, b;
    IntersectionReturnType code;
    Vector3 p1, n1, p2, n2;
  } cases[] = {
      {{-1, 1, 1}, {5, 1, 1}, eDoubleIntersection, {0, 1, 1}, {-1, 0, 0}, {4, 1, 1}, {1, 0, 0}},
      // Along x near the y = 0 face: the exit takes that face's normal.
      {{-1, 0.1f, 1}, {5, 0.1f, 1}, eDoubleIntersection, {0, 0.1f, 1}, {-1, 0, 0}, {4, 0.1f, 1}, {0, -1, 0}},
      {{-1, 1.9f, 1}, {5, 1.9f, 1}, eDoubleIntersection, {0, 1.9f, 1}, {-1, 0, 0}, {4, 1.9f, 1}, {0, 1, 0}},
      // Stored in face order, not along the segment.
      {{5, 1, 1}, {-1, 1, 1}, eDoubleIntersection, {0, 1, 1}, {-1, 0, 0}, {4, 1, 1}, {1, 0, 0}},
      {{2, 1, 1}, {2, 5, 1}, eIntersection, {2, 2, 1}, {0, 1, 0}, {}, {}},
      {{1, 1, 1}, {2, 1.5f, 1}, eInside, {1, 1, 1}, {-1, 0, 0}, {}, {}},  // nearest face x = 0
      {{-1, 3, 1}, {5, 3, 1}, eNoIntersection, {}, {}, {}, {}},
      {{-1, 1.5f, 1}, {1, 4, 1}, eNoIntersection, {}, {}, {}, {}},
  };
  for (const auto& cs : cases) {
    const IntersectionReturnType r = LineSeg3(cs.a, cs.b).Intersection(b, p1, p2, n1, n2, false, kEps);
    EXPECT_EQ(r, cs.code) << cs.a.Fmt().c_str() << " " << cs.b.Fmt().c_str();
    if (r == eIntersection || r == eDoubleIntersection || r == eInside) {
      EXPECT_TRUE(p1.Equals(cs.p1, kTol)) << p1.Fmt().c_str();
      EXPECT_TRUE(n1.Equals(cs.n1, kTol)) << n1.Fmt().c_str();
    }
    if (r == eDoubleIntersection) {
      EXPECT_TRUE(p2.Equals(cs.p2, kTol)) << p2.Fmt().c_str();
      EXPECT_TRUE(n2.Equals(cs.n2, kTol)) << n2.Fmt().c_str();
    }
  }
}
