// Lines, segments, planes, flat shapes and solids, and the tests of a line
// segment against them. Every test writes its crossing point(s) and normal(s)
// through references and returns an IntersectionReturnType; the usual
// epsilon is cDefaultCoordinateEpsilon.
#pragma once

#include "common/Math/La.h"
#include "common/Math/Matrix.h"

namespace KyrMath {

enum IntersectionReturnType {
  eIntersection = 0,        // a crossing was found
  eHitBeyondStart = 1,      // before the start, or outside on the base corner's side
  eHitBeyondEnd = 2,        // beyond the end, or outside on the far side
  eParallel = 3,            // parallel to the surface; for solids: the line misses
  eDNE = 4,                 // not produced by these tests
  eWrongWay = 5,            // one-way test approached from the back, or starts inside
  eInside = 6,              // the segment lies inside a solid
  eDoubleIntersection = 7,  // two crossings
  eNoIntersection = 8,      // no crossing
};

struct Line3 {
  Vector3 p;
  Vector3 ray;

  Line3() = default;
  // p = a, ray = (a - b) normalised (left as is when of length 0).
  Line3(const Vector3& a, const Vector3& b);
  float DistanceTo(const Vector3& q) const { return ((q - p) % ray).Mag(); }
};

struct Plane {
  Vector3 normal;
  float d;
  Vector3 anyPointOnPlane;

  Plane() = default;
  // normal = (p0 - p1) x (p0 - p2), normalised when of non-zero length.
  Plane(const Vector3& p0, const Vector3& p1, const Vector3& p2);
  Plane(const Vector3& n, float d_);

  float DistanceTo(const Vector3& p) const { return std::fabs((p - anyPointOnPlane) * normal); }
  bool ThisSideOfNormal(const Vector3& p) const { return (p - anyPointOnPlane) * normal > 0.0f; }
  float DegAngBetween(const Plane& other) const;
  IntersectionReturnType Intersection(const Line3& line, Vector3& out, bool oneWay, float eps) const;
};

// Flat shapes spanned by two edges u and v from a base corner. An edge of
// length 0 gets a zero direction (the shape then has a zero normal and is
// never crossed).
struct Rect3 {
  Vector3 base;
  Vector3 ray1, ray2;
  float ln1, ln2;
  Vector3 normal;

  Rect3() = default;
  Rect3(const Vector3& b, const Vector3& u, const Vector3& v) { Init(b, u, v); }
  Rect3(const Vector3& b, const Vector3& u, const Vector3& v, const Vector3& out) { Init(b, u, v, out); }
  // normal = ray2 x ray1.
  void Init(const Vector3& b, const Vector3& u, const Vector3& v);
  // As above, then the normal is turned to face out.
  void Init(const Vector3& b, const Vector3& u, const Vector3& v, const Vector3& out);
};

// Parallelogram and triangle also keep ray3: the in-plane axis perpendicular
// to ray1 scaled so that a point's coordinate along the edge v is q . ray3
// (from 0 at the base edge u to ln2 at the far corner of v).
struct Parallelogram {
  Vector3 base;
  Vector3 ray1, ray2, ray3;
  float ln1, ln2;
  Vector3 normal;

  Parallelogram() = default;
  Parallelogram(const Vector3& b, const Vector3& u, const Vector3& v) { Init(b, u, v); }
  Parallelogram(const Vector3& b, const Vector3& u, const Vector3& v, const Vector3& out) {
    Init(b, u, v, out);
  }
  void Init(const Vector3& b, const Vector3& u, const Vector3& v);
  void Init(const Vector3& b, const Vector3& u, const Vector3& v, const Vector3& out);
};

struct Triangle3 {
  Vector3 base;
  Vector3 ray1, ray2, ray3;
  float ln1, ln2;
  Vector3 normal;

  Triangle3() = default;
  Triangle3(const Vector3& b, const Vector3& u, const Vector3& v) { Init(b, u, v); }
  Triangle3(const Vector3& b, const Vector3& u, const Vector3& v, const Vector3& out) { Init(b, u, v, out); }
  void Init(const Vector3& b, const Vector3& u, const Vector3& v);
  void Init(const Vector3& b, const Vector3& u, const Vector3& v, const Vector3& out);
};

// Solids placed by a transform that maps the local unit cube onto their box.
struct Ellipsoid {
  Matrix43 tmInv;     // world to local: the unit sphere at the origin
  Matrix33 tmNormal;  // local normal to world normal

  Ellipsoid() = default;
  explicit Ellipsoid(const Matrix43& M) { Init(M); }
  void Init(const Matrix43& M);
};

struct Cylinder {
  Matrix43 tmInv;  // world to local: x^2 + y^2 <= 1, 0 <= z <= 1
  Vector3 zNormal;
  Vector3 center;
  float radius;

  Cylinder() = default;
  explicit Cylinder(const Matrix43& M) { Init(M); }
  void Init(const Matrix43& M);
};

struct Cube {
  Matrix43 tmInv;  // world to local: [0, 1]^3
  Vector3 xNormal, yNormal, zNormal;

  Cube() = default;
  explicit Cube(const Matrix43& M) { Init(M); }
  void Init(const Matrix43& M);
  // Outward normal of the face nearest the local point p.
  Vector3 GetClosestNormal(const Vector3& p) const;
};

struct LineSeg3 {
  Vector3 start;
  Vector3 end;
  Vector3 ray;  // unit direction (zero for a segment of length 0)
  float ln;

  LineSeg3() = default;
  LineSeg3(const Vector3& s, const Vector3& e) { Set(s, e); }
  void Set(const Vector3& s, const Vector3& e);

  IntersectionReturnType ClosestPoint(const Vector3& p, Vector3& out) const;
  IntersectionReturnType DistanceTo(const Vector3& p, float& dist) const;

  IntersectionReturnType Intersection(const Plane& plane, Vector3& point, Vector3& normal, bool oneWay,
                                      float eps) const;
  IntersectionReturnType Intersection(const Rect3& r, Vector3& point, Vector3& normal, bool oneWay,
                                      float eps) const;
  IntersectionReturnType Intersection(const Triangle3& tri, Vector3& point, Vector3& normal, bool oneWay,
                                      float eps) const;
  IntersectionReturnType Intersection(const Parallelogram& pg, Vector3& point, Vector3& normal,
                                      bool oneWay, float eps) const;
  IntersectionReturnType Intersection(const LineSeg3& b, Vector3& point, Vector3& normal, bool oneWay,
                                      float eps) const;
  // A strip of triangles over consecutive vertex triples.
  IntersectionReturnType Intersection(const Vector3** vertices, int count, Vector3& point,
                                      Vector3& normal, bool oneWay, float eps) const;

  IntersectionReturnType Intersection(const Sphere3& s, Vector3& point1, Vector3& point2,
                                      Vector3& normal1, Vector3& normal2, bool oneWay, float eps) const;
  IntersectionReturnType Intersection(const Ellipsoid& e, Vector3& point1, Vector3& point2,
                                      Vector3& normal1, Vector3& normal2, bool oneWay, float eps) const;
  IntersectionReturnType Intersection(const Cylinder& c, Vector3& point1, Vector3& point2,
                                      Vector3& normal1, Vector3& normal2, bool oneWay, float eps) const;
  IntersectionReturnType Intersection(const Cube& c, Vector3& point1, Vector3& point2,
                                      Vector3& normal1, Vector3& normal2, bool oneWay, float eps) const;
};

// 2-D crossing of the segments a0-a1 and b0-b1; out is always written.
IntersectionReturnType IntersectionLineSeg(const Vector2& a0, const Vector2& a1, const Vector2& b0,
                                           const Vector2& b1, Vector2& out, float eps);

float CalculateFaceArea(const Vector3& p0, const Vector3& p1, const Vector3& p2, float eps);
float CalculateFaceArea2D(const Vector2& a, const Vector2& b, const Vector2& c, float eps);
float CalculateFaceAreaUV(const Vector2& uv0, const Vector2& uv1, const Vector2& uv2, float width,
                          float height, float eps);

}  // namespace KyrMath
