/*
 * Turns the library's calls into register writes and data transfers on the single host Gs. The two
 * SetDef calls only fill a record owned by the caller, in register layout; sceGsPutDispEnv and
 * sceGsExecLoadImage later send it, so the caller may change fields in between. The default
 * display environment reads the video mode back from SMODE2, so sceGsResetGraph has to come before
 * it.
 */
#include <algorithm>
#include <cstring>

#include "platform/gs/Gs.h"
#include "platform/gs/libgraph.h"

using Host::Gs;
namespace R = Host::GsReg;

void sceGsResetPath(void) { Gs::Instance().ResetPath(); }

void sceGsResetGraph(short mode, short inter, short omode, short ffmode) {
  Gs& gs = Gs::Instance();
  (void)omode;
  // Other modes skip the full reset but still switch the display off, set the video mode and clear
  // the fields.
  if (mode == 0) gs.Reset();
  gs.WritePriv(R::PMODE, 0);
  gs.WritePriv(R::SMODE2, static_cast<uint64_t>((inter & 1) | ((ffmode & 1) << 1)));
  gs.ClearFields();
}

void sceGsSetDefDispEnv(sceGsDispEnv* disp, short psm, short w, short h, short dx, short dy) {
  if (!disp) return;
  std::memset(static_cast<void*>(disp), 0, sizeof *disp);
  const bool interlaced = Gs::Instance().ReadPriv(R::SMODE2) & 1;
  // Sizes below 1 become 1, which avoids dividing by zero and keeps DW and DH from going negative.
  const int width = w > 0 ? w : 1, height = h > 0 ? h : 1;
  // 640 gives 4, 512 gives 5 and 720 gives 4. The cap of 16 is the most that MAGH, four bits
  // holding the value less one, can express.
  const int vck = std::min(16, (2560 + width - 1) / width);  // clock cycles a pixel
  disp->pmode.EN2 = 1;
  disp->pmode.CRTMD = 1;
  disp->pmode.MMOD = 1;
  disp->pmode.ALP = 0xFF;
  disp->smode2.INT = interlaced ? 1 : 0;
  disp->smode2.FFMD = (Gs::Instance().ReadPriv(R::SMODE2) >> 1) & 1;
  disp->dispfb.FBP = 0;
  disp->dispfb.FBW = static_cast<uint64_t>((width + 63) / 64);
  disp->dispfb.PSM = static_cast<uint64_t>(psm & 0x1F);
  // A 720-wide picture spans 2880 clocks, 320 too many, so it starts 160 earlier, at 476.
  const int x = 636 + (2560 - vck * width) / 2 + dx * vck;
  const int visible = interlaced ? 448 : 224, top = interlaced ? 50 : 25;
  // 480 interlaced lines start at 50 - 16 = 34.
  const int y = top - (height - visible) / 2 + dy;
  disp->display.DX = static_cast<uint64_t>(std::max(0, x));
  disp->display.DY = static_cast<uint64_t>(std::max(0, y));
  disp->display.MAGH = static_cast<uint64_t>(vck - 1);
  disp->display.MAGV = 0;
  disp->display.DW = static_cast<uint64_t>(vck * width - 1);
  disp->display.DH = static_cast<uint64_t>(height - 1);
}

void sceGsPutDispEnv(const sceGsDispEnv* disp) {
  if (!disp) return;
  Gs& gs = Gs::Instance();
  auto bits = [](const auto& reg) {
    uint64_t v;
    std::memcpy(&v, &reg, sizeof v);
    return v;
  };
  gs.WritePriv(R::PMODE, bits(disp->pmode));
  gs.WritePriv(R::SMODE2, bits(disp->smode2));
  gs.WritePriv(R::DISPFB2, bits(disp->dispfb));
  gs.WritePriv(R::DISPLAY2, bits(disp->display));
  gs.WritePriv(R::BGCOLOR, bits(disp->bgcolor));
}

int sceGsSyncPath(int mode, unsigned short timeout) {
  (void)mode;
  (void)timeout;
  return 0;
}

// lp must not be null, as it is cleared at once.
int sceGsSetDefLoadImage(sceGsLoadImage* lp, short dbp, short dbw, short dpsm, short x, short y, short w, short h) {
  std::memset(lp, 0, sizeof *lp);
  lp->giftag0[0] = 4 | (uint64_t{1} << 60);  // NLOOP 4, PACKED, NREG 1
  lp->giftag0[1] = 0xE;                       // A+D
  lp->bitbltbuf = (static_cast<uint64_t>(dbp & 0x3FFF) << 32) | (static_cast<uint64_t>(dbw & 0x3F) << 48) |
                  (static_cast<uint64_t>(dpsm & 0x3F) << 56);
  lp->bitbltbufaddr = R::BITBLTBUF;
  lp->trxpos = (static_cast<uint64_t>(x & 0x7FF) << 32) | (static_cast<uint64_t>(y & 0x7FF) << 48);
  lp->trxposaddr = R::TRXPOS;
  lp->trxreg = static_cast<uint64_t>(w & 0xFFF) | (static_cast<uint64_t>(h & 0xFFF) << 32);
  lp->trxregaddr = R::TRXREG;
  lp->trxdir = 0;
  lp->trxdiraddr = R::TRXDIR;
  const uint64_t bits = static_cast<uint64_t>(w & 0xFFF) * (h & 0xFFF) * Host::TransferBits(dpsm & 0x3F);
  // Rounds up to whole qwords: 10 x 10 pixels at 24 bits are 2400 bits, so 19.
  const uint64_t qwc = (bits + 127) / 128;
  lp->giftag1[0] = (qwc & 0x7FFF) | (uint64_t{1} << 15) | (uint64_t{2} << 58);  // EOP, IMAGE
  lp->giftag1[1] = 0;
  return 6;
}

// Writes the registers directly and ignores both GIF tags; edits to the tags have no effect here,
// while edits to trxreg do.
int sceGsExecLoadImage(sceGsLoadImage* lp, const u_long128* srcaddr) {
  if (!lp || !srcaddr) return -1;
  Gs& gs = Gs::Instance();
  gs.WriteRegister(R::BITBLTBUF, lp->bitbltbuf);
  gs.WriteRegister(R::TRXPOS, lp->trxpos);
  gs.WriteRegister(R::TRXREG, lp->trxreg);
  // Comes last because writing TRXDIR starts the transfer with the three registers set before it.
  gs.WriteRegister(R::TRXDIR, lp->trxdir);
  // The image size comes from the transfer itself, so that images of more
  // than the 32767 qwords an IMAGE tag can count are sent whole.
  const uint64_t w = lp->trxreg & 0xFFF, h = (lp->trxreg >> 32) & 0xFFF;
  const uint64_t bits = w * h * Host::TransferBits(static_cast<uint32_t>((lp->bitbltbuf >> 56) & 0x3F));
  // The size is in bytes and covers whole qwords, so the source must extend to the end of its last
  // one.
  gs.WriteImage(srcaddr, static_cast<size_t>((bits + 127) / 128 * 16));
  return 0;
}
