#include "common/Ondel/OndelVU0/OndelVU0_MicroCode.h"

#include <cmath>
#include <cstring>

#include "platform/vu/Vu.h"

namespace OndelEngine {
namespace {

constexpr const char* kProgramName = "OndelVU0_MicroCode";

// Image with its END tag: 16 + 185 * 16 + 16 bytes.
alignas(16) uint8_t gImage[16 + 185 * 16 + 16];

// Clip flags of (x, y, z) against |w| as the VU's CLIP instruction sets them:
// 1 +x, 2 -x, 4 +y, 8 -y, 16 +z, 32 -z (a NaN compares inside).
inline uint32_t ClipFlags(float x, float y, float z, float w) {
  const float aw = w < 0.0f ? -w : w;
  uint32_t f = 0;
  if (x > aw) f |= 1;
  if (x < -aw) f |= 2;
  if (y > aw) f |= 4;
  if (y < -aw) f |= 8;
  if (z > aw) f |= 16;
  if (z < -aw) f |= 32;
  return f;
}

}  // namespace

void BoxCullTest(Host::Vu::Unit& vu) {
  const float* r0 = vu.vf[1].f;
  const float* r1 = vu.vf[2].f;
  const float* r2 = vu.vf[3].f;
  const float* r3 = vu.vf[4].f;
  const float* mn = vu.vf[5].f;  // (min, 1)
  const float* mx = vu.vf[6].f;  // (max, 1); corners take w = 1
  // Corner order of the original routine; the results do not depend on it.
  // Bit k of a corner: the max along axis k.
  static constexpr uint8_t kCorners[8] = {0, 7, 1, 2, 3, 4, 5, 6};
  uint32_t andFlags = 63, orFlags = 0;
  float minW = 0.0f;
  for (int c = 0; c < 8; ++c) {
    const uint8_t sel = kCorners[c];
    const float px = (sel & 1) ? mx[0] : mn[0];
    const float py = (sel & 2) ? mx[1] : mn[1];
    const float pz = (sel & 4) ? mx[2] : mn[2];
    float t[4];
    for (int k = 0; k < 4; ++k) t[k] = r0[k] * px + r1[k] * py + r2[k] * pz + r3[k];
    const uint32_t f = ClipFlags(t[0], t[1], t[2], t[3]);
    andFlags &= f;
    orFlags |= f;
    if (c == 0 || t[3] < minW) minW = t[3];
  }
  vu.vi[1] = uint16_t(andFlags);
  vu.vi[2] = uint16_t(orFlags & 63);
  vu.vf[25].f[3] = minW;
}

// ---------------------------------------------------------------------------
// Patch services

namespace {

struct V3 {
  float x, y, z;
};
inline V3 Get3(const Host::Vu::Qword& q) { return {q.f[0], q.f[1], q.f[2]}; }
inline void Put3(Host::Vu::Qword& q, const V3& v) {
  q.f[0] = v.x;
  q.f[1] = v.y;
  q.f[2] = v.z;
}
inline V3 Mid(const V3& a, const V3& b) { return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f}; }
inline float Cross2(float ax, float ay, float bx, float by) { return ax * by - ay * bx; }

// Halves a net along u (lines are rows) or v (lines are columns); the
// children's x-y bounds are gathered while they are written.
void Subdivide(Host::Vu::Unit& vu, bool alongV) {
  const uint32_t src = vu.vi[1], a = vu.vi[2], b = vu.vi[3];
  V3 in[16];
  for (int k = 0; k < 16; ++k) in[k] = Get3(vu.Mem(src + uint32_t(k)));
  float lo[2][2] = {{INFINITY, INFINITY}, {INFINITY, INFINITY}};   // [child][axis]
  float hi[2][2] = {{-INFINITY, -INFINITY}, {-INFINITY, -INFINITY}};
  auto put = [&](int child, uint32_t base, int k, const V3& p) {
    Put3(vu.Mem(base + uint32_t(k)), p);
    lo[child][0] = std::fmin(lo[child][0], p.x);
    lo[child][1] = std::fmin(lo[child][1], p.y);
    hi[child][0] = std::fmax(hi[child][0], p.x);
    hi[child][1] = std::fmax(hi[child][1], p.y);
  };
  for (int line = 0; line < 4; ++line) {
    int idx[4];
    for (int s = 0; s < 4; ++s) idx[s] = alongV ? s * 4 + line : line * 4 + s;
    const V3 p01 = Mid(in[idx[0]], in[idx[1]]), p12 = Mid(in[idx[1]], in[idx[2]]), p23 = Mid(in[idx[2]], in[idx[3]]);
    const V3 m01 = Mid(p01, p12), m12 = Mid(p12, p23), m = Mid(m01, m12);
    put(0, a, idx[0], in[idx[0]]);
    put(0, a, idx[1], p01);
    put(0, a, idx[2], m01);
    put(0, a, idx[3], m);
    put(1, b, idx[0], m);
    put(1, b, idx[1], m12);
    put(1, b, idx[2], p23);
    put(1, b, idx[3], in[idx[3]]);
  }
  const float px = vu.vf[9].f[0], py = vu.vf[9].f[1];
  auto outside = [&](int c) { return px < lo[c][0] || px > hi[c][0] || py < lo[c][1] || py > hi[c][1]; };
  vu.vi[4] = outside(0) ? 1 : 0;
  vu.vi[5] = outside(1) ? 1 : 0;
}

// The inverse bilinear solve over the corners P00 (u = v = 0), P03 (u = 1),
// P30 (v = 1), P33 (x and y only).
void SolveBilinear(Host::Vu::Unit& vu, const V3& P00, const V3& P03, const V3& P30, const V3& P33) {
  const float px = vu.vf[9].f[0], py = vu.vf[9].f[1];
  const float e1x = P03.x - P00.x, e1y = P03.y - P00.y;
  const float e2x = P33.x - P30.x, e2y = P33.y - P30.y;
  const float fx = P30.x - P00.x, fy = P30.y - P00.y;
  const float dx = px - P00.x, dy = py - P00.y;
  const float c = Cross2(e1x, e1y, e2x, e2y);
  const float B = Cross2(dx, dy, e2x, e2y) + Cross2(e1x, e1y, px - P30.x, py - P30.y);
  const float C = Cross2(fx, fy, px, py) + Cross2(P00.x, P00.y, P30.x, P30.y);
  vu.vi[3] = 0;
  float s;
  if (std::fabs(c) < 0.01f) {
    if (std::fabs(B) < 0.01f) return;
    s = C / B;
  } else {
    const float D = B * B - 4.0f * c * C;
    if (D < 0.0f) return;
    const float r = std::sqrt(D);
    const float sPlus = (B + r) / (2.0f * c), sMinus = (B - r) / (2.0f * c);
    s = std::fabs(sPlus - 0.5f) < std::fabs(sMinus - 0.5f) ? sPlus : sMinus;
  }
  const float ax = P00.x + s * e1x, ay = P00.y + s * e1y;
  const float bx = P30.x + s * e2x - ax, by = P30.y + s * e2y - ay;
  const float len2 = bx * bx + by * by;
  if (!(len2 > 0.0f)) return;
  const float t = ((px - ax) * bx + (py - ay) * by) / len2;
  if (!(s >= -0.01f && s <= 1.01f && t >= -0.01f && t <= 1.01f)) return;
  vu.vf[17].f[0] = s;
  vu.vf[17].f[1] = t;
  vu.vi[3] = 1;
}

}  // namespace

void LoadPatchNet(Host::Vu::Unit& vu) {
  for (uint32_t k = 0; k < 16; ++k) vu.vf[k + 1] = vu.Mem(k);
  vu.vf[20].f[0] = 1.0f;
  vu.vf[20].f[1] = 1.0f;
}

void PatchInterpolate(Host::Vu::Unit& vu) {
  const float u = vu.vf[17].f[0], v = vu.vf[17].f[1];
  const float iu = vu.vf[20].f[0] - u, iv = vu.vf[20].f[1] - v;
  vu.vf[23].f[0] = iu;
  vu.vf[23].f[1] = iv;
  const float bu[4] = {iu * iu * iu, 3.0f * u * iu * iu, 3.0f * u * u * iu, u * u * u};
  const float bv[4] = {iv * iv * iv, 3.0f * v * iv * iv, 3.0f * v * v * iv, v * v * v};
  float out[3] = {0.0f, 0.0f, 0.0f};
  for (int i = 0; i < 4; ++i) {
    float row[3] = {0.0f, 0.0f, 0.0f};  // the row's blend along u
    for (int j = 0; j < 4; ++j)
      for (int c = 0; c < 3; ++c) row[c] += bu[j] * vu.vf[1 + 4 * i + j].f[c];
    for (int c = 0; c < 3; ++c) out[c] += bv[i] * row[c];
  }
  for (int c = 0; c < 3; ++c) vu.vf[18].f[c] = out[c];
}

void PatchSubdivide_U(Host::Vu::Unit& vu) { Subdivide(vu, false); }
void PatchSubdivide_V(Host::Vu::Unit& vu) { Subdivide(vu, true); }

void SolveInverseBilinearInterpolation(Host::Vu::Unit& vu) {
  const uint32_t n = vu.vi[1];
  SolveBilinear(vu, Get3(vu.Mem(n)), Get3(vu.Mem(n + 3)), Get3(vu.Mem(n + 12)), Get3(vu.Mem(n + 15)));
}

void SolveInverseBilinearInterpolation_II(Host::Vu::Unit& vu) {
  SolveBilinear(vu, Get3(vu.vf[1]), Get3(vu.vf[2]), Get3(vu.vf[3]), Get3(vu.vf[4]));
}

void BilinearWaveInterpolate(Host::Vu::Unit& vu) {
  const float* C00 = vu.vf[1].f;
  const float* C01 = vu.vf[2].f;
  const float* C02 = vu.vf[3].f;
  const float* C10 = vu.vf[4].f;
  const float* C11 = vu.vf[5].f;
  const float* C12 = vu.vf[6].f;
  const float* C20 = vu.vf[7].f;
  const float* C21 = vu.vf[8].f;
  const float fu = vu.vf[30].f[0], fv = vu.vf[30].f[1];
  const float w00 = (1.0f - fu) * (1.0f - fv), w01 = fu * (1.0f - fv), w10 = (1.0f - fu) * fv, w11 = fu * fv;
  vu.vf[29].f[2] = w00 * C00[2] + w01 * C01[2] + w10 * C10[2] + w11 * C11[2];
  vu.vf[29].f[3] = w00 * C00[3] + w01 * C01[3] + w10 * C10[3] + w11 * C11[3];
  // (b - a) x (c - a) on (x, y, h0).
  auto normal = [](const float* a, const float* b, const float* c, float* n) {
    const float ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
    const float vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
    n[0] = uy * vz - uz * vy;
    n[1] = uz * vx - ux * vz;
    n[2] = ux * vy - uy * vx;
  };
  float n00[3], n01[3], n10[3], n11[3];
  normal(C00, C01, C10, n00);
  normal(C01, C02, C11, n01);
  normal(C10, C11, C20, n10);
  normal(C11, C12, C21, n11);
  float n[3];
  for (int c = 0; c < 3; ++c) n[c] = w00 * n00[c] + w01 * n01[c] + w10 * n10[c] + w11 * n11[c];
  const float len2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
  const float r = len2 > 0.0f ? 1.0f / std::sqrt(len2) : 0.0f;
  for (int c = 0; c < 3; ++c) vu.vf[25].f[c] = n[c] * r;
}

bool RegisterOndelVu0MicroCode() {
  return Host::Vu::RegisterProgram(kProgramName, cOndelVu0Instructions,
                                   {{cWaterPipeVU0_SolveInverseBilinearInterpolation, &SolveInverseBilinearInterpolation},
                                    {cWaterPipeVU0_LoadPatchNet, &LoadPatchNet},
                                    {cWaterPipeVU0_PatchInterpolate, &PatchInterpolate},
                                    {cWaterPipeVU0_PatchSubdivide_U, &PatchSubdivide_U},
                                    {cWaterPipeVU0_PatchSubdivide_V, &PatchSubdivide_V},
                                    {cWaterPipeVU0_UNUSED, &LoadPatchNet},
                                    {cWaterPipeVU0_BoxCullTest, &BoxCullTest},
                                    {cWaterPipeVU0_LoadPatchNet_70, &LoadPatchNet},
                                    {cWaterPipeVU0_LoadPatchNet_80, &LoadPatchNet},
                                    {cWaterPipeVU0_BilinearWaveInterpolate, &BilinearWaveInterpolate},
                                    {cWaterPipeVU0_SolveInverseBilinearInterpolation_II,
                                     &SolveInverseBilinearInterpolation_II}});
}

const void* GetOndelVu0MicroCode() {
  static const bool ready = [] {
    static_assert(sizeof gImage == 16 + 185 * 16 + 16);
    Host::Vu::WriteImage(gImage, kProgramName, cOndelVu0Instructions, true);
    return RegisterOndelVu0MicroCode();
  }();
  (void)ready;
  return gImage;
}

}  // namespace OndelEngine
