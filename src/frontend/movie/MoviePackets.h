// The movie player's GIF and DMA packet writers, and the display chains
// that upload a decoded picture and draw its two fields. Internal to the
// movie library (MoviePlayer.cpp and its tests).
//
// Each writer fills one 16-byte quadword at `p` (two 64-bit words: a GIF
// tag, a DMA source-chain tag, or a register value with its register
// address, the GIF's A+D form) and returns the address after it.
// Coordinates are in 1/16 pixel. Nothing here checks its arguments beyond
// masking them to their fields; the caller sizes the buffers (VoTag below).
#pragma once

#include <cstdint>

namespace Movie {

using Qw = uint64_t;  // a quadword is two of these

struct Rect {
  int x, y, w, h;
};

// GIF tag: nloop, end of packet, prim (pre = 1 when prim >= 0), flg
// (0 packed, 2 image), nreg registers from regs (4 bits each).
Qw* setGIFtag(Qw* p, int nloop, int eop, int prim, int flg, int nreg, uint64_t regs);
// DMA source-chain tag: qwc, id (0 refe, 1 cnt, 2 next, 3 ref, 7 end), irq,
// addr (a DMA address).
Qw* setDMAscTag(Qw* p, int qwc, int id, int irq, uint32_t addr);
Qw* setTRXDIR(Qw* p, int xdir);
Qw* setTRXREG(Qw* p, int w, int h);
Qw* setTRXPOS(Qw* p, int sx, int sy, int dx, int dy);
Qw* setBITBLTBUF(Qw* p, int dbp, int dbw, int dpsm);
Qw* setCLAMP_1(Qw* p, int wms, int wmt);
Qw* setPRMODECONT(Qw* p, int ac);
Qw* setXYOFFSET_1(Qw* p, int ofx, int ofy);
Qw* setSCISSOR_1(Qw* p, int x0, int x1, int y0, int y1);
Qw* setTEST_1(Qw* p);  // every test off
Qw* setZBUF_1(Qw* p, int zbp, int psm, int zmsk);
Qw* setFRAME_1(Qw* p, int fbp, int fbw, int psm, uint32_t fbmsk);
Qw* setTEX0_1(Qw* p, int tbp, int tbw, int psm, int tw, int th, int tcc, int tfx);
Qw* setTEX1_1(Qw* p, int mmag, int mmin);
Qw* setTEXFLUSH(Qw* p);
Qw* setXYZ2(Qw* p, int x, int y, int z);
Qw* setRGBAQ(Qw* p, int r, int g, int b, int a);
Qw* setUV(Qw* p, int u, int v);
Qw* setPRIM(Qw* p, int prim, int tme, int fst);
// An untextured sprite over r (pixels) in one colour: PRIM, RGBAQ, two XYZ2.
Qw* setFlatRect(Qw* p, const Rect& r, int red, int green, int blue, int alpha);
// A textured sprite over dst (pixels) sampling src (texels, in 1/16 texel
// for the UV registers): PRIM, RGBAQ, UV, XYZ2, UV, XYZ2.
Qw* setTexRect(Qw* p, const Rect& src16, const Rect& dst);

// Graphics-memory layout while a movie plays.
constexpr int kFieldWidth = 720, kFieldHeight = 240;
constexpr int kFbw = (kFieldWidth + 63) / 64;                    // 12 (64-pixel units)
constexpr int kFieldPages = ((kFieldHeight + 31) / 32) * kFbw;   // 96 pages of 8 KiB
constexpr int kTexBlock = 2 * kFieldPages * 32;                  // the texture area: behind both fields

// The drawing environment the chains rely on, as one GIF packet (tag and
// eight register writes, end of packet): PRMODECONT 1, FRAME_1 on field
// buffer fbp0, every test off and no depth written, the scissor over the
// 720 x 480 area the buffers and the texture use, no offset, clamped
// texture coordinates, a texture flush. Returns the address after it.
Qw* setDrawEnv(Qw* p, int fbp0);

// One output slot's display chains: a status word and 15 spare, then one
// chain per field.
constexpr int kChainWords = 32896;
// The chains' length at the largest picture (720 x 480, 1,350 macroblocks):
// four quadwords of set-up, six per macroblock, thirteen to draw, the end tag.
constexpr int kChainQwordsMax = 4 + 1350 * 6 + 13 + 1;
static_assert(kChainQwordsMax * 4 <= kChainWords);
struct alignas(64) VoTag {
  int32_t status;  // 0 free, 2 decoded and ready, 1 first field shown
  int32_t spare[15];
  uint32_t v[2][kChainWords];
};
static_assert(sizeof(VoTag) == 263232);

// Builds both chains of one slot for a picture of w x h pixels (multiples of
// 16, at most 720 x 480) held at `picture` as 16 x 16 macroblocks of 1,024
// bytes each, row by row of macroblocks as the decoder writes them: chain 0
// uploads every macroblock to the texture area and draws the even lines
// into field buffer fbp0, chain 1 draws the odd lines into fbp1. Both end with a texture flush
// and an end tag. False (chains left as they were) for a size it cannot
// place.
bool dispSetTags(VoTag* tag, const void* picture, int w, int h, int fbp0, int fbp1);

}  // namespace Movie
