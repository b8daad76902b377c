#include <gtest/gtest.h>

#include <random>

#include "common/Math/Geometry.h"

using namespace KyrMath;

namespace {

constexpr float kEps = 1e-5f;

// Brute-force reference: the edge coordinates (alpha, beta) of the point q
// in q = base + alpha u + beta v, solved in double precision.
struct EdgeCoords {
  double alpha, beta;
};
EdgeCoords Solve(const Vector3& base, const Vector3& u, const Vector3& v, const Vector3& q) {
  const double uu = double(u.x) * u.x + double(u.y) * u.y + double(u.z) * u.z;
  const double vv = double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z;
  const double uv = double(u.x) * v.x + double(u.y) * v.y + double(u.z) * v.z;
  const Vector3 d = q - base;
  const double du = double(d.x) * u.x + double(d.y) * u.y + double(d.z) * u.z;
  const double dv = double(d.x) * v.x + double(d.y) * v.y + double(d.z) * v.z;
  const double det = uu * vv - uv * uv;
  return {(du * vv - dv * uv) / det, (dv * uu - du * uv) / det};
}

struct Shape {
  Vector3 base, u, v;
};

// Skewed and unequal shapes (neither isosceles nor right-angled), in
// general position in space.
const Shape kShapes[] = {
    {{0, 0, 0}, {4, 0, 0}, {1, 1, 0}},
    {{1, 2, 3}, {0.5f, 3, 0}, {2, -0.4f, 1}},
    {{-2, 0, 1}, {1, 0.2f, 0}, {5, 1.5f, -0.3f}},
    {{0, 0, 0}, {3, 0, 0}, {-2, 0.7f, 0}},  // obtuse at the base
    {{4, -1, 2}, {-1, -1, 3}, {2, 0.5f, 0.5f}},
};

struct Rand {
  std::mt19937 gen{2024};
  float operator()(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen); }
};

}  // namespace

TEST(Geometry, Construction) {
  const Line3 l(Vector3(1, 1, 1), Vector3(1, 1, -3));
  EXPECT_EQ(l.ray, Vector3(0, 0, 1));
  EXPECT_FLOAT_EQ(l.DistanceTo(Vector3(4, 5, 9)), 5.0f);
  EXPECT_EQ(Line3(Vector3(1, 2, 3), Vector3(1, 2, 3)).ray, Vector3(0, 0, 0));

  const Plane p(Vector3(0, 0, 2), Vector3(1, 0, 2), Vector3(0, 1, 2));
  EXPECT_TRUE(p.normal.Equals(Vector3(0, 0, 1), kEps) || p.normal.Equals(Vector3(0, 0, -1), kEps));
  EXPECT_FLOAT_EQ(p.DistanceTo(Vector3(5, 5, 7)), 5.0f);
  const Plane collinear(Vector3(0, 0, 0), Vector3(1, 1, 1), Vector3(2, 2, 2));
  EXPECT_EQ(collinear.normal, Vector3(0, 0, 0));
  EXPECT_EQ(collinear.d, 0.0f);
  const Plane nd(Vector3(0, 0, 3), 2.0f);
  EXPECT_EQ(nd.anyPointOnPlane, Vector3(0, 0, 2));
  EXPECT_TRUE(nd.ThisSideOfNormal(Vector3(0, 0, 2.5f)));
  EXPECT_FLOAT_EQ(nd.DegAngBetween(Plane(Vector3(0, 1, 0), 0)), 90.0f);

  // The four-argument form turns the normal to face out.
  const Rect3 r(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0));
  EXPECT_EQ(r.normal, Vector3(0, 0, -1));  // ray2 x ray1
  EXPECT_EQ(Rect3(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 5)).normal,
            Vector3(0, 0, 1));

  // Zero-length edges give finite, zero directions and no crossing.
  const Triangle3 t(Vector3(1, 1, 1), Vector3(0, 0, 0), Vector3(0, 1, 0));
  const Parallelogram pg(Vector3(1, 1, 1), Vector3(2, 0, 0), Vector3(0, 0, 0));
  for (const Vector3& v : {t.ray1, t.ray3, t.normal, pg.ray2, pg.ray3, pg.normal})
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
  Vector3 pt, n;
  const LineSeg3 s(Vector3(1, 1, 0), Vector3(1.2f, 1.5f, 3));
  EXPECT_NE(s.Intersection(t, pt, n, false, kEps), eIntersection);
  EXPECT_NE(s.Intersection(pg, pt, n, false, kEps), eIntersection);
  EXPECT_NE(s.Intersection(Rect3(Vector3(1, 1, 1), Vector3(0, 0, 0), Vector3(0, 0, 0)), pt, n, false, kEps),
            eIntersection);
}

TEST(Geometry, ClosestPointAndDistance) {
  const LineSeg3 s(Vector3(0, 0, 0), Vector3(10, 0, 0));
  Vector3 out;
  float d;
  EXPECT_EQ(s.ClosestPoint(Vector3(4, 3, 0), out), eIntersection);
  EXPECT_EQ(out, Vector3(4, 0, 0));
  EXPECT_EQ(s.ClosestPoint(Vector3(12, 3, 0), out), eHitBeyondEnd);
  EXPECT_EQ(out, Vector3(10, 0, 0));
  EXPECT_EQ(s.DistanceTo(Vector3(-3, 4, 0), d), eHitBeyondStart);
  EXPECT_FLOAT_EQ(d, 5.0f);
}

TEST(Geometry, SegmentAgainstPlane) {
  const Plane p(Vector3(0, 0, 1), 5.0f);
  Vector3 pt, n;
  struct Case {
    Vector3 a, b;
    bool oneWay;
    IntersectionReturnType code;
    Vector3 normal;
  } cases[] = {
      {{1, 2, 0}, {1, 2, 5}, false, eIntersection, {0, 0, -1}},  // ends exactly on the plane
      {{1, 2, 0}, {1, 2, 4.9f}, false, eHitBeyondEnd, {}},
      {{1, 2, 6}, {1, 2, 8}, false, eHitBeyondStart, {}},
      {{1, 2, 9}, {1, 2, 1}, true, eIntersection, {0, 0, 1}},  // from the front
      {{1, 2, 1}, {1, 2, 9}, true, eWrongWay, {}},
      {{0, 0, 0}, {9, 0, 0}, false, eParallel, {}},
  };
  for (const auto& c : cases) {
    const IntersectionReturnType r = LineSeg3(c.a, c.b).Intersection(p, pt, n, c.oneWay, kEps);
    EXPECT_EQ(r, c.code) << c.a.Fmt().c_str() << " " << c.b.Fmt().c_str();
    if (r == eIntersection) {
      EXPECT_TRUE(pt.Equals(Vector3(c.a.x, c.a.y, 5), kEps));
      EXPECT_EQ(n, c.normal);
    }
  }
  Vector3 out;
  EXPECT_EQ(p.Intersection(Line3(Vector3(0, 0, 9), Vector3(0, 0, 10)), out, false, kEps), eIntersection);
  EXPECT_TRUE(out.Equals(Vector3(0, 0, 5), kEps));
}

TEST(Geometry, SegmentAgainstRectangleAndTriangleCases) {
  Vector3 pt, n;
  const Rect3 r(Vector3(0, 0, 0), Vector3(4, 0, 0), Vector3(0, 2, 0));
  EXPECT_EQ(LineSeg3(Vector3(1, 1, 1), Vector3(1, 1, -1)).Intersection(r, pt, n, false, kEps), eIntersection);
  EXPECT_EQ(LineSeg3(Vector3(5, 1, 1), Vector3(5, 1, -1)).Intersection(r, pt, n, false, kEps), eHitBeyondEnd);
  EXPECT_EQ(LineSeg3(Vector3(1, -1, 1), Vector3(1, -1, -1)).Intersection(r, pt, n, false, kEps), eHitBeyondStart);

  const Triangle3 t(Vector3(0, 0, 0), Vector3(3, 0, 0), Vector3(0, 3, 0));
  const Vector3 centroid(1, 1, 0);
  EXPECT_EQ(LineSeg3(centroid + Vector3(0, 0, 1), centroid - Vector3(0, 0, 1)).Intersection(t, pt, n, false, kEps),
            eIntersection);
  EXPECT_TRUE(pt.Equals(centroid, kEps));
  // Beyond the hypotenuse: the plane is crossed (point written) but the test rejects.
  EXPECT_EQ(LineSeg3(Vector3(2, 2, 1), Vector3(2, 2, -1)).Intersection(t, pt, n, false, kEps), eHitBeyondEnd);
  EXPECT_TRUE(pt.Equals(Vector3(2, 2, 0), kEps));
}

// The triangle's inside test against the brute-force edge coordinates, on
// skewed and unequal triangles, with the normal either way.
TEST(Geometry, TriangleInsideTestMatchesReference) {
  Rand rnd;
  int inside = 0, outside = 0;
  for (const Shape& s : kShapes) {
    const Vector3 nrm = (s.u % s.v).Normalized();
    for (int flip = 0; flip < 3; ++flip) {
      Triangle3 tri;
      if (flip == 0) tri.Init(s.base, s.u, s.v);
      else tri.Init(s.base, s.u, s.v, flip == 1 ? nrm : -nrm);
      for (int k = 0; k < 400; ++k) {
        const float a = rnd(-0.3f, 1.3f), b = rnd(-0.3f, 1.3f);
        const Vector3 q = s.base + s.u * a + s.v * b;
        const EdgeCoords e = Solve(s.base, s.u, s.v, q);
        const double margin = std::fmin(std::fmin(std::fabs(e.alpha), std::fabs(e.beta)), std::fabs(1 - e.alpha - e.beta));
        if (margin < 1e-3) continue;  // too close to an edge to judge in floats
        const bool want = e.alpha > 0 && e.beta > 0 && e.alpha + e.beta < 1;
        Vector3 pt, n;
        const LineSeg3 seg(q + nrm * 2.0f, q - nrm * 1.5f);
        const IntersectionReturnType r = seg.Intersection(tri, pt, n, false, kEps);
        EXPECT_EQ(r == eIntersection, want) << "shape " << (&s - kShapes) << " a=" << a << " b=" << b;
        EXPECT_TRUE(pt.Equals(q, 1e-4f));
        (want ? inside : outside)++;
      }
    }
  }
  EXPECT_GT(inside, 500);
  EXPECT_GT(outside, 500);
}

TEST(Geometry, TriangleSkewedFixture) {
  // Base edge 4 long, second edge (1, 1): neither isosceles nor right-angled.
  const Triangle3 tri(Vector3(0, 0, 0), Vector3(4, 0, 0), Vector3(1, 1, 0));
  struct Case {
    float x, y;
    bool inside;
  } cases[] = {{2.0f, 0.5f, true}, {3.3f, 0.2f, true}, {0.9f, 0.85f, true},
               {3.5f, 0.2f, false}, {0.5f, 0.6f, false}, {1.5f, 0.9f, false}};
  for (const auto& c : cases) {
    Vector3 pt, n;
    const LineSeg3 seg(Vector3(c.x, c.y, 1), Vector3(c.x, c.y, -1));
    EXPECT_EQ(seg.Intersection(tri, pt, n, false, kEps) == eIntersection, c.inside) << c.x << "," << c.y;
  }
}

// The parallelogram test against the brute-force edge coordinates, with
// segments from either side, for the three-argument normal and both
// four-argument normals.
TEST(Geometry, ParallelogramTestMatchesReference) {
  Rand rnd;
  int inside = 0, outside = 0;
  for (const Shape& s : kShapes) {
    const Vector3 nrm = (s.u % s.v).Normalized();
    for (int flip = 0; flip < 3; ++flip) {
      Parallelogram pg;
      if (flip == 0) pg.Init(s.base, s.u, s.v);
      else pg.Init(s.base, s.u, s.v, flip == 1 ? nrm : -nrm);
      for (int k = 0; k < 400; ++k) {
        const float a = rnd(-0.3f, 1.3f), b = rnd(-0.3f, 1.3f);
        const Vector3 q = s.base + s.u * a + s.v * b;
        const EdgeCoords e = Solve(s.base, s.u, s.v, q);
        const double margin = std::fmin(std::fmin(std::fabs(e.alpha), std::fabs(1 - e.alpha)),
                                        std::fmin(std::fabs(e.beta), std::fabs(1 - e.beta)));
        if (margin < 1e-3) continue;
        const bool want = e.alpha > 0 && e.alpha < 1 && e.beta > 0 && e.beta < 1;
        // A slanted segment through q, from the front or from the back.
        const Vector3 dir = nrm * 2.0f + s.u.Normalized() * rnd(-0.8f, 0.8f);
        const bool fromFront = (k & 1) != 0;
        const Vector3 side = (dir * pg.normal > 0.0f) == fromFront ? dir : -dir;
        const LineSeg3 seg(q + side * rnd(0.2f, 2.0f), q - side * rnd(0.2f, 2.0f));
        Vector3 pt, n;
        const IntersectionReturnType r = seg.Intersection(pg, pt, n, false, kEps);
        EXPECT_EQ(r == eIntersection, want) << "shape " << (&s - kShapes) << " flip " << flip << " a=" << a
                                            << " b=" << b;
        if (r == eIntersection) {
          EXPECT_TRUE(pt.Equals(q, 1e-4f));
          EXPECT_EQ(n, pg.normal);
        } else {
          EXPECT_EQ(r, eNoIntersection);
        }
        (want ? inside : outside)++;
      }
    }
  }
  EXPECT_GT(inside, 500);
  EXPECT_GT(outside, 500);
}

TEST(Geometry, ParallelogramEndpointRules) {
  const Vector3 up(0, 0, 1);
  const Parallelogram pg(Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(1, 2, 0), up);
  Vector3 pt(7, 7, 7), n;
  // Starting behind with oneWay: 5 before anything else (point untouched).
  EXPECT_EQ(LineSeg3(Vector3(1, 1, -1), Vector3(1, 1, 1)).Intersection(pg, pt, n, true, kEps), eWrongWay);
  EXPECT_EQ(pt, Vector3(7, 7, 7));
  EXPECT_EQ(LineSeg3(Vector3(1, 1, 1), Vector3(1, 1, 2)).Intersection(pg, pt, n, false, kEps), eNoIntersection);
  EXPECT_EQ(LineSeg3(Vector3(1, 1, -1), Vector3(1, 1, -2)).Intersection(pg, pt, n, false, kEps), eNoIntersection);
  // From behind without oneWay: worked from the front endpoint.
  EXPECT_EQ(LineSeg3(Vector3(1, 1, -1), Vector3(1, 1, 3)).Intersection(pg, pt, n, false, kEps), eIntersection);
  EXPECT_TRUE(pt.Equals(Vector3(1, 1, 0), kEps));
  EXPECT_EQ(n, up);
  // Ending on the surface: the endpoint itself.
  EXPECT_EQ(LineSeg3(Vector3(1, 1, 2), Vector3(1.5f, 1, 0)).Intersection(pg, pt, n, false, kEps), eIntersection);
  EXPECT_EQ(pt, Vector3(1.5f, 1, 0));
  // Lying in the plane: the front endpoint when it is over the shape.
  EXPECT_EQ(LineSeg3(Vector3(1, 1, 0), Vector3(9, 1, 0)).Intersection(pg, pt, n, false, kEps), eIntersection);
  EXPECT_EQ(pt, Vector3(1, 1, 0));
  EXPECT_EQ(LineSeg3(Vector3(-1, 1, 0), Vector3(9, 1, 0)).Intersection(pg, pt, n, false, kEps), eNoIntersection);
}

TEST(Geometry, SegmentAgainstSegmentAndStrip) {
  Vector3 pt, n;
  const LineSeg3 a(Vector3(0, 0, 0), Vector3(4, 0, 0));
  struct Case {
    LineSeg3 b;
    bool oneWay;
    IntersectionReturnType code;
  } cases[] = {
      {LineSeg3(Vector3(1, -1, 0), Vector3(1, 1, 0)), false, eIntersection},
      {LineSeg3(Vector3(1, -1, 1), Vector3(1, 1, 1)), false, eNoIntersection},  // skew
      {LineSeg3(Vector3(5, -1, 0), Vector3(5, 1, 0)), false, eHitBeyondEnd},
      {LineSeg3(Vector3(1, 1, 0), Vector3(1, 3, 0)), false, eHitBeyondStart},
      {LineSeg3(Vector3(0, 1, 0), Vector3(4, 1, 0)), false, eParallel},
      {LineSeg3(Vector3(0, -1, 0), Vector3(2, 1, 0)), true, eWrongWay},
  };
  for (const auto& c : cases) EXPECT_EQ(a.Intersection(c.b, pt, n, c.oneWay, kEps), c.code);
  a.Intersection(cases[0].b, pt, n, false, kEps);
  EXPECT_TRUE(pt.Equals(Vector3(1, 0, 0), kEps));
  EXPECT_TRUE(n.Equals(Vector3(0, 0, 1), kEps));

  const Vector3 v[4] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}};
  const Vector3* strip[4] = {&v[0], &v[1], &v[2], &v[3]};
  EXPECT_EQ(LineSeg3(Vector3(1.5f, 1.5f, 1), Vector3(1.5f, 1.5f, -1)).Intersection(strip, 4, pt, n, false, kEps),
            eIntersection);
  EXPECT_TRUE(pt.Equals(Vector3(1.5f, 1.5f, 0), kEps));
  EXPECT_NEAR(std::fabs(n.z), 1.0f, kEps);
  EXPECT_EQ(LineSeg3(Vector3(3, 1, 1), Vector3(3, 1, -1)).Intersection(strip, 4, pt, n, false, kEps), eNoIntersection);
  EXPECT_EQ(LineSeg3(Vector3(1, 1, 1), Vector3(1, 1, -1)).Intersection(strip, 2, pt, n, false, kEps), eNoIntersection);
}

TEST(Geometry, TwoDimensionalCrossingsAndAreas) {
  Vector2 out;
  struct Case {
    Vector2 a0, a1, b0, b1;
    IntersectionReturnType code;
  } cases[] = {
      {{0, 0}, {2, 2}, {0, 2}, {2, 0}, eIntersection},
      {{0, 0}, {1, 1}, {0, 4}, {4, 0}, eHitBeyondEnd},
      {{0, 0}, {1, 1}, {-4, 0}, {0, -4}, eHitBeyondStart},
      {{0, 0}, {2, 2}, {3, 0}, {5, -2}, eNoIntersection},
      {{0, 0}, {1, 1}, {2, 2}, {3, 3}, eParallel},  // collinear
  };
  for (const auto& c : cases) EXPECT_EQ(IntersectionLineSeg(c.a0, c.a1, c.b0, c.b1, out, kEps), c.code);
  IntersectionLineSeg(cases[1].a0, cases[1].a1, cases[1].b0, cases[1].b1, out, kEps);
  EXPECT_TRUE(out.Equals(Vector2(2, 2), kEps));

  EXPECT_NEAR(CalculateFaceArea(Vector3(0, 0, 0), Vector3(3, 0, 0), Vector3(0, 4, 0), kEps), 6.0f, 1e-5f);
  EXPECT_EQ(CalculateFaceArea(Vector3(1, 1, 1), Vector3(1, 1, 1), Vector3(0, 4, 0), kEps), 0.0f);
  EXPECT_EQ(CalculateFaceArea(Vector3(0, 0, 0), Vector3(1, 1, 1), Vector3(3, 3, 3), kEps), 0.0f);  // collinear
  EXPECT_NEAR(CalculateFaceArea2D(Vector2(0, 0), Vector2(2, 0), Vector2(0, 2), kEps), 2.0f, 1e-5f);
  EXPECT_NEAR(CalculateFaceAreaUV(Vector2(0, 0), Vector2(1, 0), Vector2(0, 1), 64, 32, kEps), 1024.0f, 1e-2f);
}
