#include "common/KyrEngine/CollisionRegion.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "common/KyrCore/ZAllocator.h"

using KyrMath::Box3;
using KyrMath::IntersectionReturnType;
using KyrMath::LineSeg3;
using KyrMath::Matrix43;
using KyrMath::Vector3;

namespace {

constexpr float kEpsilon = 1e-5f;
constexpr float kBoxMargin = 0.01f;

bool IsHit(IntersectionReturnType r) {
  return r == KyrMath::eIntersection || r == KyrMath::eInside || r == KyrMath::eDoubleIntersection;
}

// n without its component along the unit direction ray.
Vector3 Flatten(const Vector3& n, const Vector3& ray) { return n - ray * (ray * n); }

}  // namespace

// ---------------------------------------------------------------------------
// Base

CollisionRegion::CollisionRegion(const CollisionRegionParams* p) : params(p), boundingBox(Box3::cEmpty), flags(0) {
  CalculateFrameBox(p->tm);
  flags |= cOneWay;
}

void CollisionRegion::CalculateFrameBox(const Matrix43& tm) {
  boundingBox = Box3::cEmpty;
  const Vector3 o = tm.Row(3), r0 = tm.Row(0), r1 = tm.Row(1), r2 = tm.Row(2);
  for (int k = 0; k < 8; ++k)
    boundingBox.ExpandBy(o + r0 * float(k & 1) + r1 * float((k >> 1) & 1) + r2 * float((k >> 2) & 1));
  boundingBox.ExpandBy(kBoxMargin);
}

void CollisionRegion::CalculateBoundingBox(const Matrix43& tm) { CalculateFrameBox(tm); }

void CollisionRegion::SetTransform(const Matrix43&) {}

bool CollisionRegion::Collision(const LineSeg3&, Vector3&, Vector3&, bool) const { return false; }

bool CollisionRegion::Collision(const LineSeg3& seg, const Vector3&, const Vector3&, Vector3& collision_p,
                                Vector3& collision_normal) const {
  return Collision(seg, collision_p, collision_normal, false);
}

Vector3 CollisionRegion::Center() const {
  const Matrix43& tm = params->tm;
  return tm.Row(3) + (tm.Row(0) + tm.Row(1) + tm.Row(2)) * 0.5f;
}

CollisionRegion* CollisionRegion::CreateCollisionRegion(KyrCore::ZAllocator* alloc, const CollisionRegionParams* p) {
  switch (p->ShapeCode()) {
    case kCollisionPlane:
      return new (alloc->zmallocAligned(sizeof(CollisionPlane), 4)) CollisionPlane(p);
    case kCollisionSphere:
      return new (alloc->zmallocAligned(sizeof(CollisionSphere), 4)) CollisionSphere(p);
    case kCollisionCylinder:
      return new (alloc->zmallocAligned(sizeof(CollisionCylinder), 4)) CollisionCylinder(p);
    case kCollisionCube:
      return new (alloc->zmallocAligned(sizeof(CollisionCube), 4)) CollisionCube(p);
    case kCollisionMesh:
      return new (alloc->zmallocAligned(sizeof(CollisionMesh), 4)) CollisionMesh(p);
    default:
      return new (alloc->zmallocAligned(sizeof(CollisionRegion), 4)) CollisionRegion(p);
  }
}

// ---------------------------------------------------------------------------
// Plane

CollisionPlane::CollisionPlane(const CollisionRegionParams* p) : CollisionRegion(p) {
  Build(p->tm);
  CollisionPlane::CalculateBoundingBox(p->tm);
}

void CollisionPlane::Build(const Matrix43& w) {
  parallelogram.Init(w.Row(3) + w.Row(2) * 0.5f, w.Row(0), w.Row(1), w.Row(2));
}

void CollisionPlane::CalculateBoundingBox(const Matrix43& tm) {
  const Vector3 corner = tm.Row(3) + tm.Row(2) * 0.5f, r0 = tm.Row(0), r1 = tm.Row(1);
  boundingBox = Box3::cEmpty;
  boundingBox.ExpandBy(corner);
  boundingBox.ExpandBy(corner + r0);
  boundingBox.ExpandBy(corner + r1);
  boundingBox.ExpandBy(corner + r0 + r1);
  boundingBox.ExpandBy(kBoxMargin);
}

void CollisionPlane::SetTransform(const Matrix43& m) {
  const Matrix43 w = m * params->tm;
  Build(w);
  CalculateBoundingBox(w);
}

bool CollisionPlane::Collision(const LineSeg3& seg, Vector3& collision_p, Vector3& collision_normal,
                               bool directional) const {
  return seg.Intersection(parallelogram, collision_p, collision_normal, directional && OneWay(), kEpsilon) ==
         KyrMath::eIntersection;
}

bool CollisionPlane::Collision(const LineSeg3& seg, const Vector3& prevStart, const Vector3& prevEnd,
                               Vector3& collision_p, Vector3& collision_normal) const {
  Vector3 p, n;
  if (seg.Intersection(parallelogram, p, n, false, kEpsilon) != KyrMath::eIntersection) return false;
  const float t = seg.ln > 0.0f ? ((p - seg.start) * seg.ray) / seg.ln : 0.0f;
  const Vector3 q = prevStart + (prevEnd - prevStart) * t;
  if (!((p - q) * n < 0.0f)) return false;
  n = Flatten(n, seg.ray);
  n.Normalize();
  collision_p = p;
  collision_normal = n;
  return true;
}

// ---------------------------------------------------------------------------
// Sphere and cylinder

namespace {

// The round solids' common answer: the first point, and the normal as the
// test gave it (directional) or without its component along the segment,
// both crossings' normals summed for a pass through.
template <class Solid>
bool RoundCollision(const Solid& solid, const LineSeg3& seg, Vector3& collision_p, Vector3& collision_normal,
                    bool directional, bool oneWay) {
  Vector3 p1, p2, n1, n2;
  const IntersectionReturnType r = seg.Intersection(solid, p1, p2, n1, n2, directional && oneWay, kEpsilon);
  if (!IsHit(r)) return false;
  collision_p = p1;
  if (directional) {
    collision_normal = n1;
    return true;
  }
  Vector3 n = Flatten(n1, seg.ray);
  if (r == KyrMath::eDoubleIntersection) n += Flatten(n2, seg.ray);
  n.Normalize();
  collision_normal = n;
  return true;
}

}  // namespace

CollisionSphere::CollisionSphere(const CollisionRegionParams* p) : CollisionRegion(p), ellipsoid(p->tm) {}

void CollisionSphere::SetTransform(const Matrix43& m) {
  const Matrix43 w = m * params->tm;
  ellipsoid.Init(w);
  CalculateBoundingBox(w);
}

bool CollisionSphere::Collision(const LineSeg3& seg, Vector3& collision_p, Vector3& collision_normal,
                                bool directional) const {
  return RoundCollision(ellipsoid, seg, collision_p, collision_normal, directional, OneWay());
}

CollisionCylinder::CollisionCylinder(const CollisionRegionParams* p) : CollisionRegion(p), cylinder(p->tm) {}

void CollisionCylinder::SetTransform(const Matrix43& m) {
  const Matrix43 w = m * params->tm;
  cylinder.Init(w);
  CalculateBoundingBox(w);
}

bool CollisionCylinder::Collision(const LineSeg3& seg, Vector3& collision_p, Vector3& collision_normal,
                                  bool directional) const {
  if (!directional && seg.ln < cylinder.radius) return false;
  return RoundCollision(cylinder, seg, collision_p, collision_normal, directional, OneWay());
}

// ---------------------------------------------------------------------------
// Cube

CollisionCube::CollisionCube(const CollisionRegionParams* p) : CollisionRegion(p), cube(p->tm) {}

void CollisionCube::SetTransform(const Matrix43& m) {
  const Matrix43 w = m * params->tm;
  cube.Init(w);
  CalculateBoundingBox(w);
}

bool CollisionCube::Collision(const LineSeg3& seg, Vector3& collision_p, Vector3& collision_normal,
                              bool directional) const {
  Vector3 p2, n2;
  return IsHit(seg.Intersection(cube, collision_p, p2, collision_normal, n2, directional && OneWay(), kEpsilon));
}

bool CollisionCube::Collision(const LineSeg3& seg, const Vector3& prevStart, const Vector3& prevEnd,
                              Vector3& collision_p, Vector3& collision_normal) const {
  Vector3 p1, p2, n1, n2;
  const IntersectionReturnType r = seg.Intersection(cube, p1, p2, n1, n2, false, kEpsilon);
  if (!IsHit(r)) return false;
  if (r != KyrMath::eDoubleIntersection) {
    collision_p = p1;
    collision_normal = n1;
    return true;
  }
  // Through the solid: weigh entry and exit by how square the segment meets them.
  const float w1 = 1.0f - std::fabs(seg.ray * n1), w2 = 1.0f - std::fabs(seg.ray * n2);
  const Vector3 m = n1 * w1 + n2 * w2;
  const float mag = m.Mag();
  if (mag >= 0.001f) {
    collision_normal = m / mag;
    collision_p = p1 + (p2 - p1) * (w2 / (w1 + w2));
    return true;
  }
  // Opposite faces cancel: test again from where the midpoint was a step ago.
  const Vector3 mid = (p1 + p2) * 0.5f;
  const float t = seg.ln > 0.0f ? ((mid - seg.start) * seg.ray) / seg.ln : 0.0f;
  const Vector3 q = prevStart + (prevEnd - prevStart) * t;
  const LineSeg3 back(q, mid);
  Vector3 b1, b2, bn1, bn2;
  const IntersectionReturnType r2 = back.Intersection(cube, b1, b2, bn1, bn2, OneWay(), kEpsilon);
  collision_p = mid;
  collision_normal = bn1;
  return IsHit(r2);
}

// ---------------------------------------------------------------------------
// Mesh

CollisionMesh::CollisionMesh(const CollisionRegionParams* p)
    : CollisionRegion(p), tmInv(p->tm.Inverse()), meshData(nullptr), iStartFace(0), iEndFace(0) {
  CollisionMesh::CalculateBoundingBox(p->tm);
}

void CollisionMesh::CalculateBoundingBox(const Matrix43& tm) {
  boundingBox = Box3::cEmpty;
  if (!meshData) return;
  const KyrMath::SVector3* v = meshData->verts.get();
  for (int i = 0; i < meshData->nVerts; ++i)
    boundingBox.ExpandBy(tm * Vector3(float(v[i].x), float(v[i].y), float(v[i].z)));
  if (meshData->nVerts > 0) boundingBox.ExpandBy(kBoxMargin);
  iStartFace = 0;
  iEndFace = int16_t(meshData->nFaces);
}

void CollisionMesh::SetTransform(const Matrix43& m) {
  const Matrix43 w = m * params->tm;
  tmInv = w.Inverse();
  CalculateBoundingBox(w);
}

Vector3 CollisionMesh::ToLocal(const Vector3& p) const {
  if (Dynamic()) return tmInv * p;
  return p * tmInv[0][0] + tmInv.Row(3);
}

namespace {

struct IVec {
  int64_t x, y, z;
  int64_t operator*(const IVec& o) const { return x * o.x + y * o.y + z * o.z; }
  IVec operator-(const IVec& o) const { return {x - o.x, y - o.y, z - o.z}; }
  IVec operator%(const IVec& b) const { return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x}; }
  int64_t operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
};

IVec Of(const KyrMath::SVector3& v) { return {v.x, v.y, v.z}; }

struct DVec {
  double x, y, z;
  double operator*(const DVec& o) const { return x * o.x + y * o.y + z * o.z; }
  DVec operator%(const DVec& b) const { return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x}; }
};

DVec D(const IVec& v) { return {double(v.x), double(v.y), double(v.z)}; }

// Some axis on which all three vertices lie below lo or all above hi.
bool OutsideOnSomeAxis(const IVec& a, const IVec& b, const IVec& c, const IVec& lo, const IVec& hi) {
  for (int k = 0; k < 3; ++k) {
    if (a[k] < lo[k] && b[k] < lo[k] && c[k] < lo[k]) return true;
    if (a[k] > hi[k] && b[k] > hi[k] && c[k] > hi[k]) return true;
  }
  return false;
}

}  // namespace

// Face normals, plane distances and the almost-parallel case are worked in
// 64-bit integers and doubles: with 16-bit vertices the cross product alone
// passes the 32-bit range for faces a few hundred units across.
bool CollisionMesh::Collision(const LineSeg3& seg, Vector3& collision_p, Vector3& collision_normal,
                              bool directional) const {
  if (!directional || !meshData || iStartFace >= iEndFace) return false;
  const Vector3 ls = ToLocal(seg.start), le = ToLocal(seg.end);
  for (int k = 0; k < 3; ++k)
    if (!(std::fabs(ls[k]) <= 32767.0f) || !(std::fabs(le[k]) <= 32767.0f)) return false;
  const IVec S{int64_t(ls.x), int64_t(ls.y), int64_t(ls.z)};
  const IVec E{int64_t(le.x), int64_t(le.y), int64_t(le.z)};
  const IVec lo{std::min(S.x, E.x), std::min(S.y, E.y), std::min(S.z, E.z)};
  const IVec hi{std::max(S.x, E.x), std::max(S.y, E.y), std::max(S.z, E.z)};
  const DVec d{double(le.x) - double(ls.x), double(le.y) - double(ls.y), double(le.z) - double(ls.z)};

  const KyrMath::SVector3* verts = meshData->verts.get();
  const CollisionMeshFace* faces = meshData->faces.get();
  const int end = std::min<int>(iEndFace, meshData->nFaces);
  for (int f = std::max<int>(iStartFace, 0); f < end; ++f) {
    const IVec v0 = Of(verts[faces[f].iv[0]]), v1 = Of(verts[faces[f].iv[1]]), v2 = Of(verts[faces[f].iv[2]]);
    if (OutsideOnSomeAxis(v0, v1, v2, lo, hi)) continue;
    const IVec e1 = v1 - v0, e2 = v2 - v0;
    const IVec n = e1 % e2;
    const IVec sv = S - v0;
    int64_t ds = sv * n;
    if (ds < 0) continue;  // starts behind the face
    const int64_t de = (E - v0) * n;
    if (ds > 0 && de > 0) continue;
    const DVec nd = D(n);
    const double denom = -(d * nd);
    bool hit;
    if (denom > 1e-5) {
      const DVec c = D(sv) % d;
      const double u = D(e2) * c;
      if (u < 0.0 || u > denom) continue;
      const double w = -(D(e1) * c);
      hit = w >= 0.0 && u + w <= denom;
    } else {
      // Along the face: is the start inside it?
      const DVec c = nd % D(sv);
      const double nn = nd * nd;
      const double u = D(e2) * c;
      if (u < 0.0 || u > nn) continue;
      const double w = -(D(e1) * c);
      hit = w >= 0.0 && u + w <= nn;
      ds = 0;
    }
    if (!hit) continue;

    Vector3 normal(float(n.x), float(n.y), float(n.z));
    if (Dynamic()) {
      const Matrix43& tm = params->tm;
      normal = tm.Row(0) * float(n.x) + tm.Row(1) * float(n.y) + tm.Row(2) * float(n.z);
    }
    normal.Normalize();
    collision_normal = normal;
    if (ds <= 0)
      collision_p = seg.start;
    else if (denom <= double(ds))
      collision_p = seg.end;
    else
      collision_p = seg.start + (seg.end - seg.start) * float(double(ds) / denom);
    return true;
  }
  return false;
}

void CollisionMesh::SetBounds(const Box3& bbox, KyrMath::SVector2& faceRange) {
  if (!meshData) return;
  const Vector3 a = ToLocal(bbox.mn), b = ToLocal(bbox.mx);
  auto toI = [](float c) {
    if (!(c >= -32767.0f)) return int64_t(-32767);  // NaN clamps low as well
    if (c > 32767.0f) return int64_t(32767);
    return int64_t(c);
  };
  const IVec pa{toI(a.x), toI(a.y), toI(a.z)}, pb{toI(b.x), toI(b.y), toI(b.z)};
  const IVec lo{std::min(pa.x, pb.x), std::min(pa.y, pb.y), std::min(pa.z, pb.z)};
  const IVec hi{std::max(pa.x, pb.x), std::max(pa.y, pb.y), std::max(pa.z, pb.z)};

  const KyrMath::SVector3* verts = meshData->verts.get();
  const CollisionMeshFace* faces = meshData->faces.get();
  auto touches = [&](int f) {
    const IVec v0 = Of(verts[faces[f].iv[0]]), v1 = Of(verts[faces[f].iv[1]]), v2 = Of(verts[faces[f].iv[2]]);
    if (OutsideOnSomeAxis(v0, v1, v2, lo, hi)) return false;
    const IVec n = (v1 - v0) % (v2 - v0);
    const IVec cmax{n.x > 0 ? hi.x : lo.x, n.y > 0 ? hi.y : lo.y, n.z > 0 ? hi.z : lo.z};
    const IVec cmin{n.x > 0 ? lo.x : hi.x, n.y > 0 ? lo.y : hi.y, n.z > 0 ? lo.z : hi.z};
    return (cmax - v0) * n >= 0 && (cmin - v0) * n <= 0;
  };

  const int nFaces = meshData->nFaces;
  iStartFace = int16_t(nFaces);
  iEndFace = 0;
  for (int f = 0; f < nFaces; ++f) {
    if (!touches(f)) continue;
    iStartFace = int16_t(f);
    for (int g = nFaces - 1; g >= f; --g) {
      if (touches(g)) {
        iEndFace = int16_t(g + 1);
        break;
      }
    }
    break;
  }
  faceRange = KyrMath::SVector2(iStartFace, iEndFace);
}

void CollisionMesh::SetBounds(const Box3& bbox) {
  KyrMath::SVector2 range;
  SetBounds(bbox, range);
}
