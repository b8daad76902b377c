// The graphics library calls the system makes, on the host GS: path and GS
// reset, path synchronisation, image transfers into GS local memory and the
// display environment. (The vertical-sync wait is in Vsync.h.)
//
// Display modes (sceGsResetGraph's ffmode, the FFMD bit of SMODE2):
//   frame mode (0): in interlaced output each field reads the lines of its
//     own parity from one full-height buffer (what the game's engine uses);
//   field mode (1): each field reads the consecutive lines of a buffer of its
//     own (a 720 x 240 buffer per field for a 480-line display); the video
//     output weaves the last two fields into one picture.
// The field being displayed is the FIELD bit of the GS's CSR (0 even, 1
// odd); it changes at each vertical blank, before the handlers run.
#pragma once

#include <cstdint>

#ifndef KYR_U_LONG128_DEFINED
#define KYR_U_LONG128_DEFINED
typedef unsigned __int128 u_long128;
#endif

// An image transfer: a GIF tag with four A+D register writes (BITBLTBUF,
// TRXPOS, TRXREG, TRXDIR) and the IMAGE tag of the data that follows.
struct alignas(16) sceGsLoadImage {
  uint64_t giftag0[2];
  uint64_t bitbltbuf, bitbltbufaddr;
  uint64_t trxpos, trxposaddr;
  uint64_t trxreg, trxregaddr;
  uint64_t trxdir, trxdiraddr;
  uint64_t giftag1[2];
};
static_assert(sizeof(sceGsLoadImage) == 96, "sceGsLoadImage is six qwords");

// Resets the GIF paths: an image transfer in progress is abandoned.
void sceGsResetPath(void);
// Resets the GS (mode 0: full reset) and sets the video mode: inter 1 for
// interlaced output, ffmode 0 frame mode / 1 field mode (above); omode (2
// NTSC, 3 PAL) is accepted (the host shows NTSC). The display circuits are
// left off and the woven fields are cleared to black.
void sceGsResetGraph(short mode, short inter, short omode, short ffmode);
// Waits until the GS paths are idle; the host GS works synchronously, so
// this returns 0 at once.
int sceGsSyncPath(int mode, unsigned short timeout);
// The display registers' fields.
struct GsPmodeReg {
  uint64_t EN1 : 1, EN2 : 1, CRTMD : 3, MMOD : 1, AMOD : 1, SLBG : 1, ALP : 8, : 48;
};
struct GsSmode2Reg {
  uint64_t INT : 1, FFMD : 1, DPMS : 2, : 60;
};
struct GsDispfbReg {
  uint64_t FBP : 9, FBW : 6, PSM : 5, : 12, DBX : 11, DBY : 11, : 10;
};
struct GsDisplayReg {
  uint64_t DX : 12, DY : 11, MAGH : 4, MAGV : 2, : 3, DW : 12, DH : 11, : 9;
};
struct GsBgcolorReg {
  uint64_t R : 8, G : 8, B : 8, : 40;
};
static_assert(sizeof(GsDispfbReg) == 8 && sizeof(GsDisplayReg) == 8, "display registers are 64-bit");

// A display environment: the register values sceGsPutDispEnv writes (read
// circuit 2 shows the buffer).
struct sceGsDispEnv {
  GsPmodeReg pmode;
  GsSmode2Reg smode2;
  GsDispfbReg dispfb;
  GsDisplayReg display;
  GsBgcolorReg bgcolor;
};

// The default display environment for a w x h picture in format psm (h in
// frame lines when interlaced) at buffer page 0, in the video mode of the last
// sceGsResetGraph: read circuit 2 alone, horizontal magnification to fill the
// screen width (2560 / w clock cycles a pixel, rounded up), the picture
// centred on the visible 640 x 448 area and moved by (dx, dy) pixels; black
// background. A 480-line display shows its lines 16 to 463.
void sceGsSetDefDispEnv(sceGsDispEnv* disp, short psm, short w, short h, short dx, short dy);
// Writes PMODE, SMODE2, DISPFB2, DISPLAY2 and BGCOLOR.
void sceGsPutDispEnv(const sceGsDispEnv* disp);

// Builds a host-to-local transfer of a w x h image in format dpsm to block
// dbp (buffer width dbw in 64-pixel units) at (x, y). Returns the size of
// the record in qwords (6).
int sceGsSetDefLoadImage(sceGsLoadImage* lp, short dbp, short dbw, short dpsm, short x, short y, short w, short h);
// Sends the transfer and the image data to the GS. Returns 0, or -1 for a
// null record or data pointer.
int sceGsExecLoadImage(sceGsLoadImage* lp, const u_long128* srcaddr);
