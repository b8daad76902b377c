/*
 * Builds the GS and DMA packets that put a decoded picture on the interlaced display. Each helper
 * writes one quadword, or a run of them, at p and returns the place after it, so calls chain in
 * the order the hardware will read them. setDrawEnv makes the fixed drawing state, while
 * dispSetTags makes two DMA chains per picture, one for each field. The first chain uploads the
 * texture that both draw from, so it has to run before the second.
 */
#include "frontend/movie/MoviePackets.h"

#include <cstring>

#include "platform/gs/GsRegs.h"
#include "platform/dma/Dma.h"

namespace Movie {
namespace {

// Masks v to its width before shifting, so an oversized or negative value cannot spill into
// neighbouring fields.
constexpr uint64_t F(uint64_t v, unsigned lo, unsigned bits) { return (v & ((1ull << bits) - 1)) << lo; }

// One A+D quadword, as two 64-bit halves: the value in the low half, the register's address in the
// high one.
Qw* AD(Qw* p, uint32_t reg, uint64_t value) {
  p[0] = value;
  p[1] = reg;
  return p + 2;
}

constexpr int kAD = 0xE;  // the A+D register descriptor
constexpr int kSprite = 6;

}  // namespace

// A negative prim leaves the PRE bit clear, so the tag does not touch the PRIM register. nreg is
// four bits wide, and the GIF reads 0 there as 16 descriptors.
Qw* setGIFtag(Qw* p, int nloop, int eop, int prim, int flg, int nreg, uint64_t regs) {
  p[0] = F(static_cast<uint64_t>(nloop), 0, 15) | F(static_cast<uint64_t>(eop), 15, 1) |
         (prim >= 0 ? F(1, 46, 1) | F(static_cast<uint64_t>(prim), 47, 11) : 0) |
         F(static_cast<uint64_t>(flg), 58, 2) | F(static_cast<uint64_t>(nreg), 60, 4);
  p[1] = regs;
  return p + 2;
}

// The ids used here are 1 (cnt: the data follows the tag), 3 (ref: the data is at addr) and 7
// (end). qwc counts quadwords and leaves out the tag itself.
Qw* setDMAscTag(Qw* p, int qwc, int id, int irq, uint32_t addr) {
  p[0] = F(static_cast<uint64_t>(qwc), 0, 16) | F(static_cast<uint64_t>(id), 28, 3) |
         F(static_cast<uint64_t>(irq), 31, 1) | F(addr, 32, 31);
  p[1] = 0;
  return p + 2;
}

Qw* setTRXDIR(Qw* p, int xdir) { return AD(p, Host::GsReg::TRXDIR, F(static_cast<uint64_t>(xdir), 0, 2)); }

Qw* setTRXREG(Qw* p, int w, int h) {
  return AD(p, Host::GsReg::TRXREG, F(static_cast<uint64_t>(w), 0, 12) | F(static_cast<uint64_t>(h), 32, 12));
}

Qw* setTRXPOS(Qw* p, int sx, int sy, int dx, int dy) {
  return AD(p, Host::GsReg::TRXPOS,
            F(static_cast<uint64_t>(sx), 0, 11) | F(static_cast<uint64_t>(sy), 16, 11) |
                F(static_cast<uint64_t>(dx), 32, 11) | F(static_cast<uint64_t>(dy), 48, 11));
}

Qw* setBITBLTBUF(Qw* p, int dbp, int dbw, int dpsm) {
  return AD(p, Host::GsReg::BITBLTBUF,
            F(static_cast<uint64_t>(dbp), 32, 14) | F(static_cast<uint64_t>(dbw), 48, 6) |
                F(static_cast<uint64_t>(dpsm), 56, 6));
}

Qw* setCLAMP_1(Qw* p, int wms, int wmt) {
  return AD(p, Host::GsReg::CLAMP_1, F(static_cast<uint64_t>(wms), 0, 2) | F(static_cast<uint64_t>(wmt), 2, 2));
}

// With ac at 1 the drawing attributes come from the PRIM register, which is where setPRIM puts
// texturing and UV mode.
Qw* setPRMODECONT(Qw* p, int ac) { return AD(p, Host::GsReg::PRMODECONT, F(static_cast<uint64_t>(ac), 0, 1)); }

Qw* setXYOFFSET_1(Qw* p, int ofx, int ofy) {
  return AD(p, Host::GsReg::XYOFFSET_1, F(static_cast<uint64_t>(ofx), 0, 16) | F(static_cast<uint64_t>(ofy), 32, 16));
}

Qw* setSCISSOR_1(Qw* p, int x0, int x1, int y0, int y1) {
  return AD(p, Host::GsReg::SCISSOR_1,
            F(static_cast<uint64_t>(x0), 0, 11) | F(static_cast<uint64_t>(x1), 16, 11) |
                F(static_cast<uint64_t>(y0), 32, 11) | F(static_cast<uint64_t>(y1), 48, 11));
}

Qw* setTEST_1(Qw* p) { return AD(p, Host::GsReg::TEST_1, 0); }

Qw* setZBUF_1(Qw* p, int zbp, int psm, int zmsk) {
  return AD(p, Host::GsReg::ZBUF_1,
            F(static_cast<uint64_t>(zbp), 0, 9) | F(static_cast<uint64_t>(psm), 24, 4) |
                F(static_cast<uint64_t>(zmsk), 32, 1));
}

Qw* setFRAME_1(Qw* p, int fbp, int fbw, int psm, uint32_t fbmsk) {
  return AD(p, Host::GsReg::FRAME_1,
            F(static_cast<uint64_t>(fbp), 0, 9) | F(static_cast<uint64_t>(fbw), 16, 6) |
                F(static_cast<uint64_t>(psm), 24, 6) | F(fbmsk, 32, 32));
}

Qw* setTEX0_1(Qw* p, int tbp, int tbw, int psm, int tw, int th, int tcc, int tfx) {
  return AD(p, Host::GsReg::TEX0_1,
            F(static_cast<uint64_t>(tbp), 0, 14) | F(static_cast<uint64_t>(tbw), 14, 6) |
                F(static_cast<uint64_t>(psm), 20, 6) | F(static_cast<uint64_t>(tw), 26, 4) |
                F(static_cast<uint64_t>(th), 30, 4) | F(static_cast<uint64_t>(tcc), 34, 1) |
                F(static_cast<uint64_t>(tfx), 35, 2));
}

Qw* setTEX1_1(Qw* p, int mmag, int mmin) {
  return AD(p, Host::GsReg::TEX1_1, F(static_cast<uint64_t>(mmag), 5, 1) | F(static_cast<uint64_t>(mmin), 6, 3));
}

Qw* setTEXFLUSH(Qw* p) { return AD(p, Host::GsReg::TEXFLUSH, 0); }

Qw* setXYZ2(Qw* p, int x, int y, int z) {
  return AD(p, Host::GsReg::XYZ2,
            F(static_cast<uint64_t>(x), 0, 16) | F(static_cast<uint64_t>(y), 16, 16) |
                F(static_cast<uint32_t>(z), 32, 32));
}

// Q is fixed at 1.0, stored as its float bits.
Qw* setRGBAQ(Qw* p, int r, int g, int b, int a) {
  const float q = 1.0f;
  uint32_t qbits;
  std::memcpy(&qbits, &q, 4);
  return AD(p, Host::GsReg::RGBAQ,
            F(static_cast<uint64_t>(r), 0, 8) | F(static_cast<uint64_t>(g), 8, 8) |
                F(static_cast<uint64_t>(b), 16, 8) | F(static_cast<uint64_t>(a), 24, 8) | F(qbits, 32, 32));
}

Qw* setUV(Qw* p, int u, int v) {
  return AD(p, Host::GsReg::UV, F(static_cast<uint64_t>(u), 0, 14) | F(static_cast<uint64_t>(v), 16, 14));
}

Qw* setPRIM(Qw* p, int prim, int tme, int fst) {
  return AD(p, Host::GsReg::PRIM,
            F(static_cast<uint64_t>(prim), 0, 3) | F(static_cast<uint64_t>(tme), 4, 1) |
                F(static_cast<uint64_t>(fst), 8, 1));
}

// The rectangle is in whole pixels; XYZ2 takes sixteenths, hence the factor of 16. The second
// corner is exclusive, at x + w and y + h.
Qw* setFlatRect(Qw* p, const Rect& r, int red, int green, int blue, int alpha) {
  p = setPRIM(p, kSprite, 0, 0);
  p = setRGBAQ(p, red, green, blue, alpha);
  p = setXYZ2(p, r.x * 16, r.y * 16, 0);
  return setXYZ2(p, (r.x + r.w) * 16, (r.y + r.h) * 16, 0);
}

// src16 is already in sixteenths of a texel, so that callers can start between texels, while dst
// is in whole pixels.
Qw* setTexRect(Qw* p, const Rect& src16, const Rect& dst) {
  p = setPRIM(p, kSprite, 1, 1);
  // 128 stands for 1.0 when the texture is modulated by the vertex colour, so the picture keeps
  // its own colours.
  p = setRGBAQ(p, 128, 128, 128, 128);
  p = setUV(p, src16.x, src16.y);
  p = setXYZ2(p, dst.x * 16, dst.y * 16, 0);
  p = setUV(p, src16.x + src16.w, src16.y + src16.h);
  return setXYZ2(p, (dst.x + dst.w) * 16, (dst.y + dst.h) * 16, 0);
}

Qw* setDrawEnv(Qw* p, int fbp0) {
  // The loop count must equal the number of registers written below, eight including the final
  // TEXFLUSH.
  p = setGIFtag(p, 8, 1, -1, 0, 1, kAD);
  p = setPRMODECONT(p, 1);
  p = setFRAME_1(p, fbp0, kFbw, Host::PSMCT32, 0);
  p = setTEST_1(p);
  // Depth is neither tested nor written: the buffer at ZBP stays untouched.
  p = setZBUF_1(p, 0, 0, 1);
  p = setSCISSOR_1(p, 0, kFieldWidth - 1, 0, 2 * kFieldHeight - 1);
  p = setXYOFFSET_1(p, 0, 0);
  p = setCLAMP_1(p, 1, 1);
  return setTEXFLUSH(p);
}

bool dispSetTags(VoTag* tag, const void* picture, int w, int h, int fbp0, int fbp1) {
  // The picture is cut into 16 x 16 macroblocks, so sizes that are not whole multiples are refused
  // before anything is written to the tag.
  if (w <= 0 || h <= 0 || w > 720 || h > 480 || w % 16 || h % 16) return false;
  uint32_t base = 0;
  if (!Host::Dma::DmaAddress(picture, base)) return false;
  const int mbw = w / 16, mbh = h / 16;
  // The picture's place: centred, in the field's lines.
  const int x0 = (kFieldWidth - w) / 2, y0 = (2 * kFieldHeight - h) / 4;

  for (int field = 0; field < 2; ++field) {
    Qw* p = reinterpret_cast<Qw*>(tag->v[field]);
    if (field == 0) {
      // Upload: the transfer's buffer and size once, then one transfer per
      // macroblock into the texture area.
      p = setDMAscTag(p, 3, 1, 0, 0);
      p = setGIFtag(p, 2, 0, -1, 0, 1, kAD);
      p = setBITBLTBUF(p, kTexBlock, kFbw, Host::PSMCT32);
      p = setTRXREG(p, 16, 16);
      for (int my = 0; my < mbh; ++my) {
        for (int mx = 0; mx < mbw; ++mx) {
          // Macroblocks lie row by row, 1,024 bytes each (16 * 16 pixels of 4 bytes). In a picture
          // 45 wide, column 2 of row 1 is number 47, at byte 48,128.
          const uint32_t data = base + static_cast<uint32_t>((my * mbw + mx) * 1024);
          // Four quadwords: a GIF tag, two registers and the image tag, whose data comes by the
          // ref tag after it.
          p = setDMAscTag(p, 4, 1, 0, 0);
          p = setGIFtag(p, 2, 0, -1, 0, 1, kAD);
          p = setTRXPOS(p, 0, 0, mx * 16, my * 16);
          // Writing TRXDIR starts the transfer, so the position must be set before it.
          p = setTRXDIR(p, 0);
          // Image mode with 64 quadwords, one macroblock, which must match the count in the ref
          // tag below.
          p = setGIFtag(p, 64, 0, -1, 2, 0, 0);
          p = setDMAscTag(p, 64, 3, 0, data);
        }
      }
    }
    // Draw: every second texture line into the field buffer, the even lines
    // into the first field, the odd ones (one texture line lower) into the
    // second. Pixels sample at their corner and bilinear filtering at texel
    // centres, so starting half a texel in lands every sample on a texel.
    Qw* head = p;
    // Leaves room for the DMA tag, which is filled in once the length of the draw is known.
    p += 2;
    // Eleven registers: four of set-up, six from setTexRect and the last TEXFLUSH. Adding a
    // register below means raising this count. EOP is set here and not on the upload tags, so the
    // packet ends with the draw.
    p = setGIFtag(p, 11, 1, -1, 0, 1, kAD);
    p = setTEXFLUSH(p);  // the uploads are done before the texture is read
    p = setFRAME_1(p, field == 0 ? fbp0 : fbp1, kFbw, Host::PSMCT32, 0);
    // The size fields are powers of two: 10 and 10 declare a texture of 1,024 x 1,024, large
    // enough for the biggest picture accepted.
    p = setTEX0_1(p, kTexBlock, kFbw, Host::PSMCT32, 10, 10, 1, 0);
    p = setTEX1_1(p, 1, 1);
    // The source spans h texel rows over h / 2 lines, a step of two rows a line. Starting at 8
    // sixteenths samples rows 0, 2, 4 at their centres, and starting at 24 samples rows 1, 3, 5.
    p = setTexRect(p, Rect{8, field == 0 ? 8 : 24, w * 16, h * 16}, Rect{x0, y0, w, h / 2});
    p = setTEXFLUSH(p);
    // Two 64-bit words make a quadword and the tag does not count itself: 26 words from head are
    // 13 quadwords, so the count is 12, the GIF tag and its eleven registers.
    setDMAscTag(head, static_cast<int>((p - head) / 2 - 1), 1, 0, 0);
    // An empty end tag stops the DMA channel; without it the chain would run on into whatever
    // follows.
    setDMAscTag(p, 0, 7, 0, 0);
  }
  return true;
}

}  // namespace Movie
