// The water's VU1 program (see OndelVU1_Water.h).
//
// A row call processes the previous row of samples (the kick record's
// previous slot): each vertex gets its texture coordinates and colour from
// the layer's rule and the running (u, v, i, a) value, is transformed by the
// screen matrix and stored in the output buffer, beside the same column's
// vertex of the row before, which the call before left in the other buffer.
// The strip of the two rows is then sent with the kick record's loop count;
// the first call of a layer sends nothing.
//
// The clipping path (single cells) keeps the untransformed vertices with
// their texture and colour data instead, and draws the cell as two triangles
// clipped in clip space against -w <= x, y, z <= w.
#include "common/Ondel/OndelVU1_Water.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/KyrEngine/Microcode/Vu1Kit.h"
#include "platform/diag/Diag.h"
#include "platform/vu/Vu.h"

namespace OndelEngine {
namespace {

using Host::Vu::Qword;
using Host::Vu::Unit;
using KyrEngine::Vu1::ClipToViewVolume;
using KyrEngine::Vu1::Div;
using KyrEngine::Vu1::Ftoi;
using KyrEngine::Vu1::kEop;
using KyrEngine::Vu1::Mul;
using KyrEngine::Vu1::PutXyz;
using KyrEngine::Vu1::Sat;
using KyrEngine::Vu1::V4;
using KyrEngine::Vu1::Xform;

constexpr const char* kProgramName = "OndelMicroCode";

// Image with its END tag: 16 + 474 * 16 + 16 bytes.
alignas(16) uint8_t g_image[16 + 474 * 16 + 16];

// Registers the set-up loads: VF1-VF4 the screen matrix, VF9 the camera
// position, VF10 the header, VF11-VF14 the colour interpolation (the running
// row value, its per-column step, the per-row step, the per-row change of the
// per-column step).
constexpr int kVfScreen = 1;
constexpr int kVfCamera = 9;
constexpr int kVfHeader = 10;
constexpr int kVfRowValue = 11;
constexpr int kVfColStep = 12;
constexpr int kVfRowStep = 13;
constexpr int kVfColStepChange = 14;

enum class Layer { kBase, kEnvmap, kFoam };

// A vertex before projection: world position, texture coordinates (not yet
// divided by w) and colour.
struct Shaded {
  V4 world;
  float s, t;
  float rgba[4];
};

V4 Sub(const V4& a, const V4& b) { return V4{Sat(a.x - b.x), Sat(a.y - b.y), Sat(a.z - b.z), 0.0f}; }
float Dot3(const V4& a, const V4& b) { return Sat(a.x * b.x + a.y * b.y + a.z * b.z); }

// The layer's rule for vertex c of `row`; `next` is the row after it (for the
// environment map's normal).
Shaded Shade(const Unit& vu, Layer layer, const Qword* row, const Qword* next, uint32_t c, const float uvia[4]) {
  Shaded v;
  const Qword& p = row[c];
  v.world = V4{p.f[0], p.f[1], p.f[2], 1.0f};
  const float u = uvia[0], vv = uvia[1], i = uvia[2], a = uvia[3];
  switch (layer) {
    case Layer::kBase:
      v.s = u;
      v.t = vv;
      v.rgba[0] = v.rgba[1] = v.rgba[2] = i;
      v.rgba[3] = a;
      break;
    case Layer::kFoam:
      v.s = u;
      v.t = vv;
      v.rgba[0] = v.rgba[1] = v.rgba[2] = i;
      v.rgba[3] = Mul(a, std::min(p.f[3], 1.0f));
      break;
    case Layer::kEnvmap: {
      const V4 right{row[c + 1].f[0], row[c + 1].f[1], row[c + 1].f[2], 0.0f};
      const V4 up{next[c].f[0], next[c].f[1], next[c].f[2], 0.0f};
      const V4 e1 = Sub(right, v.world), e2 = Sub(up, v.world);
      V4 n{Sat(e1.y * e2.z - e1.z * e2.y), Sat(e1.z * e2.x - e1.x * e2.z), Sat(e1.x * e2.y - e1.y * e2.x), 0.0f};
      const float rn = Div(1.0f, std::sqrt(Dot3(n, n)));
      n = V4{Mul(n.x, rn), Mul(n.y, rn), Mul(n.z, rn), 0.0f};
      const Qword& cam = vu.vf[kVfCamera];
      const V4 d = Sub(v.world, V4{cam.f[0], cam.f[1], cam.f[2], 0.0f});
      const float dn = Dot3(d, n);
      const V4 r{Sat(d.x - 2.0f * dn * n.x), Sat(d.y - 2.0f * dn * n.y), 0.0f, 0.0f};
      const float rd = Div(1.0f, std::sqrt(Dot3(d, d)));
      v.s = 0.5f + 0.5f * Mul(r.x, rd);
      v.t = 0.5f + 0.5f * Mul(r.y, rd);
      const float floor = vu.vf[kVfHeader].f[3];
      v.rgba[0] = std::max(floor, Mul(u, n.z));
      v.rgba[1] = std::max(floor, Mul(vv, n.z));
      v.rgba[2] = std::max(floor, Mul(i, n.z));
      v.rgba[3] = Mul(a, std::min(128.0f, 160.0f - 128.0f * Mul(std::fabs(dn), rd)));
      break;
    }
  }
  return v;
}

// ST, RGBAQ and XYZF2 of a vertex projected by `M` from `p` (world position
// with the screen matrix, or clip-space position with the inverse
// clip-and-screen matrix).
void Put(Qword* o, const Qword* M, const V4& p, const Shaded& v) {
  const V4 s = Xform(M, p);
  const float q = Div(1.0f, s.w);
  o[0].f[0] = Mul(v.s, q);
  o[0].f[1] = Mul(v.t, q);
  o[0].f[2] = q;
  o[0].u[3] = 0;
  for (int k = 0; k < 4; ++k) o[1].i[k] = Ftoi(v.rgba[k]);
  PutXyz(o[2], V4{Mul(s.x, q), Mul(s.y, q), Mul(s.z, q), 0.0f}, 0);
}

// The running colour value of column c.
void ColumnValue(const Unit& vu, uint32_t c, float out[4]) {
  const float fc = float(c);
  for (int k = 0; k < 4; ++k) out[k] = Sat(vu.vf[kVfRowValue].f[k] + fc * vu.vf[kVfColStep].f[k]);
}

// ---- the strip path ----

// Output buffer layout: the GIF tag, then per column the vertex of the row
// before (3 qwords) and the vertex of this row (3 qwords).
constexpr uint32_t kOutColumn = 6;

void StripRow(Unit& vu, Layer layer, const Qword* row, const Qword* next, uint32_t nv, uint32_t out, uint32_t nloop) {
  Qword* mem = vu.Data();
  const uint32_t other = out == kWaterOutOdd ? kWaterOutEven : kWaterOutOdd;
  for (uint32_t c = 0; c < nv; ++c) {
    float uvia[4];
    ColumnValue(vu, c, uvia);
    const Shaded v = Shade(vu, layer, row, next, c, uvia);
    Qword* o = mem + out + 1 + c * kOutColumn;
    std::memcpy(static_cast<void*>(o), mem + other + 1 + c * kOutColumn + 3, 3 * sizeof(Qword));
    Put(o + 3, &vu.vf[kVfScreen], v.world, v);
  }
  if (nloop == 0) return;  // the first row of a layer: nothing to pair it with yet
  Qword tag = vu.Mem(kWaterGifTag);
  tag.u[0] = (tag.u[0] & ~0xFFFFu) | nloop | kEop;
  mem[out] = tag;
  vu.Xgkick(out);
}

// ---- the clipping path ----

// Per vertex in the output buffer: world position, texture coordinates,
// colour (floats).
constexpr uint32_t kRawQwords = 3;

struct ClipVert {
  V4 clip;
  Shaded v;
  bool original;
};

// A new vertex on an edge of the cell being clipped.
void LerpClipVert(const ClipVert& a, const ClipVert& b, float t, ClipVert& r) {
  for (int j = 0; j < 4; ++j) r.v.rgba[j] = a.v.rgba[j] + (b.v.rgba[j] - a.v.rgba[j]) * t;
  r.v.s = a.v.s + (b.v.s - a.v.s) * t;
  r.v.t = a.v.t + (b.v.t - a.v.t) * t;
  r.v.world = V4{0.0f, 0.0f, 0.0f, 1.0f};
  r.original = false;
}

void SendClippedTriangle(Unit& vu, const Shaded* tri[3]) {
  const Qword* clipM = &vu.Mem(kWaterClipMtx);
  ClipVert a[16], b[16];
  for (int k = 0; k < 3; ++k) {
    a[k].v = *tri[k];
    a[k].clip = Xform(clipM, tri[k]->world);
    a[k].original = true;
  }
  int n = 3;
  n = ClipToViewVolume(a, b, n, LerpClipVert);
  if (n < 3) return;
  Qword* mem = vu.Data();
  Qword tag = vu.Mem(kWaterGifTag);
  tag.u[0] = (tag.u[0] & ~0xFFFFu) | uint32_t(n) | kEop;
  mem[kWaterClipScratch] = tag;
  // The polygon as a strip: f0, f1, f(n-1), f2, f(n-2), ...
  int lo = 1, hi = n - 1;
  for (int k = 0; k < n; ++k) {
    const int idx = k == 0 ? 0 : (k % 2 ? lo++ : hi--);
    const ClipVert& cv = a[idx];
    Qword* o = mem + kWaterClipScratch + 1 + 3 * k;
    if (cv.original)
      Put(o, &vu.vf[kVfScreen], cv.v.world, cv.v);
    else
      Put(o, &vu.Mem(kWaterInvClipScreenMtx), cv.clip, cv.v);
  }
  vu.Xgkick(kWaterClipScratch);
}

void StoreRaw(Qword* o, const Shaded& v) {
  std::memcpy(o[0].f, &v.world, 16);
  o[1].f[0] = v.s;
  o[1].f[1] = v.t;
  o[1].f[2] = o[1].f[3] = 0.0f;
  std::memcpy(o[2].f, v.rgba, 16);
}

Shaded LoadRaw(const Qword* o) {
  Shaded v;
  std::memcpy(&v.world, o[0].f, 16);
  v.s = o[1].f[0];
  v.t = o[1].f[1];
  std::memcpy(v.rgba, o[2].f, 16);
  return v;
}

void ClipRow(Unit& vu, Layer layer, const Qword* row, const Qword* next, uint32_t nv, uint32_t out, uint32_t nloop) {
  Qword* mem = vu.Data();
  const uint32_t other = out == kWaterOutOdd ? kWaterOutEven : kWaterOutOdd;
  for (uint32_t c = 0; c < nv; ++c) {
    float uvia[4];
    ColumnValue(vu, c, uvia);
    StoreRaw(mem + out + 1 + c * kRawQwords, Shade(vu, layer, row, next, c, uvia));
  }
  if (nloop == 0) return;
  // The cells between the row before (a) and this row (b), each as the two
  // triangles of the strip a0 b0 a1 b1.
  for (uint32_t c = 0; c + 1 < nv; ++c) {
    const Shaded a0 = LoadRaw(mem + other + 1 + c * kRawQwords), a1 = LoadRaw(mem + other + 1 + (c + 1) * kRawQwords);
    const Shaded b0 = LoadRaw(mem + out + 1 + c * kRawQwords), b1 = LoadRaw(mem + out + 1 + (c + 1) * kRawQwords);
    const Shaded* t0[3] = {&a0, &b0, &a1};
    const Shaded* t1[3] = {&b0, &a1, &b1};
    SendClippedTriangle(vu, t0);
    SendClippedTriangle(vu, t1);
  }
}

// ---- entries ----

bool IsSlot(uint32_t qw) { return qw == kWaterRowSlot0 || qw == kWaterRowSlot1 || qw == kWaterRowSlot2; }

void Row(Unit& vu, Layer layer) {
  const Qword kick = vu.Mem(vu.vi[1]);
  const uint32_t nloop = kick.u[0] & 0x7FFFu;
  const uint32_t prev = kick.u[1], cur = kick.u[2], out = kick.u[3];
  const Qword& header = vu.vf[kVfHeader];
  const uint32_t nv = header.u[2];
  const bool clip = (header.u[0] & kWaterPipeClipFlag) != 0;
  if (!IsSlot(prev) || !IsSlot(cur) || (out != kWaterOutOdd && out != kWaterOutEven) || nv < 2 ||
      nv + 1 > kWaterRowSlotQwords || nloop > 2 * nv || (clip && nv > 16)) {
    Host::Diag::Report("vu1",
                       "OndelMicroCode: a row kick (slots %u/%u, output %u, %u vertices, loop %u) that the "
                       "program cannot draw; nothing sent",
                       prev, cur, out, nv, nloop);
    return;
  }
  const Qword* row = &vu.Mem(prev);
  const Qword* next = &vu.Mem(cur);
  if (clip)
    ClipRow(vu, layer, row, next, nv, out, nloop);
  else
    StripRow(vu, layer, row, next, nv, out, nloop);
  // The next row's colour values.
  for (int k = 0; k < 4; ++k) {
    vu.vf[kVfRowValue].f[k] = Sat(vu.vf[kVfRowValue].f[k] + vu.vf[kVfRowStep].f[k]);
    vu.vf[kVfColStep].f[k] = Sat(vu.vf[kVfColStep].f[k] + vu.vf[kVfColStepChange].f[k]);
  }
}

void BaseRow(Unit& vu) { Row(vu, Layer::kBase); }
void EnvmapRow(Unit& vu) { Row(vu, Layer::kEnvmap); }
void FoamRow(Unit& vu) { Row(vu, Layer::kFoam); }

void MuxRowN(Unit& vu) {
  switch (vu.vf[kVfHeader].u[0] & ~kWaterPipeClipFlag) {
    case cWaterPipe_GRID_BASE_ROW_1: BaseRow(vu); return;
    case cWaterPipe_GRID_ENVMAP_ROW_1: EnvmapRow(vu); return;
    case cWaterPipe_GRID_FOAM_ROW_1: FoamRow(vu); return;
    default:
      Host::Diag::Report("vu1", "OndelMicroCode: layer entry %u in the header is none of the layer types; nothing sent",
                         vu.vf[kVfHeader].u[0]);
  }
}

// Sub_PerPatchCommonSetup: the per-call constants into registers.
void MuxRow1(Unit& vu) {
  for (int r = 0; r < 4; ++r) vu.vf[kVfScreen + r] = vu.Mem(kWaterScreenMtx + r);
  vu.vf[kVfCamera] = vu.Mem(kWaterCameraPos);
  vu.vf[kVfHeader] = vu.Mem(kWaterHeader);
  vu.vf[kVfRowValue] = vu.Mem(kWaterUvia + 0);
  vu.vf[kVfColStep] = vu.Mem(kWaterUvia + 1);
  vu.vf[kVfRowStep] = vu.Mem(kWaterUvia + 2);
  vu.vf[kVfColStepChange] = vu.Mem(kWaterUvia + 3);
  MuxRowN(vu);
}

constexpr Host::Vu::Entry kEntries[] = {
    {0, BaseRow},   {2, BaseRow},  {4, EnvmapRow}, {6, EnvmapRow},
    {8, FoamRow},   {10, FoamRow}, {12, MuxRow1},  {14, MuxRowN},
};

bool Build() {
  static_assert(sizeof g_image == 16 + 474 * 16 + 16);
  Host::Vu::WriteImage(g_image, kProgramName, cOndelVu1Instructions, true);
  return RegisterOndelVu1MicroCode();
}

}  // namespace

bool RegisterOndelVu1MicroCode() {
  return Host::Vu::RegisterProgram(kProgramName, cOndelVu1Instructions, kEntries, sizeof kEntries / sizeof kEntries[0]);
}

const void* GetOndelVu1MicroCode() {
  static const bool built = Build();
  (void)built;
  return g_image;
}

}  // namespace OndelEngine
