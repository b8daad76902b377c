/*
 * Runs the patch, wave and box services in native code on the registers and data memory of the VU0
 * object passed in, so registers serve as both arguments and results. LoadPatchNet must come
 * before PatchInterpolate, which reads the net from VF1-VF16 and the ones from VF20. The
 * subdividers and the memory form of the bilinear solve work on nets in data memory and leave the
 * one in the registers alone. GetOndelVu0MicroCode builds the upload image once and registers the
 * handlers under their entry addresses.
 */
#include "common/Ondel/OndelVU0/OndelVU0_MicroCode.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/vu/Vu.h"

namespace OndelEngine {
namespace {

// Ties the image to its handlers: WriteImage and RegisterProgram must be given the same name.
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
  // Starting from all ones lets each corner clear the planes it is not beyond. A box with x from 2
  // to 4, y and z near 0 and w = 1 gives flag 1 at each corner, so AND = OR = 1.
  uint32_t andFlags = 63, orFlags = 0;
  float minW = 0.0f;
  for (int c = 0; c < 8; ++c) {
    const uint8_t sel = kCorners[c];
    const float px = (sel & 1) ? mx[0] : mn[0];
    const float py = (sel & 2) ? mx[1] : mn[1];
    const float pz = (sel & 4) ? mx[2] : mn[2];
    float t[4];
    // The fourth row is added unscaled because corners have w = 1; the w lanes of VF5 and VF6 are
    // not read.
    for (int k = 0; k < 4; ++k) t[k] = r0[k] * px + r1[k] * py + r2[k] * pz + r3[k];
    const uint32_t f = ClipFlags(t[0], t[1], t[2], t[3]);
    andFlags &= f;
    orFlags |= f;
    // The first corner seeds the minimum, since starting from 0 would hide a box whose w values
    // are all positive. The sign is kept, so the result can be negative.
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
// The z component of the cross product of two plane vectors; it is 0 when they are parallel.
inline float Cross2(float ax, float ay, float bx, float by) { return ax * by - ay * bx; }

// Halves a net along u (lines are rows) or v (lines are columns) by de
// Casteljau at 1/2, all four lanes of each quadword at once (w is carried
// along), and tests the point against the children's x-y bounds.
#if defined(__SSE2__)
using Lanes = __m128;
inline Lanes Load(const Host::Vu::Qword& q) { return _mm_load_ps(q.f); }
inline void Store(Host::Vu::Qword& q, Lanes v) { _mm_store_ps(q.f, v); }
inline Lanes Half(Lanes a, Lanes b) { return _mm_mul_ps(_mm_add_ps(a, b), _mm_set1_ps(0.5f)); }
inline Lanes Min(Lanes a, Lanes b) { return _mm_min_ps(a, b); }
inline Lanes Max(Lanes a, Lanes b) { return _mm_max_ps(a, b); }
inline float Lane(Lanes v, int i) {
  alignas(16) float f[4];
  _mm_store_ps(f, v);
  return f[i];
}
#else
struct Lanes {
  float f[4];
};
inline Lanes Load(const Host::Vu::Qword& q) { return {{q.f[0], q.f[1], q.f[2], q.f[3]}}; }
inline void Store(Host::Vu::Qword& q, Lanes v) { std::memcpy(q.f, v.f, 16); }
inline Lanes Half(Lanes a, Lanes b) {
  Lanes r;
  for (int i = 0; i < 4; ++i) r.f[i] = (a.f[i] + b.f[i]) * 0.5f;
  return r;
}
inline Lanes Min(Lanes a, Lanes b) {
  Lanes r;
  for (int i = 0; i < 4; ++i) r.f[i] = b.f[i] < a.f[i] ? b.f[i] : a.f[i];
  return r;
}
inline Lanes Max(Lanes a, Lanes b) {
  Lanes r;
  for (int i = 0; i < 4; ++i) r.f[i] = b.f[i] > a.f[i] ? b.f[i] : a.f[i];
  return r;
}
inline float Lane(Lanes v, int i) { return v.f[i]; }
#endif

void Subdivide(Host::Vu::Unit& vu, bool alongV) {
  const uint32_t src = vu.vi[1], a = vu.vi[2], b = vu.vi[3];
  Lanes in[16];
  // The whole source is read before anything is stored, so a child may overwrite the source net.
  for (int k = 0; k < 16; ++k) in[k] = Load(vu.Mem(src + uint32_t(k)));
  // The seeds are control points the children keep, in[0] in A and in[15] in B, so they never
  // widen the bounds.
  Lanes loA = in[0], hiA = in[0], loB = in[15], hiB = in[15];
  for (int line = 0; line < 4; ++line) {
    const int step = alongV ? 4 : 1, first = alongV ? line : line * 4;
    const int i0 = first, i1 = first + step, i2 = first + 2 * step, i3 = first + 3 * step;
    const Lanes p01 = Half(in[i0], in[i1]), p12 = Half(in[i1], in[i2]), p23 = Half(in[i2], in[i3]);
    const Lanes m01 = Half(p01, p12), m12 = Half(p12, p23), m = Half(m01, m12);
    // Both halves share m, the curve's point at 1/2, so they meet without a gap. Controls 0, 0, 0,
    // 8 give A = 0, 0, 0, 1 and B = 1, 2, 4, 8.
    const Lanes pa[4] = {in[i0], p01, m01, m}, pb[4] = {m, m12, p23, in[i3]};
    const int idx[4] = {i0, i1, i2, i3};
    for (int s = 0; s < 4; ++s) {
      Store(vu.Mem(a + uint32_t(idx[s])), pa[s]);
      Store(vu.Mem(b + uint32_t(idx[s])), pb[s]);
      loA = Min(loA, pa[s]);
      hiA = Max(hiA, pa[s]);
      loB = Min(loB, pb[s]);
      hiB = Max(hiB, pb[s]);
    }
  }
  // Outside: below every point or above every point on x or y (a point on
  // a bound is inside).
  const float px = vu.vf[9].f[0], py = vu.vf[9].f[1];
  // A Bezier patch stays within the bounds of its control points, so a point outside them cannot
  // be on that child. Being inside proves nothing by itself, and both children may report inside.
  auto outside = [px, py](Lanes lo, Lanes hi) {
    return px < Lane(lo, 0) || px > Lane(hi, 0) || py < Lane(lo, 1) || py > Lane(hi, 1);
  };
  vu.vi[4] = outside(loA, hiA) ? 1 : 0;
  vu.vi[5] = outside(loB, hiB) ? 1 : 0;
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
  // Cleared first so that each early return reports failure, with VF17 left as it was. The
  // subdividers take child B's address from VI3, so it must be set again before the next halving.
  vu.vi[3] = 0;
  float s;
  // With the P00-P03 and P30-P33 edges nearly parallel the quadratic term vanishes, and dividing
  // by 2c would blow up; the equation is then linear. If B vanishes too, no single s is defined.
  if (std::fabs(c) < 0.01f) {
    if (std::fabs(B) < 0.01f) return;
    s = C / B;
  } else {
    const float D = B * B - 4.0f * c * C;
    if (D < 0.0f) return;
    const float r = std::sqrt(D);
    const float sPlus = (B + r) / (2.0f * c), sMinus = (B - r) / (2.0f * c);
    // The accepted range is centred on 0.5, so if just one root lies in it, this picks that one:
    // of 0.3 and 1.9 it takes 0.3.
    s = std::fabs(sPlus - 0.5f) < std::fabs(sMinus - 0.5f) ? sPlus : sMinus;
  }
  const float ax = P00.x + s * e1x, ay = P00.y + s * e1y;
  const float bx = P30.x + s * e2x - ax, by = P30.y + s * e2y - ay;
  const float len2 = bx * bx + by * by;
  // Written as a negation so that a NaN is rejected along with a zero-length line; the range test
  // below does the same.
  if (!(len2 > 0.0f)) return;
  const float t = ((px - ax) * bx + (py - ay) * by) / len2;
  if (!(s >= -0.01f && s <= 1.01f && t >= -0.01f && t <= 1.01f)) return;
  // The values are not clamped, so a point just off the edge can return s = -0.005.
  vu.vf[17].f[0] = s;
  vu.vf[17].f[1] = t;
  vu.vi[3] = 1;
}

}  // namespace

void LoadPatchNet(Host::Vu::Unit& vu) {
  for (uint32_t k = 0; k < 16; ++k) vu.vf[k + 1] = vu.Mem(k);
  // PatchInterpolate forms 1 - u and 1 - v by subtracting from these ones.
  vu.vf[20].f[0] = 1.0f;
  vu.vf[20].f[1] = 1.0f;
}

// Blends each row of four points by the u weights, then the four row results by the v weights. At
// u = 0.5 the weights are 1/8, 3/8, 3/8, 1/8; at u = 0 they are 1, 0, 0, 0. Parameters outside
// 0..1 extrapolate, and VF18.w is left untouched.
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

// VF4 must hold the opposite corner here, whereas after LoadPatchNet it holds net[0][3], so the
// corners have to be placed explicitly.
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
  // The weights sum to 1: fu = 0.25 and fv = 0.5 give 0.375, 0.125, 0.375, 0.125.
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
  // Each corner needs its next sample along u and along v, so the ninth sample of the 3 x 3 block
  // is not used. This argument order gives (0, 0, 1) on a flat unit grid.
  normal(C00, C01, C10, n00);
  normal(C01, C02, C11, n01);
  normal(C10, C11, C20, n10);
  normal(C11, C12, C21, n11);
  float n[3];
  for (int c = 0; c < 3; ++c) n[c] = w00 * n00[c] + w01 * n01[c] + w10 * n10[c] + w11 * n11[c];
  const float len2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
  // The corner normals are blended at their raw lengths and scaled once here; a zero blend stays
  // zero instead of dividing by 0.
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
  // The initializer runs on the first call alone, so later calls do not register again after the
  // registry is cleared.
  static const bool ready = [] {
    // Changing the instruction count means working out 185 again, here and at the array.
    static_assert(sizeof gImage == 16 + 185 * 16 + 16);
    Host::Vu::WriteImage(gImage, kProgramName, cOndelVu0Instructions, true);
    return RegisterOndelVu0MicroCode();
  }();
  (void)ready;
  return gImage;
}

}  // namespace OndelEngine
