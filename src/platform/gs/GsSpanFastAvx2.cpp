// The vectorised pixel pipeline eight pixels at a time, for CPUs with AVX2
// (chosen at run time by GsPickFastSpan; the four-wide SSE4.1 form in
// GsSpanFast.cpp serves the others). The arithmetic is that of the four-wide
// form and of the reference, value for value.
//
// A span is walked in groups of eight pixels aligned on x % 8 == 0, each the
// two aligned quads of the four-wide form: the low 128-bit half of a register
// holds the first quad's pixels, the high half the second's, so every
// in-lane operation of the four-wide form works on both quads at once. Each
// quad keeps its own buffer address and 64-bit loads and stores.
//
// Only this file's functions are compiled for AVX2 (a target pragma after
// the includes), so nothing shared with the rest of the program is.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/gs/GsRaster.h"

#if defined(__x86_64__) && defined(__SSE4_1__)
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx2")

namespace Host {
namespace {

using V = __m256i;
using H = __m128i;

bool Is32(uint32_t psm) { return psm == PSMCT32 || psm == PSMCT24 || psm == PSMZ32 || psm == PSMZ24; }

inline V Set1(int32_t v) { return _mm256_set1_epi32(v); }
inline V Set1u(uint32_t v) { return _mm256_set1_epi32(static_cast<int32_t>(v)); }
inline V CmpLt(V a, V b) { return _mm256_cmpgt_epi32(b, a); }
// A per-pixel step over a group of eight.
inline V Step8(int32_t step) { return Set1u(static_cast<uint32_t>(step) * 8u); }

// Words +0, +1, +4, +5 of each quad (the second pair loaded into and stored
// from the register's high half directly).
inline H LoadPairs(const void* p0, const void* p1) {
  const __m128d lo = _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const H*>(p0)));
  return _mm_castpd_si128(_mm_loadh_pd(lo, reinterpret_cast<const double*>(p1)));
}
inline void StorePairs(void* p0, void* p1, H v) {
  _mm_storel_epi64(reinterpret_cast<H*>(p0), v);
  _mm_storeh_pd(reinterpret_cast<double*>(p1), _mm_castsi128_pd(v));
}
inline H LoadQuad32(const uint32_t* p) { return LoadPairs(p, p + 4); }
inline void StoreQuad32(uint32_t* p, H v) { StorePairs(p, p + 4, v); }
inline H LoadQuad16(const uint16_t* p) { return LoadPairs(p, p + 8); }
inline void StoreQuad16(uint16_t* p, H v) { StorePairs(p, p + 8, v); }
inline V Join(H lo, H hi) { return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1); }
inline H Lo(V v) { return _mm256_castsi256_si128(v); }
inline H Hi(V v) { return _mm256_extracti128_si256(v, 1); }

// As in the four-wide form, per 128-bit half: pixels 0-1 and 2-3 of a quad.
inline V SpreadLo(V w) {
  return _mm256_shuffle_epi8(w, _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5, 0, 1, 0, 1, 0, 1, 0, 1,
                                                 4, 5, 4, 5, 4, 5, 4, 5));
}
inline V SpreadHi(V w) {
  return _mm256_shuffle_epi8(w, _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13, 8, 9, 8, 9,
                                                 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13));
}
// The byte of bits 8-15 of each 32-bit lane (a coordinate's fraction) in
// both 16-bit halves of the lane.
inline V FracPair(V x) {
  const char z = static_cast<char>(0x80);
  return _mm256_shuffle_epi8(x, _mm256_setr_epi8(1, z, 1, z, 5, z, 5, z, 9, z, 9, z, 13, z, 13, z, 1, z, 1, z, 5, z, 5,
                                                 z, 9, z, 9, z, 13, z, 13, z));
}
// The bilinear weights of eight pixels from their fractions (FracPair), each
// in both 16-bit halves of the pixel's lane: the reference's integer formulas
// (every product below 2^16).
inline void BilinearWeights(V fu, V fv, V* w00, V* w01, V* w10, V* w11) {
  const V wu0 = _mm256_sub_epi16(_mm256_set1_epi16(256), fu);
  const V ka = _mm256_srli_epi16(_mm256_mullo_epi16(wu0, fv), 8);
  const V kb = _mm256_srli_epi16(_mm256_mullo_epi16(fu, fv), 8);
  *w00 = _mm256_sub_epi16(wu0, ka);
  *w01 = _mm256_sub_epi16(fu, kb);
  *w10 = ka;
  *w11 = kb;
}
// The four texels of eight pixels weighted (weights as BilinearWeights gives
// them, the sum 256) into 16-bit channels, pixels 0-1 | 4-5 (lo) and 2-3 |
// 6-7 (hi). Red and blue (the even bytes) and green and alpha (the odd ones)
// are weighted in the texel's own 32-bit lane, so each weight serves its
// pixel's four channels as it stands; the sums are below 2^16.
inline void Bilerp(V c00, V c01, V c10, V c11, V w00, V w01, V w10, V w11, V* lo, V* hi) {
  const V even = _mm256_set1_epi32(0x00FF00FF);
  V rb = _mm256_mullo_epi16(_mm256_and_si256(c00, even), w00);
  V ga = _mm256_mullo_epi16(_mm256_srli_epi16(c00, 8), w00);
  rb = _mm256_add_epi16(rb, _mm256_mullo_epi16(_mm256_and_si256(c01, even), w01));
  ga = _mm256_add_epi16(ga, _mm256_mullo_epi16(_mm256_srli_epi16(c01, 8), w01));
  rb = _mm256_add_epi16(rb, _mm256_mullo_epi16(_mm256_and_si256(c10, even), w10));
  ga = _mm256_add_epi16(ga, _mm256_mullo_epi16(_mm256_srli_epi16(c10, 8), w10));
  rb = _mm256_add_epi16(rb, _mm256_mullo_epi16(_mm256_and_si256(c11, even), w11));
  ga = _mm256_add_epi16(ga, _mm256_mullo_epi16(_mm256_srli_epi16(c11, 8), w11));
  rb = _mm256_srli_epi16(rb, 8);
  ga = _mm256_srli_epi16(ga, 8);
  *lo = _mm256_unpacklo_epi16(rb, ga);
  *hi = _mm256_unpackhi_epi16(rb, ga);
}

// Each pixel's alpha (16-bit channels) in its four channels.
inline V AlphaSpread(V c) {
  return _mm256_shuffle_epi8(c, _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6, 7,
                                                 6, 7, 14, 15, 14, 15, 14, 15, 14, 15));
}
inline V AlphaLanes(V lo, V hi) {
  return _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(_mm256_srli_epi64(lo, 48)),
                                               _mm256_castsi256_ps(_mm256_srli_epi64(hi, 48)), _MM_SHUFFLE(2, 0, 2, 0)));
}
constexpr int kAlphaLanes = 0x88;
constexpr int kPrefetchAhead = 64;  // pixels

struct AxisWrap {
  uint32_t mode;
  V mask, lo, hi;
  inline V Apply(V i) const {
    switch (mode) {
      case 0: return _mm256_and_si256(i, mask);
      case 1: return _mm256_min_epi32(_mm256_max_epi32(i, _mm256_setzero_si256()), mask);
      case 2: {
        const V c = _mm256_blendv_epi8(_mm256_min_epi32(i, hi), lo, CmpLt(i, lo));
        return _mm256_and_si256(c, mask);
      }
      default: return _mm256_and_si256(_mm256_or_si256(_mm256_and_si256(i, lo), hi), mask);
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
  return _mm256_i32gather_epi32(reinterpret_cast<const int*>(t), idx, 4);
}

inline V TexFunc(uint32_t tfx, bool tcc, V t, V c) {
  const V k255 = _mm256_set1_epi16(255);
  switch (tfx) {
    case 0: {
      const V m = _mm256_min_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(t, c), 7), k255);
      return tcc ? m : _mm256_blend_epi16(m, c, kAlphaLanes);
    }
    case 1: return tcc ? t : _mm256_blend_epi16(t, c, kAlphaLanes);
    default: {
      const V ca = AlphaSpread(c);
      const V rgb = _mm256_min_epi16(_mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(t, c), 7), ca), k255);
      const V alpha = !tcc ? c : tfx == 2 ? _mm256_min_epi16(_mm256_add_epi16(t, c), k255) : t;
      return _mm256_blend_epi16(rgb, alpha, kAlphaLanes);
    }
  }
}

inline V BlendInput(uint32_t sel, V cs, V cd) {
  return sel == 0 ? cs : sel == 1 ? cd : _mm256_setzero_si256();
}

// Whether a 16.16 value stepped along a span of n pixels keeps its integer
// part in 0-255 (linear, so its ends tell).
inline bool InByteRange(int32_t v, int32_t step, int n) {
  const int64_t first = v, last = v + static_cast<int64_t>(n - 1) * step;
  return first >= 0 && last >= 0 && first < (int64_t{256} << 16) && last < (int64_t{256} << 16);
}

// Whether a span's depth stays inside the format's range (linear too).
inline bool DepthInRange(const GsDraw& d, int n, const GsSpanAttr& a, const GsSpanAttr& dx) {
  const int64_t zFirst = a.z >> 16, zLast = (a.z + static_cast<int64_t>(n - 1) * dx.z) >> 16;
  const int64_t zmax = d.zmax;
  return zFirst >= 0 && zLast >= 0 && zFirst <= zmax && zLast <= zmax;
}

// ENGINE (with COMMON): also the engine's depth and texture function, a
// 16-bit depth buffer tested GEQUAL and written, and modulated texels with
// their alpha; the tests and their branches drop out of the group loop. It
// draws the spans whose depth stays in range and whose Gouraud colours need
// no clamp (nearly all), so that depth is stepped in 32-bit lanes and the
// colours in one form; the others go to the COMMON instance.
// The rows of a primitive in one call: what the drawing state and the steps
// decide is worked out once, then each row as a span of its own (a small
// triangle's rows are a few pixels each, where a span's start weighs as much
// as its pixels).
template <int TEX, int SAMP, bool ABE, bool COMMON, bool ENGINE>
void FastRows8(const GsDraw& d, const GsSpanRow* rows, int count, const GsSpanAttr& dx) {
  const bool gouraud = (dx.r | dx.g | dx.b | dx.a) != 0;
  const uint32_t ztst = ENGINE ? 2 : d.ztst;
  if (ztst == 0) return;  // NEVER

  GsMemory& mem = *d.mem;
  uint32_t* const W = mem.Words();
  uint16_t* const Hw = mem.Halves();
  const bool f24 = d.fpsm == PSMCT24 || d.fpsm == PSMZ24;
  const bool z16 = ENGINE || !Is32(d.zpsm);
  const bool z24 = !ENGINE && d.zpsm == PSMZ24;
  const bool zread = ztst >= 2;
  const bool zwrite = ENGINE || !d.zmsk;
  const bool zany = zread || zwrite;
  const uint32_t scanmsk = d.scanmsk;

  const V zero = _mm256_setzero_si256();
  const V ones = _mm256_set1_epi32(-1);
  const V lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);

  V vr, vg, vb, va;
  const V sr = Step8(dx.r), sg = Step8(dx.g), sb = Step8(dx.b), sa = Step8(dx.a);
  const V sf = Step8(dx.f);
  const V k255x32 = Set1(255);
  // Integer parts clamped to 0-255: packed to 16 bits with signed
  // saturation first, which keeps every value's clamp.
  const V k255x16 = _mm256_set1_epi16(255);
  auto clampPair = [&](V x, V y) {
    const V p = _mm256_packs_epi32(_mm256_srai_epi32(x, 16), _mm256_srai_epi32(y, 16));
    return _mm256_min_epi16(_mm256_max_epi16(p, zero), k255x16);
  };
  auto packColour = [&](V& lo, V& hi) {
    const V rg = clampPair(vr, vg);
    const V ba = clampPair(vb, va);
    const V t0 = _mm256_unpacklo_epi16(rg, ba), t1 = _mm256_unpackhi_epi16(rg, ba);
    lo = _mm256_unpacklo_epi16(t0, t1);
    hi = _mm256_unpackhi_epi16(t0, t1);
  };
  const char z8 = static_cast<char>(0x80);
  const V firstPixel = _mm256_setr_epi8(2, z8, 6, z8, 10, z8, 14, z8, z8, z8, z8, z8, z8, z8, z8, z8, 2, z8, 6, z8, 10,
                                        z8, 14, z8, z8, z8, z8, z8, z8, z8, z8, z8);
  const V secondPixel = _mm256_setr_epi8(z8, z8, z8, z8, z8, z8, z8, z8, 2, z8, 6, z8, 10, z8, 14, z8, z8, z8, z8, z8,
                                         z8, z8, z8, z8, 2, z8, 6, z8, 10, z8, 14, z8);
  const int64_t zmax = d.zmax;
  const V zstep = _mm256_set1_epi64x(8 * dx.z);
  const V z32step = Set1u(static_cast<uint32_t>(static_cast<uint64_t>(8 * dx.z)));

  const int level = COMMON ? 0 : d.fixedLevel;
  const GsTexLevel& tl = d.levels[level];
  const uint32_t* const texels = tl.texels;
  AxisWrap wu{}, wv{};
  const H wShift = _mm_cvtsi32_si128(tl.wShift);
  V su = zero, sv = zero;
  __m128 dstq = _mm_setzero_ps();
  if (TEX) {
    wu = MakeWrap(d.wms, tl.w, d.minu, d.maxu, level);
    wv = MakeWrap(d.wmt, tl.h, d.minv, d.maxv, level);
  }
  auto wrapU = [&](V i) { return COMMON ? _mm256_and_si256(i, wu.mask) : wu.Apply(i); };
  auto wrapV = [&](V i) { return COMMON ? _mm256_and_si256(i, wv.mask) : wv.Apply(i); };
  if (TEX == 1) {
    su = Step8(dx.u);
    sv = Step8(dx.v);
  }
  __m256 texWf = _mm256_setzero_ps(), texHf = _mm256_setzero_ps();
  if (TEX == 2) {
    texWf = _mm256_set1_ps(static_cast<float>(d.levels[0].w) * 65536.0f);
    texHf = _mm256_set1_ps(static_cast<float>(d.levels[0].h) * 65536.0f);
    dstq = _mm_setr_ps(dx.s, dx.t, dx.q, 0.0f);
  }
  auto nearestRow = [&](V v) { return _mm256_sll_epi32(wrapV(_mm256_srai_epi32(v, 16)), wShift); };
  const V rowMask = _mm256_sll_epi32(wv.mask, wShift), rowStep = _mm256_sll_epi32(Set1(1), wShift);
  auto bilinearRows = [&](V v, V& v0, V& v1, V& fv) {
    v = _mm256_sub_epi32(v, Set1(0x8000));
    const V iv = _mm256_srai_epi32(v, 16);
    fv = FracPair(v);
    if (COMMON) {
      // Repeated: the row's offset masked, the next row's one row on (both
      // shifted before the mask, the same bits).
      const V ivs = _mm256_sll_epi32(iv, wShift);
      v0 = _mm256_and_si256(ivs, rowMask);
      v1 = _mm256_and_si256(_mm256_add_epi32(ivs, rowStep), rowMask);
    } else {
      v0 = _mm256_sll_epi32(wrapV(iv), wShift);
      v1 = _mm256_sll_epi32(wrapV(_mm256_sub_epi32(iv, ones)), wShift);  // iv + 1
    }
  };
  const bool vFixed = TEX == 1 && dx.v == 0;

  const V fogc = _mm256_setr_epi16(
      static_cast<int16_t>(d.fogcol & 0xFF), static_cast<int16_t>((d.fogcol >> 8) & 0xFF),
      static_cast<int16_t>((d.fogcol >> 16) & 0xFF), 0, static_cast<int16_t>(d.fogcol & 0xFF),
      static_cast<int16_t>((d.fogcol >> 8) & 0xFF), static_cast<int16_t>((d.fogcol >> 16) & 0xFF), 0,
      static_cast<int16_t>(d.fogcol & 0xFF), static_cast<int16_t>((d.fogcol >> 8) & 0xFF),
      static_cast<int16_t>((d.fogcol >> 16) & 0xFF), 0, static_cast<int16_t>(d.fogcol & 0xFF),
      static_cast<int16_t>((d.fogcol >> 8) & 0xFF), static_cast<int16_t>((d.fogcol >> 16) & 0xFF), 0);
  const V fbmsk = Set1u(f24 ? (d.fbmsk | 0xFF000000u) : d.fbmsk);
  const V fbaBit = Set1u(!COMMON && d.fba ? 0x80000000u : 0);
  const V lowByte = _mm256_set1_epi16(0xFF);
  const bool normalBlend = COMMON || (d.blendA == 0 && d.blendB == 1 && d.blendC == 0 && d.blendD == 1);
  const V fix = _mm256_set1_epi16(static_cast<int16_t>(d.fix));
  const V aref = Set1(static_cast<int>(d.aref));
  const V datm = d.datm ? ones : zero;

  for (int row = 0; row < count; ++row) {
    const int y = rows[row].y, x0 = rows[row].x0, x1 = rows[row].x1;
    const GsSpanAttr& a = rows[row].a;
    if (scanmsk >= 2 && (y & 1) == static_cast<int>(scanmsk - 2)) continue;
    const int n = x1 - x0;
    const bool gouraudBytes = ENGINE && gouraud && InByteRange(a.r, dx.r, n) && InByteRange(a.g, dx.g, n) &&
                              InByteRange(a.b, dx.b, n) && InByteRange(a.a, dx.a, n);
    const bool zInRange = DepthInRange(d, n, a, dx);
    if constexpr (ENGINE) {
      if (!zInRange || gouraud != gouraudBytes) {
        FastRows8<TEX, SAMP, ABE, COMMON, false>(d, &rows[row], 1, dx);
        continue;
      }
    }
    d.stats->pixels += static_cast<uint64_t>(x1 - x0);
    d.stats->fastPixels += static_cast<uint64_t>(x1 - x0);
    const RowAddr fr = MakeRow(d.fpsm, d.fbp, d.fbw, y);
    const RowAddr zr = MakeRow(d.zpsm, d.zbp, d.fbw, y);

    const int qx0 = x0 & ~7;
    const V idx0 = _mm256_add_epi32(Set1(qx0 - x0), lane);
    auto start = [&](int32_t v, int32_t step) {
      return _mm256_add_epi32(Set1(v), _mm256_mullo_epi32(Set1(step), idx0));
    };
    vr = start(a.r, dx.r), vg = start(a.g, dx.g), vb = start(a.b, dx.b), va = start(a.a, dx.a);
    V vf = start(a.f, dx.f);
    V colLo, colHi;
    packColour(colLo, colHi);
    // ENGINE: Gouraud colours whose integer parts stay within 0-255 over the
    // span need no clamp: each pixel's four channels are kept together in one
    // 128-bit half (pixel k of the group and pixel k + 4), all stepped by one
    // vector, and a byte shuffle takes their integer parts. (In the other
    // instances the registers this holds cost more than the clamp.)
    V pix = zero, pixStep1 = zero, pixStep2 = zero, pixStep3 = zero, pixStep = zero;
    if (gouraudBytes) {
      // Pixel k of the group (low half) and k + 4 (high half): the span's first
      // colour plus the steps times the pixel's distance from it, modulo 2^32
      // like every 32-bit lane. Only the group's first pixels are stepped;
      // the next three are one, two and three steps on (the same sums).
      static_assert(offsetof(GsSpanAttr, g) == 4 && offsetof(GsSpanAttr, b) == 8 && offsetof(GsSpanAttr, a) == 12);
      const V rgba = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const H*>(&a.r)));
      const V step = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const H*>(&dx.r)));
      const V dist = _mm256_add_epi32(Set1(qx0 - x0), _mm256_setr_epi32(0, 0, 0, 0, 4, 4, 4, 4));
      pix = _mm256_add_epi32(rgba, _mm256_mullo_epi32(step, dist));
      pixStep1 = step;
      pixStep2 = _mm256_slli_epi32(step, 1);
      pixStep3 = _mm256_add_epi32(pixStep2, step);
      pixStep = _mm256_slli_epi32(step, 3);
    }

    // Depth in 64-bit lanes: pixels 0, 1 | 4, 5 and 2, 3 | 6, 7, so that one
    // in-lane shuffle puts the eight in order.
    const int64_t zq = a.z + static_cast<int64_t>(qx0 - x0) * dx.z;
    V zA = _mm256_setr_epi64x(zq, zq + dx.z, zq + 4 * dx.z, zq + 5 * dx.z);
    V zB = _mm256_setr_epi64x(zq + 2 * dx.z, zq + 3 * dx.z, zq + 6 * dx.z, zq + 7 * dx.z);
    int64_t zScalar = zq;
    // ENGINE: a 16-bit depth in range is below 2^32 in 16.16 along the span,
    // so 32-bit lanes step it exactly (modulo 2^32 outside the span, where
    // the pixels are masked).
    // (The low 32 bits of zq + k * dz are those of the 32-bit sum and product.)
    V z32 = ENGINE ? _mm256_add_epi32(Set1u(static_cast<uint32_t>(static_cast<uint64_t>(zq))),
                                      _mm256_mullo_epi32(Set1u(static_cast<uint32_t>(static_cast<uint64_t>(dx.z))), lane))
                   : zero;

    V vu = zero, vv = zero;
    __m128 stq = _mm_setzero_ps();
    if (TEX == 1) {
      vu = start(a.u, dx.u);
      vv = start(a.v, dx.v);
    }
    if (TEX == 2) stq = _mm_setr_ps(a.s, a.t, a.q, 0.0f);
    V nearRow = zero, biRow0 = zero, biRow1 = zero, biFv = zero;
    if (vFixed) {
      const V v = _mm256_sra_epi32(Set1(a.v), _mm_cvtsi32_si128(level));
      if (SAMP == 0) nearRow = nearestRow(v);
      else bilinearRows(v, biRow0, biRow1, biFv);
    }
    int skip = x0 - qx0;
    const V x1v = Set1(x1), x0v = Set1(x0);

    for (int qx = qx0; qx < x1; qx += 8) {
      // STQ of the group's pixels, stepped one pixel at a time like the
      // reference so that the sums round the same.
      __m128 p[8];
      if (TEX == 2) {
        p[0] = stq;
        if (skip == 0) {
          for (int j = 1; j < 8; ++j) p[j] = stq = _mm_add_ps(stq, dstq);
        } else {
          for (int j = 1; j < 8; ++j) {
            if (skip <= j - 1) stq = _mm_add_ps(stq, dstq);
            p[j] = stq;
          }
        }
        stq = _mm_add_ps(stq, dstq);
      }
      // The group's frame and depth addresses. In every arrangement the
      // second quad of an aligned group lies in the same block, eight words
      // (sixteen halfwords) on; the pixel 64 columns on is at the same place
      // of the next page.
      // Frames here are 32-bit (pages 64 pixels wide, 2048 words), and so is
      // the engine's 16-bit depth buffer's page width (4096 halfwords).
      const uint32_t ux = static_cast<uint32_t>(qx);
      const uint32_t fa0 = (fr.base + (ux >> 6) * 2048u + fr.tab[ux & 63]) & (GsMemory::kWords - 1), fa1 = fa0 + 8;
      const uint32_t za0 = !zany   ? 0
                           : ENGINE ? (zr.base + (ux >> 6) * 4096u + zr.tab[ux & 63]) & (GsMemory::kWords * 2 - 1)
                                    : zr.At(ux);
      const uint32_t za1 = za0 + (z16 ? 16 : 8);
      // The frame and depth columns a few groups ahead: the swizzled order
      // hides them from the hardware's prefetch.
      if (qx + kPrefetchAhead < x1) {
        static_assert(kPrefetchAhead == 64, "one page on");
        _mm_prefetch(reinterpret_cast<const char*>(W + ((fa0 + 2048u) & (GsMemory::kWords - 1))), _MM_HINT_T0);
        if (zany) {
          const uint32_t zp = ENGINE ? (za0 + 4096u) & (GsMemory::kWords * 2 - 1) : (za0 + zr.pageStride) & zr.aMask;
          _mm_prefetch(z16 ? reinterpret_cast<const char*>(Hw + zp) : reinterpret_cast<const char*>(W + zp), _MM_HINT_T0);
        }
      }
      do {
        V live = ones;  // a group inside the span has every pixel
        if (qx < x0 || qx + 8 > x1) {
          const V xs = _mm256_add_epi32(Set1(qx), lane);
          live = _mm256_andnot_si256(CmpLt(xs, x0v), CmpLt(xs, x1v));
        }
        const bool second = qx + 4 < x1;  // the second quad has pixels of the span

        V zv = zero, zraw = zero;
        bool zhigh = false;  // 16-bit depth in the high halves (both quads alike)
        if (zany) {
          if (ENGINE) {
            zv = _mm256_srli_epi32(z32, 16);
          } else if (zInRange) {
            zv = _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(_mm256_srli_epi64(zA, 16)),
                                                       _mm256_castsi256_ps(_mm256_srli_epi64(zB, 16)),
                                                       _MM_SHUFFLE(2, 0, 2, 0)));
          } else {
            alignas(32) uint32_t zl[8];
            for (int i = 0; i < 8; ++i) {
              const int64_t zz = (zScalar + i * dx.z) >> 16;
              zl[i] = zz < 0 ? 0 : zz > zmax ? static_cast<uint32_t>(zmax) : static_cast<uint32_t>(zz);
            }
            zv = _mm256_load_si256(reinterpret_cast<const V*>(zl));
          }
          if (z16) {
            zhigh = (za0 & 1) != 0;
            zraw = Join(LoadQuad16(Hw + (za0 & ~1u)), LoadQuad16(Hw + (za1 & ~1u)));
          } else {
            zraw = Join(LoadQuad32(W + za0), LoadQuad32(W + za1));
          }
          if (zread) {
            V zd;
            if (z16) {
              zd = zhigh ? _mm256_srli_epi32(zraw, 16) : _mm256_and_si256(zraw, Set1(0xFFFF));
            } else {
              zd = z24 ? _mm256_and_si256(zraw, Set1(0xFFFFFF)) : zraw;
            }
            const V mx = _mm256_max_epu32(zv, zd);
            const V pass = ztst == 2 ? _mm256_cmpeq_epi32(mx, zv) : _mm256_xor_si256(_mm256_cmpeq_epi32(mx, zd), ones);
            live = _mm256_and_si256(live, pass);
          }
        }
        if (_mm256_testz_si256(live, live)) break;
        const V dst = Join(LoadQuad32(W + fa0), LoadQuad32(W + fa1));

        // The vertex colours, worked out where they are used (fewer values
        // live across the texture fetch).
        auto colours = [&]() {
          if (gouraudBytes) {
            colLo = _mm256_or_si256(_mm256_shuffle_epi8(pix, firstPixel),
                                    _mm256_shuffle_epi8(_mm256_add_epi32(pix, pixStep1), secondPixel));
            colHi = _mm256_or_si256(_mm256_shuffle_epi8(_mm256_add_epi32(pix, pixStep2), firstPixel),
                                    _mm256_shuffle_epi8(_mm256_add_epi32(pix, pixStep3), secondPixel));
          } else if (!ENGINE && gouraud) {
            packColour(colLo, colHi);
          }
        };
        if (!TEX) colours();
        V cLo = colLo, cHi = colHi;
        if (TEX) {
          V u, v;
          if (TEX == 1) {
            u = vu;
            v = vv;
          } else {
            // Pixel j's s, t, q in the low half, pixel j + 4's in the high
            // half, then one in-lane transpose for both quads.
            const __m256 r0 = _mm256_set_m128(p[4], p[0]), r1 = _mm256_set_m128(p[5], p[1]);
            const __m256 r2 = _mm256_set_m128(p[6], p[2]), r3 = _mm256_set_m128(p[7], p[3]);
            const __m256 st01 = _mm256_unpacklo_ps(r0, r1), st23 = _mm256_unpacklo_ps(r2, r3);
            const __m256 q01 = _mm256_unpackhi_ps(r0, r1), q23 = _mm256_unpackhi_ps(r2, r3);
            const __m256 ps = _mm256_shuffle_ps(st01, st23, _MM_SHUFFLE(1, 0, 1, 0));
            const __m256 pt = _mm256_shuffle_ps(st01, st23, _MM_SHUFFLE(3, 2, 3, 2));
            const __m256 pq = _mm256_shuffle_ps(q01, q23, _MM_SHUFFLE(1, 0, 1, 0));
            const __m256 iq = _mm256_div_ps(_mm256_set1_ps(1.0f), pq);
            const __m256 lim = _mm256_set1_ps(1.0e9f), nlim = _mm256_set1_ps(-1.0e9f);
            const __m256 fu = _mm256_max_ps(nlim, _mm256_min_ps(lim, _mm256_mul_ps(_mm256_mul_ps(ps, iq), texWf)));
            const __m256 fv = _mm256_max_ps(nlim, _mm256_min_ps(lim, _mm256_mul_ps(_mm256_mul_ps(pt, iq), texHf)));
            u = _mm256_cvttps_epi32(fu);
            v = _mm256_cvttps_epi32(fv);
          }
          if (!COMMON && level) {
            const H lvl = _mm_cvtsi32_si128(level);
            u = _mm256_sra_epi32(u, lvl);
            v = _mm256_sra_epi32(v, lvl);
          }
          V tLo, tHi;
          if (SAMP == 0) {
            const V iu = wrapU(_mm256_srai_epi32(u, 16));
            const V t = Gather(texels, _mm256_add_epi32(vFixed ? nearRow : nearestRow(v), iu));
            tLo = _mm256_unpacklo_epi8(t, zero);
            tHi = _mm256_unpackhi_epi8(t, zero);
          } else {
            u = _mm256_sub_epi32(u, Set1(0x8000));
            const V iu = _mm256_srai_epi32(u, 16);
            const V fu = FracPair(u);
            const V u0 = wrapU(iu), u1 = wrapU(_mm256_sub_epi32(iu, ones));  // iu + 1
            V v0 = biRow0, v1 = biRow1, fv = biFv;
            if (!vFixed) bilinearRows(v, v0, v1, fv);
            V w00, w01, w10, w11;
            BilinearWeights(fu, fv, &w00, &w01, &w10, &w11);
            const V i00 = _mm256_add_epi32(v0, u0), i10 = _mm256_add_epi32(v1, u0);
            // 0 where the right-hand texel follows the left-hand one (no wrap
            // between them).
            const V uGap = _mm256_add_epi32(_mm256_sub_epi32(u1, u0), ones);
            // The group's texels of each row within eight consecutive ones
            // (magnified or about 1:1, no wrap between them), in the same
            // places in both rows (offsets equal and below 8): two 8-texel
            // loads per row, one permute per texel (the cache keeps readable
            // texels past the last).
            const uint32_t top0 = static_cast<uint32_t>(_mm256_cvtsi256_si32(i00));
            const uint32_t bot0 = static_cast<uint32_t>(_mm256_cvtsi256_si32(i10));
            const V off = _mm256_sub_epi32(i00, Set1u(top0));
            const V notNear = _mm256_or_si256(
                _mm256_or_si256(_mm256_xor_si256(off, _mm256_sub_epi32(i10, Set1u(bot0))), _mm256_srli_epi32(off, 3)),
                uGap);
            if (_mm256_testz_si256(notNear, notNear)) {
              const V c00 = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const V*>(texels + top0)), off);
              const V c01 = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const V*>(texels + top0 + 1)), off);
              const V c10 = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const V*>(texels + bot0)), off);
              const V c11 = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const V*>(texels + bot0 + 1)), off);
              Bilerp(c00, c01, c10, c11, w00, w01, w10, w11, &tLo, &tHi);
            } else if (_mm256_testz_si256(uGap, uGap)) {
              // The right-hand texels follow the left-hand ones: one 64-bit
              // load per row and pixel; pixel i and i + 4 share a register.
              alignas(32) uint32_t it[8], ib[8];
              _mm256_store_si256(reinterpret_cast<V*>(it), i00);
              _mm256_store_si256(reinterpret_cast<V*>(ib), i10);
              // Each pixel's left and right weights side by side in its lane.
              const V wt = _mm256_blend_epi16(w00, w01, 0xAA), wb = _mm256_blend_epi16(w10, w11, 0xAA);
              V acc[4];
              for (int i = 0; i < 4; ++i) {
                const char a0 = static_cast<char>(4 * i), a1 = static_cast<char>(4 * i + 1);
                const char b0 = static_cast<char>(4 * i + 2), b1 = static_cast<char>(4 * i + 3);
                const V sel = _mm256_setr_epi8(a0, a1, a0, a1, a0, a1, a0, a1, b0, b1, b0, b1, b0, b1, b0, b1, a0, a1, a0,
                                               a1, a0, a1, a0, a1, b0, b1, b0, b1, b0, b1, b0, b1);
                const H topBytes = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const H*>(texels + it[i])),
                                                      _mm_loadl_epi64(reinterpret_cast<const H*>(texels + it[i + 4])));
                const H botBytes = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const H*>(texels + ib[i])),
                                                      _mm_loadl_epi64(reinterpret_cast<const H*>(texels + ib[i + 4])));
                const V top = _mm256_cvtepu8_epi16(topBytes), bot = _mm256_cvtepu8_epi16(botBytes);
                acc[i] = _mm256_add_epi16(_mm256_mullo_epi16(top, _mm256_shuffle_epi8(wt, sel)),
                                          _mm256_mullo_epi16(bot, _mm256_shuffle_epi8(wb, sel)));
              }
              tLo = _mm256_add_epi16(_mm256_unpacklo_epi64(acc[0], acc[1]), _mm256_unpackhi_epi64(acc[0], acc[1]));
              tHi = _mm256_add_epi16(_mm256_unpacklo_epi64(acc[2], acc[3]), _mm256_unpackhi_epi64(acc[2], acc[3]));
              tLo = _mm256_srli_epi16(tLo, 8);
              tHi = _mm256_srli_epi16(tHi, 8);
            } else {
              const V c00 = Gather(texels, i00), c01 = Gather(texels, _mm256_add_epi32(v0, u1));
              const V c10 = Gather(texels, i10), c11 = Gather(texels, _mm256_add_epi32(v1, u1));
              Bilerp(c00, c01, c10, c11, w00, w01, w10, w11, &tLo, &tHi);
            }
          }
          const uint32_t tfx = ENGINE ? 0 : d.tfx;
          const bool tcc = ENGINE || d.tcc;
          colours();
          cLo = TexFunc(tfx, tcc, tLo, colLo);
          cHi = TexFunc(tfx, tcc, tHi, colHi);
        }
        if (!COMMON && d.fge) {
          const V f = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(vf, 16), zero), k255x32);
          const V fLo = SpreadLo(f), fHi = SpreadHi(f);
          const V k255 = _mm256_set1_epi16(255);
          const V gLo = _mm256_srli_epi16(
              _mm256_add_epi16(_mm256_mullo_epi16(fLo, cLo), _mm256_mullo_epi16(_mm256_sub_epi16(k255, fLo), fogc)), 8);
          const V gHi = _mm256_srli_epi16(
              _mm256_add_epi16(_mm256_mullo_epi16(fHi, cHi), _mm256_mullo_epi16(_mm256_sub_epi16(k255, fHi), fogc)), 8);
          cLo = _mm256_blend_epi16(gLo, cLo, kAlphaLanes);
          cHi = _mm256_blend_epi16(gHi, cHi, kAlphaLanes);
        }

        V fbOk = live, zOk = live, alphaKeep = zero;
        if (!COMMON && d.ate) {
          const V ca = AlphaLanes(cLo, cHi);
          V pass;
          switch (d.atst) {
            case 0: pass = zero; break;
            case 1: pass = ones; break;
            case 2: pass = CmpLt(ca, aref); break;
            case 3: pass = _mm256_xor_si256(_mm256_cmpgt_epi32(ca, aref), ones); break;
            case 4: pass = _mm256_cmpeq_epi32(ca, aref); break;
            case 5: pass = _mm256_xor_si256(CmpLt(ca, aref), ones); break;
            case 6: pass = _mm256_cmpgt_epi32(ca, aref); break;
            default: pass = _mm256_xor_si256(_mm256_cmpeq_epi32(ca, aref), ones); break;
          }
          switch (d.afail) {
            case 0: fbOk = zOk = _mm256_and_si256(live, pass); break;
            case 1: zOk = _mm256_and_si256(live, pass); break;
            case 2: fbOk = _mm256_and_si256(live, pass); break;
            default:
              zOk = _mm256_and_si256(live, pass);
              alphaKeep = _mm256_andnot_si256(pass, Set1u(0xFF000000u));
              break;
          }
        }

        if (!_mm256_testz_si256(fbOk, fbOk)) {
          if (!COMMON && d.date && !f24) {
            const V bad = _mm256_xor_si256(_mm256_srai_epi32(dst, 31), datm);
            zOk = _mm256_andnot_si256(_mm256_and_si256(fbOk, bad), zOk);
            fbOk = _mm256_andnot_si256(bad, fbOk);
          }
          if (ABE) {
            const V dLo = _mm256_unpacklo_epi8(dst, zero), dHi = _mm256_unpackhi_epi8(dst, zero);
            const V asLo = AlphaSpread(cLo), asHi = AlphaSpread(cHi);
            V bLo, bHi;
            if (normalBlend) {
              bLo = _mm256_add_epi16(
                  _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(cLo, dLo), 7), _mm256_slli_epi16(asLo, 2)), dLo);
              bHi = _mm256_add_epi16(
                  _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(cHi, dHi), 7), _mm256_slli_epi16(asHi, 2)), dHi);
            } else {
              V kLo, kHi;
              if (d.blendC == 0) {
                kLo = asLo;
                kHi = asHi;
              } else if (d.blendC == 1) {
                kLo = f24 ? _mm256_set1_epi16(0x80) : AlphaSpread(dLo);
                kHi = f24 ? _mm256_set1_epi16(0x80) : AlphaSpread(dHi);
              } else {
                kLo = kHi = fix;
              }
              const V dfLo = _mm256_sub_epi16(BlendInput(d.blendA, cLo, dLo), BlendInput(d.blendB, cLo, dLo));
              const V dfHi = _mm256_sub_epi16(BlendInput(d.blendA, cHi, dHi), BlendInput(d.blendB, cHi, dHi));
              bLo = _mm256_add_epi16(_mm256_mulhi_epi16(_mm256_slli_epi16(dfLo, 7), _mm256_slli_epi16(kLo, 2)),
                                     BlendInput(d.blendD, cLo, dLo));
              bHi = _mm256_add_epi16(_mm256_mulhi_epi16(_mm256_slli_epi16(dfHi, 7), _mm256_slli_epi16(kHi, 2)),
                                     BlendInput(d.blendD, cHi, dHi));
            }
            bLo = _mm256_blend_epi16(bLo, cLo, kAlphaLanes);
            bHi = _mm256_blend_epi16(bHi, cHi, kAlphaLanes);
            if (!COMMON && d.pabe) {
              const V k127 = _mm256_set1_epi16(127);
              cLo = _mm256_blendv_epi8(cLo, bLo, _mm256_cmpgt_epi16(asLo, k127));
              cHi = _mm256_blendv_epi8(cHi, bHi, _mm256_cmpgt_epi16(asHi, k127));
            } else {
              cLo = bLo;
              cHi = bHi;
            }
          }
          if (!COMMON && !d.colclamp) {
            cLo = _mm256_and_si256(cLo, lowByte);
            cHi = _mm256_and_si256(cHi, lowByte);
          }
          const V out = _mm256_or_si256(_mm256_packus_epi16(cLo, cHi), fbaBit);
          const V m = _mm256_or_si256(fbmsk, alphaKeep);
          const V res = _mm256_or_si256(_mm256_and_si256(dst, m), _mm256_andnot_si256(m, out));
          const V put = _mm256_blendv_epi8(dst, res, fbOk);
          StoreQuad32(W + fa0, Lo(put));
          if (second) StoreQuad32(W + fa1, Hi(put));
        }

        if (zwrite && !_mm256_testz_si256(zOk, zOk)) {
          if (z16) {
            const V nz =
                zhigh ? _mm256_blend_epi16(zraw, _mm256_slli_epi32(zv, 16), 0xAA) : _mm256_blend_epi16(zraw, zv, 0x55);
            const V put = _mm256_blendv_epi8(zraw, nz, zOk);
            StoreQuad16(Hw + (za0 & ~1u), Lo(put));
            if (second) StoreQuad16(Hw + (za1 & ~1u), Hi(put));
          } else {
            const V nz = z24 ? _mm256_or_si256(_mm256_and_si256(zraw, Set1u(0xFF000000u)), zv) : zv;
            const V put = _mm256_blendv_epi8(zraw, nz, zOk);
            StoreQuad32(W + za0, Lo(put));
            if (second) StoreQuad32(W + za1, Hi(put));
          }
        }
      } while (false);

      skip = 0;
      if (gouraudBytes) {
        pix = _mm256_add_epi32(pix, pixStep);
      } else if (!ENGINE) {
        vr = _mm256_add_epi32(vr, sr);
        vg = _mm256_add_epi32(vg, sg);
        vb = _mm256_add_epi32(vb, sb);
        va = _mm256_add_epi32(va, sa);
      }
      vf = _mm256_add_epi32(vf, sf);
      if (ENGINE) {
        z32 = _mm256_add_epi32(z32, z32step);
      } else {
        zA = _mm256_add_epi64(zA, zstep);
        zB = _mm256_add_epi64(zB, zstep);
        zScalar += 8 * dx.z;
      }
      if (TEX == 1) {
        vu = _mm256_add_epi32(vu, su);
        vv = _mm256_add_epi32(vv, sv);
      }
    }
  }
}

// One row.
template <int TEX, int SAMP, bool ABE, bool COMMON, bool ENGINE>
void FastSpan8(const GsDraw& d, int y, int x0, int x1, GsSpanAttr a, const GsSpanAttr& dx) {
  const GsSpanRow row{y, x0, x1, a};
  FastRows8<TEX, SAMP, ABE, COMMON, ENGINE>(d, &row, 1, dx);
}

// A state's span and its form for several rows.
struct Pick {
  GsSpanFn span;
  GsRowsFn rows;
};

template <int TEX, int SAMP, bool ABE, bool COMMON, bool ENGINE>
Pick Instance() {
  return {&FastSpan8<TEX, SAMP, ABE, COMMON, ENGINE>, &FastRows8<TEX, SAMP, ABE, COMMON, ENGINE>};
}

template <int TEX, bool ABE, bool COMMON, bool ENGINE>
Pick PickSamp(const GsDraw& d) {
  if (TEX == 0) return Instance<0, 0, ABE, COMMON, ENGINE>();
  return d.fixedBilinear ? Instance<TEX, 1, ABE, COMMON, ENGINE>() : Instance<TEX, 0, ABE, COMMON, ENGINE>();
}

template <bool COMMON, bool ENGINE = false>
Pick PickTex(const GsDraw& d, int tex) {
  const bool abe = d.abe;
  if (tex == 0) return abe ? PickSamp<0, true, COMMON, ENGINE>(d) : PickSamp<0, false, COMMON, ENGINE>(d);
  if (tex == 1) return abe ? PickSamp<1, true, COMMON, ENGINE>(d) : PickSamp<1, false, COMMON, ENGINE>(d);
  return abe ? PickSamp<2, true, COMMON, ENGINE>(d) : PickSamp<2, false, COMMON, ENGINE>(d);
}

// The engine's depth test and texture function (see FastRows8's ENGINE).
bool IsEngine(const GsDraw& d, int tex) {
  return !Is32(d.zpsm) && d.ztst == 2 && !d.zmsk && (tex == 0 || (d.tfx == 0 && d.tcc));
}

Pick PickAny(const GsDraw& d, int tex, bool common) {
  if (!common) return PickTex<false>(d, tex);
  return IsEngine(d, tex) ? PickTex<true, true>(d, tex) : PickTex<true>(d, tex);
}

}  // namespace

GsSpanFn GsPickFastSpan8(const GsDraw& d, int tex, bool common) { return PickAny(d, tex, common).span; }
GsRowsFn GsPickFastRows8(const GsDraw& d, int tex, bool common) { return PickAny(d, tex, common).rows; }

}  // namespace Host

#pragma GCC pop_options

#else

namespace Host {
GsSpanFn GsPickFastSpan8(const GsDraw&, int, bool) { return nullptr; }
GsRowsFn GsPickFastRows8(const GsDraw&, int, bool) { return nullptr; }
}  // namespace Host

#endif
