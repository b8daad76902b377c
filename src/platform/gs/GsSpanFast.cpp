// The vectorised pixel pipeline: the same arithmetic as the per-pixel spans
// in GsRaster.cpp, four horizontally adjacent pixels at a time (and the
// choice of the eight-wide form in GsSpanFastAvx2.cpp where the CPU has AVX2).
//
// A span is walked in quads aligned on x % 4 == 0; lanes outside the span are
// masked off. In the 32-bit frame and depth arrangements the four pixels of an
// aligned quad lie at words +0, +1, +4 and +5 of the first one, in the 16-bit
// depth arrangements at halfwords +0, +2, +8 and +10, so each buffer costs one
// address calculation and two 64-bit loads and stores per quad (for 16-bit
// depth, of the aligned words holding the pixels, whose other halves are
// pixels of the same row: a quad never touches another row's memory).
// Colours are worked on as 16-bit channels, two pixels to a register, with the
// exact integer formulas of the reference (products, shifts and clamps); STQ
// coordinates are stepped pixel by pixel in the same order as the reference so
// that every rounding matches.
//
// The state must not share memory between frame and depth buffer (the quads
// read a whole depth and frame quad before writing either), must have a 32- or
// 24-bit frame and no per-pixel level of detail; the reference spans draw
// everything else.
#include <atomic>
#include <cstring>

#include "platform/gs/GsRaster.h"

#if defined(__SSE4_1__)
#include <smmintrin.h>
#endif

namespace Host {

namespace {
std::atomic<bool> gReference{false};
}  // namespace

void GsUseReferenceSpans(bool on) { gReference.store(on, std::memory_order_relaxed); }
bool GsReferenceSpans() { return gReference.load(std::memory_order_relaxed); }

namespace {
bool CpuHasAvx2() {
#if defined(__x86_64__)
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
#else
  return false;
#endif
}
std::atomic<bool> gWideAllowed{true};
}  // namespace

void GsUseWideSpans(bool on) { gWideAllowed.store(on, std::memory_order_relaxed); }
bool GsWideSpans() { return gWideAllowed.load(std::memory_order_relaxed) && CpuHasAvx2(); }

namespace {

[[maybe_unused]] bool Is32(uint32_t psm) { return psm == PSMCT32 || psm == PSMCT24 || psm == PSMZ32 || psm == PSMZ24; }

// Marks the pages the scissor rectangle of a buffer lies on; false when it
// covers all of memory.
bool MarkPages(const GsDraw& d, uint32_t bp, uint32_t psm, uint64_t (&pages)[GsMemory::kPages / 64]) {
  uint32_t pw, ph;
  GsPageSize(psm, &pw, &ph);
  const uint32_t first = bp >> 5;
  const uint64_t lo = first + static_cast<uint64_t>(d.scy0 / static_cast<int>(ph)) * d.fbw + d.scx0 / static_cast<int>(pw);
  const uint64_t hi = first + static_cast<uint64_t>(d.scy1 / static_cast<int>(ph)) * d.fbw + d.scx1 / static_cast<int>(pw) +
                      ((bp & 31) ? 1 : 0);
  if (hi - lo + 1 >= GsMemory::kPages) {
    for (auto& w : pages) w = ~uint64_t{0};
    return false;
  }
  for (uint64_t p = lo; p <= hi; ++p) {
    const uint32_t i = static_cast<uint32_t>(p & (GsMemory::kPages - 1));
    pages[i >> 6] |= uint64_t{1} << (i & 63);
  }
  return true;
}

}  // namespace

void GsPrepareFast(GsDraw& d) {
  // Frame and depth buffer apart, each smaller than memory, and the scissor
  // inside the buffer width: then every memory word the primitive writes
  // belongs to a single pixel of a single row.
  const bool zUsed = d.ztst >= 2 || (!d.zmsk && d.ztst != 0);
  // The answer depends on the buffers and the scissor alone, which change
  // far less often than the drawing state: the last one is kept.
  struct Buffers {
    int scx0, scy0, scx1, scy1;
    uint32_t fbp, fpsm, zbp, zpsm, fbw;
    bool zUsed;
    bool operator==(const Buffers&) const = default;
  };
  thread_local Buffers last{};
  thread_local bool lastApart = false, known = false;
  const Buffers now{d.scx0, d.scy0, d.scx1, d.scy1, d.fbp, d.fpsm, zUsed ? d.zbp : 0, zUsed ? d.zpsm : 0, d.fbw, zUsed};
  bool apart;
  if (known && now == last) {
    apart = lastApart;
  } else {
    uint64_t f[GsMemory::kPages / 64] = {}, z[GsMemory::kPages / 64] = {};
    apart = d.scx0 <= d.scx1 && d.scy0 <= d.scy1 && MarkPages(d, d.fbp, d.fpsm, f);
    if (apart && zUsed) {
      apart = MarkPages(d, d.zbp, d.zpsm, z);
      for (uint32_t i = 0; i < GsMemory::kPages / 64; ++i)
        if (f[i] & z[i]) apart = false;
    }
    last = now;
    lastApart = apart;
    known = true;
  }
  d.rowsApart = apart && d.scx1 < static_cast<int>(d.fbw) * 64;
#if defined(__SSE4_1__)
  d.fastState = Is32(d.fpsm) && !d.dthe && apart;
#else
  d.fastState = false;
#endif
  d.fastSpans = d.fastState && !d.perPixelLod;
  d.spans[0] = d.spans[1] = d.spans[2] = nullptr;
  d.rows[0] = d.rows[1] = d.rows[2] = nullptr;
}

#if !defined(__SSE4_1__)

GsSpanFn GsPickFastSpan(const GsDraw&, int) { return nullptr; }
GsRowsFn GsPickFastRows(const GsDraw&, int) { return nullptr; }

#else

namespace {

using V = __m128i;

inline V Set1(int32_t v) { return _mm_set1_epi32(v); }
inline V Set1u(uint32_t v) { return _mm_set1_epi32(static_cast<int32_t>(v)); }

// Four 32-bit words at +0, +1, +4, +5.
inline V LoadQuad32(const uint32_t* p) {
  return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const V*>(p)),
                            _mm_loadl_epi64(reinterpret_cast<const V*>(p + 4)));
}
inline void StoreQuad32(uint32_t* p, V v) {
  _mm_storel_epi64(reinterpret_cast<V*>(p), v);
  _mm_storel_epi64(reinterpret_cast<V*>(p + 4), _mm_unpackhi_epi64(v, v));
}
// Words +0, +1, +4, +5 from an even halfword address: a 16-bit quad's
// pixels are the low or the high halves (the other halves belong to pixels
// eight columns away on the same row).
inline V LoadQuad16(const uint16_t* p) {
  return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const V*>(p)),
                            _mm_loadl_epi64(reinterpret_cast<const V*>(p + 8)));
}
inline void StoreQuad16(uint16_t* p, V v) {
  _mm_storel_epi64(reinterpret_cast<V*>(p), v);
  _mm_storel_epi64(reinterpret_cast<V*>(p + 8), _mm_unpackhi_epi64(v, v));
}

// Per-pixel 32-bit values (below 2^15) spread over the four 16-bit channels
// of their pixel: pixels 0-1 and 2-3.
inline V SpreadLo(V w) {
  return _mm_shuffle_epi8(w, _mm_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5));
}
inline V SpreadHi(V w) {
  return _mm_shuffle_epi8(w, _mm_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13));
}
// The alpha channel of each pixel copied to its four channels.
inline V AlphaSpread(V c) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, 0xFF), 0xFF); }
// The alpha channels of four pixels (two registers) as 32-bit lanes.
inline V AlphaLanes(V lo, V hi) {
  return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(_mm_srli_epi64(lo, 48)),
                                         _mm_castsi128_ps(_mm_srli_epi64(hi, 48)), _MM_SHUFFLE(2, 0, 2, 0)));
}
constexpr int kAlphaLanes = 0x88;  // 16-bit lanes 3 and 7
constexpr int kPrefetchAhead = 64;  // pixels

// Texture coordinate wrapping of one axis, the same as Wrap() per lane.
struct AxisWrap {
  uint32_t mode;
  V mask, lo, hi;
  inline V Apply(V i) const {
    switch (mode) {
      case 0: return _mm_and_si128(i, mask);
      case 1: return _mm_min_epi32(_mm_max_epi32(i, _mm_setzero_si128()), mask);
      case 2: {
        const V c = _mm_blendv_epi8(_mm_min_epi32(i, hi), lo, _mm_cmplt_epi32(i, lo));
        return _mm_and_si128(c, mask);
      }
      default: return _mm_and_si128(_mm_or_si128(_mm_and_si128(i, lo), hi), mask);
    }
  }
};

AxisWrap MakeWrap(uint32_t mode, int size, uint32_t mn, uint32_t mx, int level) {
  AxisWrap w;
  w.mode = mode;
  w.mask = Set1(size - 1);
  const int lo = static_cast<int>(mn >> level), hi = static_cast<int>(mx >> level);
  w.lo = Set1(lo);
  w.hi = Set1(mode == 2 ? std::min(hi, size - 1) : hi);
  return w;
}

inline V Gather(const uint32_t* t, V idx) {
  alignas(16) uint32_t i[4];
  _mm_store_si128(reinterpret_cast<V*>(i), idx);
  return _mm_setr_epi32(static_cast<int>(t[i[0]]), static_cast<int>(t[i[1]]), static_cast<int>(t[i[2]]),
                        static_cast<int>(t[i[3]]));
}

// The texture function (TFX, TCC) on texel t and colour c, per channel.
inline V TexFunc(uint32_t tfx, bool tcc, V t, V c) {
  const V k255 = _mm_set1_epi16(255);
  switch (tfx) {
    case 0: {
      const V m = _mm_min_epi16(_mm_srli_epi16(_mm_mullo_epi16(t, c), 7), k255);
      return tcc ? m : _mm_blend_epi16(m, c, kAlphaLanes);
    }
    case 1: return tcc ? t : _mm_blend_epi16(t, c, kAlphaLanes);
    default: {
      const V ca = AlphaSpread(c);
      const V rgb = _mm_min_epi16(_mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(t, c), 7), ca), k255);
      const V alpha = !tcc ? c : tfx == 2 ? _mm_min_epi16(_mm_add_epi16(t, c), k255) : t;
      return _mm_blend_epi16(rgb, alpha, kAlphaLanes);
    }
  }
}

inline V BlendInput(uint32_t sel, V cs, V cd) {
  return sel == 0 ? cs : sel == 1 ? cd : _mm_setzero_si128();
}

// The engine's usual states: no alpha, destination alpha or fog, no PABE or
// FBA, COLCLAMP on, the usual transparency when blending, repeated textures
// at level 0.
bool IsCommon(const GsDraw& d) {
  const bool normalBlend = d.blendA == 0 && d.blendB == 1 && d.blendC == 0 && d.blendD == 1;
  return !d.ate && !d.date && !d.fge && !d.pabe && !d.fba && d.colclamp && (!d.abe || normalBlend) &&
         (!d.tme || (d.wms == 0 && d.wmt == 0 && d.fixedLevel == 0));
}

// COMMON: the state is one of IsCommon()'s, which lets the compiler drop
// the other paths and keep more values in registers.
template <int TEX, int SAMP, bool ABE, bool COMMON>
void FastSpan(const GsDraw& d, int y, int x0, int x1, GsSpanAttr a, const GsSpanAttr& dx) {
  if (d.scanmsk >= 2 && (y & 1) == static_cast<int>(d.scanmsk - 2)) return;
  const uint32_t ztst = d.ztst;
  if (ztst == 0) return;  // NEVER
  d.stats->pixels += static_cast<uint64_t>(x1 - x0);
  d.stats->fastPixels += static_cast<uint64_t>(x1 - x0);

  GsMemory& mem = *d.mem;
  uint32_t* const W = mem.Words();
  uint16_t* const H = mem.Halves();
  const RowAddr fr = MakeRow(d.fpsm, d.fbp, d.fbw, y);
  const RowAddr zr = MakeRow(d.zpsm, d.zbp, d.fbw, y);
  const bool f24 = d.fpsm == PSMCT24 || d.fpsm == PSMZ24;
  const bool z16 = !Is32(d.zpsm);
  const bool z24 = d.zpsm == PSMZ24;
  const bool zread = ztst >= 2;
  const bool zwrite = !d.zmsk;
  const bool zany = zread || zwrite;

  const V zero = _mm_setzero_si128();
  const V ones = _mm_set1_epi32(-1);
  const V lane = _mm_setr_epi32(0, 1, 2, 3);
  const int qx0 = x0 & ~3;
  const V first = Set1(qx0 - x0);  // lane offsets of the first quad from x0
  const V idx0 = _mm_add_epi32(first, lane);
  auto start = [&](int32_t v, int32_t step) {
    return _mm_add_epi32(Set1(v), _mm_mullo_epi32(Set1(step), idx0));
  };
  auto step4 = [](int32_t step) { return Set1u(static_cast<uint32_t>(step) * 4u); };

  // Colours and fog.
  V vr = start(a.r, dx.r), vg = start(a.g, dx.g), vb = start(a.b, dx.b), va = start(a.a, dx.a);
  const V sr = step4(dx.r), sg = step4(dx.g), sb = step4(dx.b), sa = step4(dx.a);
  const bool gouraud = (dx.r | dx.g | dx.b | dx.a) != 0;
  V vf = start(a.f, dx.f);
  const V sf = step4(dx.f);
  const V k255x32 = Set1(255);
  auto clampC = [&](V v) { return _mm_min_epi32(_mm_max_epi32(_mm_srai_epi32(v, 16), zero), k255x32); };
  auto packColour = [&](V& lo, V& hi) {
    const V rg = _mm_packs_epi32(clampC(vr), clampC(vg));
    const V ba = _mm_packs_epi32(clampC(vb), clampC(va));
    const V t0 = _mm_unpacklo_epi16(rg, ba), t1 = _mm_unpackhi_epi16(rg, ba);
    lo = _mm_unpacklo_epi16(t0, t1);
    hi = _mm_unpackhi_epi16(t0, t1);
  };
  V colLo, colHi;
  packColour(colLo, colHi);

  // Depth: exact in 64-bit lanes when the span stays inside [0, zmax].
  const int64_t zq = a.z + static_cast<int64_t>(qx0 - x0) * dx.z;
  const int64_t zFirst = a.z >> 16, zLast = (a.z + static_cast<int64_t>(x1 - 1 - x0) * dx.z) >> 16;
  const int64_t zmax = d.zmax;
  const bool zInRange = zFirst >= 0 && zLast >= 0 && zFirst <= zmax && zLast <= zmax;
  V z01 = _mm_set_epi64x(zq + dx.z, zq), z23 = _mm_set_epi64x(zq + 3 * dx.z, zq + 2 * dx.z);
  const V zstep = _mm_set1_epi64x(4 * dx.z);
  int64_t zScalar = zq;

  // Texture.
  const int level = COMMON ? 0 : d.fixedLevel;
  const GsTexLevel& tl = d.levels[level];
  const uint32_t* const texels = tl.texels;
  AxisWrap wu{}, wv{};
  const V wShift = _mm_cvtsi32_si128(tl.wShift);
  V vu = zero, vv = zero, su = zero, sv = zero;
  __m128 stq = _mm_setzero_ps(), dstq = _mm_setzero_ps();
  if (TEX) {
    wu = MakeWrap(d.wms, tl.w, d.minu, d.maxu, level);
    wv = MakeWrap(d.wmt, tl.h, d.minv, d.maxv, level);
  }
  auto wrapU = [&](V i) { return COMMON ? _mm_and_si128(i, wu.mask) : wu.Apply(i); };
  auto wrapV = [&](V i) { return COMMON ? _mm_and_si128(i, wv.mask) : wv.Apply(i); };
  if (TEX == 1) {
    vu = start(a.u, dx.u);
    vv = start(a.v, dx.v);
    su = step4(dx.u);
    sv = step4(dx.v);
  }
  __m128 texWf = _mm_setzero_ps(), texHf = _mm_setzero_ps();
  if (TEX == 2) {
    texWf = _mm_set1_ps(static_cast<float>(d.levels[0].w) * 65536.0f);
    texHf = _mm_set1_ps(static_cast<float>(d.levels[0].h) * 65536.0f);
    stq = _mm_setr_ps(a.s, a.t, a.q, 0.0f);
    dstq = _mm_setr_ps(dx.s, dx.t, dx.q, 0.0f);
  }
  // Texel rows of v (already shifted to the level): nearest, and bilinear
  // with the vertical weight.
  auto nearestRow = [&](V v) { return _mm_sll_epi32(wrapV(_mm_srai_epi32(v, 16)), wShift); };
  auto bilinearRows = [&](V v, V& v0, V& v1, V& fv) {
    v = _mm_sub_epi32(v, Set1(0x8000));
    const V iv = _mm_srai_epi32(v, 16);
    fv = _mm_and_si128(_mm_srli_epi32(v, 8), Set1(0xFF));
    v0 = _mm_sll_epi32(wrapV(iv), wShift);
    v1 = _mm_sll_epi32(wrapV(_mm_add_epi32(iv, Set1(1))), wShift);
  };
  // UV constant along the row (sprites): the rows are worked out once.
  const bool vFixed = TEX == 1 && dx.v == 0;
  V nearRow = zero, biRow0 = zero, biRow1 = zero, biFv = zero;
  if (vFixed) {
    const V v = _mm_sra_epi32(Set1(a.v), _mm_cvtsi32_si128(level));
    if (SAMP == 0) nearRow = nearestRow(v);
    else bilinearRows(v, biRow0, biRow1, biFv);
  }
  int skip = x0 - qx0;  // lanes of the first quad before the span

  // Fog.
  const V fogc = _mm_setr_epi16(static_cast<int16_t>(d.fogcol & 0xFF), static_cast<int16_t>((d.fogcol >> 8) & 0xFF),
                                static_cast<int16_t>((d.fogcol >> 16) & 0xFF), 0,
                                static_cast<int16_t>(d.fogcol & 0xFF), static_cast<int16_t>((d.fogcol >> 8) & 0xFF),
                                static_cast<int16_t>((d.fogcol >> 16) & 0xFF), 0);
  // Output.
  const V fbmsk = Set1u(f24 ? (d.fbmsk | 0xFF000000u) : d.fbmsk);
  const V fbaBit = Set1u(!COMMON && d.fba ? 0x80000000u : 0);
  const V lowByte = _mm_set1_epi16(0xFF);
  const bool normalBlend = COMMON || (d.blendA == 0 && d.blendB == 1 && d.blendC == 0 && d.blendD == 1);
  const V fix = _mm_set1_epi16(static_cast<int16_t>(d.fix));
  const V aref = Set1(static_cast<int>(d.aref));
  const V datm = d.datm ? ones : zero;
  const V x1v = Set1(x1), x0v = Set1(x0);

  for (int qx = qx0; qx < x1; qx += 4) {
    // STQ of the quad's pixels, stepped one pixel at a time like the
    // reference so that the sums round the same.
    __m128 p0 = stq, p1 = stq, p2 = stq, p3 = stq;
    if (TEX == 2) {
      if (skip <= 0) stq = _mm_add_ps(stq, dstq);
      p1 = stq;
      if (skip <= 1) stq = _mm_add_ps(stq, dstq);
      p2 = stq;
      if (skip <= 2) stq = _mm_add_ps(stq, dstq);
      p3 = stq;
      stq = _mm_add_ps(stq, dstq);
    }
    // The quad's frame and depth addresses.
    const uint32_t fa = fr.At(static_cast<uint32_t>(qx));
    const uint32_t za = zany ? zr.At(static_cast<uint32_t>(qx)) : 0;
    // The frame and depth columns a few quads ahead (the swizzled order
    // hides them from the hardware's prefetch): 64 columns on, the same
    // place of the next page.
    if (qx + kPrefetchAhead < x1) {
      static_assert(kPrefetchAhead == 64, "one page on");
      _mm_prefetch(reinterpret_cast<const char*>(W + ((fa + fr.pageStride) & fr.aMask)), _MM_HINT_T0);
      if (zany) {
        const uint32_t zp = (za + zr.pageStride) & zr.aMask;
        _mm_prefetch(z16 ? reinterpret_cast<const char*>(H + zp) : reinterpret_cast<const char*>(W + zp), _MM_HINT_T0);
      }
    }
    do {
      const V xs = _mm_add_epi32(Set1(qx), lane);
      V live = _mm_andnot_si128(_mm_cmplt_epi32(xs, x0v), _mm_cmplt_epi32(xs, x1v));

      // Depth test.
      V zv = zero, zraw = zero;
      bool zhigh = false;
      if (zany) {
        if (zInRange) {
          zv = _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(_mm_srli_epi64(z01, 16)),
                                               _mm_castsi128_ps(_mm_srli_epi64(z23, 16)), _MM_SHUFFLE(2, 0, 2, 0)));
        } else {
          alignas(16) uint32_t zl[4];
          for (int i = 0; i < 4; ++i) {
            const int64_t zz = (zScalar + i * dx.z) >> 16;
            zl[i] = zz < 0 ? 0 : zz > zmax ? static_cast<uint32_t>(zmax) : static_cast<uint32_t>(zz);
          }
          zv = _mm_load_si128(reinterpret_cast<const V*>(zl));
        }
        if (z16) {
          zhigh = (za & 1) != 0;
          zraw = LoadQuad16(H + (za & ~1u));
        } else {
          zraw = LoadQuad32(W + za);
        }
        if (zread) {
          const V zd = z16 ? (zhigh ? _mm_srli_epi32(zraw, 16) : _mm_and_si128(zraw, Set1(0xFFFF)))
                       : z24 ? _mm_and_si128(zraw, Set1(0xFFFFFF)) : zraw;
          const V mx = _mm_max_epu32(zv, zd);
          // GEQUAL passes z >= zd; GREATER passes unless zd >= z.
          const V pass = ztst == 2 ? _mm_cmpeq_epi32(mx, zv) : _mm_xor_si128(_mm_cmpeq_epi32(mx, zd), ones);
          live = _mm_and_si128(live, pass);
        }
      }
      if (_mm_testz_si128(live, live)) break;
      // The destination early, so that a cache miss overlaps the texturing.
      const V dst = LoadQuad32(W + fa);

      // Colour, texture function and fog.
      if (gouraud) packColour(colLo, colHi);
      V cLo = colLo, cHi = colHi;
      if (TEX) {
        V u, v;
        if (TEX == 1) {
          u = vu;
          v = vv;
        } else {
          _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
          const __m128 iq = _mm_div_ps(_mm_set1_ps(1.0f), p2);
          const __m128 lim = _mm_set1_ps(1.0e9f), nlim = _mm_set1_ps(-1.0e9f);
          // min/max with the value second keep a NaN, as the reference does.
          const __m128 fu = _mm_max_ps(nlim, _mm_min_ps(lim, _mm_mul_ps(_mm_mul_ps(p0, iq), texWf)));
          const __m128 fv = _mm_max_ps(nlim, _mm_min_ps(lim, _mm_mul_ps(_mm_mul_ps(p1, iq), texHf)));
          u = _mm_cvttps_epi32(fu);
          v = _mm_cvttps_epi32(fv);
        }
        if (!COMMON && level) {
          const V lvl = _mm_cvtsi32_si128(level);
          u = _mm_sra_epi32(u, lvl);
          v = _mm_sra_epi32(v, lvl);
        }
        V tLo, tHi;
        if (SAMP == 0) {
          const V iu = wrapU(_mm_srai_epi32(u, 16));
          const V t = Gather(texels, _mm_add_epi32(vFixed ? nearRow : nearestRow(v), iu));
          tLo = _mm_unpacklo_epi8(t, zero);
          tHi = _mm_unpackhi_epi8(t, zero);
        } else {
          u = _mm_sub_epi32(u, Set1(0x8000));
          const V iu = _mm_srai_epi32(u, 16);
          const V fu = _mm_and_si128(_mm_srli_epi32(u, 8), Set1(0xFF));
          const V one = Set1(1);
          const V u0 = wrapU(iu), u1 = wrapU(_mm_add_epi32(iu, one));
          V v0 = biRow0, v1 = biRow1, fv = biFv;
          if (!vFixed) bilinearRows(v, v0, v1, fv);
          const V wu1 = fu, wu0 = _mm_sub_epi32(Set1(256), fu);
          const V ka = _mm_srli_epi32(_mm_mullo_epi16(wu0, fv), 8), kb = _mm_srli_epi32(_mm_mullo_epi16(wu1, fv), 8);
          const V w00 = _mm_sub_epi32(wu0, ka), w01 = _mm_sub_epi32(wu1, kb), w10 = ka, w11 = kb;
          const V i00 = _mm_add_epi32(v0, u0), i10 = _mm_add_epi32(v1, u0);
          if (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(u1, _mm_add_epi32(u0, one)))) == 15) {
            // The right-hand texels follow the left-hand ones: one 64-bit
            // load per row and pixel, the weights of a row side by side.
            alignas(16) uint32_t it[4], ib[4];
            _mm_store_si128(reinterpret_cast<V*>(it), i00);
            _mm_store_si128(reinterpret_cast<V*>(ib), i10);
            const V wt = _mm_packs_epi32(w00, w01), wb = _mm_packs_epi32(w10, w11);
            V acc[4];
            for (int i = 0; i < 4; ++i) {
              const V sel = _mm_setr_epi8(static_cast<char>(2 * i), static_cast<char>(2 * i + 1), static_cast<char>(2 * i),
                                          static_cast<char>(2 * i + 1), static_cast<char>(2 * i), static_cast<char>(2 * i + 1),
                                          static_cast<char>(2 * i), static_cast<char>(2 * i + 1), static_cast<char>(8 + 2 * i),
                                          static_cast<char>(9 + 2 * i), static_cast<char>(8 + 2 * i),
                                          static_cast<char>(9 + 2 * i), static_cast<char>(8 + 2 * i),
                                          static_cast<char>(9 + 2 * i), static_cast<char>(8 + 2 * i),
                                          static_cast<char>(9 + 2 * i));
              const V top = _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const V*>(texels + it[i])));
              const V bot = _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const V*>(texels + ib[i])));
              acc[i] = _mm_add_epi16(_mm_mullo_epi16(top, _mm_shuffle_epi8(wt, sel)),
                                     _mm_mullo_epi16(bot, _mm_shuffle_epi8(wb, sel)));
            }
            tLo = _mm_add_epi16(_mm_unpacklo_epi64(acc[0], acc[1]), _mm_unpackhi_epi64(acc[0], acc[1]));
            tHi = _mm_add_epi16(_mm_unpacklo_epi64(acc[2], acc[3]), _mm_unpackhi_epi64(acc[2], acc[3]));
            tLo = _mm_srli_epi16(tLo, 8);
            tHi = _mm_srli_epi16(tHi, 8);
          } else {
          const V c00 = Gather(texels, i00), c01 = Gather(texels, _mm_add_epi32(v0, u1));
          const V c10 = Gather(texels, i10), c11 = Gather(texels, _mm_add_epi32(v1, u1));
          tLo = _mm_mullo_epi16(_mm_unpacklo_epi8(c00, zero), SpreadLo(w00));
          tHi = _mm_mullo_epi16(_mm_unpackhi_epi8(c00, zero), SpreadHi(w00));
          tLo = _mm_add_epi16(tLo, _mm_mullo_epi16(_mm_unpacklo_epi8(c01, zero), SpreadLo(w01)));
          tHi = _mm_add_epi16(tHi, _mm_mullo_epi16(_mm_unpackhi_epi8(c01, zero), SpreadHi(w01)));
          tLo = _mm_add_epi16(tLo, _mm_mullo_epi16(_mm_unpacklo_epi8(c10, zero), SpreadLo(w10)));
          tHi = _mm_add_epi16(tHi, _mm_mullo_epi16(_mm_unpackhi_epi8(c10, zero), SpreadHi(w10)));
          tLo = _mm_add_epi16(tLo, _mm_mullo_epi16(_mm_unpacklo_epi8(c11, zero), SpreadLo(w11)));
          tHi = _mm_add_epi16(tHi, _mm_mullo_epi16(_mm_unpackhi_epi8(c11, zero), SpreadHi(w11)));
          tLo = _mm_srli_epi16(tLo, 8);
          tHi = _mm_srli_epi16(tHi, 8);
          }
        }
        cLo = TexFunc(d.tfx, d.tcc, tLo, cLo);
        cHi = TexFunc(d.tfx, d.tcc, tHi, cHi);
      }
      if (!COMMON && d.fge) {
        const V f = _mm_min_epi32(_mm_max_epi32(_mm_srai_epi32(vf, 16), zero), k255x32);
        const V fLo = SpreadLo(f), fHi = SpreadHi(f);
        const V k255 = _mm_set1_epi16(255);
        const V gLo = _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(fLo, cLo), _mm_mullo_epi16(_mm_sub_epi16(k255, fLo), fogc)), 8);
        const V gHi = _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(fHi, cHi), _mm_mullo_epi16(_mm_sub_epi16(k255, fHi), fogc)), 8);
        cLo = _mm_blend_epi16(gLo, cLo, kAlphaLanes);
        cHi = _mm_blend_epi16(gHi, cHi, kAlphaLanes);
      }

      // Alpha test.
      V fbOk = live, zOk = live, alphaKeep = zero;
      if (!COMMON && d.ate) {
        const V ca = AlphaLanes(cLo, cHi);
        V pass;
        switch (d.atst) {
          case 0: pass = zero; break;
          case 1: pass = ones; break;
          case 2: pass = _mm_cmplt_epi32(ca, aref); break;
          case 3: pass = _mm_xor_si128(_mm_cmpgt_epi32(ca, aref), ones); break;
          case 4: pass = _mm_cmpeq_epi32(ca, aref); break;
          case 5: pass = _mm_xor_si128(_mm_cmplt_epi32(ca, aref), ones); break;
          case 6: pass = _mm_cmpgt_epi32(ca, aref); break;
          default: pass = _mm_xor_si128(_mm_cmpeq_epi32(ca, aref), ones); break;
        }
        switch (d.afail) {
          case 0: fbOk = zOk = _mm_and_si128(live, pass); break;
          case 1: zOk = _mm_and_si128(live, pass); break;
          case 2: fbOk = _mm_and_si128(live, pass); break;
          default:
            zOk = _mm_and_si128(live, pass);
            alphaKeep = _mm_andnot_si128(pass, Set1u(0xFF000000u));
            break;
        }
      }

      // Frame.
      if (!_mm_testz_si128(fbOk, fbOk)) {
        if (!COMMON && d.date && !f24) {
          const V bad = _mm_xor_si128(_mm_srai_epi32(dst, 31), datm);  // destination alpha bit != DATM
          zOk = _mm_andnot_si128(_mm_and_si128(fbOk, bad), zOk);
          fbOk = _mm_andnot_si128(bad, fbOk);
        }
        if (ABE) {
          const V dLo = _mm_unpacklo_epi8(dst, zero), dHi = _mm_unpackhi_epi8(dst, zero);
          const V asLo = AlphaSpread(cLo), asHi = AlphaSpread(cHi);
          V bLo, bHi;
          if (normalBlend) {
            bLo = _mm_add_epi16(_mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(cLo, dLo), 7), _mm_slli_epi16(asLo, 2)), dLo);
            bHi = _mm_add_epi16(_mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(cHi, dHi), 7), _mm_slli_epi16(asHi, 2)), dHi);
          } else {
            V kLo, kHi;
            if (d.blendC == 0) {
              kLo = asLo;
              kHi = asHi;
            } else if (d.blendC == 1) {
              kLo = f24 ? _mm_set1_epi16(0x80) : AlphaSpread(dLo);
              kHi = f24 ? _mm_set1_epi16(0x80) : AlphaSpread(dHi);
            } else {
              kLo = kHi = fix;
            }
            const V dfLo = _mm_sub_epi16(BlendInput(d.blendA, cLo, dLo), BlendInput(d.blendB, cLo, dLo));
            const V dfHi = _mm_sub_epi16(BlendInput(d.blendA, cHi, dHi), BlendInput(d.blendB, cHi, dHi));
            bLo = _mm_add_epi16(_mm_mulhi_epi16(_mm_slli_epi16(dfLo, 7), _mm_slli_epi16(kLo, 2)),
                                BlendInput(d.blendD, cLo, dLo));
            bHi = _mm_add_epi16(_mm_mulhi_epi16(_mm_slli_epi16(dfHi, 7), _mm_slli_epi16(kHi, 2)),
                                BlendInput(d.blendD, cHi, dHi));
          }
          bLo = _mm_blend_epi16(bLo, cLo, kAlphaLanes);
          bHi = _mm_blend_epi16(bHi, cHi, kAlphaLanes);
          if (!COMMON && d.pabe) {
            const V k127 = _mm_set1_epi16(127);
            cLo = _mm_blendv_epi8(cLo, bLo, _mm_cmpgt_epi16(asLo, k127));
            cHi = _mm_blendv_epi8(cHi, bHi, _mm_cmpgt_epi16(asHi, k127));
          } else {
            cLo = bLo;
            cHi = bHi;
          }
        }
        if (!COMMON && !d.colclamp) {
          cLo = _mm_and_si128(cLo, lowByte);
          cHi = _mm_and_si128(cHi, lowByte);
        }
        const V out = _mm_or_si128(_mm_packus_epi16(cLo, cHi), fbaBit);
        const V m = _mm_or_si128(fbmsk, alphaKeep);
        const V res = _mm_or_si128(_mm_and_si128(dst, m), _mm_andnot_si128(m, out));
        StoreQuad32(W + fa, _mm_blendv_epi8(dst, res, fbOk));
      }

      // Depth write.
      if (zwrite && !_mm_testz_si128(zOk, zOk)) {
        if (z16) {
          const V nz = zhigh ? _mm_blend_epi16(zraw, _mm_slli_epi32(zv, 16), 0xAA) : _mm_blend_epi16(zraw, zv, 0x55);
          StoreQuad16(H + (za & ~1u), _mm_blendv_epi8(zraw, nz, zOk));
        } else {
          const V nz = z24 ? _mm_or_si128(_mm_and_si128(zraw, Set1u(0xFF000000u)), zv) : zv;
          StoreQuad32(W + za, _mm_blendv_epi8(zraw, nz, zOk));
        }
      }
    } while (false);

    // Next quad.
    skip = 0;
    vr = _mm_add_epi32(vr, sr);
    vg = _mm_add_epi32(vg, sg);
    vb = _mm_add_epi32(vb, sb);
    va = _mm_add_epi32(va, sa);
    vf = _mm_add_epi32(vf, sf);
    z01 = _mm_add_epi64(z01, zstep);
    z23 = _mm_add_epi64(z23, zstep);
    zScalar += 4 * dx.z;
    if (TEX == 1) {
      vu = _mm_add_epi32(vu, su);
      vv = _mm_add_epi32(vv, sv);
    }
  }
}

template <int TEX, bool ABE, bool COMMON>
GsSpanFn PickSamp(const GsDraw& d) {
  if (TEX == 0) return &FastSpan<0, 0, ABE, COMMON>;
  return d.fixedBilinear ? &FastSpan<TEX, 1, ABE, COMMON> : &FastSpan<TEX, 0, ABE, COMMON>;
}

template <bool COMMON>
GsSpanFn PickTex(const GsDraw& d, int tex) {
  const bool abe = d.abe;
  if (tex == 0) return abe ? PickSamp<0, true, COMMON>(d) : PickSamp<0, false, COMMON>(d);
  if (tex == 1) return abe ? PickSamp<1, true, COMMON>(d) : PickSamp<1, false, COMMON>(d);
  return abe ? PickSamp<2, true, COMMON>(d) : PickSamp<2, false, COMMON>(d);
}

}  // namespace

GsSpanFn GsPickFastSpan(const GsDraw& d, int tex) {
  if (!d.fastSpans || d.perPixelLod) return nullptr;
  const bool common = IsCommon(d);
  if (GsWideSpans())
    if (const GsSpanFn f = GsPickFastSpan8(d, tex, common)) return f;
  return common ? PickTex<true>(d, tex) : PickTex<false>(d, tex);
}

GsRowsFn GsPickFastRows(const GsDraw& d, int tex) {
  if (!d.fastSpans || d.perPixelLod || !GsWideSpans()) return nullptr;
  return GsPickFastRows8(d, tex, IsCommon(d));
}

#endif

}  // namespace Host
