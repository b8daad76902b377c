// The display: two read circuits take rectangles of frame buffers to the
// screen (DISPFB1/2, DISPLAY1/2), the merge circuit mixes them (PMODE) over
// the background colour (BGCOLOR), and the picture is returned as a 640 x 448
// frame as a television shows it.
//
// The visible frame starts at VCK 636 horizontally, four VCK to a picture
// pixel (2560 VCK across), and at raster line 50 of an interlaced frame or
// line 25 of a non-interlaced one. In interlaced output (SMODE2 INT = 1) the
// display rectangle's DY and DH count frame lines and the two fields are
// woven: picture line n shows frame line 50 + n, which reads buffer line
// (n - (DY - 50)) / (MAGV + 1) below DBY; in frame mode each field reads every
// other buffer line and in field mode each field reads the lines of its own
// parity, which woven give the same picture. Non-interlaced output counts
// field lines and every line is shown twice (line-doubled).
//
// Merging: where circuit 1 shows, it is mixed (PMODE MMOD, ALP) over the
// lower layer, which is circuit 2 where circuit 2 shows, circuit 1 itself
// where circuit 2 is on but its rectangle does not reach (so the pixel is
// circuit 1 unmixed), and the background colour where circuit 2 is off or
// SLBG selects the background.
#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "platform/gs/Gs.h"
#include "platform/gs/GsRaster.h"

namespace Host {
namespace {

using V = __m128i;

struct Circuit {
  bool on = false;
  uint32_t fbp, fbw, psm, dbx, dby;
  int dx, dy, magh, magv, dw, dh;
};

Circuit Decode(bool enabled, uint64_t dispfb, uint64_t display) {
  Circuit c;
  c.on = enabled;
  c.fbp = Bits(dispfb, 0, 9) * 32;
  c.fbw = Bits(dispfb, 9, 6);
  c.psm = Bits(dispfb, 15, 5);
  c.dbx = Bits(dispfb, 32, 11);
  c.dby = Bits(dispfb, 43, 11);
  c.dx = static_cast<int>(Bits(display, 0, 12));
  c.dy = static_cast<int>(Bits(display, 12, 11));
  c.magh = static_cast<int>(Bits(display, 23, 4)) + 1;
  c.magv = static_cast<int>(Bits(display, 27, 2)) + 1;
  c.dw = static_cast<int>(Bits(display, 32, 12)) + 1;
  c.dh = static_cast<int>(Bits(display, 44, 11)) + 1;
  if (c.psm != PSMCT32 && c.psm != PSMCT24 && c.psm != PSMCT16 && c.psm != PSMCT16S) c.psm = PSMCT32;
  return c;
}

constexpr int kOriginVck = 636;
constexpr int kVckPerPixel = 4;

// Reads one picture line of a circuit into line[] (RGBA, alpha as stored
// with 0x80 for 24-bit) and returns the picture pixels it shows, [*x0, *x1).
void ReadLine(const GsMemory& mem, const Circuit& c, int rasterLine, uint32_t* line, int* x0, int* x1) {
  *x0 = *x1 = 0;
  if (!c.on) return;
  const int r = rasterLine - c.dy;
  if (r < 0 || r >= c.dh) return;
  // Picture pixels whose VCK lies in [0, DW).
  int first = 0;
  while (first < Gs::kPictureWidth && kOriginVck + first * kVckPerPixel - c.dx < 0) ++first;
  int last = Gs::kPictureWidth;
  while (last > first && kOriginVck + (last - 1) * kVckPerPixel - c.dx >= c.dw) --last;
  if (first >= last) return;
  *x0 = first;
  *x1 = last;
  const uint32_t by = c.dby + static_cast<uint32_t>(r / c.magv);
  const RowAddr row = MakeRow(c.psm, c.fbp, c.fbw, by);
  const uint32_t* W = mem.Words();
  const uint16_t* H = reinterpret_cast<const uint16_t*>(W);
  const int vck0 = kOriginVck + first * kVckPerPixel - c.dx;
  const uint32_t bx0 = c.dbx + static_cast<uint32_t>(vck0 / c.magh);
  const int lastVck = kOriginVck + (last - 1) * kVckPerPixel - c.dx;
  const uint32_t bx1 = c.dbx + static_cast<uint32_t>(lastVck / c.magh) + 1;  // buffer pixels [bx0, bx1)
  const bool is32 = c.psm == PSMCT32 || c.psm == PSMCT24;
  uint32_t* out = line + first;
  const int n = last - first;
  if (is32 && bx1 <= 2048 && c.magh == kVckPerPixel && vck0 % c.magh == 0) {
    // One buffer pixel per picture pixel: read the row a column quad
    // (words +0, +1, +4, +5) at a time.
    const V mask = _mm_set1_epi32(c.psm == PSMCT24 ? 0x00FFFFFF : -1);
    const V alpha = _mm_set1_epi32(c.psm == PSMCT24 ? static_cast<int>(0x80000000u) : 0);
    alignas(16) uint32_t quad[4];
    uint32_t bx = bx0;
    int i = 0;
    while (i < n) {
      const uint32_t q = bx & ~3u;
      const uint32_t* p = W + row.At(q);
      const V v = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const V*>(p)),
                                     _mm_loadl_epi64(reinterpret_cast<const V*>(p + 4)));
      const V px = _mm_or_si128(_mm_and_si128(v, mask), alpha);
      if (bx == q && i + 4 <= n) {
        _mm_storeu_si128(reinterpret_cast<V*>(out + i), px);
        i += 4;
        bx += 4;
      } else {
        _mm_store_si128(reinterpret_cast<V*>(quad), px);
        for (uint32_t k = bx - q; k < 4 && i < n; ++k, ++i, ++bx) out[i] = quad[k];
      }
    }
    return;
  }
  // Any magnification: step the VCK a picture pixel at a time.
  int rem = vck0 % c.magh;
  uint32_t bx = bx0;
  for (int i = 0; i < n; ++i) {
    const uint32_t a = row.At(bx & 2047);
    uint32_t p;
    if (c.psm == PSMCT32) p = W[a];
    else if (c.psm == PSMCT24) p = (W[a] & 0xFFFFFF) | 0x80000000u;
    else p = GsExpand16(H[a]);
    out[i] = p;
    rem += kVckPerPixel;
    while (rem >= c.magh) {
      rem -= c.magh;
      ++bx;
    }
  }
}

// (t * a + l * (255 - a) + 127) / 255 per colour channel, four pixels at a
// time; alpha comes out as 255.
inline V Merge4(V top, V lower, bool fixedAlpha, uint32_t alp) {
  const V zero = _mm_setzero_si128();
  const V k255 = _mm_set1_epi16(255), k127 = _mm_set1_epi16(127), div = _mm_set1_epi16(static_cast<short>(0x8081));
  V res[2];
  for (int h = 0; h < 2; ++h) {
    const V t = h ? _mm_unpackhi_epi8(top, zero) : _mm_unpacklo_epi8(top, zero);
    const V l = h ? _mm_unpackhi_epi8(lower, zero) : _mm_unpacklo_epi8(lower, zero);
    V a;
    if (fixedAlpha) {
      a = _mm_set1_epi16(static_cast<short>(alp));
    } else {
      a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(t, 0xFF), 0xFF);
      a = _mm_min_epi16(_mm_add_epi16(a, a), k255);
    }
    const V x = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(t, a), _mm_mullo_epi16(l, _mm_sub_epi16(k255, a))), k127);
    res[h] = _mm_srli_epi16(_mm_mulhi_epu16(x, div), 7);
  }
  return _mm_or_si128(_mm_packus_epi16(res[0], res[1]), _mm_set1_epi32(static_cast<int>(0xFF000000u)));
}

}  // namespace

void Gs::RenderPicture(uint8_t* out) const {
  const uint64_t pmode = ReadPriv(GsReg::PMODE);
  const uint64_t smode2 = ReadPriv(GsReg::SMODE2);
  const bool interlaced = smode2 & 1;
  const Circuit c1 = Decode(Bits(pmode, 0, 1), ReadPriv(GsReg::DISPFB1), ReadPriv(GsReg::DISPLAY1));
  const Circuit c2 = Decode(Bits(pmode, 1, 1), ReadPriv(GsReg::DISPFB2), ReadPriv(GsReg::DISPLAY2));
  const bool mmod = Bits(pmode, 5, 1), slbg = Bits(pmode, 7, 1);
  const uint32_t alp = Bits(pmode, 8, 8);
  const uint64_t bg = ReadPriv(GsReg::BGCOLOR);
  const uint32_t bgc = static_cast<uint32_t>(bg & 0xFFFFFF);

  alignas(16) uint32_t l1[kPictureWidth], l2[kPictureWidth];
  for (int oy = 0; oy < kPictureHeight; ++oy) {
    const int raster = interlaced ? 50 + oy : 25 + oy / 2;
    int a1, b1, a2, b2;
    ReadLine(*mem_, c1, raster, l1, &a1, &b1);
    ReadLine(*mem_, c2, raster, l2, &a2, &b2);
    // The lower layer: read circuit 2 or the background colour.
    if (slbg) a2 = b2 = 0;
    std::fill(l2, l2 + a2, bgc);
    std::fill(l2 + b2, l2 + kPictureWidth, bgc);
    // Where circuit 2 is on but its rectangle does not reach, circuit 1 is
    // shown unmixed rather than mixed with the background. Two circuits
    // reading one buffer a pixel and a line apart (the engine's flicker
    // filter) leave circuit 1 alone in column 0 and the last line; mixed
    // with black there, the picture had an edge at half brightness.
    if (c2.on && !slbg) {
      const int left = std::min(b1, a2), right = std::max(a1, b2);
      if (left > a1) std::copy(l1 + a1, l1 + left, l2 + a1);
      if (right < b1) std::copy(l1 + right, l1 + b1, l2 + right);
    }
    uint8_t* o = out + static_cast<size_t>(oy) * kPictureWidth * 4;
    int x = 0;
    auto copyLower = [&](int end) {
      for (; x < end; ++x) {
        const uint32_t p = l2[x] | 0xFF000000u;
        std::memcpy(o + x * 4, &p, 4);
      }
    };
    copyLower(a1);
    for (; x + 4 <= b1; x += 4) {
      const V top = _mm_loadu_si128(reinterpret_cast<const V*>(l1 + x));
      const V lower = _mm_loadu_si128(reinterpret_cast<const V*>(l2 + x));
      _mm_storeu_si128(reinterpret_cast<V*>(o + x * 4), Merge4(top, lower, mmod, alp));
    }
    if (x < b1) {
      alignas(16) uint32_t t[4] = {}, l[4] = {}, m[4];
      const int n = b1 - x;
      std::memcpy(t, l1 + x, n * 4u);
      std::memcpy(l, l2 + x, n * 4u);
      _mm_store_si128(reinterpret_cast<V*>(m),
                      Merge4(_mm_load_si128(reinterpret_cast<const V*>(t)), _mm_load_si128(reinterpret_cast<const V*>(l)),
                             mmod, alp));
      std::memcpy(o + x * 4, m, n * 4u);
      x = b1;
    }
    copyLower(kPictureWidth);
  }
}

std::vector<uint8_t> Gs::Picture() const {
  std::vector<uint8_t> v(static_cast<size_t>(kPictureWidth) * kPictureHeight * 4);
  RenderPicture(v.data());
  return v;
}

}  // namespace Host
