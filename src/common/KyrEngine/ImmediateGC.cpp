#include "common/KyrEngine/ImmediateGC.h"

#include <cmath>
#include <utility>
#include <vector>

#include "common/KyrCore/ZLog.h"
#include "common/Math/Matrix.h"

namespace KyrEngine {

using KyrCore::zstring;
using KyrMath::Vector3;

namespace {

// ---- the symbol meshes, built once ----

Vector3 Cross(const Vector3& a, const Vector3& b) {
  return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3 Unit(const Vector3& v) {
  const float m = std::sqrt(Dot(v, v));
  return m > 0.0f ? Vector3(v.x / m, v.y / m, v.z / m) : v;
}
Vector3 Sub(const Vector3& a, const Vector3& b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }

void Put(std::vector<float>& out, const Vector3& p, const Vector3& n) {
  out.insert(out.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
}

// A flat triangle, wound and lit away from the point `inside`.
void Flat(std::vector<float>& out, Vector3 a, Vector3 b, Vector3 c, const Vector3& inside) {
  Vector3 n = Unit(Cross(Sub(b, a), Sub(c, a)));
  const Vector3 centre((a.x + b.x + c.x) / 3.0f, (a.y + b.y + c.y) / 3.0f, (a.z + b.z + c.z) / 3.0f);
  if (Dot(n, Sub(centre, inside)) < 0.0f) {
    n = Vector3(-n.x, -n.y, -n.z);
    std::swap(b, c);
  }
  Put(out, a, n);
  Put(out, b, n);
  Put(out, c, n);
}
void Quad(std::vector<float>& out, const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d,
          const Vector3& inside) {
  Flat(out, a, b, c, inside);
  Flat(out, a, c, d, inside);
}
// The four corners of a rectangle on the plane axis = at, the other two axes
// spanning [lo0, hi0] x [lo1, hi1], in order round it.
void Rect(Vector3 q[4], int axis, float at, float lo0, float hi0, float lo1, float hi1) {
  const int u = (axis + 1) % 3, v = (axis + 2) % 3;
  const float cu[4] = {lo0, hi0, hi0, lo0}, cv[4] = {lo1, lo1, hi1, hi1};
  for (int k = 0; k < 4; ++k) {
    float p[3];
    p[axis] = at;
    p[u] = cu[k];
    p[v] = cv[k];
    q[k] = Vector3(p[0], p[1], p[2]);
  }
}
// The faces of a box [lo, hi] with every face whose bit is set in `faces`
// (bit 2 axis + (1 for the high side)).
void BoxFaces(std::vector<float>& out, const float lo[3], const float hi[3], unsigned faces) {
  const Vector3 inside((lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2);
  for (int axis = 0; axis < 3; ++axis) {
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    for (int side = 0; side < 2; ++side) {
      if (!(faces & (1u << (2 * axis + side)))) continue;
      Vector3 q[4];
      Rect(q, axis, side ? hi[axis] : lo[axis], lo[u], hi[u], lo[v], hi[v]);
      Quad(out, q[0], q[1], q[2], q[3], inside);
    }
  }
}

std::vector<float> Diamond() {
  std::vector<float> out;
  for (int sx = -1; sx <= 1; sx += 2)
    for (int sy = -1; sy <= 1; sy += 2)
      for (int sz = -1; sz <= 1; sz += 2)
        Flat(out, Vector3(float(sx), 0, 0), Vector3(0, float(sy), 0), Vector3(0, 0, float(sz)), Vector3(0, 0, 0));
  return out;
}

std::vector<float> Sphere() {
  const float f = (1.0f + std::sqrt(5.0f)) / 2.0f;
  const Vector3 v[12] = {{-1, f, 0}, {1, f, 0}, {-1, -f, 0}, {1, -f, 0}, {0, -1, f}, {0, 1, f},
                         {0, -1, -f}, {0, 1, -f}, {f, 0, -1}, {f, 0, 1}, {-f, 0, -1}, {-f, 0, 1}};
  const int faces[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11}, {1, 5, 9},  {5, 11, 4},
                            {11, 10, 2}, {10, 7, 6}, {7, 1, 8},   {3, 9, 4},  {3, 4, 2},   {3, 2, 6},  {3, 6, 8},
                            {3, 8, 9},  {4, 9, 5},  {2, 4, 11},  {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
  std::vector<float> out;
  auto smooth = [&out](const Vector3& a, const Vector3& b, const Vector3& c) {
    for (const Vector3* p : {&a, &b, &c}) Put(out, *p, *p);  // on the unit sphere the normal is the point
  };
  auto mid = [](const Vector3& a, const Vector3& b) {
    return Unit(Vector3((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2));
  };
  for (const auto& face : faces) {
    const Vector3 a = Unit(v[face[0]]), b = Unit(v[face[1]]), c = Unit(v[face[2]]);
    const Vector3 ab = mid(a, b), bc = mid(b, c), ca = mid(c, a);
    smooth(a, ab, ca);
    smooth(ab, b, bc);
    smooth(ca, bc, c);
    smooth(ab, bc, ca);
  }
  return out;
}

std::vector<float> Box() {
  std::vector<float> out;
  const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1};
  BoxFaces(out, lo, hi, 0x3F);
  return out;
}

std::vector<float> Pyramid() {
  std::vector<float> out;
  const Vector3 c[4] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}};
  const Vector3 centre(0, 0, -1), apex(0, 0, 1), inside(0, 0, 0);
  for (int k = 0; k < 4; ++k) Flat(out, c[k], c[(k + 1) % 4], centre, Vector3(0, 0, 0));
  for (int k = 0; k < 4; ++k) Flat(out, c[k], c[(k + 1) % 4], apex, inside);
  return out;
}

// Six arms of half-width 0.25 from the central cube out to the faces of the
// cube from -1 to 1; each arm shows its four sides and its end.
std::vector<float> Cross() {
  constexpr float w = 0.25f;
  std::vector<float> out;
  for (int axis = 0; axis < 3; ++axis)
    for (int side = 0; side < 2; ++side) {
      float lo[3] = {-w, -w, -w}, hi[3] = {w, w, w};
      if (side) hi[axis] = 1.0f, lo[axis] = w;
      else lo[axis] = -1.0f, hi[axis] = -w;
      unsigned faces = 0x3F & ~(3u << (2 * axis));
      faces |= 1u << (2 * axis + side);  // the end, not the side against the centre
      BoxFaces(out, lo, hi, faces);
    }
  return out;
}

// Along +x: a square shaft from -0.5 to 0 of half-width 0.125 (four sides
// and its back), a square pyramid head of half-width 0.25 from 0 to the tip
// at 0.5 (its base round the shaft and four sides).
std::vector<float> Arrow() {
  constexpr float s = 0.125f, h = 0.25f;
  std::vector<float> out;
  const float lo[3] = {-0.5f, -s, -s}, hi[3] = {0.0f, s, s};
  BoxFaces(out, lo, hi, 0x3F & ~2u);  // no front: the head covers it
  const Vector3 inner[4] = {{0, -s, -s}, {0, s, -s}, {0, s, s}, {0, -s, s}};
  const Vector3 outer[4] = {{0, -h, -h}, {0, h, -h}, {0, h, h}, {0, -h, h}};
  const Vector3 inside(0.1f, 0, 0), tip(0.5f, 0, 0);
  for (int k = 0; k < 4; ++k) Quad(out, inner[k], outer[k], outer[(k + 1) % 4], inner[(k + 1) % 4], inside);
  for (int k = 0; k < 4; ++k) Flat(out, outer[k], outer[(k + 1) % 4], tip, inside);
  return out;
}

struct Meshes {
  std::vector<float> data[ImmediateGC::cNumSymbols];
  SymbolMesh mesh[ImmediateGC::cNumSymbols];
  Meshes() {
    data[ImmediateGC::cDiamond] = Diamond();
    data[ImmediateGC::cSphere] = Sphere();
    data[ImmediateGC::cBox] = Box();
    data[ImmediateGC::cPyramid] = Pyramid();
    data[ImmediateGC::cCross] = Cross();
    data[ImmediateGC::cArrow] = Arrow();
    for (int i = 0; i < ImmediateGC::cNumSymbols; ++i)
      mesh[i] = {static_cast<int>(data[i].size() / 18), data[i].data()};
  }
};

uint8_t LitChannel(uint8_t base, float intensity) {
  int c = static_cast<int>(static_cast<float>(base) * intensity);
  if (c < 32) c = 32;
  if (c > 255) c = 255;
  return static_cast<uint8_t>(c);
}

}  // namespace

const SymbolMesh& GetSymbolMesh(int symbol) {
  static const Meshes meshes;
  return meshes.mesh[symbol];
}

void ImmediateGC::Initialize() {
  lightDirection = Vector3(0.0f, 0.0f, 1.0f);
  unitScale = 1.0f;
}

void ImmediateGC::Color(int r, int g, int b, int a) {
  SetColor(RGBA8{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), static_cast<uint8_t>(a)});
}

void ImmediateGC::DrawSymbol(int symbol, const Vector3& position) {
  if (symbol < 0) {
    KyrCore::zprintf("..warning: DrawSymbol: symbol %d is not drawn\n", symbol);
    return;
  }
  const SymbolMesh& mesh = GetSymbolMesh(symbol % cNumSymbols);
  const RGBA8 base = GetColor();
  KyrMath::Matrix43 M;
  M.SetSRT(symbolScale, symbolRotation, position);
  const Vector3 L = symbolRotation.Conjugate() * lightDirection;  // the light in the symbol's space
  Begin(cTRIANGLES);
  for (int t = 0; t < mesh.nTriangles; ++t)
    for (int k = 0; k < 3; ++k) {
      const float* v = mesh.triangles + 18 * t + 6 * k;
      const float i = v[3] * L.x + v[4] * L.y + v[5] * L.z;
      SetColor(RGBA8{LitChannel(base.r, i), LitChannel(base.g, i), LitChannel(base.b, i), base.a});
      Vertex(M * Vector3(v[0], v[1], v[2]));
    }
  End();
  SetColor(base);
}

zstring ImmediateGC::Format(float value) const { return zstring::Format("%5.2f", value * unitScale); }

zstring ImmediateGC::Format(const Vector3& v) const { return Format(v.x) + ", " + Format(v.y) + ", " + Format(v.z); }

zstring ImmediateGC::FormatSMPTE(int frames) const {
  if (nFPS <= 0) {
    KyrCore::zprintf("..warning: FormatSMPTE: no frame rate set (%d)\n", nFPS);
    return zstring();
  }
  const int s = frames / nFPS;
  const int hours = s / 3600 % 24, minutes = s / 60 % 60;
  zstring text;
  if (hours != 0) text += zstring::Format("%02d:", hours);
  if (minutes != 0) text += zstring::Format("%02d:", minutes);
  text += zstring::Format("%02d:%02d", s % 60, frames % nFPS);
  return text;
}

}  // namespace KyrEngine
