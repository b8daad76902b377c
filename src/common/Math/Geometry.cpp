#include "common/Math/Geometry.h"

#include <initializer_list>

namespace KyrMath {

namespace {

// Unit direction and length of an edge; a zero edge gives a zero direction.
inline void Edge(const Vector3& e, Vector3& ray, float& ln) {
  ln = e.Mag();
  ray = ln > 0.0f ? e / ln : Vector3(0.0f, 0.0f, 0.0f);
}

// The in-plane axis perpendicular to the edge u (direction ray1) scaled so
// that v . ray3 = |v|: a point's coordinate along v is q . ray3.
inline Vector3 EdgeAxis(const Vector3& v, const Vector3& ray1, float ln2) {
  const Vector3 w = v - ray1 * (v * ray1);
  const float ww = w * w;
  return ww > 0.0f ? w * (ln2 / ww) : Vector3(0.0f, 0.0f, 0.0f);
}

inline float Det3Columns(const Vector3& a, const Vector3& b, const Vector3& c) { return a * (b % c); }

}  // namespace

// ---------------------------------------------------------------------------
// Construction

Line3::Line3(const Vector3& a, const Vector3& b) : p(a), ray((a - b).Normalized()) {}

Plane::Plane(const Vector3& p0, const Vector3& p1, const Vector3& p2) {
  normal = ((p0 - p1) % (p0 - p2)).Normalized();
  d = p0 * normal;
  anyPointOnPlane = normal * d;
}

Plane::Plane(const Vector3& n, float d_) : normal(n.Normalized()), d(d_) { anyPointOnPlane = normal * d; }

float Plane::DegAngBetween(const Plane& other) const { return normal.DegAngBetween(other.normal); }

IntersectionReturnType Plane::Intersection(const Line3& line, Vector3& out, bool oneWay, float eps) const {
  const float nr = normal * line.ray;
  if (std::fabs(nr) < eps) return eParallel;
  if (oneWay && nr > 0.0f) return eWrongWay;
  const float t = (normal * (anyPointOnPlane - line.p)) / nr;
  out = line.p + line.ray * t;
  return eIntersection;
}

void Rect3::Init(const Vector3& b, const Vector3& u, const Vector3& v) {
  base = b;
  Edge(u, ray1, ln1);
  Edge(v, ray2, ln2);
  normal = (ray2 % ray1).Normalized();
}

void Rect3::Init(const Vector3& b, const Vector3& u, const Vector3& v, const Vector3& out) {
  Init(b, u, v);
  if (normal * out < 0.0f) normal = -normal;
}

void Parallelogram::Init(const Vector3& b, const Vector3& u, const Vector3& v) {
  base = b;
  Edge(u, ray1, ln1);
  Edge(v, ray2, ln2);
  normal = (ray2 % ray1).Normalized();
  ray3 = EdgeAxis(v, ray1, ln2);
}

void Parallelogram::Init(const Vector3& b, const Vector3& u, const Vector3& v, const Vector3& out) {
  Init(b, u, v);
  if (normal * out < 0.0f) normal = -normal;
}

void Triangle3::Init(const Vector3& b, const Vector3& u, const Vector3& v) {
  base = b;
  Edge(u, ray1, ln1);
  Edge(v, ray2, ln2);
  normal = (ray2 % ray1).Normalized();
  ray3 = EdgeAxis(v, ray1, ln2);
}

void Triangle3::Init(const Vector3& b, const Vector3& u, const Vector3& v, const Vector3& out) {
  Init(b, u, v);
  if (normal * out < 0.0f) normal = -normal;
}

void Ellipsoid::Init(const Matrix43& M) {
  tmInv.Identity();
  tmNormal.Identity();
  tmInv = Matrix43(Matrix33::Scale(2.0f)) * M.Inverse();
  tmInv.SetTranslation(tmInv.GetTranslation() - Vector3(1.0f, 1.0f, 1.0f));
  tmNormal = Matrix33(tmInv).Inverse();
  for (int i = 0; i < 3; ++i) {
    const Vector3 r = tmNormal.Row(i);
    const float rr = r * r;
    if (rr > 0.0f)
      for (int j = 0; j < 3; ++j) tmNormal.m[i][j] /= rr;
  }
}

void Cylinder::Init(const Matrix43& M) {
  tmInv.Identity();
  tmInv = Matrix43(Matrix33::ScaleXYZ(Vector3(2.0f, 2.0f, 1.0f))) * M.Inverse();
  tmInv.SetTranslation(tmInv.GetTranslation() - Vector3(1.0f, 1.0f, 0.0f));
  zNormal = M.Row(2).Normalized();
  center = (M.Row(0) + M.Row(1) + M.Row(2)) * 0.5f + M.Row(3);
  radius = M.Row(0).Mag() * 0.5f;
}

void Cube::Init(const Matrix43& M) {
  tmInv.Identity();
  tmInv = M.Inverse();
  const Vector3 r0 = M.Row(0), r1 = M.Row(1), r2 = M.Row(2);
  xNormal = (r1 % r2).Normalized();
  yNormal = (r2 % r0).Normalized();
  zNormal = (r0 % r1).Normalized();
  if (xNormal * r0 < 0.0f) xNormal = -xNormal;
  if (yNormal * r1 < 0.0f) yNormal = -yNormal;
  if (zNormal * r2 < 0.0f) zNormal = -zNormal;
}

Vector3 Cube::GetClosestNormal(const Vector3& p) const {
  const Vector3* axes[3] = {&xNormal, &yNormal, &zNormal};
  int best = 0;
  float bestDist = 0.0f;
  bool farSide = false;
  for (int a = 0; a < 3; ++a) {
    const bool far = !(p[a] < 0.5f);
    const float dist = far ? 1.0f - p[a] : p[a];
    if (a == 0 || dist <= bestDist) {  // ties go to the later axis
      best = a;
      bestDist = dist;
      farSide = far;
    }
  }
  return farSide ? *axes[best] : -*axes[best];
}

void LineSeg3::Set(const Vector3& s, const Vector3& e) {
  start = s;
  end = e;
  Edge(e - s, ray, ln);
}

// ---------------------------------------------------------------------------
// Points and planes

IntersectionReturnType LineSeg3::ClosestPoint(const Vector3& p, Vector3& out) const {
  const float t = (p - start) * ray;
  if (t > ln) {
    out = end;
    return eHitBeyondEnd;
  }
  if (t >= 0.0f) {
    out = start + ray * t;
    return eIntersection;
  }
  out = start;
  return eHitBeyondStart;
}

IntersectionReturnType LineSeg3::DistanceTo(const Vector3& p, float& dist) const {
  Vector3 out;
  const IntersectionReturnType r = ClosestPoint(p, out);
  dist = (out - p).Mag();
  return r;
}

IntersectionReturnType LineSeg3::Intersection(const Plane& plane, Vector3& point, Vector3& normal,
                                              bool oneWay, float eps) const {
  const float nr = plane.normal * ray;
  if (std::fabs(nr) < eps) return eParallel;
  if (oneWay && nr > 0.0f) return eWrongWay;
  const float t = (plane.normal * (plane.anyPointOnPlane - start)) / nr;
  if (t > ln) return eHitBeyondEnd;
  if (t < 0.0f) return eHitBeyondStart;
  point = start + ray * t;
  normal = nr > 0.0f ? -plane.normal : plane.normal;
  return eIntersection;
}

namespace {

// Steps 1-4 shared by the rectangle and the triangle: the crossing of the
// segment with the shape's plane. Returns -1 when the region test follows.
template <typename Shape>
int PlaneStep(const LineSeg3& s, const Shape& f, Vector3& point, Vector3& normal, bool oneWay, float eps) {
  const float h = f.normal * (f.base - s.start);
  if (s.ln < eps) {
    if (std::fabs(h) < eps) {
      point = s.start;
      normal = f.normal;
      return eIntersection;
    }
    return eParallel;
  }
  const float nr = f.normal * s.ray;
  if (std::fabs(nr) < eps) return eParallel;
  if (oneWay && nr > 0.0f) return eWrongWay;
  const float t = h / nr;
  if (t < 0.0f) return eHitBeyondStart;
  if (t > s.ln) return eHitBeyondEnd;
  point = s.start + s.ray * t;
  normal = nr > 0.0f ? -f.normal : f.normal;
  return -1;
}

}  // namespace

IntersectionReturnType LineSeg3::Intersection(const Rect3& r, Vector3& point, Vector3& normal, bool oneWay,
                                              float eps) const {
  const int step = PlaneStep(*this, r, point, normal, oneWay, eps);
  if (step >= 0) return static_cast<IntersectionReturnType>(step);
  const Vector3 q = point - r.base;
  const float a = q * r.ray1;
  if (a < 0.0f) return eHitBeyondStart;
  if (a > r.ln1) return eHitBeyondEnd;
  const float b = q * r.ray2;
  if (b < 0.0f) return eHitBeyondStart;
  if (b > r.ln2) return eHitBeyondEnd;
  return eIntersection;
}

IntersectionReturnType LineSeg3::Intersection(const Triangle3& tri, Vector3& point, Vector3& normal,
                                              bool oneWay, float eps) const {
  const int step = PlaneStep(*this, tri, point, normal, oneWay, eps);
  if (step >= 0) return static_cast<IntersectionReturnType>(step);
  if (tri.ln1 <= 0.0f || tri.ln2 <= 0.0f) return eNoIntersection;  // degenerate edge
  const Vector3 q = point - tri.base;
  // a: the coordinate along v (0 on the edge u, ln2 at the tip of v);
  // b: the coordinate along u of what remains.
  const float a = q * tri.ray3;
  if (a < 0.0f) return eHitBeyondStart;
  if (a > tri.ln2) return eHitBeyondEnd;
  const float b = (q - tri.ray2 * a) * tri.ray1;
  if (b < 0.0f) return eHitBeyondStart;
  if (b > tri.ln1) return eHitBeyondEnd;
  if (b / tri.ln1 + a / tri.ln2 > 1.0f) return eHitBeyondEnd;
  return eIntersection;
}

IntersectionReturnType LineSeg3::Intersection(const Parallelogram& pg, Vector3& point, Vector3& normal,
                                              bool oneWay, float eps) const {
  float h0 = pg.normal * (start - pg.base);
  const float h1 = pg.normal * (end - pg.base);
  if (oneWay && h0 < 0.0f) return eWrongWay;
  if (h0 < 0.0f && h1 < 0.0f) return eNoIntersection;
  if (h0 > 0.0f && h1 > 0.0f) return eNoIntersection;

  Vector3 p0 = start, other = end;
  if (h0 < 0.0f) {
    p0 = end;
    other = start;
    h0 = h1;
  }
  const Vector3 e = other - p0;
  const Vector3 d = p0 - pg.base;
  const float den = -(e * pg.normal);

  // With S = (ray1 x ray2) . normal, the products below are the point's
  // coordinates along the two edges times S (and times den when the segment
  // crosses the plane): the edge coordinates are tested whatever the angle
  // between the edges and whichever way the normal faces.
  const float S = (pg.ray1 % pg.ray2) * pg.normal;
  const float absS = std::fabs(S);
  if (absS == 0.0f) return eNoIntersection;  // degenerate shape
  const float sign = S > 0.0f ? 1.0f : -1.0f;
  float u, w, scale;
  if (den > eps) {
    const Vector3 c = d % e;
    u = (pg.ray2 * c) * sign;
    w = -(pg.ray1 * c) * sign;
    scale = den * absS;
  } else {
    const Vector3 c = pg.normal % d;
    u = (pg.ray2 * c) * sign;
    w = -(pg.ray1 * c) * sign;
    scale = absS;
    h0 = 0.0f;
  }
  if (u < 0.0f || u > scale * pg.ln1) return eNoIntersection;
  if (w < 0.0f || w > scale * pg.ln2) return eNoIntersection;

  if (h0 <= 0.0f)
    point = p0;
  else if (den <= h0)
    point = other;
  else
    point = p0 + (other - p0) * (h0 / den);
  normal = pg.normal;
  return eIntersection;
}

IntersectionReturnType LineSeg3::Intersection(const LineSeg3& b, Vector3& point, Vector3& normal,
                                              bool oneWay, float eps) const {
  const Vector3 c = ray % b.ray;
  const float c2 = c * c;
  if (c2 < eps) return eParallel;
  if (oneWay && ray * b.ray > 0.0f) return eWrongWay;
  const Vector3 d = b.start - start;
  const float t = Det3Columns(d, b.ray, c) / c2;
  const float s = Det3Columns(d, ray, c) / c2;
  point = start + ray * t;
  normal = c.Normalized();
  const Vector3 q = b.start + b.ray * s;
  const Vector3 diff = point - q;
  if (std::fabs(diff.x) > eps || std::fabs(diff.y) > eps || std::fabs(diff.z) > eps) return eNoIntersection;
  if (t > ln) return eHitBeyondEnd;
  if (t < 0.0f) return eHitBeyondStart;
  if (s > b.ln) return eHitBeyondEnd;
  if (s < 0.0f) return eHitBeyondStart;
  return eIntersection;
}

IntersectionReturnType LineSeg3::Intersection(const Vector3** vertices, int count, Vector3& point,
                                              Vector3& normal, bool oneWay, float eps) const {
  if (count < 3) return eNoIntersection;
  for (int i = 0; i + 2 < count; ++i) {
    const Vector3& A = *vertices[i];
    const Vector3& B = *vertices[i + 1];
    const Vector3& C = *vertices[i + 2];
    const Vector3 e1 = A - B, e2 = C - B;
    const Vector3 n = e2 % e1;
    const float h = n * (B - start);
    if (ln < eps) {
      if (std::fabs(h) < eps * (n * n)) {
        point = start;
        normal = n.Normalized();
        return eIntersection;
      }
      continue;
    }
    const float nr = n * ray;
    if (std::fabs(nr) * ln < std::fabs(h)) continue;
    if (oneWay && nr > 0.0f) continue;
    if (nr == 0.0f) continue;  // in the plane: h is 0 too, no single crossing
    const float t = h / nr;
    if (t < 0.0f) continue;
    const Vector3 p = start + ray * t;
    const float e1e1 = e1 * e1;
    if (e1e1 == 0.0f) continue;
    const float k = (e2 * e1) / e1e1;
    const Vector3 f = e2 - e1 * k;
    const float ff = f * f;
    if (ff == 0.0f) continue;
    const Vector3 q = p - B;
    const float a = q * f;
    if (a < 0.0f || a > ff) continue;
    const float s = a / ff;
    const float bb = (q - e2 * s) * e1;
    if (bb < 0.0f || bb > e1e1) continue;
    if (bb / e1e1 + s > 1.0f) continue;
    point = p;
    normal = nr > 0.0f ? -n.Normalized() : n.Normalized();
    return eIntersection;
  }
  return eNoIntersection;
}

// ---------------------------------------------------------------------------
// 2-D segments and areas

IntersectionReturnType IntersectionLineSeg(const Vector2& a0, const Vector2& a1, const Vector2& b0,
                                           const Vector2& b1, Vector2& out, float eps) {
  const Vector2 da = a1 - a0, db = b1 - b0;
  const float den = db.y * da.x - db.x * da.y;
  if (std::fabs(den) < eps) return eParallel;
  const float ua = (db.x * (a0.y - b0.y) - db.y * (a0.x - b0.x)) / den;
  const float ub = (da.x * (a0.y - b0.y) - da.y * (a0.x - b0.x)) / den;
  out = a0 + da * ua;
  if (ua >= 0.0f && ua <= 1.0f && ub >= 0.0f && ub <= 1.0f) return eIntersection;
  if (ua > 1.0f) return eHitBeyondEnd;
  if (ua < 0.0f) return eHitBeyondStart;
  return eNoIntersection;
}

namespace {
float Heron(float a, float b, float c, float eps) {
  if (a < eps || b < eps || c < eps) return 0.0f;
  const float s = (a + b + c) * 0.5f;
  const float p = s * (s - a) * (s - b) * (s - c);
  return p > 0.0f ? std::sqrt(p) : 0.0f;  // collinear points may round below 0
}
}  // namespace

float CalculateFaceArea(const Vector3& p0, const Vector3& p1, const Vector3& p2, float eps) {
  return Heron((p0 - p1).Mag(), (p1 - p2).Mag(), (p2 - p0).Mag(), eps);
}

float CalculateFaceArea2D(const Vector2& a, const Vector2& b, const Vector2& c, float eps) {
  return Heron((a - b).Mag(), (b - c).Mag(), (c - a).Mag(), eps);
}

float CalculateFaceAreaUV(const Vector2& uv0, const Vector2& uv1, const Vector2& uv2, float width,
                          float height, float eps) {
  return CalculateFaceArea2D(Vector2(uv0.x * width, uv0.y * height), Vector2(uv1.x * width, uv1.y * height),
                             Vector2(uv2.x * width, uv2.y * height), eps);
}

// ---------------------------------------------------------------------------
// Solids

IntersectionReturnType LineSeg3::Intersection(const Sphere3& sp, Vector3& point1, Vector3& point2,
                                              Vector3& normal1, Vector3& normal2, bool oneWay,
                                              float eps) const {
  const Vector3 m = sp.c - start;
  const float b = ray * m;
  const float q = m * m - sp.r * sp.r;
  const float disc = b * b - q;
  if (disc < 0.0f) return eParallel;
  const float root = std::sqrt(disc);
  const float t1 = b - root, t2 = b + root;
  auto at = [&](float t, Vector3& p, Vector3& n) {
    p = start + ray * t;
    n = (p - sp.c).Normalized();
  };
  if (ln < eps) {
    if (std::fabs(t1) > eps) return eHitBeyondEnd;
    at(t1, point1, normal1);
    return eIntersection;
  }
  if (t1 > ln) return eHitBeyondEnd;
  if (t1 >= 0.0f) {
    at(t1, point1, normal1);
    if (t2 > ln) return eIntersection;
    at(t2, point2, normal2);
    return eDoubleIntersection;
  }
  if (t2 < 0.0f) return eHitBeyondStart;
  if (t2 > ln) {
    at(std::fabs(t2) < std::fabs(t1) ? t2 : t1, point1, normal1);
    return eInside;
  }
  if (oneWay) return eWrongWay;
  at(t2, point1, normal1);
  return eIntersection;
}

IntersectionReturnType LineSeg3::Intersection(const Ellipsoid& el, Vector3& point1, Vector3& point2,
                                              Vector3& normal1, Vector3& normal2, bool oneWay,
                                              float eps) const {
  const Vector3 s = el.tmInv * start;
  const Vector3 e = el.tmInv * end;
  const Vector3 D = e - s;
  const float L = D.Mag();
  const Vector3 u = L > 0.0f ? D / L : Vector3(0.0f, 0.0f, 0.0f);
  const float b = u * s;
  const float q = s * s - 1.0f;
  const float disc = b * b - q;
  if (disc < 0.0f) return eParallel;
  const float root = std::sqrt(disc);
  const float tNear = -b - root, tFar = -b + root;
  if (L < eps) {
    if (q > 0.0f && e * e > 1.0f) return eParallel;
    point1 = start;
    normal1 = (el.tmNormal * s).Normalized();
    return eIntersection;
  }
  if (tNear > L) return eHitBeyondEnd;
  if (tFar < 0.0f) return eHitBeyondStart;
  auto at = [&](float t, Vector3& p, Vector3& n) {
    p = start + ray * (t * ln / L);
    n = (el.tmNormal * (s + u * t)).Normalized();
  };
  if (tNear >= 0.0f) {
    at(tNear, point1, normal1);
    if (tFar > L) return eIntersection;
    at(tFar, point2, normal2);
    return eDoubleIntersection;
  }
  if (tFar > L) {
    at(std::fabs(tFar) < std::fabs(tNear) ? tFar : tNear, point1, normal1);
    return eInside;
  }
  if (oneWay) return eWrongWay;
  at(tFar, point1, normal1);
  return eIntersection;
}

IntersectionReturnType LineSeg3::Intersection(const Cylinder& cy, Vector3& point1, Vector3& point2,
                                              Vector3& normal1, Vector3& normal2, bool oneWay,
                                              float eps) const {
  const Vector3 s = cy.tmInv * start;
  const Vector3 e = cy.tmInv * end;
  const Vector3 D = e - s;
  const Vector3 W = end - start;

  if ((s.x < -1.0f && e.x < -1.0f) || (s.y < -1.0f && e.y < -1.0f) || (s.z < 0.0f && e.z < 0.0f) ||
      (s.x > 1.0f && e.x > 1.0f) || (s.y > 1.0f && e.y > 1.0f) || (s.z > 1.0f && e.z > 1.0f))
    return eNoIntersection;

  auto inside = [](const Vector3& p) { return p.x * p.x + p.y * p.y <= 1.0f && p.z >= 0.0f && p.z <= 1.0f; };
  const bool sIn = inside(s), eIn = inside(e);
  const int expected = 2 - (sIn ? 1 : 0) - (eIn ? 1 : 0);
  if (sIn && eIn) {
    point1 = start;
    normal1 = (start - cy.center).Normalized();
    return eInside;
  }
  if (sIn && oneWay) return eNoIntersection;

  int found = 0;
  auto record = [&](const Vector3& p, const Vector3& n) {
    if (found == 0) {
      point1 = p;
      normal1 = n;
    } else {
      point2 = p;
      normal2 = n;
    }
    ++found;
  };
  auto finished = [&]() { return found == 2 ? eDoubleIntersection : eIntersection; };

  if (ln < eps && (std::fabs(s.z) < eps || std::fabs(s.z - 1.0f) < eps) && s.x * s.x + s.y * s.y <= 1.0f) {
    record(start, std::fabs(s.z) < eps ? -cy.zNormal : cy.zNormal);
    if (found == expected) return eIntersection;
  }

  // Caps: bottom (z = 0) then top (z = 1).
  for (int cap = 0; cap < 2 && D.z != 0.0f; ++cap) {
    const float u = (static_cast<float>(cap) - s.z) / D.z;
    if (u < 0.0f || u > 1.0f) continue;
    const float x = s.x + D.x * u, y = s.y + D.y * u;
    if (std::fabs(x) > 1.0f || std::fabs(y) > 1.0f || x * x + y * y > 1.0f) continue;
    record(start + W * u, cap == 0 ? -cy.zNormal : cy.zNormal);
    if (found == expected) return finished();
  }

  // Side: the parameter range between the two cap planes, within the segment.
  float lo, hi;
  if (D.z != 0.0f) {
    const float u0 = (0.0f - s.z) / D.z, u1 = (1.0f - s.z) / D.z;
    lo = std::fmax(std::fmin(u0, u1), 0.0f);
    hi = std::fmin(std::fmax(u0, u1), 1.0f);
  } else if (s.z >= 0.0f && s.z <= 1.0f) {
    lo = 0.0f;
    hi = 1.0f;
  } else {
    lo = 1.0f;
    hi = 0.0f;
  }
  if (found == 0 && expected == 2 &&
      (s.x * s.x + s.y * s.y <= 1.0f || e.x * e.x + e.y * e.y <= 1.0f))
    return eNoIntersection;
  const float a = D.x * D.x + D.y * D.y;
  if (a == 0.0f) return found ? finished() : eNoIntersection;  // along the axis: no side crossing
  const float b = -(D.x * s.x + D.y * s.y);
  const float c = s.x * s.x + s.y * s.y - 1.0f;
  const float disc = b * b - a * c;
  if (disc < 0.0f) return eNoIntersection;
  const float root = std::sqrt(disc);
  const float u1 = (b - root) / a, u2 = (b + root) / a;
  if (u2 < lo || u1 > hi) return found ? finished() : eNoIntersection;
  if (u1 < 0.0f && u2 <= 1.0f && oneWay) return eWrongWay;
  for (float u : {u1, u2}) {
    if (u < lo || u > hi || found == 2) continue;
    const Vector3 p = start + W * u;
    const Vector3 r = p - cy.center;
    record(p, (r - cy.zNormal * (r * cy.zNormal)).Normalized());
  }
  if (found == 2) return eDoubleIntersection;
  return found == 1 ? eIntersection : eNoIntersection;
}

IntersectionReturnType LineSeg3::Intersection(const Cube& cb, Vector3& point1, Vector3& point2,
                                              Vector3& normal1, Vector3& normal2, bool /*oneWay*/,
                                              float /*eps*/) const {
  const Vector3 s = cb.tmInv * start;
  const Vector3 e = cb.tmInv * end;
  const Vector3 D = e - s;
  const Vector3 W = end - start;

  for (int a = 0; a < 3; ++a)
    if ((s[a] < 0.0f && e[a] < 0.0f) || (s[a] > 1.0f && e[a] > 1.0f)) return eNoIntersection;

  auto inside = [](const Vector3& p) {
    return p.x >= 0.0f && p.x <= 1.0f && p.y >= 0.0f && p.y <= 1.0f && p.z >= 0.0f && p.z <= 1.0f;
  };
  const bool sIn = inside(s), eIn = inside(e);
  if (sIn && eIn) {
    point1 = start;
    normal1 = cb.GetClosestNormal(s);
    return eInside;
  }
  const int expected = (sIn || eIn) ? 1 : 2;
  const Vector3* axisNormal[3] = {&cb.xNormal, &cb.yNormal, &cb.zNormal};

  int found = 0;
  int firstFace = -1;
  float lastU = 0.0f;
  for (int face = 0; face < 6; ++face) {
    const int a = face % 3;
    const bool high = face >= 3;
    const float c = high ? 1.0f : 0.0f;
    const bool beyond = high ? (s[a] > 1.0f || e[a] > 1.0f) : (s[a] < 0.0f || e[a] < 0.0f);
    if (!beyond) continue;
    const float u = (s[a] - c) / (s[a] - e[a]);
    lastU = u;
    const Vector3 p = s + D * u;
    const int b1 = (a + 1) % 3, b2 = (a + 2) % 3;
    if (p[b1] < 0.0f || p[b1] > 1.0f || p[b2] < 0.0f || p[b2] > 1.0f) continue;
    const Vector3 n = high ? *axisNormal[a] : -*axisNormal[a];
    if (found == 0) {
      point1 = start + W * u;
      normal1 = n;
      firstFace = face;
      found = 1;
      if (expected == 1) return eIntersection;
      continue;
    }
    point2 = start + W * u;
    normal2 = n;
    if (face == firstFace + 3) {
      // Through two opposite faces: a segment grazing a side face takes that
      // face's normal for its exit.
      for (int b = 0; b < 3; ++b) {
        if (b == a || std::fabs(D[b]) >= 0.01f) continue;
        if (std::fabs(s[b]) < 0.1f) normal2 = -*axisNormal[b];
        else if (std::fabs(s[b] - 1.0f) < 0.1f) normal2 = *axisNormal[b];
      }
    }
    return eDoubleIntersection;
  }
  if (found == 1) return eIntersection;
  if (expected == 1) {
    // Rounding kept the crossing off every face: report the last crossing computed.
    point1 = start + W * lastU;
    normal1 = cb.GetClosestNormal(s + D * lastU);
    return eIntersection;
  }
  return eNoIntersection;
}

}  // namespace KyrMath
