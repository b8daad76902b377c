// The main VU1 program: context and matrix uploads, the 2-D and immediate-mode
// primitives, and the model strips with culling, fog and the scissor clipper.
#include "common/KyrEngine/Microcode/KyrMicrocode.h"
#include "common/KyrEngine/Microcode/Vu1Kit.h"

namespace KyrEngine::Vu1 {
namespace {

constexpr uint32_t kOut = 256;  // output offset from TOPS

// ---- shared routines ----

void Nothing(Unit&) {}

}  // namespace

void MaterialUpload(Unit& vu) {
  const Qword tag = vu.Mem(vu.vi[1]);
  const uint32_t n = 1 + TagNloop(tag);
  Frame f;
  if (!SetupFrame(vu, n, kOut, n, n, f, "material upload")) return;
  std::memmove(static_cast<void*>(vu.Data() + f.outBegin), f.in, size_t(n) * 16);
  vu.Xgkick(f.outBegin);
}

namespace {

void LoadRows(Unit& vu, int firstVf, uint32_t fromQw, int rows) {
  for (int r = 0; r < rows; ++r) vu.vf[firstVf + r] = vu.Mem(fromQw + r);
}

// Entry 28: screen matrix, clip matrix and fog qword into registers.
void Preamble(Unit& vu) {
  const uint32_t top = vu.vi[1];
  LoadRows(vu, 1, top + 1, 4);
  LoadRows(vu, 5, top + 5, 4);
  vu.vf[31] = vu.Mem(top + 9);
  vu.vi[15] = uint16_t(vu.vf[31].u[3]);
  vu.Xgkick(top);
}

// Entry 38: the 2-D drawing matrix.
void DrawMatrixUpload(Unit& vu) {
  const uint32_t top = vu.vi[1];
  LoadRows(vu, 1, top + 1, 4);
  vu.Xgkick(top);
}

// Entry 52.
void UploadMatrixAddress(Unit& vu) { vu.vi[6] = uint16_t(vu.Mem(vu.vi[1]).u[0]); }

// ---- 2-D and immediate-mode primitives ----

// FTOI4 of p x VF1-VF4 (no divide); the top word is FTOI4 of w.
inline void Xyz2D(const Unit& vu, const Qword& pos, Qword& o) {
  V4 p = Xform(&vu.vf[1], pos.f[0], pos.f[1], pos.f[2], pos.f[3]);
  PutXyz(o, p, uint32_t(Ftoi4(p.w)));
}

// The primitive tag of a packet: after the texture context when there is one.
struct Prim {
  uint32_t ctx;  // qwords of the context (0 or its tag and pairs)
  Qword tag;
  uint32_t n;
};
inline Prim ReadPrim(Unit& vu, bool textured) {
  const uint32_t top = vu.vi[1];
  Prim p;
  p.ctx = textured ? 1 + TagNloop(vu.Mem(top)) : 0;
  if (p.ctx > 16) p.ctx = 16;  // a context holds a handful of pairs
  p.tag = vu.Mem(top + p.ctx);
  p.n = TagNloop(p.tag);
  return p;
}

// Entry 36 (Z3DG): positions divided by their w.
void PipeXyzC(Unit& vu) {
  const Prim pr = ReadPrim(vu, false);
  const uint32_t n = pr.n;
  Frame f;
  if (!SetupFrame(vu, 1 + 2 * n, kOut, 1 + 2 * n, 3, f, "XYZ_C")) return;
  GifOut out(vu, f);
  out.Open(pr.tag, 2);
  const Qword* pos = f.in + 1;
  const Qword* col = pos + n;
  for (uint32_t i = 0; i < n; ++i) {
    Qword* o = out.Loop();
    o[0] = col[i];
    V4 p = Xform(&vu.vf[1], pos[i].f[0], pos[i].f[1], pos[i].f[2], pos[i].f[3]);
    const float q = Div(1.0f, p.w);
    V4 s{Mul(p.x, q), Mul(p.y, q), Mul(p.z, q), Mul(p.w, q)};
    PutXyz(o[1], s, uint32_t(Ftoi4(s.w)));
  }
  out.Close();
}

// Entries 40, 42, 44 (quads), 46 (sprites), 48 and 50: positions by VF1-VF4.
// kVerts vertices per loop; streams after the positions: UVs, colours.
template <bool kTextured, uint32_t kVerts, bool kUv, bool kColor, bool kQuad>
void Pipe2D(Unit& vu) {
  const Prim pr = ReadPrim(vu, kTextured);
  const uint32_t nv = pr.n * kVerts;
  constexpr uint32_t kPerVert = 1 + (kUv ? 1 : 0) + (kColor ? 1 : 0);
  const uint32_t inQw = pr.ctx + 1 + nv * kPerVert;
  const uint32_t loopQw = kVerts * kPerVert;
  Frame f;
  if (!SetupFrame(vu, inQw, kOut, inQw, pr.ctx + 1 + loopQw, f, "2-D primitive")) return;
  GifOut out(vu, f);
  if (kTextured) out.Prefix(f.in, pr.ctx);
  out.Open(pr.tag, loopQw);
  const Qword* pos = f.in + pr.ctx + 1;
  const Qword* uv = pos + nv;
  const Qword* col = uv + (kUv ? nv : 0);
  for (uint32_t l = 0; l < pr.n; ++l) {
    Qword* o = out.Loop();
    for (uint32_t c = 0; c < kVerts; ++c) {
      const uint32_t i = l * kVerts + c;
      if (kUv) *o++ = uv[i];
      if (kColor) *o++ = col[i];
      Xyz2D(vu, pos[i], *o);
      if (kQuad && c < 2) o->u[3] = kAdc;
      ++o;
    }
  }
  out.Close();
}

// ---- model strips ----

enum : unsigned { kNc = 1, kCull = 2, kFog = 4 };

inline uint32_t FogWord(uint32_t top, float fogW, float fogZ, float q) {
  float F = fogW + Mul(fogZ, q);
  if (!(F > 0.0f)) F = 0.0f;
  if (F > 255.0f) F = 255.0f;
  return (top & 0xF010u) | uint32_t(Ftoi(F * 16.0f));
}

// Merges of the `_1_` entries.
void MergeModel(Unit& vu, bool clipToo) {
  Qword C[4];
  CompressedModelMatrix(vu, C);
  MatMul(&vu.vf[1], C, &vu.Mem(kScreenMtx));
  if (clipToo) {
    MatMul(&vu.vf[5], C, &vu.Mem(kClipMtx));
    MatMul(&vu.vf[9], C, &vu.Mem(kViewportClipMtx));
  }
}
void MergeModelNc(Unit& vu) {
  const Qword* M = &vu.Mem(kModelMtx);
  MatMul(&vu.vf[1], M, &vu.Mem(kScreenMtx));
  MatMul(&vu.vf[5], M, &vu.Mem(kClipMtx));
}

template <unsigned F>
void ModelPipe(Unit& vu) {
  const Qword tag = vu.Mem(vu.vi[1]);
  const uint32_t n = TagNloop(tag);
  Frame f;
  if (!SetupFrame(vu, 1 + 3 * n, kOut, 1 + 3 * n, 4, f, "model strip")) return;
  const Qword* pos = f.in + 1;
  const Qword* col = pos + n;
  const Qword* uv = col + n;
  const Qword& mw = vu.Mem(kModelWord);
  const float fogZ = mw.f[2], fogW = mw.f[3];
  GifOut out(vu, f);
  out.Open(tag, 3);
  unsigned outside = 0;  // the clip results of this vertex and the two before it
  for (uint32_t i = 0; i < n; ++i) {
    float x, y, z, u, v;
    if (F & kNc) {
      x = pos[i].f[0], y = pos[i].f[1], z = pos[i].f[2];
      u = uv[i].f[0], v = uv[i].f[1];
    } else {
      x = float(pos[i].i[0]), y = float(pos[i].i[1]), z = float(pos[i].i[2]);
      u = Itof12(uv[i].i[0]), v = Itof12(uv[i].i[1]);
    }
    const float w = pos[i].f[3];
    const V4 p = Xform(&vu.vf[1], x, y, z, w);
    const float q = Div(1.0f, p.w);
    uint32_t top = uv[i].u[3];
    if (F & kCull) {
      const V4 c = Xform(&vu.vf[5], x, y, z, w);
      outside = ((outside << 1) | (ClipFlags(c) ? 1u : 0u)) & 7u;
      if (outside) top = 0xFFFFFFFFu;
    }
    if (F & kFog) top = FogWord(top, fogW, fogZ, q);
    Qword* o = out.Loop();
    o[0].f[0] = Mul(u, q);
    o[0].f[1] = Mul(v, q);
    o[0].f[2] = q;
    o[0].u[3] = 0;
    o[1] = col[i];
    PutXyz(o[2], V4{Mul(p.x, q), Mul(p.y, q), Mul(p.z, q), 0.0f}, top);
  }
  out.Close();
}

// ---- the scissoring form ----

struct ClipVert {
  V4 clip;     // p x VF5-VF8
  float c[4];  // colour
  float u, v;  // texture coordinates in texels of the unit square
  int orig;    // index into the triangle's vertices, or -1 for a new one
};

struct StripVert {
  Qword st, col, xyz;  // the output, top word without strip control
  uint32_t ctrl;       // strip-control word (fog applied)
  uint32_t fc, fv;     // clip flags against VF5-VF8 and VF9-VF12
  ClipVert cv;
};

// A new vertex on an edge of the triangle being clipped.
void LerpClipVert(const ClipVert& a, const ClipVert& b, float t, ClipVert& r) {
  for (int j = 0; j < 4; ++j) r.c[j] = a.c[j] + (b.c[j] - a.c[j]) * t;
  r.u = a.u + (b.u - a.u) * t;
  r.v = a.v + (b.v - a.v) * t;
  r.orig = -1;
}

// Clips the triangle and sends what is left as a strip of its own.
void SendClipped(Unit& vu, GifOut& out, const Qword& modelTag, const StripVert* tri[3], float fogW, float fogZ) {
  ClipVert a[16], b[16];
  int n = 3;
  for (int k = 0; k < 3; ++k) {
    a[k] = tri[k]->cv;
    a[k].orig = k;
  }
  n = ClipToViewVolume(a, b, n, LerpClipVert);
  if (n < 3) return;
  Qword tag = modelTag;
  tag.u[1] = (tag.u[1] & ~(7u << 15)) | (4u << 15) | (1u << 14);  // PRIM triangle strip, PRE
  out.Open(tag, 3);
  const Qword* inv = &vu.Mem(kInvClipScreenMtx);
  // Fan order f0, f1, ..., f(n-1) as a strip: f0, f1, f(n-1), f2, f(n-2), ...
  int lo = 1, hi = n - 1;
  for (int k = 0; k < n; ++k) {
    int idx;
    if (k == 0) idx = 0;
    else if (k % 2) idx = lo++;
    else idx = hi--;
    const ClipVert& cv = a[idx];
    Qword* o = out.Loop();
    const uint32_t ctrl = k < 2 ? kAdc : 0u;
    if (cv.orig >= 0) {
      const StripVert& sv = *tri[cv.orig];
      o[0] = sv.st;
      o[1] = sv.col;
      o[2] = sv.xyz;
      o[2].u[3] = FogWord(ctrl, fogW, fogZ, sv.st.f[2]);
    } else {
      const V4 p = Xform(inv, cv.clip);
      const float q = Div(1.0f, p.w);
      o[0].f[0] = Mul(cv.u, q);
      o[0].f[1] = Mul(cv.v, q);
      o[0].f[2] = q;
      o[0].u[3] = 0;
      for (int j = 0; j < 4; ++j) o[1].i[j] = Ftoi(cv.c[j]);
      PutXyz(o[2], V4{Mul(p.x, q), Mul(p.y, q), Mul(p.z, q), 0.0f}, FogWord(ctrl, fogW, fogZ, q));
    }
  }
  out.Close();
}

void ScissorPipe(Unit& vu) {
  const Qword tag = vu.Mem(vu.vi[1]);
  const uint32_t n = TagNloop(tag);
  Frame f;
  if (!SetupFrame(vu, 1 + 3 * n, kOut, 1 + 3 * n, 1 + 3 * 9, f, "scissored model strip")) return;
  const Qword* pos = f.in + 1;
  const Qword* col = pos + n;
  const Qword* uv = col + n;
  const Qword& mw = vu.Mem(kModelWord);
  const float fogZ = mw.f[2], fogW = mw.f[3];
  const bool list = ((tag.u[1] >> 15) & 7u) == 3u;  // PRIM triangle (not strip)
  GifOut out(vu, f);
  out.Open(tag, 3);
  StripVert ring[3];
  uint32_t inStrip = 0;  // vertices sent in the current strip
  auto put = [&](const StripVert& sv, uint32_t ctrl) {
    Qword* o = out.Loop();
    o[0] = sv.st;
    o[1] = sv.col;
    o[2] = sv.xyz;
    o[2].u[3] = ctrl;
  };
  for (uint32_t i = 0; i < n; ++i) {
    StripVert& sv = ring[i % 3];
    const float x = float(pos[i].i[0]), y = float(pos[i].i[1]), z = float(pos[i].i[2]), w = pos[i].f[3];
    const V4 p = Xform(&vu.vf[1], x, y, z, w);
    const float q = Div(1.0f, p.w);
    sv.cv.u = Itof12(uv[i].i[0]);
    sv.cv.v = Itof12(uv[i].i[1]);
    sv.st.f[0] = Mul(sv.cv.u, q);
    sv.st.f[1] = Mul(sv.cv.v, q);
    sv.st.f[2] = q;
    sv.st.u[3] = 0;
    sv.col = col[i];
    for (int j = 0; j < 4; ++j) sv.cv.c[j] = float(col[i].i[j]);
    PutXyz(sv.xyz, V4{Mul(p.x, q), Mul(p.y, q), Mul(p.z, q), 0.0f}, 0);
    sv.cv.clip = Xform(&vu.vf[5], x, y, z, w);
    sv.fc = ClipFlags(sv.cv.clip);
    sv.fv = ClipFlags(Xform(&vu.vf[9], x, y, z, w));
    uint32_t ctrl = FogWord(uv[i].u[3], fogW, fogZ, q);
    sv.ctrl = ctrl;
    const bool completes = list ? inStrip % 3 == 2 : inStrip >= 2;
    if (!completes) {
      put(sv, ctrl | kAdc);
      ++inStrip;
      continue;
    }
    if (ctrl & kAdc) {  // the strip itself says not to draw
      put(sv, ctrl);
      ++inStrip;
      continue;
    }
    const StripVert* tri[3] = {&ring[(i + 1) % 3], &ring[(i + 2) % 3], &sv};
    const uint32_t orF = tri[0]->fc | tri[1]->fc | sv.fc;
    if (!orF) {
      put(sv, ctrl);
      ++inStrip;
      continue;
    }
    if ((tri[0]->fc & tri[1]->fc & sv.fc) || (tri[0]->fv & tri[1]->fv & sv.fv)) {
      put(sv, ctrl | kAdc);
      ++inStrip;
      continue;
    }
    // Close the strip so far, send the clipped triangle, go on as a new strip.
    out.Close();
    SendClipped(vu, out, tag, tri, fogW, fogZ);
    out.Open(tag, 3);
    inStrip = 0;
    if (!list) {
      put(*tri[1], tri[1]->ctrl | kAdc);
      put(sv, ctrl | kAdc);
      inStrip = 2;
    }
  }
  out.Close();
}

// Culling entries read the clip mode of the model word: 1 no test, 2 or 3
// scissor, 0 cull.
template <bool kFogged>
void CullDispatch(Unit& vu) {
  const uint32_t mode = vu.Mem(kModelWord).u[0] & 3u;
  if (mode == 1) {
    ModelPipe<kFogged ? kFog : 0u>(vu);
  } else if (mode >= 2) {
    ScissorPipe(vu);
  } else {
    ModelPipe<kFogged ? (kCull | kFog) : kCull>(vu);
  }
}

// ---- quads ----

void QuadPipe(Unit& vu) {
  const Qword tag = vu.Mem(vu.vi[1]);
  const uint32_t n = TagNloop(tag);
  Frame f;
  if (!SetupFrame(vu, 5 + 5 * n, kOut, 1 + 9 * n, 10, f, "quads")) return;
  const Qword* uv = f.in + 1;
  const Qword* pos = f.in + 5;
  const Qword* col = pos + 4 * n;
  Qword st[4];
  for (int c = 0; c < 4; ++c) {
    st[c].f[0] = Itof12(uv[c].i[0]);
    st[c].f[1] = Itof12(uv[c].i[1]);
    st[c].f[2] = uv[c].f[2];
    st[c].u[3] = 0;
  }
  GifOut out(vu, f);
  out.Open(tag, 9);
  for (uint32_t j = 0; j < n; ++j) {
    Qword* o = out.Loop();
    o[0] = col[j];
    bool outside = false;
    V4 s[4];
    for (int c = 0; c < 4; ++c) {
      const Qword& P = pos[4 * j + c];
      const float x = float(P.i[0]), y = float(P.i[1]), z = float(P.i[2]), w = P.f[3];
      const V4 p = Xform(&vu.vf[1], x, y, z, w);
      const float q = Div(1.0f, p.w);
      s[c] = V4{Mul(p.x, q), Mul(p.y, q), Mul(p.z, q), Mul(p.w, q)};
      if (ClipFlags(Xform(&vu.vf[5], x, y, z, w))) outside = true;
    }
    for (int c = 0; c < 4; ++c) {
      o[1 + 2 * c] = st[c];
      const uint32_t top = c < 2 ? kAdc : outside ? 0xFFFFFFFFu : uint32_t(Ftoi4(s[c].w));
      PutXyz(o[2 + 2 * c], s[c], top);
    }
  }
  out.Close();
}

// ---- entries ----

void Pipe1Cull(Unit& vu) { MergeModel(vu, true); CullDispatch<false>(vu); }
void PipeNCull(Unit& vu) { CullDispatch<false>(vu); }
void Pipe1NoCull(Unit& vu) { MergeModel(vu, false); ModelPipe<0>(vu); }
void PipeNNoCull(Unit& vu) { ModelPipe<0>(vu); }
void Pipe1CullFog(Unit& vu) { MergeModel(vu, true); CullDispatch<true>(vu); }
void PipeNCullFog(Unit& vu) { CullDispatch<true>(vu); }
void Pipe1Quad(Unit& vu) { MergeModel(vu, true); QuadPipe(vu); }
void Pipe1NcCull(Unit& vu) { MergeModelNc(vu); ModelPipe<kNc | kCull>(vu); }
void PipeNcNoCull(Unit& vu) { ModelPipe<kNc>(vu); }
void PipeNNcCull(Unit& vu) { ModelPipe<kNc | kCull>(vu); }
void Pipe1NoCullFog(Unit& vu) { MergeModel(vu, false); ModelPipe<kFog>(vu); }
void PipeNNoCullFog(Unit& vu) { ModelPipe<kFog>(vu); }
void Pipe1Scissor(Unit& vu) { MergeModel(vu, true); ScissorPipe(vu); }

}  // namespace

const Host::Vu::Entry kMainEntries[] = {
    {cMpgMaterialUpload, &MaterialUpload},
    {cMpgPipe_1_XYZ_RGBA_UV_CULL, &Pipe1Cull},
    {cMpgPipe_N_XYZ_RGBA_UV_CULL, &PipeNCull},
    {cMpgPipe_1_XYZ_RGBA_UV_NOCULL, &Pipe1NoCull},
    {cMpgPipe_N_XYZ_RGBA_UV_NOCULL, &PipeNNoCull},
    {10, &Nothing},
    {12, &Nothing},
    {14, &Nothing},
    {cMpgPipe_1_XYZ_RGBA_UV_CULL_FOG, &Pipe1CullFog},
    {cMpgPipe_N_XYZ_RGBA_UV_CULL_FOG, &PipeNCullFog},
    {cMpgPipe_1_QUAD_CULL, &Pipe1Quad},
    {cMpgPipe_N_QUAD_CULL, &QuadPipe},
    {cMpgPipe_1_NC_XYZ_RGBA_UV_CULL, &Pipe1NcCull},
    {cMpgPipe_NC_XYZ_RGBA_UV_NOCULL, &PipeNcNoCull},
    {cMpgPipe1_Preamble, &Preamble},
    {30, &Nothing},
    {32, &Nothing},
    {34, &Nothing},
    {cMpgPipe_XYZ_C, &PipeXyzC},
    {cMpgPipeDrawMatrixUpload, &DrawMatrixUpload},
    {cMpgPipeG4, &Pipe2D<false, 4, false, true, true>},
    {cMpgPipeGT4, &Pipe2D<true, 4, true, true, true>},
    {cMpgPipeFT4, &Pipe2D<true, 4, true, false, true>},
    {cMpgPipeFTS, &Pipe2D<true, 2, true, false, false>},
    {cMpgPipeGT3, &Pipe2D<true, 1, true, true, false>},
    {cMpgPipeBasicG, &Pipe2D<false, 1, false, true, false>},
    {cMpgUploadMatrixAddress, &UploadMatrixAddress},
    {cMpgPipe_Sprite_XYZ, &Nothing},
    {56, &Nothing},
    {cMpgPipe_N_NC_XYZ_RGBA_UV_CULL, &PipeNNcCull},
    {cMpgPipe_1_XYZ_RGBA_UV_NOCULL_FOG, &Pipe1NoCullFog},
    {cMpgPipe_N_XYZ_RGBA_UV_NOCULL_FOG, &PipeNNoCullFog},
    {cMpgPipe_1_XYZ_RGBA_UV_CULL_SCISSOR, &Pipe1Scissor},
    {cMpgPipe_N_XYZ_RGBA_UV_CULL_SCISSOR, &ScissorPipe},
    {cMpgPipe_1_XYZ_RGBA_UV_CULL_FOG_SCISSOR, &Pipe1Scissor},
    {cMpgPipe_N_XYZ_RGBA_UV_CULL_FOG_SCISSOR, &ScissorPipe},
};
const size_t kMainEntryCount = sizeof kMainEntries / sizeof kMainEntries[0];

}  // namespace KyrEngine::Vu1
