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
#include <algorithm>

#include "platform/gs/Gs.h"
#include "platform/gs/GsRaster.h"

namespace Host {
namespace {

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
// with 0x80 for 24-bit), setting covered[] for the pixels it shows.
void ReadLine(const GsMemory& mem, const Circuit& c, int rasterLine, uint32_t* line, bool* covered) {
  std::fill(covered, covered + Gs::kPictureWidth, false);
  if (!c.on) return;
  const int r = rasterLine - c.dy;
  if (r < 0 || r >= c.dh) return;
  const uint32_t by = c.dby + static_cast<uint32_t>(r / c.magv);
  const RowAddr row = MakeRow(c.psm, c.fbp, c.fbw, by);
  const uint32_t* W = mem.Words();
  const uint16_t* H = reinterpret_cast<const uint16_t*>(W);
  for (int ox = 0; ox < Gs::kPictureWidth; ++ox) {
    const int vck = kOriginVck + ox * kVckPerPixel - c.dx;
    if (vck < 0 || vck >= c.dw) continue;
    const uint32_t bx = c.dbx + static_cast<uint32_t>(vck / c.magh);
    const uint32_t a = row.At(bx & 2047);
    uint32_t p;
    if (c.psm == PSMCT32) p = W[a];
    else if (c.psm == PSMCT24) p = (W[a] & 0xFFFFFF) | 0x80000000u;
    else p = GsExpand16(H[a]);
    line[ox] = p;
    covered[ox] = true;
  }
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

  uint32_t l1[kPictureWidth], l2[kPictureWidth];
  bool k1[kPictureWidth], k2[kPictureWidth];
  for (int oy = 0; oy < kPictureHeight; ++oy) {
    const int raster = interlaced ? 50 + oy : 25 + oy / 2;
    ReadLine(*mem_, c1, raster, l1, k1);
    ReadLine(*mem_, c2, raster, l2, k2);
    uint8_t* o = out + static_cast<size_t>(oy) * kPictureWidth * 4;
    for (int ox = 0; ox < kPictureWidth; ++ox, o += 4) {
      const uint32_t lower = (!slbg && k2[ox]) ? l2[ox] : bgc;
      uint32_t pix = lower;
      if (k1[ox]) {
        const uint32_t top = l1[ox];
        const uint32_t a = mmod ? alp : std::min<uint32_t>((top >> 24) * 2, 255);
        uint32_t res = 0;
        for (int ch = 0; ch < 3; ++ch) {
          const uint32_t t = (top >> (ch * 8)) & 0xFF, l = (lower >> (ch * 8)) & 0xFF;
          res |= ((t * a + l * (255 - a) + 127) / 255) << (ch * 8);
        }
        pix = res;
      }
      o[0] = static_cast<uint8_t>(pix);
      o[1] = static_cast<uint8_t>(pix >> 8);
      o[2] = static_cast<uint8_t>(pix >> 16);
      o[3] = 255;
    }
  }
}

std::vector<uint8_t> Gs::Picture() const {
  std::vector<uint8_t> v(static_cast<size_t>(kPictureWidth) * kPictureHeight * 4);
  RenderPicture(v.data());
  return v;
}

}  // namespace Host
