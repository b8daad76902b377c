/*
 * Sets up the GS memory and display registers, prebuilds the register packets for each of two
 * frame buffers, and records a frame as a DMA chain that VIF1 plays. SetupFrameBuffer lays out the
 * buffers, fills the draw environments and post-process packets, and starts the first list, so the
 * list pool has to be set before it for that list to get its head. Each frame then appends
 * references, SyncVIF1 adds the end passes, closes the list and waits for the previous one to be
 * transferred, and Flip shows the finished buffer and sends the new list. The low bit of iFrame
 * picks the draw environment and post-process packets, so it must change only once a list has been
 * sent. The rest covers viewports, frame limiting and drawing outside the normal flip.
 */
#include "common/KyrEngine/RenderContext.h"

#include <atomic>
#include <bit>
#include <new>
#include <cstring>

#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/OrderTable.h"
#include "common/KyrEngine/Texture/Swizzle.h"
#include "platform/dma/Dma.h"
#include "platform/dma/HwRegs.h"
#include "platform/gs/Gs.h"
#include "platform/gs/GsRegs.h"
#include "platform/gs/Vsync.h"
#include "platform/gs/libgraph.h"
#include "platform/kernel/Kernel.h"
#include "platform/mem/Memory.h"

namespace KyrEngine {
namespace {

constexpr uint32_t kVifFLUSH = 0x11000000u;
constexpr uint32_t kVifDIRECT = 0x50000000u;
constexpr uint32_t kVifMARK = 0x07000000u;
constexpr uint32_t kVifNOP = 0x00000000u;
// Register address for A+D entries that are to have no effect; it disables a prebuilt write
// without changing the packet's length.
constexpr uint32_t kGsRegNOP = 0x7F;

// One field of NTSC video in seconds: the late margin of the limiter.
constexpr float kOneField = 0.016716817f;

// Fills one A+D qword, the register value in the low half and its address in the high half. The
// pad is cleared so that no stale bits reach the GIF.
template <class R>
void Set(GsAD<R>& ad, const R& value, GifRegAddr reg) {
  ad.value = value;
  ad.addr.ADDR = static_cast<uint32_t>(reg);
  ad.addr.PAD = 0;
}

// With a single A+D descriptor per loop, NLOOP equals the number of register writes after the tag.
// Callers pass it as a literal that must match their Set calls: a draw environment has 9 state
// writes, 3 to prepare the clear, 20 sprite corners and 1 closing test, which makes 33. Adding or
// removing a write means changing that number too.
KyrGifTag PackedAD(uint32_t nloop) {
  KyrGifTag t;
  t.NLOOP = nloop;
  t.EOP = 1;
  t.FLG = cGifPACKED;
  t.NREG = 1;
  t.REGS0 = cGifRegAD;
  return t;
}

// Valid for frame and depth formats alone, where bit 1 separates the 16-bit ones: PSMCT16 is 2 and
// PSMZ16S is 0x3A, while PSMCT24 is 1 and PSMZ32 is 0x30. An indexed texture format such as PSMT8
// (0x13) would match as well.
bool Is16Bit(KyrPixelFormat psm) { return (psm & 2) != 0; }

uint32_t CeilDiv(uint32_t a, uint32_t b) { return (a + b - 1) / b; }

// Puts the screen's centre at (2048, 2048) of the GS's 4096-wide primitive space, in 1/16 pixel
// units. For 640x448 OFX is (2048 - 320) * 16 = 27648 and OFY is (2048 - 224) * 16 = 29184.
// ScreenXyz and Calculate2dDrawMatrix add the same base, so the three must agree.
KyrGsXyoffset CentredOffset(uint32_t w, uint32_t h) {
  KyrGsXyoffset o;
  o.OFX = (2048 - w / 2) * 16;
  o.OFY = (2048 - h / 2) * 16;
  return o;
}

// A screen position in pixels from the top-left corner as an XYZ2 value.
KyrGsXyz ScreenXyz(uint32_t w, uint32_t h, uint32_t x, uint32_t y, uint32_t z) {
  KyrGsXyz v;
  v.X = (2048 - w / 2 + x) * 16;
  v.Y = (2048 - h / 2 + y) * 16;
  v.Z = z;
  return v;
}

// Texel coordinates in 1/16 units.
KyrGsUv Uv16(uint32_t u16, uint32_t v16) {
  KyrGsUv uv;
  uv.U = u16;
  uv.V = v16;
  return uv;
}

// The base is counted in GS pages (2048 words) and the width in units of 64 pixels, unlike Tex0,
// whose base is in 64-word blocks. That is why callers multiply a page number by 32 before
// sampling a buffer as a texture.
KyrGsFRAME Frame(uint32_t fbp, uint32_t fbw, KyrPixelFormat psm, uint32_t fbmsk) {
  KyrGsFRAME f;
  f.FBP = fbp;
  f.FBW = fbw;
  f.PSM = psm;
  f.FBMSK = fbmsk;
  return f;
}

// ZBUF holds just the low four bits of the format, so PSMZ16S (0x3A) is stored as 0xA. A true zmsk
// blocks depth writes while the depth test still works.
KyrGsZbuf Zbuf(uint32_t zbp, KyrPixelFormat psm, bool zmsk) {
  KyrGsZbuf z;
  z.ZBP = zbp;
  z.PSM = psm & 0xF;
  z.ZMSK = zmsk;
  return z;
}

// ZTST 1 passes every pixel and 2 passes those whose z is greater than or equal to the stored one,
// so a larger z is nearer here.
KyrGsTest DepthTest(uint32_t ztst) {
  KyrGsTest t;
  t.ZTE = 1;
  t.ZTST = ztst;
  return t;
}

KyrGsScissor Scissor(uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) {
  KyrGsScissor s;
  s.SCAX0 = x0;
  s.SCAX1 = x1;
  s.SCAY0 = y0;
  s.SCAY1 = y1;
  return s;
}

KyrGsPrim SpritePrim(bool tme, bool abe, bool fst) {
  KyrGsPrim p;
  p.PRIM = 6;
  p.TME = tme;
  p.ABE = abe;
  p.FST = fst;
  return p;
}

KyrGsRgbaq Rgbaq(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  KyrGsRgbaq c;
  c.R = r;
  c.G = g;
  c.B = b;
  c.A = a;
  c.Q = 1.0f;
  return c;
}

// Declares a 1024x1024 texture (2 to the 10th each way), enough for the 640x896 view that the
// depth copy samples. TFX 1 is decal and TCC 1 takes alpha from the texel, so the vertex colour
// does not alter what is copied.
KyrGsTex0 Tex0(uint32_t tbp0, uint32_t tbw, KyrPixelFormat psm) {
  KyrGsTex0 t;
  t.TBP0 = tbp0;
  t.TBW = tbw;
  t.PSM = psm;
  t.TW = 10;
  t.TH = 10;
  t.TCC = 1;
  t.TFX = 1;
  return t;
}

KyrGsTex1 Bilinear() {
  KyrGsTex1 t;
  t.MMAG = 1;
  t.MMIN = 1;
  return t;
}

// (Cd - Cs) * Ad / 128 + Cs.
KyrGsAlpha BlendByDestinationAlpha() {
  KyrGsAlpha a;
  a.A = 1;
  a.B = 0;
  a.C = 1;
  a.D = 0;
  return a;
}

// The two VIF codes sit in the upper half of the DMA tag qword. They reach VIF1 only if the
// channel's TTE bit is set, which is why the send routines set it before starting the chain.
ZRefPacket RefPacket(uint32_t id, const void* address, uint32_t qwc, uint32_t vif0, uint32_t vif1) {
  ZRefPacket p{};
  p.dmaTag.ID = id;
  p.dmaTag.QWC = qwc;
  p.dmaTag.ADDR = address ? Host::Mem::ToAddr(address) : 0;
  p.op = std::bit_cast<KyrVifCodeSpecial>(vif0);
  p.flags = std::bit_cast<KyrVifCodeSpecial>(vif1);
  return p;
}

ZRefPacket EndTag() { return RefPacket(cTagREFE, nullptr, 0, kVifMARK | 0xBABE, kVifNOP); }

// With MMOD set, the two read circuits are mixed by the constant ALP instead of by pixel alpha;
// 0x80 weights them about equally.
uint64_t PmodeValue(bool en1, bool en2) {
  return uint64_t{en1} | uint64_t{en2} << 1 | uint64_t{1} << 2 /* CRTMD */ | uint64_t{1} << 5 /* MMOD */ |
         uint64_t{1} << 6 /* AMOD */ | uint64_t{0x80} << 8 /* ALP */;
}

uint64_t DispfbValue(uint32_t fbp, uint32_t fbw, uint32_t psm, uint32_t dbx, uint32_t dby) {
  return uint64_t{fbp} | uint64_t{fbw} << 9 | uint64_t{psm} << 15 | uint64_t{dbx} << 32 | uint64_t{dby} << 43;
}

uint64_t DisplayValue(uint32_t dx, uint32_t dy, uint32_t magh, uint32_t magv, uint32_t dw, uint32_t dh) {
  return uint64_t{dx} | uint64_t{dy} << 12 | uint64_t{magh} << 23 | uint64_t{magv} << 27 | uint64_t{dw} << 32 |
         uint64_t{dh} << 44;
}

}  // namespace

RenderContext::RenderContext()
    : doNoCull(true),
      doScissor(true),
      doYonCull(false),
      dbDrawEnv{},
      dbCopyAlpha{},
      dbFogSprite{},
      dbDrawToSmall{},
      dbSmallToDraw{},
      screenW(0),
      screenH(0),
      gsFBP{0, 0},
      gsZBP(0),
      gsBBP(0),
      fbPSM(cTexPSMCT32),
      zbPSM(cTexPSMZ32),
      maxZBuffer(0),
      freeBlock(0),
      iFrame(0),
      displayListMaxPackets(0),
      displayListPool(nullptr),
      displayListPoolSize(0),
      twoCircuit(true),
      twoCircuitIsActive(true),
      fog(false),
      fogIsActive(false),
      depthOfField(false),
      depthOfFieldIsActive(false),
      thirtyFPS(false),
      oddeven(0),
      minFrameTime(0.0f),
      minFrameDropCount(0),
      numFramesToDrop(0),
      skipFirstFrame(false) {
  timeMan.Reset();
}

// ---------------------------------------------------------------------------
// Boot.

void RenderContext::InitEngine(VideoMode mode, bool /*interlace*/, bool twoCircuits, bool fogOn, bool dofOn) {
  sceGsResetPath();
  sceDmaReset(1);
  static const uint32_t widths[] = {640, 512, 384, 320, 256};
  if (static_cast<unsigned>(mode) <= c256x224) screenW = widths[mode];
  screenH = 448;
  twoCircuit = twoCircuitIsActive = twoCircuits;
  if (twoCircuits) sceGsResetGraph(0, 1, 2, 0);
  fog = fogIsActive = fogOn;
  depthOfField = depthOfFieldIsActive = dofOn;
  InitStaticTemplates();
  InitializeTemplatePackets();
  // Bit 1 is ME0, which masks the DMAtag mismatch error in each VIF.
  Host::Hw::VIF0_ERR |= 2;
  Host::Hw::VIF1_ERR |= 2;
  Vif1CallbackSetup();
}

// Drawing in progress has to finish before the callback is removed.
void RenderContext::ShutdownEngine() {
  sceGsSyncPath(0, 0);
  Vif1CallbackRemove();
}

void RenderContext::InitStaticTemplates() { ImprintStaticReferences(); }

// Needs the draw environments to be built already. Both buffers share one depth buffer, so the
// ZBUF value of environment 0 serves for either.
void RenderContext::InitUsefulStaticPackets() { KyrEngine::InitUsefulStaticPackets(dbDrawEnv[0].zbuf1.value); }

void RenderContext::SetupFrameBuffer(BufferDepth color, BufferDepth depth, RGBA8 clearColor) {
  bool dither = false;
  switch (color) {
    case c32Bit: fbPSM = cTexPSMCT32; break;
    case c16Bit: fbPSM = cTexPSMCT16S; dither = true; break;
    default: fbPSM = cTexPSMCT24; break;
  }
  if (dither) UploadDitherMatrix();
  switch (depth) {
    case c32Bit: zbPSM = cTexPSMZ32; maxZBuffer = 0xFFFFFFFFu; break;
    case c24Bit: zbPSM = cTexPSMZ24; maxZBuffer = 0xFFFFFFu; break;
    default: zbPSM = cTexPSMZ16S; maxZBuffer = 0xFFFFu; break;
  }
  // The passes assume this layout: their sprite counts are fixed for 640 pixels, and they need a
  // stored 8-bit alpha and 32-bit depth words. Dropping both effects here, before the memory
  // layout, also keeps the half-size buffer from being reserved.
  if (fog || depthOfField) {
    bool allowed = screenW == 640 && screenH == 448 && fbPSM == cTexPSMCT32 &&
                   (zbPSM == cTexPSMZ32 || zbPSM == cTexPSMZ24);
    if (!allowed) fog = fogIsActive = depthOfField = depthOfFieldIsActive = false;
  }
  // Sizes are in GS pages: 64x32 pixels for 32- and 24-bit formats, 64x64 for 16-bit ones. At
  // 640x448 with 32-bit colour and depth, F = 10 * 14 = 140 and Z = 140, so the frames start at
  // pages 0 and 140, depth at 280 and the half-size buffer at 420.
  uint32_t pw = CeilDiv(screenW, 64), ph32 = CeilDiv(screenH, 32), ph64 = CeilDiv(screenH, 64);
  uint32_t F = pw * (Is16Bit(fbPSM) ? ph64 : ph32);
  uint32_t Z = pw * (Is16Bit(zbPSM) ? ph64 : ph32);
  gsFBP[0] = 0;
  gsFBP[1] = F;
  gsZBP = 2 * F;
  gsBBP = 2 * F + Z;
  // First block free for textures, at 32 blocks a page: 32 * 420 = 13440 in the case above. Depth
  // of field takes 32 * 10 * 7 = 2240 more, giving 15680 of the GS's 16384 blocks.
  freeBlock = 32 * (2 * F + Z);
  if (depthOfField) freeBlock += 32 * pw * CeilDiv(screenH / 2, 32);

  for (int i = 0; i < 2; ++i)
    SetupDrawEnvAll(dbDrawEnv[i], screenW, screenH, fbPSM, gsFBP[i], gsZBP, zbPSM, clearColor);
  if (fog || depthOfField) {
    for (int i = 0; i < 2; ++i)
      SetupPostProcessStructs(dbCopyAlpha[i], dbFogSprite[i], dbDrawToSmall[i], dbSmallToDraw[i], screenW, screenH,
                              fbPSM, gsFBP[i], gsZBP, zbPSM, gsBBP);
  }
  iFrame = 0;
  ResetFrameDisplayList();
  InitUsefulStaticPackets();
  while (sceGsSyncV(0) != 1) {
  }
}

void RenderContext::SetupDrawEnvAll(DrawEnv& env, uint32_t w, uint32_t h, KyrPixelFormat fbPsm, uint32_t fbp,
                                    uint32_t zbp, KyrPixelFormat zbPsm, RGBA8 clearColor) {
  SetupDrawEnv(env, w, h, fbPsm, fbp, zbp, zbPsm);
  SetupClear(env, w, h, clearColor);
}

// Fills the first part of the packet, while SetupClear fills the rest; the NLOOP of 33 covers
// both, so neither is usable alone. PRMODECONT's AC makes the GS take primitive attributes from
// PRIM, and dithering is enabled just for the 16-bit frame format.
void RenderContext::SetupDrawEnv(DrawEnv& env, uint32_t w, uint32_t h, KyrPixelFormat fbPsm, uint32_t fbp,
                                 uint32_t zbp, KyrPixelFormat zbPsm) {
  env.giftag = PackedAD(33);
  Set(env.frame1, Frame(fbp, CeilDiv(w, 64), fbPsm, 0), GifRegAddr::FRAME_1);
  Set(env.zbuf1, Zbuf(zbp, zbPsm, false), GifRegAddr::ZBUF_1);
  Set(env.xyoffset1, CentredOffset(w, h), GifRegAddr::XYOFFSET_1);
  Set(env.scissor1, Scissor(0, w - 1, 0, h - 1), GifRegAddr::SCISSOR_1);
  KyrGsPrmodecont pmc;
  pmc.AC = 1;
  Set(env.prmodecont, pmc, GifRegAddr::PRMODECONT);
  KyrGsColclamp cc;
  cc.CLAMP = 1;
  Set(env.colclamp, cc, GifRegAddr::COLCLAMP);
  KyrGsDTHE dthe;
  dthe.DTHE = fbPsm == cTexPSMCT16S ? 1 : 0;
  Set(env.dthe, dthe, GifRegAddr::DTHE);
  Set(env.test1, DepthTest(2), GifRegAddr::TEST_1);
  Set(env.scanmsk, KyrGS_SCANMSK{}, GifRegAddr::SCANMSK);
}

// Clears colour and depth together. The test passes everything and z is 0, the farthest value
// under the greater-or-equal test that is restored at the end. Ten strips of 64 pixels cover 640;
// on a narrower screen the scissor cuts off the surplus, for example the strips from x = 512 on at
// width 512.
void RenderContext::SetupClear(DrawEnv& env, uint32_t w, uint32_t h, RGBA8 c) {
  Set(env.testa, DepthTest(1), GifRegAddr::TEST_1);
  Set(env.prim, SpritePrim(false, false, false), GifRegAddr::PRIM);
  Set(env.rgbaq, Rgbaq(c.r, c.g, c.b, c.a), GifRegAddr::RGBAQ);
  for (uint32_t k = 0; k < 10; ++k) {
    Set(env.sprite[k].xyz2a, ScreenXyz(w, h, 64 * k, 0, 0), GifRegAddr::XYZ2);
    Set(env.sprite[k].xyz2b, ScreenXyz(w, h, 64 * k + 64, h, 0), GifRegAddr::XYZ2);
  }
  Set(env.testb, DepthTest(2), GifRegAddr::TEST_1);
}

void RenderContext::SetupPostProcessStructs(CopyAlpha& ca, FogSprite& fs, DrawToSmall& ds, SmallToDraw& sd,
                                            uint32_t w, uint32_t h, KyrPixelFormat fbPsm, uint32_t fbp,
                                            uint32_t zbp, KyrPixelFormat zbPsm, uint32_t bbp) {
  (void)fbPsm;
  const KyrGsXyoffset ofs = CentredOffset(w, h);
  const KyrGsZbuf zNoWrite = Zbuf(zbp, zbPsm, true);
  KyrGsTexflush flush;

  // Depth to alpha: the 32-bit frame seen as a 16-bit one of twice the
  // height, only the upper halfword's alpha bit range written.
  ca.giftag = PackedAD(172);
  // FBMSK is given in 32-bit colour layout, and a 16-bit pixel keeps the top bits of each channel.
  // Masking bits 0-13 therefore protects red and the low three green bits, the pixel's low byte,
  // and lets the high byte through. In the upper halfword of a 32-bit pixel that byte is alpha and
  // the protected one is blue.
  Set(ca.frame1, Frame(fbp, w / 64, cTexPSMCT16, 0x3FFF), GifRegAddr::FRAME_1);
  Set(ca.zbuf1, zNoWrite, GifRegAddr::ZBUF_1);
  Set(ca.test1, DepthTest(1), GifRegAddr::TEST_1);
  Set(ca.xyoffset1, ofs, GifRegAddr::XYOFFSET_1);
  Set(ca.scissora, Scissor(0, w - 1, 0, 2 * h - 1), GifRegAddr::SCISSOR_1);
  Set(ca.texflush, flush, GifRegAddr::TEXFLUSH);
  KyrGsTexa texa;
  // The top bit of a 16-bit texel is read as alpha, so it must survive the trip. TA1 = 0x80 turns
  // a set bit into an alpha whose top bit is set, TA0 = 0 does the opposite, and AEM off stops
  // black texels from being treated specially.
  texa.TA0 = 0;
  texa.AEM = 0;
  texa.TA1 = 0x80;
  Set(ca.texa, texa, GifRegAddr::TEXA);
  Set(ca.tex11, KyrGsTex1{}, GifRegAddr::TEX1_1);
  Set(ca.tex01, Tex0(32 * zbp, w / 64, cTexPSMZ16), GifRegAddr::TEX0_1);
  Set(ca.prim, SpritePrim(true, false, true), GifRegAddr::PRIM);
  Set(ca.rgbaq, Rgbaq(128, 128, 128, 128), GifRegAddr::RGBAQ);
  // Seen as 16-bit, every 16 columns hold eight lower halfwords and then eight upper ones. Each
  // sprite reads the lower halves of the depth words and writes the upper halves of the frame: for
  // k = 1, texels 16-23 go to pixels 24-31. The extra 8 in the UVs samples texel centres. The
  // result is bits 8-15 of z in the frame's alpha, and 40 sprites of 16 columns span 640.
  for (uint32_t k = 0; k < 40; ++k) {
    Set(ca.sprite[k].uva, Uv16(16 * (16 * k) + 8, 8), GifRegAddr::UV);
    Set(ca.sprite[k].xyza, ScreenXyz(w, h, 16 * k + 8, 0, 0), GifRegAddr::XYZ2);
    Set(ca.sprite[k].uvb, Uv16(16 * (16 * k + 8) + 8, 16 * (2 * h) + 8), GifRegAddr::UV);
    Set(ca.sprite[k].xyzb, ScreenXyz(w, h, 16 * k + 16, 2 * h, 0), GifRegAddr::XYZ2);
  }
  Set(ca.scissorb, Scissor(0, w - 1, 0, h - 1), GifRegAddr::SCISSOR_1);

  // Blends the fog colour by the alpha that the depth copy left, so it must run after it. z = 0
  // gives alpha 0 and pure fog; z = 0x4000 gives 0x40, or 64/128, an even mix. The sprites' z of
  // 0x7FFF fails against anything nearer, whose bits 8-15 would not be a usable weight.
  fs.giftag = PackedAD(28);
  Set(fs.frame1, Frame(fbp, w / 64, cTexPSMCT32, 0), GifRegAddr::FRAME_1);
  Set(fs.zbuf1, zNoWrite, GifRegAddr::ZBUF_1);
  Set(fs.test1, DepthTest(2), GifRegAddr::TEST_1);
  Set(fs.xyoffset1, ofs, GifRegAddr::XYOFFSET_1);
  Set(fs.alpha1, BlendByDestinationAlpha(), GifRegAddr::ALPHA_1);
  Set(fs.texflush, flush, GifRegAddr::TEXFLUSH);
  Set(fs.prim, SpritePrim(false, true, false), GifRegAddr::PRIM);
  Set(fs.rgbaq, Rgbaq(128, 128, 128, 128), GifRegAddr::RGBAQ);
  for (uint32_t k = 0; k < 10; ++k) {
    Set(fs.sprite[k].xyz2a, ScreenXyz(w, h, 64 * k, 0, 0x7FFF), GifRegAddr::XYZ2);
    Set(fs.sprite[k].xyz2b, ScreenXyz(w, h, 64 * k + 64, h, 0x7FFF), GifRegAddr::XYZ2);
  }

  // Shrinks the frame to half size each way with bilinear filtering: 640x448 texels land on
  // 320x224 pixels of the buffer at bbp. That buffer keeps the full buffer width of w / 64, so the
  // later pass must sample it with the same width.
  ds.giftag = PackedAD(13);
  Set(ds.frame1, Frame(bbp, w / 64, cTexPSMCT32, 0), GifRegAddr::FRAME_1);
  Set(ds.zbuf1, zNoWrite, GifRegAddr::ZBUF_1);
  Set(ds.test1, DepthTest(1), GifRegAddr::TEST_1);
  Set(ds.xyoffset1, ofs, GifRegAddr::XYOFFSET_1);
  Set(ds.texflush, flush, GifRegAddr::TEXFLUSH);
  Set(ds.tex11, Bilinear(), GifRegAddr::TEX1_1);
  Set(ds.tex01, Tex0(32 * fbp, w / 64, cTexPSMCT32), GifRegAddr::TEX0_1);
  Set(ds.prim, SpritePrim(true, false, true), GifRegAddr::PRIM);
  Set(ds.rgbaq, Rgbaq(128, 128, 128, 128), GifRegAddr::RGBAQ);
  Set(ds.uva, Uv16(0, 0), GifRegAddr::UV);
  Set(ds.xyza, ScreenXyz(w, h, 0, 0, 0), GifRegAddr::XYZ2);
  Set(ds.uvb, Uv16(16 * w, 16 * h), GifRegAddr::UV);
  Set(ds.xyzb, ScreenXyz(w, h, w / 2, h / 2, 0), GifRegAddr::XYZ2);

  // Stretches the half-size image back over the frame, weighted by the destination alpha as the
  // fog is, so the far parts turn soft and the near ones stay sharp. Sixteen strips turn 20 texels
  // into 40 pixels each: for k = 1, texels 20-40 cover pixels 40-80.
  sd.giftag = PackedAD(74);
  Set(sd.frame1, Frame(fbp, w / 64, cTexPSMCT32, 0), GifRegAddr::FRAME_1);
  Set(sd.zbuf1, zNoWrite, GifRegAddr::ZBUF_1);
  Set(sd.test1, DepthTest(2), GifRegAddr::TEST_1);
  Set(sd.xyoffset1, ofs, GifRegAddr::XYOFFSET_1);
  Set(sd.alpha1, BlendByDestinationAlpha(), GifRegAddr::ALPHA_1);
  Set(sd.texflush, flush, GifRegAddr::TEXFLUSH);
  Set(sd.tex11, Bilinear(), GifRegAddr::TEX1_1);
  Set(sd.tex01, Tex0(32 * bbp, w / 64, cTexPSMCT32), GifRegAddr::TEX0_1);
  Set(sd.prim, SpritePrim(true, true, true), GifRegAddr::PRIM);
  Set(sd.rgbaq, Rgbaq(128, 128, 128, 128), GifRegAddr::RGBAQ);
  for (uint32_t k = 0; k < 16; ++k) {
    Set(sd.sprite[k].uva, Uv16(16 * (20 * k) + 8, 8), GifRegAddr::UV);
    Set(sd.sprite[k].xyza, ScreenXyz(w, h, 40 * k, 0, 0x7FFF), GifRegAddr::XYZ2);
    Set(sd.sprite[k].uvb, Uv16(16 * (20 * k + 20) + 8, 16 * (h / 2) + 8), GifRegAddr::UV);
    Set(sd.sprite[k].xyzb, ScreenXyz(w, h, 40 * k + 40, h, 0x7FFF), GifRegAddr::XYZ2);
  }
}

// Patches the built packets of both buffers in place. SetupFrameBuffer rebuilds them with mid grey
// when an effect is enabled, so a colour set earlier has to be set again.
void RenderContext::SetPostProcessFogColor(RGBA8 c) {
  for (auto& fs : dbFogSprite) fs.rgbaq.value = Rgbaq(c.r, c.g, c.b, c.a);
}

void RenderContext::PutDispBuffer(int buffer) {
  std::atomic_thread_fence(std::memory_order_seq_cst);
  Host::Gs& gs = Host::Gs::Instance();
  // Horizontal magnification in video clocks per pixel, rounded up to fill about 2560 clocks: 4
  // for 640 pixels, 5 for 512 and 7 for 384. screenW must not be 0.
  const uint32_t m = CeilDiv(2560, screenW);
  const uint32_t fbw = CeilDiv(screenW, 64);
  bool en1 = twoCircuitIsActive, en2 = true;
  // Turns off both circuits for this one call, so the screen stays blank until the next one
  // enables them again.
  if (skipFirstFrame) {
    en1 = en2 = false;
    skipFirstFrame = false;
  }
  const uint32_t fbp = gsFBP[buffer & 1];
  gs.WritePriv(Host::GsReg::PMODE, PmodeValue(en1, en2));
  gs.WritePriv(Host::GsReg::SMODE2, 1);  // interlaced, field mode
  // Circuit 2 reads the same buffer from one line further down and is placed one pixel to the
  // right. Mixed with circuit 1, it averages neighbouring lines, which softens interlace flicker.
  // Starting a line later, it has 447 lines to show where circuit 1 has 448, hence the smaller
  // height.
  gs.WritePriv(Host::GsReg::DISPFB2, DispfbValue(fbp, fbw, fbPSM, 0, 1));
  gs.WritePriv(Host::GsReg::DISPLAY2, DisplayValue(636 + m, 50, m - 1, 0, m * screenW - 1, screenH - 2));
  gs.WritePriv(Host::GsReg::BGCOLOR, 0);
  gs.WritePriv(Host::GsReg::DISPLAY1, DisplayValue(636, 50, m - 1, 0, m * screenW - 1, screenH - 1));
  gs.WritePriv(Host::GsReg::DISPFB1, DispfbValue(fbp, fbw, fbPSM, 0, 0));
}

// Confines drawing to cell `index`, counted by rows, of an nx by ny grid and returns in min and
// max the 2-D area, centred on the screen, that appears in it. The index should lie in 0 to nx *
// ny - 1, as it is not clamped. Both outputs are set even if no context packet could be added.
ViewportContext* RenderContext::SetViewport(VifDmaConstructor* data, int index, int nx, int ny, KyrMath::Vector2& min,
                                            KyrMath::Vector2& max) {
  if (nx < 1) nx = 1;
  if (ny < 1) ny = 1;
  ViewportContext* vc = AddViewportContext(data);
  const DrawEnv& env = dbDrawEnv[iFrame & 1];
  KyrGsXyoffset ofs = env.xyoffset1.value;
  KyrGsScissor sc = env.scissor1.value;
  const int width = static_cast<int>(sc.SCAX1) - static_cast<int>(sc.SCAX0);
  const int height = static_cast<int>(sc.SCAY1) - static_cast<int>(sc.SCAY0);
  const int cw = width / nx, ch = height / ny;
  const int c = index % nx, r = index / nx;
  // Moves the offset so that the centre of primitive space falls in the cell's centre. For nx = 2,
  // index 1 on 640 pixels: width is 639 and cw 319, the scissor becomes 319-638, and OFX is 27648
  // + 2560 - 5104 = 25104, or 1569 pixels. min.x = 160 lies at 1728 + 160 = 1888, and 1888 - 1569
  // = 319, the cell's left edge.
  if (nx >= 2 || ny >= 2) {
    sc.SCAX0 = sc.SCAX0 + c * cw;
    sc.SCAX1 = sc.SCAX0 + cw;
    sc.SCAY0 = sc.SCAY0 + r * ch;
    sc.SCAY1 = sc.SCAY0 + ch;
    // Halves in 1/16 units, exact: (width - cw) * 8.
    ofs.OFX = static_cast<uint32_t>(static_cast<int>(ofs.OFX) + (width - cw) * 8 - c * cw * 16);
    ofs.OFY = static_cast<uint32_t>(static_cast<int>(ofs.OFY) + (height - ch) * 8 - r * ch * 16);
  }
  if (vc) {
    vc->xyoffset1 = ofs;
    vc->scissor1 = sc;
  }
  min.x = static_cast<float>((width - cw) / 2);
  min.y = static_cast<float>((height - ch) / 2);
  max.x = min.x + static_cast<float>(cw);
  max.y = min.y + static_cast<float>(ch);
  return vc;
}

// Scales the given extent to the whole screen and moves it into primitive space. On 640 pixels
// with an extent of 320 and origin 0, x = 160 becomes 160 * 2 + 1728 = 2048, the centre. The
// origin is subtracted after scaling, so it is in screen pixels. Neither extent may be 0.
KyrMath::Matrix44 RenderContext::Calculate2dDrawMatrix(const KyrMath::Vector2& origin,
                                                       const KyrMath::Vector2& extent) const {
  KyrMath::Matrix44 m;  // identity
  m.m[0][0] = static_cast<float>(screenW) / extent.x;
  m.m[1][1] = static_cast<float>(screenH) / extent.y;
  m.m[2][2] = 1.0f;
  m.m[3][0] = 2048.0f - static_cast<float>(screenW) / 2.0f - origin.x;
  m.m[3][1] = 2048.0f - static_cast<float>(screenH) / 2.0f - origin.y;
  m.m[3][2] = 0.0f;
  return m;
}

void RenderContext::UploadDitherMatrix() {
  struct alignas(16) Packet {
    KyrGifTag tag;
    GsAD<KyrGsDTHE> dthe;
    uint64_t dimx;
    KyrGifRegisterAddress dimxAddr;
  };
  auto* p = new (Host::Mem::Scratchpad()) Packet{};
  p->tag = PackedAD(2);
  KyrGsDTHE d;
  d.DTHE = 1;
  Set(p->dthe, d, GifRegAddr::DTHE);
  p->dimx = 0x53421706ull | (0x42530617ull << 32);
  p->dimxAddr.ADDR = static_cast<uint32_t>(GifRegAddr::DIMX);
  sceDmaChan* gif = sceDmaGetChan(2);
  // The packet goes out as plain data of three qwords, with no DMA tags in it. The sync afterwards
  // keeps the scratchpad from being reused while the transfer still reads it.
  gif->chcr.TTE = 0;
  sceDmaSendN(gif, p, 3);
  sceDmaSync(gif, 0, 0);
}

// ---------------------------------------------------------------------------
// Display lists.

void RenderContext::SetDisplayListPool(void* pool, uint32_t size) {
  displayListPool = static_cast<uint8_t*>(pool);
  displayListPoolSize = size;
  // Each entry takes 16 bytes in each of the two lists, and 16 bytes are set aside for aligning
  // the start: a pool of 4112 bytes gives 128 entries a list. A pool too small for that yields 0.
  displayListMaxPackets = size >= 16 ? (size - 16) / 32 : 0;
  uintptr_t start = (reinterpret_cast<uintptr_t>(pool) + 15) & ~uintptr_t{15};
  std::memset(pool, 0, start - reinterpret_cast<uintptr_t>(pool));
  // The caller's packets stop short of the last few entries so that the end
  // passes and the end tag always fit.
  uint32_t usable = displayListMaxPackets > kReservedListPackets ? displayListMaxPackets - kReservedListPackets : 0;
  for (int i = 0; i < 2; ++i) {
    auto* base = reinterpret_cast<ZRefPacket*>(start + static_cast<uintptr_t>(i) * displayListMaxPackets * 16);
    packetFrame[i].dmaBase = base;
    packetFrame[i].vdc.SetDMA(base, usable * 16);
  }
}

ZRefPacket* RenderContext::AddTag(const ZRefPacket& packet) {
  return reinterpret_cast<ZRefPacket*>(GetConstructionVDC()->AddData(&packet, sizeof packet));
}

// Rewinds the list and opens it with a reference to the buffer's draw environment, so every frame
// begins by setting its target and clearing it. FLUSH lets earlier drawing finish before DIRECT
// passes the registers to the GS. Without a pool the list stays empty.
void RenderContext::StartList(DisplayListFrame& frame, uint32_t buffer) {
  VifDmaConstructor& v = frame.vdc;
  v.Reset();
  if (!frame.dmaBase) return;
  ZRefPacket head = RefPacket(cTagREF, &dbDrawEnv[buffer & 1], sizeof(DrawEnv) / 16, kVifFLUSH,
                              kVifDIRECT | (sizeof(DrawEnv) / 16));
  v.AddData(&head, sizeof head);
  // The provisional end, overwritten by the first packet added.
  ZRefPacket end = EndTag();
  std::memcpy(v.dmaTop, &end, sizeof end);
}

void RenderContext::ResetFrameDisplayList() { StartList(GetConstructionFrame(), iFrame & 1); }

// Appends one of the engine's own end packets into the room kept for them.
void RenderContext::AppendReserved(const ZRefPacket& packet) {
  DisplayListFrame& f = GetConstructionFrame();
  uint8_t* listEnd = reinterpret_cast<uint8_t*>(f.dmaBase) + displayListMaxPackets * 16;
  if (!f.dmaBase || f.vdc.dmaTop + 16 > listEnd) {
    KyrCore::zprintf("<< err: display list full: end packet dropped\n");
    return;
  }
  std::memcpy(f.vdc.dmaTop, &packet, sizeof packet);
  f.vdc.dmaTop += 16;
}

void RenderContext::AppendEndPassRef(const void* packet, uint32_t qwc) {
  AppendReserved(RefPacket(cTagREF, packet, qwc, kVifFLUSH, kVifDIRECT | qwc));
}

void RenderContext::CloseDisplayList() { AppendReserved(EndTag()); }

// Finishes the list under construction, then waits for VIF1's channel to finish the one sent
// before. Call it before Flip, which sends this list and shows the buffer that the previous one
// drew. Fog takes precedence when both effects are active, and the depth copy comes first in
// either case because the later passes blend by its alpha.
void RenderContext::SyncVIF1() {
  const uint32_t b = iFrame & 1;
  if (fog && fogIsActive) {
    AppendEndPassRef(&dbCopyAlpha[b], sizeof(CopyAlpha) / 16);
    AppendEndPassRef(&dbFogSprite[b], sizeof(FogSprite) / 16);
  } else if (depthOfField && depthOfFieldIsActive) {
    AppendEndPassRef(&dbCopyAlpha[b], sizeof(CopyAlpha) / 16);
    AppendEndPassRef(&dbDrawToSmall[b], sizeof(DrawToSmall) / 16);
    AppendEndPassRef(&dbSmallToDraw[b], sizeof(SmallToDraw) / 16);
  }
  CloseDisplayList();
  sceDmaSync(sceDmaGetChan(1), 0, 0);
}

// With iFrame = 4 it shows buffer 1, sends the list that draws into buffer 0 and starts recording
// the list for buffer 1.
void RenderContext::Flip(bool limit) {
  const uint32_t b = iFrame & 1;
  if (limit) SyncV();
  SwzHeader::writeBufferIdx = (SwzHeader::writeBufferIdx + 1) & 1;
  PutDispBuffer(static_cast<int>(b ^ 1));
  sceDmaChan* ch = sceDmaGetChan(1);
  ch->chcr.TTE = 1;
  ch->chcr.ASP = 0;
  ch->chcr.TIE = 0;
  // Writes the data cache back so that the DMA controller, which reads main memory, sees the
  // finished list and packets.
  FlushCache(0);
  DisplayListFrame& sent = GetConstructionFrame();
  if (sent.dmaBase) sceDmaSend(ch, sent.dmaBase);
  // Advances only after the send, because the construction frame and the draw environment follow
  // iFrame.
  ++iFrame;
  ResetFrameDisplayList();
}

float RenderContext::ElapsedSeconds() {
  timeMan.Read();
  return static_cast<float>(timeMan.Elapsed()) / 2.94912e8f;
}

void RenderContext::SyncV() {
  // Waits for an even field. After returning on one, the next call has to pass an odd field first,
  // so frames are at least two fields apart.
  if (thirtyFPS) {
    do {
      oddeven = sceGsSyncV(0);
    } while (oddeven != 0);
    return;
  }
  // Time is measured from the end of the previous call. If the first vertical sync already comes
  // later than the target plus one field, the next minFrameDropCount frames are each held for that
  // longer time, which gives a steady lower rate instead of one that flips back and forth.
  float t = minFrameTime;
  const float late = minFrameTime + kOneField;
  if (numFramesToDrop > 0) {
    t = late;
    --numFramesToDrop;
  }
  oddeven = sceGsSyncV(0);
  float elapsed = ElapsedSeconds();
  if (elapsed > late) {
    numFramesToDrop = minFrameDropCount;
  } else {
    while (elapsed < t) {
      oddeven = sceGsSyncV(0);
      elapsed = ElapsedSeconds();
    }
  }
  timeMan.Reset();
}

void RenderContext::SetMaxFrameRate(int fps, float dropInterval) {
  if (fps < 1) fps = 1;
  // The 1% cut keeps the target just below a whole number of fields: at 60 fps it is 0.0165 s, so
  // one field of about 0.0167 s is enough and no second one is waited for. A dropInterval of 1 s
  // then gives a count of 60.
  minFrameTime = 0.99f / static_cast<float>(fps);
  minFrameDropCount = static_cast<int>(dropInterval / minFrameTime);
}

// Waits for the GS first, since the environment patched here may still be in use. Sending the
// sprite corners to the no-op address stops the clear while the packet keeps its 33 writes, so
// buffer 1 keeps its picture. The change lasts until SetupClear builds the environment again.
void RenderContext::PrepareDirectFrameDraw() {
  sceGsSyncPath(0, 0);
  iFrame = 1;
  for (auto& s : dbDrawEnv[1].sprite) {
    s.xyz2a.addr.ADDR = kGsRegNOP;
    s.xyz2b.addr.ADDR = kGsRegNOP;
  }
  ResetFrameDisplayList();
}

void RenderContext::LaunchDirectFrameDraw() {
  CloseDisplayList();
  while (sceGsSyncV(0) != 1) {
  }
  PutDispBuffer(1);
  sceDmaChan* ch = sceDmaGetChan(1);
  ch->chcr.TTE = 1;
  FlushCache(0);
  if (packetFrame[0].dmaBase) sceDmaSend(ch, packetFrame[0].dmaBase);
  sceGsSyncPath(0, 0);
}

void RenderContext::AddOT(OrderTable* ot) {
  if (ot) ot->AddToRC(this);
}

// Waits for both the channel and the GS, so the packet's drawing is complete on return and the
// static copy can be reused.
void RenderContext::StepPacketSendAndSync(const ZRefPacket* packet) {
  sceDmaChan* ch = sceDmaGetChan(1);
  ch->chcr.TTE = 1;
  // One packet: a copy whose tag ends the chain after it.
  alignas(16) static ZRefPacket one;
  one = *packet;
  if (one.dmaTag.ID == cTagREF) one.dmaTag.ID = cTagREFE;
  else if (one.dmaTag.ID == cTagCNT || one.dmaTag.ID == cTagNEXT || one.dmaTag.ID == cTagCALL)
    one.dmaTag.ID = cTagEND;
  sceDmaSend(ch, &one);
  sceDmaSync(ch, 0, 0);
  sceGsSyncPath(0, 0);
}

void RenderContext::StepPackets(const ZRefPacket* list) {
  // Walks REF/REFS/CNT entries until an end; calls and jumps are not followed.
  for (uint32_t n = 0; list && n < displayListMaxPackets; ++n) {
    const ZRefPacket* p = list;
    uint32_t id = p->dmaTag.ID;
    if (id == cTagCNT) {
      alignas(16) static uint8_t copy[16 * 257];
      uint32_t q = p->dmaTag.QWC;
      if (q > 256) break;  // longer inline packets are not stepped
      std::memcpy(copy, p, 16u * (q + 1));
      reinterpret_cast<ZRefPacket*>(copy)->dmaTag.ID = cTagEND;
      StepPacketSendAndSync(reinterpret_cast<ZRefPacket*>(copy));
      // The next tag lies behind the inline data: with q = 3 it is 64 bytes on.
      list = reinterpret_cast<const ZRefPacket*>(reinterpret_cast<const uint8_t*>(p) + 16u * (q + 1));
      continue;
    }
    StepPacketSendAndSync(p);
    // Tested after sending, since an ending tag may carry data of its own.
    if (id == cTagREFE || id == cTagEND || id == cTagRET) break;
    ++list;
  }
}

}  // namespace KyrEngine
