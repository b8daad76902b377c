// The graphics library calls the system makes, on the host GS: path and GS
// reset, path synchronisation and image transfers into GS local memory.
// (The vertical-sync wait is in Vsync.h; the display environments live
// elsewhere.)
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
// interlaced output, ffmode 0 field mode / 1 frame mode; omode (2 NTSC, 3 PAL)
// is kept for the display. The display circuits are left off.
void sceGsResetGraph(short mode, short inter, short omode, short ffmode);
// Waits until the GS paths are idle; the host GS works synchronously, so
// this returns 0 at once.
int sceGsSyncPath(int mode, unsigned short timeout);
// Builds a host-to-local transfer of a w x h image in format dpsm to block
// dbp (buffer width dbw in 64-pixel units) at (x, y). Returns the size of
// the record in qwords (6).
int sceGsSetDefLoadImage(sceGsLoadImage* lp, short dbp, short dbw, short dpsm, short x, short y, short w, short h);
// Sends the transfer and the image data to the GS. Returns 0, or -1 for a
// null record or data pointer.
int sceGsExecLoadImage(sceGsLoadImage* lp, const u_long128* srcaddr);
