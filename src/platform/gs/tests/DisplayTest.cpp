#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "GsTestUtil.h"
#include "platform/gs/Vsync.h"
#include "platform/gs/libgraph.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Intc.h"

using namespace GsTest;

namespace {

uint64_t DispFb(uint32_t fbp, uint32_t fbw, uint32_t psm, uint32_t dbx = 0, uint32_t dby = 0) {
  return fbp | (fbw << 9) | (psm << 15) | (uint64_t{dbx} << 32) | (uint64_t{dby} << 43);
}
uint64_t Display(uint32_t dx, uint32_t dy, uint32_t magh, uint32_t magv, uint32_t dw, uint32_t dh) {
  return dx | (dy << 12) | (magh << 23) | (magv << 27) | (uint64_t{dw} << 32) | (uint64_t{dh} << 44);
}
const uint8_t* At(const std::vector<uint8_t>& pic, int x, int y) { return &pic[(y * 640 + x) * 4]; }

// Frame buffer at page p, 640 wide, PSMCT32, pixel (x, y) = (x, y, p, a).
void Pattern(Gs& gs, uint32_t page, uint32_t psm = PSMCT32) {
  for (uint32_t y = 0; y < 448; ++y)
    for (uint32_t x = 0; x < 640; ++x)
      gs.Memory().WritePixel(psm, page * 32, 10, x, y, (x & 0xFF) | ((y & 0xFF) << 8) | (page << 16) | 0x80000000u);
}

TEST(GsDisplay, OneCircuitShowsTheBufferOneToOne) {
  Gs gs;
  Pattern(gs, 0);
  gs.WritePriv(R::PMODE, 1 | (1 << 2) | (1 << 5) | (0xFF << 8));
  gs.WritePriv(R::SMODE2, 1);
  gs.WritePriv(R::DISPFB1, DispFb(0, 10, PSMCT32));
  gs.WritePriv(R::DISPLAY1, Display(636, 50, 3, 0, 2559, 447));
  gs.WritePriv(R::BGCOLOR, 0x0000FF);
  const auto pic = gs.Picture();
  for (int y : {0, 1, 200, 447})
    for (int x : {0, 3, 300, 639}) {
      EXPECT_EQ(At(pic, x, y)[0], x & 0xFF);
      EXPECT_EQ(At(pic, x, y)[1], y & 0xFF);
      EXPECT_EQ(At(pic, x, y)[3], 255);
    }
}

TEST(GsDisplay, TwoCircuitsMergeHalfAndHalf) {
  Gs gs;
  Pattern(gs, 0, PSMCT24);
  // The engine's set-up: circuit 2 one line lower and one pixel right.
  gs.WritePriv(R::PMODE, 3 | (1 << 2) | (1 << 5) | (1 << 6) | (0x80 << 8));
  gs.WritePriv(R::SMODE2, 1);
  gs.WritePriv(R::DISPFB2, DispFb(0, 10, PSMCT24, 0, 1));
  gs.WritePriv(R::DISPLAY2, Display(640, 50, 3, 0, 2559, 446));
  gs.WritePriv(R::DISPFB1, DispFb(0, 10, PSMCT24));
  gs.WritePriv(R::DISPLAY1, Display(636, 50, 3, 0, 2559, 447));
  gs.WritePriv(R::BGCOLOR, 0);
  const auto pic = gs.Picture();
  // Picture (x, y) mixes buffer (x, y) with buffer (x - 1, y + 1).
  EXPECT_NEAR(At(pic, 10, 20)[0], (10 + 9) / 2.0, 1);
  EXPECT_NEAR(At(pic, 10, 20)[1], (20 + 21) / 2.0, 1);
  // Column 0 and the last line have only circuit 1: shown as it is, not
  // mixed with the black background.
  EXPECT_EQ(At(pic, 0, 20)[1], 20);
  EXPECT_EQ(At(pic, 10, 447)[0], 10);
  EXPECT_EQ(At(pic, 10, 447)[1], 447 & 0xFF);
}

// An evenly filled frame through the engine's two-circuit set-up (and the
// ways a program may leave the second circuit short) reads out evenly: no
// darker first column or last line.
TEST(GsDisplay, AnEvenlyFilledFrameHasNoDarkerEdge) {
  struct Case {
    const char* what;
    uint32_t dx2, dbx2, dby2, dh2, dw2;
  } cases[] = {
      {"one pixel right and one line down", 640, 0, 1, 446, 2559},
      {"one line down only", 636, 0, 1, 446, 2559},
      {"one pixel right only", 640, 0, 0, 447, 2559},
      {"ending two pixels short", 636, 0, 0, 447, 2551},
  };
  for (const Case& c : cases) {
    Gs gs;
    for (uint32_t y = 0; y < 448; ++y)
      for (uint32_t x = 0; x < 640; ++x) gs.Memory().WritePixel(PSMCT24, 0, 10, x, y, 0x461F06);
    gs.WritePriv(R::PMODE, 3 | (1 << 2) | (1 << 5) | (1 << 6) | (0x80 << 8));
    gs.WritePriv(R::SMODE2, 1);
    gs.WritePriv(R::DISPFB2, DispFb(0, 10, PSMCT24, c.dbx2, c.dby2));
    gs.WritePriv(R::DISPLAY2, Display(c.dx2, 50, 3, 0, c.dw2, c.dh2));
    gs.WritePriv(R::DISPFB1, DispFb(0, 10, PSMCT24));
    gs.WritePriv(R::DISPLAY1, Display(636, 50, 3, 0, 2559, 447));
    gs.WritePriv(R::BGCOLOR, 0);
    const auto pic = gs.Picture();
    int uneven = 0;
    for (int y = 0; y < 448; ++y)
      for (int x = 0; x < 640; ++x) {
        const uint8_t* p = At(pic, x, y);
        if (p[0] != 0x06 || p[1] != 0x1F || p[2] != 0x46) {
          if (uneven++ < 3) ADD_FAILURE() << c.what << ": (" << x << ", " << y << ") is " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
        }
      }
    EXPECT_EQ(uneven, 0) << c.what;
  }
}

TEST(GsDisplay, MagnificationLineDoublingAndOffMeansBackground) {
  Gs gs;
  Pattern(gs, 0);
  gs.WritePriv(R::PMODE, 1 | (1 << 5) | (0xFF << 8));
  gs.WritePriv(R::SMODE2, 0);  // non-interlaced: 224 lines shown twice
  gs.WritePriv(R::DISPFB1, DispFb(0, 10, PSMCT32, 4, 0));
  gs.WritePriv(R::DISPLAY1, Display(636, 25, 7, 0, 2559, 223));  // 8 VCK a pixel: 320 wide
  const auto pic = gs.Picture();
  EXPECT_EQ(At(pic, 0, 0)[0], 4);
  EXPECT_EQ(At(pic, 1, 0)[0], 4);
  EXPECT_EQ(At(pic, 2, 0)[0], 5);
  EXPECT_EQ(At(pic, 2, 7)[1], 3);
  EXPECT_EQ(At(pic, 2, 6)[1], 3);
  gs.WritePriv(R::PMODE, 0);
  gs.WritePriv(R::BGCOLOR, 0x203040);
  const auto off = gs.Picture();
  EXPECT_EQ(At(off, 100, 100)[0], 0x40);
  EXPECT_EQ(At(off, 100, 100)[2], 0x20);
}

// The picture worked out pixel by pixel from the register definitions.
std::vector<uint8_t> ReferencePicture(const Gs& gs) {
  const uint64_t pmode = gs.ReadPriv(R::PMODE);
  const bool interlaced = gs.ReadPriv(R::SMODE2) & 1;
  struct C {
    bool on;
    uint32_t fbp, fbw, psm, dbx, dby;
    int dx, dy, magh, magv, dw, dh;
  } c[2];
  for (int i = 0; i < 2; ++i) {
    const uint64_t fb = gs.ReadPriv(i ? R::DISPFB2 : R::DISPFB1), d = gs.ReadPriv(i ? R::DISPLAY2 : R::DISPLAY1);
    c[i] = {((pmode >> i) & 1) != 0, Bits(fb, 0, 9) * 32, Bits(fb, 9, 6), Bits(fb, 15, 5), Bits(fb, 32, 11),
            Bits(fb, 43, 11), static_cast<int>(Bits(d, 0, 12)), static_cast<int>(Bits(d, 12, 11)),
            static_cast<int>(Bits(d, 23, 4)) + 1, static_cast<int>(Bits(d, 27, 2)) + 1,
            static_cast<int>(Bits(d, 32, 12)) + 1, static_cast<int>(Bits(d, 44, 11)) + 1};
  }
  auto read = [&](const C& k, int raster, int ox, uint32_t* p) {
    const int r = raster - k.dy, vck = 636 + ox * 4 - k.dx;
    if (!k.on || r < 0 || r >= k.dh || vck < 0 || vck >= k.dw) return false;
    const uint32_t v = gs.Memory().ReadPixel(k.psm, k.fbp, k.fbw, (k.dbx + vck / k.magh) & 2047, k.dby + r / k.magv);
    *p = k.psm == PSMCT32 ? v : k.psm == PSMCT24 ? v | 0x80000000u
         : ((v & 0x1F) << 3) | (((v >> 5) & 0x1F) << 11) | (((v >> 10) & 0x1F) << 19) | ((v & 0x8000) ? 0x80000000u : 0);
    return true;
  };
  std::vector<uint8_t> pic(640 * 448 * 4);
  for (int oy = 0; oy < 448; ++oy)
    for (int ox = 0; ox < 640; ++ox) {
      const int raster = interlaced ? 50 + oy : 25 + oy / 2;
      uint32_t lower = gs.ReadPriv(R::BGCOLOR) & 0xFFFFFF, top = 0, l2;
      const bool shows1 = read(c[0], raster, ox, &top);
      if (!((pmode >> 7) & 1) && c[1].on) {
        if (read(c[1], raster, ox, &l2)) lower = l2;
        else if (shows1) lower = top;  // circuit 2 short of this pixel: circuit 1 unmixed
      }
      uint32_t pix = lower;
      if (shows1) {
        const uint32_t a = ((pmode >> 5) & 1) ? Bits(pmode, 8, 8) : std::min<uint32_t>((top >> 24) * 2, 255);
        pix = 0;
        for (int ch = 0; ch < 3; ++ch) {
          const uint32_t t = (top >> (ch * 8)) & 0xFF, l = (lower >> (ch * 8)) & 0xFF;
          pix |= ((t * a + l * (255 - a) + 127) / 255) << (ch * 8);
        }
      }
      for (int ch = 0; ch < 3; ++ch) pic[(oy * 640 + ox) * 4 + ch] = static_cast<uint8_t>(pix >> (ch * 8));
      pic[(oy * 640 + ox) * 4 + 3] = 255;
    }
  return pic;
}

// A 720 x 240 field buffer at page fbp: pixel (x, y) = (x, y, id).
void FieldBuffer(Gs& gs, uint32_t fbp, uint32_t id) {
  for (uint32_t y = 0; y < 240; ++y)
    for (uint32_t x = 0; x < 720; ++x)
      gs.Memory().WritePixel(PSMCT32, fbp * 32, 12, x, y, (x & 0xFF) | (y << 8) | (id << 16) | 0x80000000u);
}

sceGsDispEnv g_fieldEnv;
// The vertical-blank handler shows the buffer of the field that starts.
int ShowFieldBuffer(int) {
  const bool odd = Gs::Instance().ReadPriv(R::CSR) & R::kCsrField;
  g_fieldEnv.dispfb.FBP = odd ? 96 : 0;
  sceGsPutDispEnv(&g_fieldEnv);
  return 0;
}

TEST(GsDisplay, FieldModeWeavesTheLastTwoFieldsIntoOnePicture) {
  Clock::SetMode(Clock::Mode::Virtual);
  Clock::Set(0);
  Vsync::Reset();
  Intc::Reset();
  Gs& gs = Gs::Instance();
  sceGsResetGraph(0, 1, 2, 1);
  FieldBuffer(gs, 0, 0);
  FieldBuffer(gs, 96, 1);
  // 640 x 480 shown from column 40 of the 768-pixel-wide buffers.
  sceGsSetDefDispEnv(&g_fieldEnv, PSMCT32, 640, 480, 0, 0);
  g_fieldEnv.dispfb.FBW = 12;
  g_fieldEnv.dispfb.DBX = 40;
  AddIntcHandler(INTC_VBLANK_S, ShowFieldBuffer, 0);
  EnableIntc(INTC_VBLANK_S);

  ASSERT_EQ(sceGsSyncV(0), 1);
  EXPECT_EQ(gs.ReadPriv(R::SMODE2), 3u);
  EXPECT_EQ(gs.ReadPriv(R::DISPLAY2), Display(636, 34, 3, 0, 2559, 479));  // lines 16-463 of 480 shown
  const auto first = gs.Picture();
  EXPECT_EQ(At(first, 5, 1)[2], 1);
  EXPECT_EQ(At(first, 5, 0)[0] | At(first, 5, 0)[1] | At(first, 5, 0)[2], 0);  // no even field yet: black

  ASSERT_EQ(sceGsSyncV(0), 0);
  const auto pic = gs.Picture();
  // Picture line y: the field of its parity, field line 8 + y / 2.
  for (int y : {0, 1, 2, 3, 100, 101, 446, 447})
    for (int x : {0, 1, 320, 639}) {
      const uint8_t* p = At(pic, x, y);
      EXPECT_EQ(p[0], (40 + x) & 0xFF) << x << "," << y;
      EXPECT_EQ(p[1], 8 + y / 2) << x << "," << y;
      EXPECT_EQ(p[2], y & 1) << x << "," << y;
      EXPECT_EQ(p[3], 255);
    }
  // The next field replaces only its own lines.
  FieldBuffer(gs, 96, 2);
  ASSERT_EQ(sceGsSyncV(0), 1);
  const auto next = gs.Picture();
  EXPECT_EQ(At(next, 7, 10)[2], 0);
  EXPECT_EQ(At(next, 7, 11)[2], 2);

  Intc::Reset();
  Vsync::Reset();
  sceGsResetGraph(0, 1, 2, 0);
}

TEST(GsDisplay, RandomSettingsMatchThePixelByPixelDefinition) {
  std::mt19937 rng(77);
  auto r = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  Gs gs;
  for (uint32_t i = 0; i < GsMemory::kWords; ++i) gs.Memory().Words()[i] = rng();
  static constexpr uint32_t kPsms[] = {PSMCT32, PSMCT24, PSMCT16, PSMCT16S};
  for (int round = 0; round < 12; ++round) {
    gs.WritePriv(R::PMODE, (1 + r(3)) | (r(2) << 5) | (r(2) << 7) | (r(256) << 8));
    gs.WritePriv(R::SMODE2, r(2));
    gs.WritePriv(R::BGCOLOR, rng() & 0xFFFFFF);
    for (int i = 0; i < 2; ++i) {
      // Half the rounds with one buffer pixel to four VCK, the usual setting.
      const bool usual = round < 6;
      gs.WritePriv(i ? R::DISPFB2 : R::DISPFB1, DispFb(r(200), 1 + r(12), kPsms[r(usual ? 2 : 4)], r(40), r(40)));
      gs.WritePriv(i ? R::DISPLAY2 : R::DISPLAY1, Display(usual ? 600 + 4 * r(20) : 600 + r(80), 20 + r(60),
                                                          usual ? 3 : r(8), r(2), 2000 + r(700), 300 + r(200)));
    }
    ASSERT_EQ(gs.Picture(), ReferencePicture(gs)) << "round " << round;
  }
}

}  // namespace

// The picture key: equal while nothing the picture shows has changed, new
// after a primitive, image data or a display register, never valid in field
// mode (the woven picture depends on the field too).
TEST(GsDisplay, ThePictureKeyChangesWithWhatThePictureShows) {
  Gs gs;
  SetupGs(gs, PSMCT32, 10);
  gs.WritePriv(R::PMODE, 1 | (1 << 2) | (1 << 5) | (0xFF << 8));
  gs.WritePriv(R::SMODE2, 1);
  gs.WritePriv(R::DISPFB1, DispFb(0, 10, PSMCT32));
  gs.WritePriv(R::DISPLAY1, Display(636, 50, 3, 0, 2559, 447));
  const Gs::PictureKey k0 = gs.CurrentPictureKey();
  ASSERT_TRUE(k0.valid);
  EXPECT_EQ(gs.CurrentPictureKey(), k0);
  const auto before = gs.Picture();

  gs.WriteRegister(R::PRIM, PrimV(6));
  gs.WriteRegister(R::RGBAQ, RgbaV(200, 100, 50, 128));
  Sprite(gs, 10, 10, 40, 40);
  const Gs::PictureKey k1 = gs.CurrentPictureKey();
  EXPECT_FALSE(k1 == k0);
  EXPECT_NE(gs.Picture(), before);
  EXPECT_EQ(gs.CurrentPictureKey(), k1);

  // Image data arriving after its transfer began (a vertical blank may
  // come between) changes the key again.
  const std::vector<uint32_t> texels(64, 0xFF00FF00u);
  Upload(gs, 0, 10, PSMCT32, 100, 100, 8, 8, texels.data(), 0);
  const Gs::PictureKey started = gs.CurrentPictureKey();
  EXPECT_FALSE(started == k1);
  gs.WriteImage(texels.data(), texels.size() * 4);
  const Gs::PictureKey k2 = gs.CurrentPictureKey();
  EXPECT_FALSE(k2 == started);

  gs.WritePriv(R::DISPFB1, DispFb(0, 10, PSMCT24));
  EXPECT_FALSE(gs.CurrentPictureKey() == k2);

  gs.WritePriv(R::SMODE2, 3);
  EXPECT_FALSE(gs.CurrentPictureKey().valid);
}
