// The display: two read circuits take rectangles of frame buffers to the
// screen (DISPFB1/2, DISPLAY1/2), the merge circuit mixes them (PMODE) over
// the background colour (BGCOLOR), and the picture is returned as a 640 x 448
// frame as a television shows it.
//
// The visible frame starts at VCK 636 horizontally, four VCK to a picture
// pixel (2560 VCK across), and at raster line 50 of an interlaced frame or
// line 25 of a non-interlaced one. In interlaced output (SMODE2 INT = 1) the
// display rectangle's DY and DH count frame lines and the two fields are
// woven: picture line n shows frame line 50 + n, shown by the field of its
// parity (n & 1). In frame mode (FFMD = 0) each field reads the lines of its
// own parity from one buffer: frame line 50 + n reads buffer line
// (n - (DY - 50)) / (MAGV + 1) below DBY, and both fields are read from the
// registers as they are. In field mode (FFMD = 1) each field reads
// consecutive lines: frame line 50 + n reads buffer line
// ((n - (DY - 50)) / 2) / (MAGV + 1); the lines of the field now displayed
// (the CSR's FIELD bit) are read from the registers and the others are those
// the previous field showed, read out at its vertical blank (ShowField).
// Non-interlaced output counts field lines and every line is shown twice
// (line-doubled).
//
// Merging: where circuit 1 shows, it is mixed (PMODE MMOD, ALP) over the
// lower layer, which is circuit 2 where circuit 2 shows, circuit 1 itself
// where circuit 2 is on but its rectangle does not reach (so the pixel is
// circuit 1 unmixed), and the background colour where circuit 2 is off or
// SLBG selects the background.
#include <emmintrin.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/gs/Gs.h"
#include "platform/gs/GsRaster.h"
#include "platform/prof/Prof.h"

namespace Host {
namespace {

using V = __m128i;

struct Circuit {
  bool on = false;
  bool perField = false;  // field mode: a field reads consecutive buffer lines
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

// Buffer rows already read during one picture, in display order (RGBA, alpha
// as stored, 0x80 for 24-bit). The engine's two circuits read one buffer a
// line apart, so each row is read once instead of once per circuit.
class RowCache {
 public:
  static constexpr int kSlots = 4;
  // The decoded pixels [bx0, bx1) of buffer row `by` (32-bit formats, bx1 <=
  // 2048): pointer to pixel bx0.
  const uint32_t* Row(const GsMemory& mem, uint32_t psm, uint32_t fbp, uint32_t fbw, uint32_t by, uint32_t bx0,
                      uint32_t bx1) {
    for (Slot& s : slots_)
      if (s.used && s.psm == psm && s.fbp == fbp && s.fbw == fbw && s.by == by && s.bx0 <= bx0 && s.bx1 >= bx1)
        return s.px + (bx0 - s.bx0);
    // A miss reads the row together with its neighbour (by ^ 1): the two
    // share every column, so each memory line the read fetches is used whole
    // (the second circuit of the engine's flicker filter reads it next).
    Slot& s = Fill(psm, fbp, fbw, by, bx0, bx1);
    Slot& n = Fill(psm, fbp, fbw, by ^ 1, bx0, bx1);
    Read(mem, s, n);
    return s.px;
  }

 private:
  struct Slot {
    bool used = false;
    uint32_t psm = 0, fbp = 0, fbw = 0, by = 0, bx0 = 0, bx1 = 0;
    alignas(16) uint32_t px[2048 + 4];
  };
  Slot& Fill(uint32_t psm, uint32_t fbp, uint32_t fbw, uint32_t by, uint32_t bx0, uint32_t bx1) {
    Slot& s = slots_[next_];
    next_ = (next_ + 1) % kSlots;
    s.used = true;
    s.psm = psm;
    s.fbp = fbp;
    s.fbw = fbw;
    s.by = by;
    s.bx0 = bx0;
    s.bx1 = bx1;
    return s;
  }
  // Two rows of the same range, a column quad (words +0, +1, +4, +5) at a
  // time.
  static void Read(const GsMemory& mem, Slot& a, Slot& b) {
    const RowAddr ra = MakeRow(a.psm, a.fbp, a.fbw, a.by), rb = MakeRow(b.psm, b.fbp, b.fbw, b.by);
    const uint32_t* W = mem.Words();
    const V mask = _mm_set1_epi32(a.psm == PSMCT24 ? 0x00FFFFFF : -1);
    const V alpha = _mm_set1_epi32(a.psm == PSMCT24 ? static_cast<int>(0x80000000u) : 0);
    auto quad = [&](const RowAddr& r, uint32_t q) {
      const uint32_t* p = W + r.At(q);
      const V v = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const V*>(p)),
                                     _mm_loadl_epi64(reinterpret_cast<const V*>(p + 4)));
      return _mm_or_si128(_mm_and_si128(v, mask), alpha);
    };
    const uint32_t bx0 = a.bx0, bx1 = a.bx1;
    alignas(16) uint32_t head[4];
    for (uint32_t q = bx0 & ~3u; q < bx1; q += 4) {
      // The columns a few blocks ahead, which the swizzled order hides from
      // the hardware's prefetch.
      if (q + 128 < bx1) _mm_prefetch(reinterpret_cast<const char*>(W + ra.At(q + 128)), _MM_HINT_T0);
      const V pa = quad(ra, q), pb = quad(rb, q);
      if (q < bx0) {
        _mm_store_si128(reinterpret_cast<V*>(head), pa);
        for (uint32_t k = bx0 - q; k < 4; ++k) a.px[q + k - bx0] = head[k];
        _mm_store_si128(reinterpret_cast<V*>(head), pb);
        for (uint32_t k = bx0 - q; k < 4; ++k) b.px[q + k - bx0] = head[k];
      } else {
        // px has 4 spare words at the end.
        _mm_storeu_si128(reinterpret_cast<V*>(a.px + (q - bx0)), pa);
        _mm_storeu_si128(reinterpret_cast<V*>(b.px + (q - bx0)), pb);
      }
    }
  }

  Slot slots_[kSlots];
  int next_ = 0;
};

// One picture line of a circuit: returns the picture pixels it shows,
// [*x0, *x1), and a pointer to pixel *x0 (RGBA, alpha as stored with 0x80 for
// 24-bit), either into the row cache or into scratch[].
const uint32_t* ReadLine(const GsMemory& mem, const Circuit& c, int rasterLine, RowCache& rows, uint32_t* scratch,
                         int* x0, int* x1) {
  *x0 = *x1 = 0;
  if (!c.on) return scratch;
  const int r = rasterLine - c.dy;
  if (r < 0 || r >= c.dh) return scratch;
  // Picture pixels whose VCK lies in [0, DW).
  int first = 0;
  while (first < Gs::kPictureWidth && kOriginVck + first * kVckPerPixel - c.dx < 0) ++first;
  int last = Gs::kPictureWidth;
  while (last > first && kOriginVck + (last - 1) * kVckPerPixel - c.dx >= c.dw) --last;
  if (first >= last) return scratch;
  *x0 = first;
  *x1 = last;
  const uint32_t by = c.dby + static_cast<uint32_t>((c.perField ? r / 2 : r) / c.magv);
  const int vck0 = kOriginVck + first * kVckPerPixel - c.dx;
  const uint32_t bx0 = c.dbx + static_cast<uint32_t>(vck0 / c.magh);
  const int lastVck = kOriginVck + (last - 1) * kVckPerPixel - c.dx;
  const uint32_t bx1 = c.dbx + static_cast<uint32_t>(lastVck / c.magh) + 1;  // buffer pixels [bx0, bx1)
  const bool is32 = c.psm == PSMCT32 || c.psm == PSMCT24;
  if (is32 && bx1 <= 2048 && c.magh == kVckPerPixel && vck0 % c.magh == 0)
    return rows.Row(mem, c.psm, c.fbp, c.fbw, by, bx0, bx1);  // one buffer pixel per picture pixel
  // Any magnification: step the VCK a picture pixel at a time.
  const RowAddr row = MakeRow(c.psm, c.fbp, c.fbw, by);
  const uint32_t* W = mem.Words();
  const uint16_t* H = reinterpret_cast<const uint16_t*>(W);
  const int n = last - first;
  int rem = vck0 % c.magh;
  uint32_t bx = bx0;
  for (int i = 0; i < n; ++i) {
    const uint32_t a = row.At(bx & 2047);
    uint32_t p;
    if (c.psm == PSMCT32) p = W[a];
    else if (c.psm == PSMCT24) p = (W[a] & 0xFFFFFF) | 0x80000000u;
    else p = GsExpand16(H[a]);
    scratch[i] = p;
    rem += kVckPerPixel;
    while (rem >= c.magh) {
      rem -= c.magh;
      ++bx;
    }
  }
  return scratch;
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
  Prof::Scope scope(Prof::Stage::ReadOut);
  const uint64_t smode2 = ReadPriv(GsReg::SMODE2);
  if (!(smode2 & GsReg::kSmode2Int) || !(smode2 & GsReg::kSmode2Ffmd)) {
    RenderLines(out, -1);
    return;
  }
  // Field mode: this field's lines now, the previous field's as it showed them.
  const int parity = (ReadPriv(GsReg::CSR) & GsReg::kCsrField) ? 1 : 0;
  RenderLines(out, parity);
  constexpr size_t kRow = static_cast<size_t>(kPictureWidth) * 4;
  for (int oy = 1 - parity; oy < kPictureHeight; oy += 2) {
    uint8_t* o = out + oy * kRow;
    if (fields_.empty()) {
      for (int x = 0; x < kPictureWidth; ++x) {
        o[4 * x] = o[4 * x + 1] = o[4 * x + 2] = 0;
        o[4 * x + 3] = 255;
      }
    } else {
      std::memcpy(o, fields_.data() + oy * kRow, kRow);
    }
  }
}

Gs::PictureKey Gs::CurrentPictureKey() const {
  PictureKey k;
  const uint64_t smode2 = ReadPriv(GsReg::SMODE2);
  k.valid = !((smode2 & GsReg::kSmode2Int) && (smode2 & GsReg::kSmode2Ffmd));
  k.writes = mem_->Writes();
  const uint32_t regs[7] = {GsReg::PMODE,    GsReg::SMODE2,   GsReg::DISPFB1, GsReg::DISPLAY1,
                            GsReg::DISPFB2, GsReg::DISPLAY2, GsReg::BGCOLOR};
  for (int i = 0; i < 7; ++i) k.regs[i] = ReadPriv(regs[i]);
  return k;
}

void Gs::BeginField(int parity) {
  uint64_t& csr = priv_[0x100];
  csr = parity & 1 ? csr | GsReg::kCsrField : csr & ~GsReg::kCsrField;
}

void Gs::ShowField() {
  const uint64_t smode2 = ReadPriv(GsReg::SMODE2);
  if (!(smode2 & GsReg::kSmode2Int) || !(smode2 & GsReg::kSmode2Ffmd)) return;
  if (fields_.empty()) {
    fields_.assign(static_cast<size_t>(kPictureWidth) * kPictureHeight * 4, 0);
    for (size_t i = 3; i < fields_.size(); i += 4) fields_[i] = 255;
  }
  RenderLines(fields_.data(), (ReadPriv(GsReg::CSR) & GsReg::kCsrField) ? 1 : 0);
}

void Gs::ClearFields() { fields_.clear(); }

void Gs::RenderLines(uint8_t* out, int parity) const {
  const uint64_t pmode = ReadPriv(GsReg::PMODE);
  const uint64_t smode2 = ReadPriv(GsReg::SMODE2);
  const bool interlaced = smode2 & 1;
  Circuit c1 = Decode(Bits(pmode, 0, 1), ReadPriv(GsReg::DISPFB1), ReadPriv(GsReg::DISPLAY1));
  Circuit c2 = Decode(Bits(pmode, 1, 1), ReadPriv(GsReg::DISPFB2), ReadPriv(GsReg::DISPLAY2));
  c1.perField = c2.perField = interlaced && (smode2 & GsReg::kSmode2Ffmd);
  const bool mmod = Bits(pmode, 5, 1), slbg = Bits(pmode, 7, 1);
  const uint32_t alp = Bits(pmode, 8, 8);
  const uint64_t bg = ReadPriv(GsReg::BGCOLOR);
  const uint32_t bgc = static_cast<uint32_t>(bg & 0xFFFFFF);

  // Per picture: the rows read so far and the circuits' scratch lines (kept
  // off the stack: the cache is large).
  struct Work {
    RowCache rows;
    alignas(16) uint32_t s1[kPictureWidth], s2[kPictureWidth], low[kPictureWidth];
  };
  const std::unique_ptr<Work> work(new Work);
  uint32_t* const low = work->low;
  int lastRaster = -1;
  for (int oy = parity < 0 ? 0 : parity; oy < kPictureHeight; oy += parity < 0 ? 1 : 2) {
    const int raster = interlaced ? 50 + oy : 25 + oy / 2;
    uint8_t* o = out + static_cast<size_t>(oy) * kPictureWidth * 4;
    if (raster == lastRaster) {  // a line-doubled line: the same as the one above
      std::memcpy(o, o - kPictureWidth * 4, kPictureWidth * 4);
      continue;
    }
    lastRaster = raster;
    int a1, b1, a2, b2;
    // The lower layer: read circuit 2 or the background colour. (Circuit 2
    // first: its line is copied before circuit 1's read may reuse the cache
    // slot it lies in.)
    const uint32_t* l2 = ReadLine(*mem_, c2, raster, work->rows, work->s2, &a2, &b2);
    if (slbg) a2 = b2 = 0;
    std::fill(low, low + a2, bgc);
    std::copy(l2, l2 + (b2 - a2), low + a2);
    std::fill(low + b2, low + kPictureWidth, bgc);
    // top[x - a1] is circuit 1's pixel x.
    const uint32_t* top = ReadLine(*mem_, c1, raster, work->rows, work->s1, &a1, &b1);
    // Where circuit 2 is on but its rectangle does not reach, circuit 1 is
    // shown unmixed rather than mixed with the background. Two circuits
    // reading one buffer a pixel and a line apart (the engine's flicker
    // filter) leave circuit 1 alone in column 0 and the last line; mixed
    // with black there, the picture had an edge at half brightness.
    if (c2.on && !slbg) {
      const int left = std::min(b1, a2), right = std::max(a1, b2);
      if (left > a1) std::copy(top, top + (left - a1), low + a1);
      if (right < b1) std::copy(top + (right - a1), top + (b1 - a1), low + right);
    }
    int x = 0;
    auto copyLower = [&](int end) {
      for (; x < end; ++x) {
        const uint32_t p = low[x] | 0xFF000000u;
        std::memcpy(o + x * 4, &p, 4);
      }
    };
    copyLower(a1);
    for (; x + 4 <= b1; x += 4) {
      const V t = _mm_loadu_si128(reinterpret_cast<const V*>(top + (x - a1)));
      const V lower = _mm_loadu_si128(reinterpret_cast<const V*>(low + x));
      _mm_storeu_si128(reinterpret_cast<V*>(o + x * 4), Merge4(t, lower, mmod, alp));
    }
    if (x < b1) {
      alignas(16) uint32_t t[4] = {}, l[4] = {}, m[4];
      const int n = b1 - x;
      std::memcpy(t, top + (x - a1), n * 4u);
      std::memcpy(l, low + x, n * 4u);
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
