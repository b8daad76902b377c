// The rasterizer: primitive set-up in fixed point (12.4 window coordinates,
// top-left fill rule) and the pixel pipeline over horizontal spans.
//
// Pixel (x, y) is sampled at the integer position (x, y). A triangle covers
// the pixels whose sample point lies inside it or on a left or top edge;
// sprites cover x0 <= x < x1 and y0 <= y < y1. Attributes are plane
// equations evaluated once per span and stepped per pixel: colours and fog in
// 16.16, depth in 48.16, UV texel coordinates in 16.16, STQ in floats.
//
// The per-pixel spans here are the reference: the vectorised spans of
// GsSpanFast.cpp draw the states they can handle with the same results, and
// large primitives share their rows among worker threads (GsWorkers.cpp).
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/gs/GsRaster.h"

namespace Host {
namespace {

using Attr = GsSpanAttr;

inline int CeilDiv(int64_t n, int64_t d) {  // d > 0
  return static_cast<int>(n >= 0 ? (n + d - 1) / d : -((-n) / d));
}
inline int Ceil16(int32_t v) { return (v + 15) >> 4; }

inline uint32_t Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : static_cast<uint32_t>(v); }

inline int Wrap(int i, int size, uint32_t mode, uint32_t mn, uint32_t mx) {
  switch (mode) {
    case 0: return i & (size - 1);
    case 1: return i < 0 ? 0 : i >= size ? size - 1 : i;
    case 2: {
      // A region beyond the texture wraps into it rather than reading past it.
      int lo = static_cast<int>(mn), hi = std::min(static_cast<int>(mx), size - 1);
      return (i < lo ? lo : i > hi ? hi : i) & (size - 1);
    }
    default: return ((i & static_cast<int>(mn)) | static_cast<int>(mx)) & (size - 1);
  }
}

__attribute__((always_inline)) inline uint32_t Fetch(const GsDraw& d, const GsTexLevel& t, int iu, int iv, int level) {
  const int u = Wrap(iu, t.w, d.wms, d.minu >> level, d.maxu >> level);
  const int v = Wrap(iv, t.h, d.wmt, d.minv >> level, d.maxv >> level);
  return t.texels[(v << t.wShift) + u];
}

inline uint64_t Spread(uint32_t c) {
  uint64_t x = c;
  x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
  x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
  return x;
}
inline uint32_t Gather(uint64_t x) {
  x &= 0x00FF00FF00FF00FFull;
  x = (x | (x >> 8)) & 0x0000FFFF0000FFFFull;
  x = (x | (x >> 16)) & 0x00000000FFFFFFFFull;
  return static_cast<uint32_t>(x);
}

// u, v: texel coordinates of the level in 16.16.
inline uint32_t SampleNearest(const GsDraw& d, int level, int32_t u, int32_t v) {
  return Fetch(d, d.levels[level], u >> 16, v >> 16, level);
}

__attribute__((always_inline)) inline uint32_t SampleBilinear(const GsDraw& d, int level, int32_t u, int32_t v) {
  // Wrapping like the vector spans' 32-bit lanes: a coordinate clamped to
  // the most negative value must not overflow.
  u = static_cast<int32_t>(static_cast<uint32_t>(u) - 0x8000u);
  v = static_cast<int32_t>(static_cast<uint32_t>(v) - 0x8000u);
  const int iu = u >> 16, iv = v >> 16;
  const uint32_t fu = (static_cast<uint32_t>(u) >> 8) & 0xFF, fv = (static_cast<uint32_t>(v) >> 8) & 0xFF;
  const GsTexLevel& t = d.levels[level];
  uint32_t c00, c01, c10, c11;
  if (d.wms == 0 && d.wmt == 0) {
    const int m = t.w - 1, n = t.h - 1;
    const int u0 = iu & m, u1 = (iu + 1) & m, v0 = (iv & n) << t.wShift, v1 = ((iv + 1) & n) << t.wShift;
    c00 = t.texels[v0 + u0];
    c01 = t.texels[v0 + u1];
    c10 = t.texels[v1 + u0];
    c11 = t.texels[v1 + u1];
  } else {
    c00 = Fetch(d, t, iu, iv, level);
    c01 = Fetch(d, t, iu + 1, iv, level);
    c10 = Fetch(d, t, iu, iv + 1, level);
    c11 = Fetch(d, t, iu + 1, iv + 1, level);
  }
  if (c00 == c01 && c10 == c11 && c00 == c10) return c00;
  const uint32_t wu1 = fu, wu0 = 256 - fu;
  const uint32_t a = (wu0 * fv) >> 8, b = (wu1 * fv) >> 8;
  const uint64_t acc = Spread(c00) * (wu0 - a) + Spread(c01) * (wu1 - b) + Spread(c10) * a + Spread(c11) * b;
  return Gather(acc >> 8);
}

inline uint32_t Lerp4(uint32_t x, uint32_t y, uint32_t f) {  // f in 0..256
  return Gather((Spread(x) * (256 - f) + Spread(y) * f) >> 8);
}

inline float FastLog2(float x) {
  uint32_t bits;
  std::memcpy(&bits, &x, 4);
  const float e = static_cast<float>(static_cast<int>((bits >> 23) & 0xFF) - 127);
  bits = (bits & 0x007FFFFF) | 0x3F800000;
  float m;
  std::memcpy(&m, &bits, 4);
  return e + (m - 1.0f) * (1.3465552f - 0.34655523f * (m - 1.0f));
}

// Sampling with the level of detail worked out per pixel.
uint32_t SampleLod(const GsDraw& d, int32_t u, int32_t v, float q) {
  float lod;
  if (d.lcm) {
    lod = d.k;
  } else {
    const float aq = std::fabs(q);
    lod = (aq > 0.0f ? -FastLog2(aq) : 127.0f) * static_cast<float>(1 << d.lshift) + d.k;
  }
  if (lod <= 0.0f) return d.mmag ? SampleBilinear(d, 0, u, v) : SampleNearest(d, 0, u, v);
  const int maxLevel = d.levelCount - 1;
  switch (d.mmin) {
    case 0: return SampleNearest(d, 0, u, v);
    case 1: return SampleBilinear(d, 0, u, v);
    case 2: case 4: {
      const int l = std::min(static_cast<int>(lod + 0.5f), maxLevel);
      return d.mmin == 2 ? SampleNearest(d, l, u >> l, v >> l) : SampleBilinear(d, l, u >> l, v >> l);
    }
    default: {
      int l0 = std::min(static_cast<int>(lod), maxLevel);
      int l1 = std::min(l0 + 1, maxLevel);
      const uint32_t f = static_cast<uint32_t>((lod - static_cast<float>(static_cast<int>(lod))) * 256.0f);
      const bool bil = d.mmin == 5;
      const uint32_t c0 = bil ? SampleBilinear(d, l0, u >> l0, v >> l0) : SampleNearest(d, l0, u >> l0, v >> l0);
      if (l1 == l0) return c0;
      const uint32_t c1 = bil ? SampleBilinear(d, l1, u >> l1, v >> l1) : SampleNearest(d, l1, u >> l1, v >> l1);
      return Lerp4(c0, c1, f);
    }
  }
}

enum FrameKind { kF32, kF24, kF16 };

inline FrameKind KindOf(uint32_t psm) {
  switch (psm) {
    case PSMCT32: case PSMZ32: return kF32;
    case PSMCT24: case PSMZ24: return kF24;
    default: return kF16;
  }
}

// Mask of the bits of a 16-bit pixel that FBMSK protects.
inline uint32_t Mask16(uint32_t m) {
  return ((m >> 3) & 0x1F) | (((m >> 11) & 0x1F) << 5) | (((m >> 19) & 0x1F) << 10) | ((m >> 16) & 0x8000);
}

using SpanFn = GsSpanFn;

// TEX: 0 untextured, 1 UV (16.16 texels in u, v), 2 STQ.
// SAMP: 0 nearest, 1 bilinear (level fixed per primitive), 2 per-pixel LOD.
template <int TEX, int SAMP, bool ABE>
void Span(const GsDraw& d, int y, int x0, int x1, Attr a, const Attr& dx) {
  if (d.scanmsk >= 2 && (y & 1) == static_cast<int>(d.scanmsk - 2)) return;
  GsMemory& mem = *d.mem;
  uint32_t* W = mem.Words();
  uint16_t* H = mem.Halves();
  const RowAddr fr = MakeRow(d.fpsm, d.fbp, d.fbw, y);
  const RowAddr zr = MakeRow(d.zpsm, d.zbp, d.fbw, y);
  const FrameKind fk = KindOf(d.fpsm);
  const FrameKind zk = KindOf(d.zpsm);
  const uint32_t ztst = d.ztst;
  const bool zread = ztst >= 2;
  const bool zwrite = !d.zmsk && ztst != 0;
  const int8_t* dither = d.dimx[y & 3];
  const int level = d.fixedLevel;
  const GsTexLevel& tl = d.levels[level];
  const float texW = TEX == 2 ? static_cast<float>(d.levels[0].w) * 65536.0f : 0.0f;
  const float texH = TEX == 2 ? static_cast<float>(d.levels[0].h) * 65536.0f : 0.0f;
  const uint32_t fbmsk32 = fk == kF24 ? (d.fbmsk | 0xFF000000u) : d.fbmsk;
  const uint32_t fbmsk16 = Mask16(d.fbmsk);
  const bool needDst = ABE || d.date || fk == kF24 || (fk == kF32 ? d.fbmsk != 0 : fbmsk16 != 0) ||
                       (d.ate && d.afail == 3);
  // (Cs - Cd) * As + Cd, the usual transparency.
  const bool normalBlend = d.blendA == 0 && d.blendB == 1 && d.blendC == 0 && d.blendD == 1;
  if (ztst == 0) return;  // NEVER
  d.stats->pixels += static_cast<uint64_t>(x1 - x0);

  for (int x = x0; x < x1; ++x) {
    uint32_t z = 0, za = 0;
    bool writeZ = zwrite;
    if (zread || zwrite) {
      const int64_t zz = a.z >> 16;
      z = zz < 0 ? 0 : zz > static_cast<int64_t>(d.zmax) ? d.zmax : static_cast<uint32_t>(zz);
      za = zr.At(x);
      if (zread) {
        const uint32_t zd = zk == kF16 ? H[za] : zk == kF24 ? (W[za] & 0xFFFFFF) : W[za];
        if (ztst == 2 ? z < zd : z <= zd) goto next;
      }
    }
    {
      int cr = std::clamp(a.r >> 16, 0, 255), cg = std::clamp(a.g >> 16, 0, 255);
      int cb = std::clamp(a.b >> 16, 0, 255), ca = std::clamp(a.a >> 16, 0, 255);
      if (TEX) {
        int32_t u, v;
        float q = 1.0f;
        if (TEX == 1) {
          u = a.u;
          v = a.v;
        } else {
          const float iq = 1.0f / a.q;
          q = a.q;
          float fu = a.s * iq * texW, fv = a.t * iq * texH;
          fu = fu < -1.0e9f ? -1.0e9f : fu > 1.0e9f ? 1.0e9f : fu;
          fv = fv < -1.0e9f ? -1.0e9f : fv > 1.0e9f ? 1.0e9f : fv;
          u = static_cast<int32_t>(fu);
          v = static_cast<int32_t>(fv);
        }
        uint32_t t;
        if (SAMP == 0) t = Fetch(d, tl, (u >> level) >> 16, (v >> level) >> 16, level);
        else if (SAMP == 1) t = SampleBilinear(d, level, u >> level, v >> level);
        else t = SampleLod(d, u, v, q);
        const int tr = t & 0xFF, tg = (t >> 8) & 0xFF, tb = (t >> 16) & 0xFF, ta = t >> 24;
        switch (d.tfx) {
          case 0:
            cr = std::min((tr * cr) >> 7, 255);
            cg = std::min((tg * cg) >> 7, 255);
            cb = std::min((tb * cb) >> 7, 255);
            if (d.tcc) ca = std::min((ta * ca) >> 7, 255);
            break;
          case 1:
            cr = tr; cg = tg; cb = tb;
            if (d.tcc) ca = ta;
            break;
          case 2:
            cr = std::min(((tr * cr) >> 7) + ca, 255);
            cg = std::min(((tg * cg) >> 7) + ca, 255);
            cb = std::min(((tb * cb) >> 7) + ca, 255);
            if (d.tcc) ca = std::min(ta + ca, 255);
            break;
          default:
            cr = std::min(((tr * cr) >> 7) + ca, 255);
            cg = std::min(((tg * cg) >> 7) + ca, 255);
            cb = std::min(((tb * cb) >> 7) + ca, 255);
            if (d.tcc) ca = ta;
            break;
        }
      }
      if (d.fge) {
        const int f = std::clamp(a.f >> 16, 0, 255);
        cr = (f * cr + (255 - f) * static_cast<int>(d.fogcol & 0xFF)) >> 8;
        cg = (f * cg + (255 - f) * static_cast<int>((d.fogcol >> 8) & 0xFF)) >> 8;
        cb = (f * cb + (255 - f) * static_cast<int>((d.fogcol >> 16) & 0xFF)) >> 8;
      }
      bool writeFb = true;
      uint32_t extraMask32 = 0, extraMask16 = 0;
      if (d.ate) {
        bool pass;
        const int ref = static_cast<int>(d.aref);
        switch (d.atst) {
          case 0: pass = false; break;
          case 1: pass = true; break;
          case 2: pass = ca < ref; break;
          case 3: pass = ca <= ref; break;
          case 4: pass = ca == ref; break;
          case 5: pass = ca >= ref; break;
          case 6: pass = ca > ref; break;
          default: pass = ca != ref; break;
        }
        if (!pass) {
          switch (d.afail) {
            case 0: goto next;
            case 1: writeZ = false; break;
            case 2: writeFb = false; break;
            default: writeZ = false; extraMask32 = 0xFF000000u; extraMask16 = 0x8000; break;
          }
        }
      }
      uint32_t fa = 0, dst = 0;
      if (writeFb) {
        fa = fr.At(x);
        if (needDst) dst = fk == kF16 ? GsExpand16(H[fa]) : W[fa];
        if (d.date && fk != kF24) {
          const bool bit = (dst >> 31) != 0;
          if (bit != d.datm) goto next;
        }
        if (ABE && normalBlend && (!d.pabe || (ca & 0x80))) {
          const int dr = static_cast<int>(dst & 0xFF), dg = static_cast<int>((dst >> 8) & 0xFF);
          const int db = static_cast<int>((dst >> 16) & 0xFF);
          cr = (((cr - dr) * ca) >> 7) + dr;
          cg = (((cg - dg) * ca) >> 7) + dg;
          cb = (((cb - db) * ca) >> 7) + db;
        } else if (ABE && (!d.pabe || (ca & 0x80))) {
          const int cs[3] = {cr, cg, cb};
          const int cd[3] = {static_cast<int>(dst & 0xFF), static_cast<int>((dst >> 8) & 0xFF),
                             static_cast<int>((dst >> 16) & 0xFF)};
          const int ad = fk == kF24 ? 0x80 : static_cast<int>(dst >> 24);
          const int c = d.blendC == 0 ? ca : d.blendC == 1 ? ad : static_cast<int>(d.fix);
          int out[3];
          for (int i = 0; i < 3; ++i) {
            const int A = d.blendA == 0 ? cs[i] : d.blendA == 1 ? cd[i] : 0;
            const int B = d.blendB == 0 ? cs[i] : d.blendB == 1 ? cd[i] : 0;
            const int D = d.blendD == 0 ? cs[i] : d.blendD == 1 ? cd[i] : 0;
            out[i] = (((A - B) * c) >> 7) + D;
          }
          cr = out[0]; cg = out[1]; cb = out[2];
        }
        if (d.dthe) {
          const int dv = dither[x & 3];
          cr += dv; cg += dv; cb += dv;
        }
        uint32_t r8, g8, b8;
        if (d.colclamp) {
          r8 = Clamp255(cr); g8 = Clamp255(cg); b8 = Clamp255(cb);
        } else {
          r8 = cr & 0xFF; g8 = cg & 0xFF; b8 = cb & 0xFF;
        }
        uint32_t a8 = static_cast<uint32_t>(ca) & 0xFF;
        if (d.fba) a8 |= 0x80;
        const uint32_t out = r8 | (g8 << 8) | (b8 << 16) | (a8 << 24);
        if (fk == kF16) {
          const uint32_t m = fbmsk16 | extraMask16;
          const uint32_t p = GsPack16(out);
          H[fa] = static_cast<uint16_t>(m ? ((H[fa] & m) | (p & ~m)) : p);
        } else {
          const uint32_t m = fbmsk32 | extraMask32;
          W[fa] = m ? ((dst & m) | (out & ~m)) : out;
        }
      }
      if (writeZ) {
        if (zk == kF16) H[za] = static_cast<uint16_t>(z);
        else if (zk == kF24) W[za] = (W[za] & 0xFF000000u) | z;
        else W[za] = z;
      }
    }
  next:
    a.r += dx.r; a.g += dx.g; a.b += dx.b; a.a += dx.a; a.f += dx.f;
    a.z += dx.z;
    if (TEX == 1) {  // wrapping, like the vector spans' 32-bit lanes
      a.u = static_cast<int32_t>(static_cast<uint32_t>(a.u) + static_cast<uint32_t>(dx.u));
      a.v = static_cast<int32_t>(static_cast<uint32_t>(a.v) + static_cast<uint32_t>(dx.v));
    }
    if (TEX == 2) { a.s += dx.s; a.t += dx.t; a.q += dx.q; }
  }
}

template <int TEX, bool ABE>
SpanFn PickSamp(const GsDraw& d) {
  if (d.perPixelLod) return &Span<TEX, 2, ABE>;
  return d.fixedBilinear ? &Span<TEX, 1, ABE> : &Span<TEX, 0, ABE>;
}

SpanFn PickSpan(const GsDraw& d, int tex) {
  if (d.fastSpans && !GsReferenceSpans())
    if (const SpanFn f = GsPickFastSpan(d, tex)) return f;
  const bool abe = d.abe;
  if (tex == 0) return abe ? &Span<0, 0, true> : &Span<0, 0, false>;
  if (tex == 1) return abe ? PickSamp<1, true>(d) : PickSamp<1, false>(d);
  return abe ? PickSamp<2, true>(d) : PickSamp<2, false>(d);
}

// The form of PickSpan's span that draws several rows a call, or nullptr.
GsRowsFn PickRows(const GsDraw& d, int tex) {
  return d.fastSpans && !GsReferenceSpans() ? GsPickFastRows(d, tex) : nullptr;
}

// PickSpan for the state as prepared, kept in the state for the next
// primitives; asked again when the choice of spans changed.
SpanFn PreparedSpan(GsDraw& d, int tex) {
  const int choice = (GsReferenceSpans() ? 1 : 0) | (GsWideSpans() ? 2 : 0);
  if (choice != d.spanChoice) {
    d.spans[0] = d.spans[1] = d.spans[2] = nullptr;
    d.rows[0] = d.rows[1] = d.rows[2] = nullptr;
    d.spanChoice = choice;
  }
  if (!d.spans[tex]) {
    d.spans[tex] = PickSpan(d, tex);
    d.rows[tex] = PickRows(d, tex);
  }
  return d.spans[tex];
}

// True when DrawRows draws a primitive of about `pixels` pixels on this
// thread alone.
inline bool DrawsOnOneThread(const GsDraw& d, int64_t pixels) {
  return !d.rowsApart || pixels < GsParallelMinPixels() || GsThreadCount() <= 1;
}

// x of a triangle's edge from p to q (q below p) on the rows Y, Y + 16, ...
// (12.4 fixed point): ceil(num / D) as CeilDiv gives it, with
// num = p.x * den + (Y - p.y) * (q.x - p.x) and D = 16 * den, stepped without
// a division: x * D - num is kept in e (0 <= e < D), and num grows by
// a * D + b (0 <= b < D) a row.
struct EdgeStep {
  int64_t x, e, D, a, b;
  EdgeStep(const GsVertex& p, const GsVertex& q, int64_t Y) {
    const int64_t den = q.y - p.y;  // > 0
    D = den * 16;
    const int64_t num = static_cast<int64_t>(p.x) * den + (Y - p.y) * (q.x - p.x);
    const int64_t S = static_cast<int64_t>(q.x - p.x) * 16;
    // The same quotients in 32 bits where every operand fits (a screen's
    // edges nearly always): the 64-bit division costs more.
    constexpr int64_t kFits = int64_t{1} << 30;
    if (D < kFits && num > -kFits && num < kFits && S > -kFits && S < kFits) {
      const int32_t n = static_cast<int32_t>(num), d = static_cast<int32_t>(D), s = static_cast<int32_t>(S);
      x = n >= 0 ? (n + d - 1) / d : -((-n) / d);
      a = s >= 0 ? s / d : -((-s + d - 1) / d);
    } else {
      x = num >= 0 ? (num + D - 1) / D : -((-num) / D);
      a = S >= 0 ? S / D : -((-S + D - 1) / D);
    }
    e = x * D - num;
    b = S - a * D;
  }
  void Step() {
    const int64_t t = b - e;
    if (t > 0) {
      x += a + 1;
      e = D - t;
    } else {
      x += a;
      e = -t;
    }
  }
};

// Calls row(state, part, y) for every row y0 <= y <= y1 of a primitive
// covering about `pixels` pixels: on this thread for small primitives, else
// on the workers too, which take bands of eight rows (aligned on y) in turn
// from a shared counter, each thread (part) with its own copy of the drawing
// state and pixel counter. Returns the number of parts.
template <class Row>
int DrawRows(GsDraw& d, int y0, int y1, int64_t pixels, Row&& row) {
  const int threads = d.rowsApart && pixels >= GsParallelMinPixels() ? GsThreadCount() : 1;
  if (threads <= 1) {
    for (int y = y0; y <= y1; ++y) row(d, 0, y);
    return 1;
  }
  struct Ctx {
    Row* row;
    int y0, y1;
    std::atomic<int> nextBand;
    GsDraw draws[kGsMaxThreads];
    Gs::Stats stats[kGsMaxThreads];
  } ctx;
  ctx.row = &row;
  ctx.y0 = y0;
  ctx.y1 = y1;
  ctx.nextBand.store(y0 >> 3);
  for (int i = 0; i < threads; ++i) {
    ctx.draws[i] = d;
    ctx.draws[i].stats = &ctx.stats[i];
  }
  GsRunParallel(threads, [](void* c, int part, int) {
    Ctx& x = *static_cast<Ctx*>(c);
    for (;;) {
      const int band = x.nextBand.fetch_add(1, std::memory_order_relaxed);
      if (band > (x.y1 >> 3)) break;
      const int a = std::max(x.y0, band << 3), b = std::min(x.y1, (band << 3) + 7);
      for (int y = a; y <= b; ++y) (*x.row)(x.draws[part], part, y);
    }
  }, &ctx);
  for (int i = 0; i < threads; ++i) {
    d.stats->pixels += ctx.stats[i].pixels;
    d.stats->fastPixels += ctx.stats[i].fastPixels;
  }
  return threads;
}

void MarkDrawn(GsDraw& d, int x0, int y0, int x1, int y1) {
  if (x1 < x0 || y1 < y0) return;
  d.mem->MarkRect(d.fpsm, d.fbp, d.fbw, x0, y0, x1, y1);
  if (!d.zmsk && d.ztst != 0) d.mem->MarkRect(d.zpsm, d.zbp, d.fbw, x0, y0, x1, y1);
}

// Attribute values of a vertex, as doubles, in the span's units.
struct VA {
  double r, g, b, a, f, z, s, t, q, u, v;
};

VA Values(const GsDraw& d, const GsVertex& v, const GsVertex& colour) {
  VA o{};
  o.r = colour.r; o.g = colour.g; o.b = colour.b; o.a = colour.a;
  o.f = v.f;
  o.z = static_cast<double>(v.z);
  if (d.tme) {
    if (d.fst) {
      o.u = v.u * 4096.0;  // 10.4 -> 16.16
      o.v = v.v * 4096.0;
    } else {
      o.s = v.s; o.t = v.t; o.q = v.q;
    }
  }
  return o;
}

__attribute__((always_inline)) inline Attr ToAttr(const VA& v) {
  Attr a;
  a.r = static_cast<int32_t>(v.r * 65536.0);
  a.g = static_cast<int32_t>(v.g * 65536.0);
  a.b = static_cast<int32_t>(v.b * 65536.0);
  a.a = static_cast<int32_t>(v.a * 65536.0);
  a.f = static_cast<int32_t>(v.f * 65536.0);
  a.z = static_cast<int64_t>(v.z * 65536.0);
  a.s = static_cast<float>(v.s);
  a.t = static_cast<float>(v.t);
  a.q = static_cast<float>(v.q);
  a.u = static_cast<int32_t>(std::clamp(v.u, -2.0e9, 2.0e9));
  a.v = static_cast<int32_t>(std::clamp(v.v, -2.0e9, 2.0e9));
  return a;
}

VA Mix(const VA& a, const VA& b, double t) {
  VA o;
  o.r = a.r + (b.r - a.r) * t; o.g = a.g + (b.g - a.g) * t; o.b = a.b + (b.b - a.b) * t;
  o.a = a.a + (b.a - a.a) * t; o.f = a.f + (b.f - a.f) * t; o.z = a.z + (b.z - a.z) * t;
  o.s = a.s + (b.s - a.s) * t; o.t = a.t + (b.t - a.t) * t; o.q = a.q + (b.q - a.q) * t;
  o.u = a.u + (b.u - a.u) * t; o.v = a.v + (b.v - a.v) * t;
  return o;
}

int TexMode(const GsDraw& d) { return d.tme ? (d.fst ? 1 : 2) : 0; }

void Pixel(GsDraw& d, int x, int y, const VA& va) {
  if (x < d.scx0 || x > d.scx1 || y < d.scy0 || y > d.scy1) return;
  const Attr a = ToAttr(va);
  Attr zero{};
  PickSpan(d, TexMode(d))(d, y, x, x + 1, a, zero);
  MarkDrawn(d, x, y, x, y);
}

}  // namespace

bool GsLodChoice(const GsDraw& d, float lod, int* level, bool* bilinear) {
  if (lod <= 0.0f) {
    *level = 0;
    *bilinear = d.mmag;
    return true;
  }
  const int maxLevel = d.levelCount - 1;
  switch (d.mmin) {
    case 0: case 1:
      *level = 0;
      *bilinear = d.mmin == 1;
      return true;
    case 2: case 4:
      *level = std::min(static_cast<int>(lod + 0.5f), maxLevel);
      *bilinear = d.mmin == 4;
      return true;
    default:
      if (std::min(static_cast<int>(lod), maxLevel) < maxLevel) return false;
      *level = maxLevel;
      *bilinear = d.mmin == 5;
      return true;
  }
}

namespace {

// With the level of detail chosen per pixel (LCM = 0): whether every pixel
// of a primitive whose vertices have these q takes the same filter and level,
// and which. q is linear across the primitive, so |q| and the level of detail
// lie between their values at the vertices when q keeps its sign; the ends
// are widened to allow for the rounding of q stepped along the spans, and
// the choice is one where both ends make the same (the choices follow each
// other in order as the level of detail grows, none comes back).
bool UniformLod(const GsDraw& d, float q0, float q1, float q2, int* level, bool* bilinear) {
  if (d.lcm) return false;  // K alone sets it: per pixel only where two levels are blended
  const bool positive = q0 > 0.0f && q1 > 0.0f && q2 > 0.0f, negative = q0 < 0.0f && q1 < 0.0f && q2 < 0.0f;
  if (!positive && !negative) return false;  // q reaches 0, or is not a number
  float lo = std::min({std::fabs(q0), std::fabs(q1), std::fabs(q2)});
  float hi = std::max({std::fabs(q0), std::fabs(q1), std::fabs(q2)});
  if (!std::isfinite(hi)) return false;
  const float slack = hi * (1.0f / 1024.0f);
  lo -= slack;
  hi += slack;
  if (!(lo > 0.0f)) return false;
  const float scale = static_cast<float>(1 << d.lshift);
  const float lodLow = -FastLog2(hi) * scale + d.k, lodHigh = -FastLog2(lo) * scale + d.k;
  int l0, l1;
  bool b0, b1;
  if (!GsLodChoice(d, lodLow, &l0, &b0) || !GsLodChoice(d, lodHigh, &l1, &b1) || l0 != l1 || b0 != b1) return false;
  *level = l0;
  *bilinear = b0;
  return true;
}

// For one primitive: when every pixel takes the same filter and level, the
// drawing state says so (and the vectorised spans draw it, where the state
// allows them) instead of the level of detail being worked out per pixel.
// Restored at the end of the primitive. The forced reference spans keep the
// per-pixel choice: they are what the choice is checked against.
class UniformLodScope {
 public:
  UniformLodScope(GsDraw& d, float q0, float q1, float q2) : d_(d) {
    if (!d.perPixelLod || !d.tme || GsReferenceSpans()) return;
    int level;
    bool bilinear;
    if (!UniformLod(d, q0, q1, q2, &level, &bilinear)) return;
    changed_ = true;
    level_ = d.fixedLevel;
    bilinear_ = d.fixedBilinear;
    fast_ = d.fastSpans;
    d.perPixelLod = false;
    d.fixedLevel = level;
    d.fixedBilinear = bilinear;
    d.fastSpans = d.fastState;
  }
  ~UniformLodScope() {
    if (!changed_) return;
    d_.perPixelLod = true;
    d_.fixedLevel = level_;
    d_.fixedBilinear = bilinear_;
    d_.fastSpans = fast_;
  }
  // Whether this primitive draws with a state other than the prepared one.
  bool Changed() const { return changed_; }
  UniformLodScope(const UniformLodScope&) = delete;
  UniformLodScope& operator=(const UniformLodScope&) = delete;

 private:
  GsDraw& d_;
  bool changed_ = false;
  int level_ = 0;
  bool bilinear_ = false, fast_ = false;
};

// q of a vertex as the spans see it: 1 where the texture is addressed by UV.
float SpanQ(const GsDraw& d, const GsVertex& v) { return d.tme && !d.fst ? v.q : 1.0f; }

}  // namespace

void GsDrawPoint(GsDraw& d, const GsVertex& v) {
  const float q = SpanQ(d, v);
  UniformLodScope lod(d, q, q, q);
  Pixel(d, (v.x + 8) >> 4, (v.y + 8) >> 4, Values(d, v, v));
}

void GsDrawLine(GsDraw& d, const GsVertex& p0, const GsVertex& p1) {
  UniformLodScope lod(d, SpanQ(d, p0), SpanQ(d, p1), SpanQ(d, p1));
  // Flat lines take the colour of the last vertex.
  VA a = Values(d, p0, d.iip ? p0 : p1), b = Values(d, p1, p1);
  const int64_t dx = p1.x - p0.x, dy = p1.y - p0.y;
  if (dx == 0 && dy == 0) return;
  if (std::llabs(dx) >= std::llabs(dy)) {
    const int xs = Ceil16(std::min(p0.x, p1.x)), xe = Ceil16(std::max(p0.x, p1.x));
    for (int x = xs; x < xe; ++x) {
      const double t = static_cast<double>(x * 16 - p0.x) / static_cast<double>(dx);
      const int y = static_cast<int>(std::floor((p0.y + t * dy + 8.0) / 16.0));
      Pixel(d, x, y, Mix(a, b, t));
    }
  } else {
    const int ys = Ceil16(std::min(p0.y, p1.y)), ye = Ceil16(std::max(p0.y, p1.y));
    for (int y = ys; y < ye; ++y) {
      const double t = static_cast<double>(y * 16 - p0.y) / static_cast<double>(dy);
      const int x = static_cast<int>(std::floor((p0.x + t * dx + 8.0) / 16.0));
      Pixel(d, x, y, Mix(a, b, t));
    }
  }
}

void GsDrawSprite(GsDraw& d, const GsVertex& v0, const GsVertex& v1) {
  int xs = Ceil16(std::min(v0.x, v1.x)), xe = Ceil16(std::max(v0.x, v1.x)) - 1;
  int ys = Ceil16(std::min(v0.y, v1.y)), ye = Ceil16(std::max(v0.y, v1.y)) - 1;
  xs = std::max(xs, d.scx0);
  xe = std::min(xe, d.scx1);
  ys = std::max(ys, d.scy0);
  ye = std::min(ye, d.scy1);
  if (xs > xe || ys > ye) return;
  Attr a{};
  a.r = v1.r << 16; a.g = v1.g << 16; a.b = v1.b << 16; a.a = v1.a << 16; a.f = v1.f << 16;
  a.z = static_cast<int64_t>(v1.z) << 16;
  a.q = 1.0f;
  Attr dx{}, dy{};
  if (d.tme) {
    // Sprites are mapped linearly between their corners.
    double u0, v0c, u1, v1c;
    if (d.fst) {
      u0 = v0.u * 4096.0; v0c = v0.v * 4096.0; u1 = v1.u * 4096.0; v1c = v1.v * 4096.0;
    } else {
      const double w = d.levels[0].w * 65536.0, h = d.levels[0].h * 65536.0;
      u0 = v0.s / v0.q * w; v0c = v0.t / v0.q * h; u1 = v1.s / v1.q * w; v1c = v1.t / v1.q * h;
    }
    const double dux = v1.x != v0.x ? (u1 - u0) * 16.0 / (v1.x - v0.x) : 0.0;
    const double dvy = v1.y != v0.y ? (v1c - v0c) * 16.0 / (v1.y - v0.y) : 0.0;
    const double ustart = u0 + (xs * 16.0 - v0.x) / 16.0 * dux;
    const double vstart = v0c + (ys * 16.0 - v0.y) / 16.0 * dvy;
    a.u = static_cast<int32_t>(std::clamp(ustart, -2.0e9, 2.0e9));
    dx.u = static_cast<int32_t>(std::clamp(dux, -2.0e9, 2.0e9));
    dy.v = static_cast<int32_t>(std::clamp(dvy, -2.0e9, 2.0e9));
    a.v = static_cast<int32_t>(std::clamp(vstart, -2.0e9, 2.0e9));
  }
  // Sprites are drawn with UV coordinates (q = 1).
  UniformLodScope lod(d, 1.0f, 1.0f, 1.0f);
  const SpanFn fn = lod.Changed() ? PickSpan(d, d.tme ? 1 : 0) : PreparedSpan(d, d.tme ? 1 : 0);
  DrawRows(d, ys, ye, static_cast<int64_t>(xe - xs + 1) * (ye - ys + 1), [&](GsDraw& dd, int, int y) {
    Attr ay = a;
    ay.v = static_cast<int32_t>(static_cast<uint32_t>(a.v) + static_cast<uint32_t>(y - ys) * static_cast<uint32_t>(dy.v));
    fn(dd, y, xs, xe + 1, ay, dx);
  });
  MarkDrawn(d, xs, ys, xe, ye);
}

void GsDrawTriangle(GsDraw& d, const GsVertex& v0, const GsVertex& v1, const GsVertex& v2) {
  const int64_t area = static_cast<int64_t>(v1.x - v0.x) * (v2.y - v0.y) -
                       static_cast<int64_t>(v2.x - v0.x) * (v1.y - v0.y);
  if (area == 0) return;
  const GsVertex* top = &v0;
  const GsVertex* mid = &v1;
  const GsVertex* bot = &v2;
  if (mid->y < top->y) std::swap(top, mid);
  if (bot->y < mid->y) std::swap(mid, bot);
  if (mid->y < top->y) std::swap(top, mid);
  int ys = std::max(Ceil16(top->y), d.scy0);
  int ye = std::min(Ceil16(bot->y) - 1, d.scy1);
  if (ys > ye) return;

  // Plane equations. Flat triangles take the colour of the last vertex.
  const GsVertex& colour = v2;
  const VA a0 = Values(d, v0, d.iip ? v0 : colour);
  const VA a1 = Values(d, v1, d.iip ? v1 : colour);
  const VA a2 = Values(d, v2, colour);
  const double X0 = v0.x / 16.0, Y0 = v0.y / 16.0;
  const double x10 = (v1.x - v0.x) / 16.0, y10 = (v1.y - v0.y) / 16.0;
  const double x20 = (v2.x - v0.x) / 16.0, y20 = (v2.y - v0.y) / 16.0;
  const double det = x10 * y20 - x20 * y10;
  const double inv = 1.0 / det;
  VA gx, gy;
  auto grad = [&](double c0, double c1, double c2, double& ddx, double& ddy) {
    const double d1 = c1 - c0, d2 = c2 - c0;
    ddx = (d1 * y20 - d2 * y10) * inv;
    ddy = (d2 * x10 - d1 * x20) * inv;
  };
  grad(a0.r, a1.r, a2.r, gx.r, gy.r);
  grad(a0.g, a1.g, a2.g, gx.g, gy.g);
  grad(a0.b, a1.b, a2.b, gx.b, gy.b);
  grad(a0.a, a1.a, a2.a, gx.a, gy.a);
  grad(a0.f, a1.f, a2.f, gx.f, gy.f);
  grad(a0.z, a1.z, a2.z, gx.z, gy.z);
  grad(a0.s, a1.s, a2.s, gx.s, gy.s);
  grad(a0.t, a1.t, a2.t, gx.t, gy.t);
  grad(a0.q, a1.q, a2.q, gx.q, gy.q);
  grad(a0.u, a1.u, a2.u, gx.u, gy.u);
  grad(a0.v, a1.v, a2.v, gx.v, gy.v);
  const Attr step = ToAttr(gx);

  // Is the middle vertex left of the long edge (top to bottom)?
  const int64_t side = static_cast<int64_t>(bot->x - top->x) * (mid->y - top->y) -
                       static_cast<int64_t>(mid->x - top->x) * (bot->y - top->y);
  const bool midLeft = side > 0;
  auto edgeX = [](const GsVertex* p, const GsVertex* q, int64_t Y) {
    const int64_t den = q->y - p->y;
    const int64_t num = static_cast<int64_t>(p->x) * den + (Y - p->y) * (q->x - p->x);
    return CeilDiv(num, den * 16);
  };
  UniformLodScope lod(d, SpanQ(d, v0), SpanQ(d, v1), SpanQ(d, v2));
  const int texMode = TexMode(d);
  const SpanFn fn = lod.Changed() ? PickSpan(d, texMode) : PreparedSpan(d, texMode);
  const GsRowsFn rowsFn = lod.Changed() ? PickRows(d, texMode) : d.rows[texMode];
  // What every row has in common, worked out once. An attribute equal at
  // the three vertices (colours and fog are bytes, never infinite or not a
  // number) has gradients of +-0, so each row's value is the vertices' own;
  // the texture coordinates the mode does not read are 0 at the vertices and
  // so on every row. The reference spans keep the evaluation of every
  // attribute on every row: the exactness tests compare the two.
  const bool general = GsReferenceSpans();
  const bool sameColour = a0.r == a1.r && a0.r == a2.r && a0.g == a1.g && a0.g == a2.g && a0.b == a1.b &&
                          a0.b == a2.b && a0.a == a1.a && a0.a == a2.a;
  const bool sameFog = a0.f == a1.f && a0.f == a2.f;
  Attr fixed{};
  fixed.r = static_cast<int32_t>(a0.r * 65536.0);
  fixed.g = static_cast<int32_t>(a0.g * 65536.0);
  fixed.b = static_cast<int32_t>(a0.b * 65536.0);
  fixed.a = static_cast<int32_t>(a0.a * 65536.0);
  fixed.f = static_cast<int32_t>(a0.f * 65536.0);
  int minXs[kGsMaxThreads], maxXs[kGsMaxThreads];
  std::fill(minXs, minXs + kGsMaxThreads, 1 << 30);
  std::fill(maxXs, maxXs + kGsMaxThreads, -1);
  const int bx0 = std::max(Ceil16(std::min({v0.x, v1.x, v2.x})), d.scx0);
  const int bx1 = std::min(Ceil16(std::max({v0.x, v1.x, v2.x})), d.scx1 + 1);
  const int64_t estimate = static_cast<int64_t>(std::max(bx1 - bx0, 0)) * (ye - ys + 1) / 2;
  // On one thread the rows are drawn in batches, in order, where the spans
  // have a form for several rows.
  constexpr int kBatch = 32;
  GsSpanRow batch[kBatch];
  int batched = 0;
  bool batching = false;
  // One row: xl0 on the long edge (top to bottom), xs0 on the short one.
  auto row = [&](GsDraw& dd, int part, int y, int xl0, int xs0) __attribute__((always_inline)) {
    int xl = midLeft ? xs0 : xl0;
    int xr = midLeft ? xl0 : xs0;
    xl = std::max(xl, d.scx0);
    xr = std::min(xr, d.scx1 + 1);
    if (xl >= xr) return;
    const double px = xl - X0, py = y - Y0;
    if (general) {
      VA at;
      at.r = a0.r + gx.r * px + gy.r * py;
      at.g = a0.g + gx.g * px + gy.g * py;
      at.b = a0.b + gx.b * px + gy.b * py;
      at.a = a0.a + gx.a * px + gy.a * py;
      at.f = a0.f + gx.f * px + gy.f * py;
      at.z = a0.z + gx.z * px + gy.z * py;
      at.s = a0.s + gx.s * px + gy.s * py;
      at.t = a0.t + gx.t * px + gy.t * py;
      at.q = a0.q + gx.q * px + gy.q * py;
      at.u = a0.u + gx.u * px + gy.u * py;
      at.v = a0.v + gx.v * px + gy.v * py;
      fn(dd, y, xl, xr, ToAttr(at), step);
    } else {
      // The same values, each worked out as above where it is not known.
      Attr at = fixed;
      if (!sameColour) {
        at.r = static_cast<int32_t>((a0.r + gx.r * px + gy.r * py) * 65536.0);
        at.g = static_cast<int32_t>((a0.g + gx.g * px + gy.g * py) * 65536.0);
        at.b = static_cast<int32_t>((a0.b + gx.b * px + gy.b * py) * 65536.0);
        at.a = static_cast<int32_t>((a0.a + gx.a * px + gy.a * py) * 65536.0);
      }
      if (!sameFog) at.f = static_cast<int32_t>((a0.f + gx.f * px + gy.f * py) * 65536.0);
      at.z = static_cast<int64_t>((a0.z + gx.z * px + gy.z * py) * 65536.0);
      if (texMode == 2) {
        at.s = static_cast<float>(a0.s + gx.s * px + gy.s * py);
        at.t = static_cast<float>(a0.t + gx.t * px + gy.t * py);
        at.q = static_cast<float>(a0.q + gx.q * px + gy.q * py);
      } else if (texMode == 1) {
        at.u = static_cast<int32_t>(std::clamp(a0.u + gx.u * px + gy.u * py, -2.0e9, 2.0e9));
        at.v = static_cast<int32_t>(std::clamp(a0.v + gx.v * px + gy.v * py, -2.0e9, 2.0e9));
      }
      if (batching) {
        batch[batched++] = GsSpanRow{y, xl, xr, at};
        if (batched == kBatch) {
          rowsFn(dd, batch, batched, step);
          batched = 0;
        }
      } else {
        fn(dd, y, xl, xr, at, step);
      }
    }
    minXs[part] = std::min(minXs[part], xl);
    maxXs[part] = std::max(maxXs[part], xr - 1);
  };
  int used = 1;
  if (DrawsOnOneThread(d, estimate)) {
    // Rows in order: the edges are stepped, each to the same x as edgeX.
    int64_t Y = static_cast<int64_t>(ys) * 16;
    EdgeStep longEdge(*top, *bot, Y);
    bool upper = Y < mid->y;
    EdgeStep shortEdge = upper ? EdgeStep(*top, *mid, Y) : EdgeStep(*mid, *bot, Y);
    batching = rowsFn != nullptr && !general;
    for (int y = ys; y <= ye; ++y, Y += 16) {
      if (upper && Y >= mid->y) {
        shortEdge = EdgeStep(*mid, *bot, Y);
        upper = false;
      }
      row(d, 0, y, static_cast<int>(longEdge.x), static_cast<int>(shortEdge.x));
      longEdge.Step();
      shortEdge.Step();
    }
    if (batched) rowsFn(d, batch, batched, step);
  } else {
    used = DrawRows(d, ys, ye, estimate, [&](GsDraw& dd, int part, int y) {
      const int64_t Y = static_cast<int64_t>(y) * 16;
      row(dd, part, y, edgeX(top, bot, Y), Y < mid->y ? edgeX(top, mid, Y) : edgeX(mid, bot, Y));
    });
  }
  int minX = 1 << 30, maxX = -1;
  for (int p = 0; p < used; ++p) {
    minX = std::min(minX, minXs[p]);
    maxX = std::max(maxX, maxXs[p]);
  }
  MarkDrawn(d, minX, ys, maxX, ye);
}

}  // namespace Host
