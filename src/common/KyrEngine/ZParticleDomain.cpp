#include "common/KyrEngine/ZParticleDomain.h"

#include <cstdint>

#include "common/KyrCore/ZAllocator.h"
#include "common/KyrCore/ZLog.h"

using KyrMath::Matrix43;
using KyrMath::Vector3;

namespace KyrEngine {

KyrMath::PseudoRandomNumber ZParticleDomain::ZPDrand;

namespace {

// The address of a domain as a 32-bit number (console objects have 32-bit
// addresses, so the seed is the same every run).
uint32_t AddressSeed(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// The ellipse and ring computation on their two vectors p and q.
Vector3 EllipsePoint(const Vector3& centre, const Vector3& p, const Vector3& q) {
  const float a = ZParticleDomain::RS();
  const float b = ZParticleDomain::RS();
  Vector3 d = p * a + q * b;
  const float lp = p.Mag();
  const float ld = d.Mag();
  if (ld < lp) {
    const float c = ZParticleDomain::R01();
    const float radius = lp + c * (q.Mag() - lp);
    // A zero draw has no direction of its own: take p's.
    d = ld > 0.0f ? d * (radius / ld) : p * (radius / lp);
  }
  return centre + d;
}

}  // namespace

ZParticleDomain::ZParticleDomain() : position(0.0f, 0.0f, 0.0f), contentInside(1) {
  ZPDrand.SetMasterSeed(AddressSeed(this));
}

void ZParticleDomain::GetRandomPoint(Vector3& point, const ZParticleDomain*) { point = position; }

bool ZParticleDomain::Contains(const Vector3&) { return Answer(false); }

void ZParticleDomain::DrawEmitter(ImmediateGC* gc) { DrawEmitter(gc, Vector3(0.0f, 0.0f, 0.0f)); }

void ZParticleDomain::DrawEmitter(ImmediateGC* gc, const Vector3& offset) {
  if (!gc) return;
  gc->SetSymbolScale(1.0f);
  gc->DrawSymbol(ImmediateGC::cDiamond, position + offset);
}

// ---- box ----
ZPDBox::ZPDBox(const Vector3& minPoint, const Vector3& maxPoint) { Init(minPoint, maxPoint); }
ZPDBox::ZPDBox(const Vector3& origin, const Vector3& a1, const Vector3& a2, const Vector3& a3) {
  Init(origin, a1, a2, a3);
}
ZPDBox::ZPDBox(const Matrix43& m) { Init(m); }

void ZPDBox::Init(const Vector3& mn, const Vector3& mx) {
  Init(mn, Vector3(mx.x - mn.x, 0.0f, 0.0f), Vector3(0.0f, mx.y - mn.y, 0.0f), Vector3(0.0f, 0.0f, mx.z - mn.z));
}

void ZPDBox::Init(const Vector3& origin, const Vector3& a1, const Vector3& a2, const Vector3& a3) {
  Matrix43 m;
  for (int j = 0; j < 3; ++j) {
    m.m[0][j] = a1[j];
    m.m[1][j] = a2[j];
    m.m[2][j] = a3[j];
  }
  m.SetTranslation(origin);
  Init(m);
}

void ZPDBox::Init(const Matrix43& m) {
  mtx = m;
  position = mtx.GetTranslation();
  invMtx = mtx.Inverse();
}

void ZPDBox::SetPosition(const Vector3& p) {
  mtx.SetTranslation(p);
  position = p;
  invMtx = mtx.Inverse();
}

void ZPDBox::GetRandomPoint(Vector3& point) {
  const float u = R01();
  const float v = R01();
  const float w = R01();
  point = mtx.Row(0) * u + mtx.Row(1) * v + mtx.Row(2) * w + mtx.GetTranslation();
}

bool ZPDBox::Contains(const Vector3& point) {
  const Vector3 l = invMtx * point;
  bool inside = true;
  for (int k = 0; k < 3; ++k) inside = inside && l[k] >= 0.0f && l[k] <= 1.0f;
  return Answer(inside);
}

void ZPDBox::DrawEmitter(ImmediateGC* gc, const Vector3& offset) {
  if (!gc) return;
  const Vector3 o = mtx.GetTranslation() + offset;
  const Vector3 a = mtx.Row(0), b = mtx.Row(1), c = mtx.Row(2);
  // One strip along the edges: bottom square, up, top square with the
  // uprights visited on the way.
  const Vector3 path[14] = {o,         o + a,     o + a + b, o + b,         o,     o + c,         o + a + c,
                            o + a,     o + a + c, o + a + b + c, o + a + b, o + a + b + c, o + b + c, o + c};
  gc->Begin(ImmediateGC::cLINE_STRIP);
  for (const Vector3& p : path) gc->Vertex(p);
  gc->End();
}

// ---- sphere shell ----
ZPDSphereShell::ZPDSphereShell(const Vector3& c, float mn, float mx, bool spatial) { Init(c, mn, mx, spatial); }

void ZPDSphereShell::Init(const Vector3& c, float mn, float mx, bool spatial) {
  position = prev_position = c;
  minDistance = mn;
  maxDistance = mx;
  spatialDistribution = spatial ? 1u : 0u;
  r_interp = 0.0f;
}

void ZPDSphereShell::Update(const Vector3& c) {
  prev_position = position;
  position = c;
}

void ZPDSphereShell::Update(const Vector3& c, const Vector3& prev) {
  prev_position = prev;
  position = c;
}

void ZPDSphereShell::GetRandomPoint(Vector3& point, const ZParticleDomain* tandemPD) {
  const float r = tandemPD ? const_cast<ZParticleDomain*>(tandemPD)->GetInterpolation() : R01();
  r_interp = r;
  const Vector3 c = position + (prev_position - position) * r;
  if (maxDistance == 0.0f) {
    point = c;
    return;
  }
  Vector3 d;
  float L;
  do {
    const float x = RS();
    const float y = RS();
    const float z = RS();
    d = Vector3(x, y, z);
    L = d.Mag();
  } while (L < 0.001f);
  const float t = spatialDistribution ? 1.0f - L * L * L : L;
  const float radius = minDistance + (maxDistance - minDistance) * t;
  point = c + d * (radius / L);
}

bool ZPDSphereShell::Contains(const Vector3& point) {
  const float d = (point - position).Mag();
  return Answer(minDistance <= d && d <= maxDistance);
}

// ---- line ----
ZPDLine::ZPDLine(const Vector3& mn, const Vector3& mx) { Init(mn, mx); }

void ZPDLine::Init(const Vector3& mn, const Vector3& mx) {
  position = mn;
  offset = mx - mn;
}

void ZPDLine::GetRandomPoint(Vector3& point) { point = position + offset * R01(); }

void ZPDLine::DrawEmitter(ImmediateGC* gc, const Vector3& o) {
  if (!gc) return;
  gc->Begin(ImmediateGC::cLINE_STRIP);
  gc->Vertex(position + o);
  gc->Vertex(position + o + offset);
  gc->End();
}

// ---- lines ----
ZPDLines::ZPDLines(Vector3* lineStart, Vector3* lineEnd, int nLines, KyrCore::ZAllocator* allocator)
    : linePos(nullptr), lineOff(nullptr), lineWeight(nullptr), numLines(0) {
  if (nLines <= 0 || !lineStart || !lineEnd || !allocator) return;
  linePos = static_cast<Vector3*>(allocator->zmallocAligned(unsigned(sizeof(Vector3) * nLines), 4));
  lineOff = static_cast<Vector3*>(allocator->zmallocAligned(unsigned(sizeof(Vector3) * nLines), 4));
  lineWeight = static_cast<float*>(allocator->zmallocAligned(unsigned(sizeof(float) * nLines), 4));
  if (!linePos || !lineOff || !lineWeight) {
    KyrCore::zprintf("<< err ZPDLines: no memory for %d lines\n", nLines);
    return;
  }
  numLines = nLines;
  float total = 0.0f;
  for (int i = 0; i < nLines; ++i) {
    linePos[i] = lineStart[i];
    lineOff[i] = lineEnd[i] - lineStart[i];
    total += lineOff[i].Mag();
    lineWeight[i] = total;
  }
  for (int i = 0; i < nLines; ++i)
    lineWeight[i] = total > 0.0f ? lineWeight[i] / total : static_cast<float>(i + 1) / static_cast<float>(nLines);
}

ZPDLines& ZPDLines::operator+=(const Vector3& v) {
  for (int i = 0; i < numLines; ++i) linePos[i] += v;
  return *this;
}

void ZPDLines::GetRandomPoint(Vector3& point) {
  if (numLines <= 0) {
    point = position;
    return;
  }
  const float u = R01();
  int i = 0;
  while (i < numLines - 1 && lineWeight[i] < u) ++i;
  const float t = R01();
  point = linePos[i] + lineOff[i] * t;
}

// ---- tandem lines ----
ZPDTandemLines::ZPDTandemLines(const Vector3& a, const Vector3& b, const Vector3& a2, const Vector3& b2) {
  Init(a, b, a2, b2);
}

void ZPDTandemLines::Init(const Vector3& a, const Vector3& b, const Vector3& a2, const Vector3& b2) {
  position = prev_position = a;
  offset = prev_offset = b - a;
  position2 = prev_position2 = a2;
  offset2 = prev_offset2 = b2 - a2;
  r_gen = r_interp = 0.0f;
}

void ZPDTandemLines::Update(const Vector3& a, const Vector3& b, const Vector3& a2, const Vector3& b2) {
  prev_position = position;
  prev_offset = offset;
  prev_position2 = position2;
  prev_offset2 = offset2;
  position = a;
  offset = b - a;
  position2 = a2;
  offset2 = b2 - a2;
}

void ZPDTandemLines::Update(const Vector3& a, const Vector3& b, const Vector3& a2, const Vector3& b2,
                            const Vector3& pa, const Vector3& pb, const Vector3& pa2, const Vector3& pb2) {
  position = a;
  offset = b - a;
  position2 = a2;
  offset2 = b2 - a2;
  prev_position = pa;
  prev_offset = pb - pa;
  prev_position2 = pa2;
  prev_offset2 = pb2 - pa2;
}

void ZPDTandemLines::GetRandomPoint(Vector3& point, float gen, float interp) {
  r_gen = gen;
  r_interp = interp;
  const Vector3 a = position + offset * gen;
  const Vector3 b = prev_position + prev_offset * gen;
  point = a + (b - a) * interp;
}

void ZPDTandemLines::GetTandemPoint(Vector3& point) {
  const Vector3 a = position2 + offset2 * r_gen;
  const Vector3 b = prev_position2 + prev_offset2 * r_gen;
  point = a + (b - a) * r_interp;
}

void ZPDTandemLines::GetRandomPoint(Vector3& point) {
  const float gen = R01();
  const float interp = R01();
  GetRandomPoint(point, gen, interp);
}

void ZPDTandemLines::GetRandomPoint(Vector3& point, const ZParticleDomain* tandemPD) {
  if (tandemPD == this) {
    GetTandemPoint(point);
  } else if (tandemPD) {
    const float gen = R01();
    GetRandomPoint(point, gen, const_cast<ZParticleDomain*>(tandemPD)->GetInterpolation());
  } else {
    GetRandomPoint(point);
  }
}

void ZPDTandemLines::DrawEmitter(ImmediateGC* gc, const Vector3& o) {
  if (!gc) return;
  gc->Begin(ImmediateGC::cLINE_STRIP);
  gc->Vertex(position + o);
  gc->Vertex(position + o + offset);
  gc->End();
}

// ---- ellipse, ring, plane ----
ZPDEllipse::ZPDEllipse(const Vector3& c, const Vector3& r1, const Vector3& r2) : radius1(r1), radius2(r2) {
  position = c;
}
void ZPDEllipse::GetRandomPoint(Vector3& point) { point = EllipsePoint(position, radius1, radius2); }

ZPDRing::ZPDRing(const Vector3& c, const Vector3& mn, const Vector3& mx) : minRadius(mn), maxRadius(mx) {
  position = c;
}
void ZPDRing::GetRandomPoint(Vector3& point) { point = EllipsePoint(position, minRadius, maxRadius); }

ZPDPlane::ZPDPlane(const Vector3& p, const Vector3& base, const Vector3& top) {
  position = p;
  axis1 = base - p;
  axis2 = top - p;
  normal = axis1 % axis2;
}

void ZPDPlane::GetRandomPoint(Vector3& point) {
  const float u = R01();
  const float v = R01();
  point = position + axis1 * u + axis2 * v;
}

bool ZPDPlane::Contains(const Vector3& point) { return Answer((point - position) * normal >= 0.0f); }

}  // namespace KyrEngine
