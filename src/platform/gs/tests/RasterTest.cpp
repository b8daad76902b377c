#include <gtest/gtest.h>

#include <cstdlib>

#include "GsTestUtil.h"
#include "platform/gs/GsRaster.h"

using namespace GsTest;

namespace {

void Fill(Gs& gs, uint32_t value, uint32_t psm = PSMCT32, uint32_t bp = 0) {
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 64; ++x) gs.Memory().WritePixel(psm, bp, 1, x, y, value);
}

// Additive blending of colour 1 with FIX 128: every write adds one to red,
// so the frame counts how often each pixel was written.
void CountWrites(Gs& gs) {
  gs.WriteRegister(R::ALPHA_1, AlphaV(0, 2, 2, 1, 128));
  gs.WriteRegister(R::RGBAQ, RgbaV(1, 0, 0, 0));
}

TEST(GsRaster, FlatSpriteCoversHalfOpenRectangleInsideScissor) {
  Gs gs;
  SetupGs(gs);
  gs.WriteRegister(R::PRIM, PrimV(6));
  gs.WriteRegister(R::RGBAQ, RgbaV(10, 20, 30, 40));
  Sprite(gs, 2.5, 3, 10, 7.0625);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      const bool in = x >= 3 && x < 10 && y >= 3 && y < 8;
      EXPECT_EQ(Px(gs, x, y), in ? 0x281E140Au : 0u) << x << "," << y;
    }
  gs.WriteRegister(R::SCISSOR_1, 20 | (uint64_t{21} << 16) | (uint64_t{0} << 32) | (uint64_t{63} << 48));
  gs.WriteRegister(R::RGBAQ, RgbaV(1, 1, 1, 1));
  Sprite(gs, 10, 10, 30, 12);  // reversed corners are fine too
  for (int x = 18; x < 24; ++x) EXPECT_EQ(Px(gs, x, 10) != 0, x == 20 || x == 21) << x;
}

TEST(GsRaster, SharedEdgesAreWrittenExactlyOnce) {
  Gs gs;
  SetupGs(gs);
  gs.WriteRegister(R::PRIM, PrimV(3, false, false, false, true));
  CountWrites(gs);
  // A 32 x 32 square cut into a jittered grid of triangles (12.4 positions).
  const int n = 8;
  int gx[n + 1][n + 1], gy[n + 1][n + 1];
  std::srand(3);
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const bool edgeX = i == 0 || i == n, edgeY = j == 0 || j == n;
      gx[j][i] = i * 64 + (edgeX ? 0 : std::rand() % 41 - 20);
      gy[j][i] = j * 64 + (edgeY ? 0 : std::rand() % 41 - 20);
    }
  auto v = [&](int i, int j) { gs.WriteRegister(R::XYZ2, XyzV16(gx[j][i], gy[j][i], 0)); };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      v(i, j); v(i + 1, j); v(i, j + 1);
      v(i + 1, j); v(i + 1, j + 1); v(i, j + 1);
    }
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) EXPECT_EQ(Px(gs, x, y), (x < 32 && y < 32) ? 1u : 0u) << x << "," << y;
}

TEST(GsRaster, StripsAndFansShareTheirEdges) {
  for (uint32_t type : {4u, 5u}) {
    Gs gs;
    SetupGs(gs);
    gs.WriteRegister(R::PRIM, PrimV(type, false, false, false, true));
    CountWrites(gs);
    if (type == 4) {
      // Strip over a 16 x 8 band: zigzag of five triangles.
      for (int i = 0; i <= 5; ++i) gs.WriteRegister(R::XYZ2, XyzV(i / 2 * 5.3, (i & 1) ? 8 : 0));
    } else {
      gs.WriteRegister(R::XYZ2, XyzV(8, 8));
      const double ring[][2] = {{0, 0}, {16, 0}, {16, 16}, {0, 16}, {0, 0}};
      for (auto& p : ring) gs.WriteRegister(R::XYZ2, XyzV(p[0], p[1]));
    }
    int ones = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) {
        EXPECT_LE(Px(gs, x, y), 1u);
        ones += Px(gs, x, y) == 1;
      }
    EXPECT_EQ(ones, type == 4 ? 10 * 8 + 1 * 8 : 16 * 16) << type;  // strip: x 0..10.6 -> 11 columns
  }
}

TEST(GsRaster, FlatUsesLastVertexGouraudInterpolates) {
  Gs gs;
  SetupGs(gs);
  gs.WriteRegister(R::PRIM, PrimV(3));
  gs.WriteRegister(R::RGBAQ, RgbaV(255, 0, 0, 128));
  gs.WriteRegister(R::XYZ2, XyzV(0, 0));
  gs.WriteRegister(R::RGBAQ, RgbaV(0, 255, 0, 128));
  gs.WriteRegister(R::XYZ2, XyzV(40, 0));
  gs.WriteRegister(R::RGBAQ, RgbaV(0, 0, 255, 128));
  gs.WriteRegister(R::XYZ2, XyzV(0, 40));
  EXPECT_EQ(Px(gs, 5, 5), 0x80FF0000u);
  gs.WriteRegister(R::PRIM, PrimV(3, true));
  gs.WriteRegister(R::RGBAQ, RgbaV(255, 0, 0, 128));
  gs.WriteRegister(R::XYZ2, XyzV(0, 0));
  gs.WriteRegister(R::RGBAQ, RgbaV(0, 255, 0, 128));
  gs.WriteRegister(R::XYZ2, XyzV(40, 0));
  gs.WriteRegister(R::RGBAQ, RgbaV(0, 0, 255, 64));
  gs.WriteRegister(R::XYZ2, XyzV(0, 40));
  const uint32_t p = Px(gs, 10, 20);  // weights 1/4 red... x/40 green, y/40 blue
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 255 * 10 / 40, 2);
  EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 255 * 10 / 40, 2);
  EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 255 * 20 / 40, 2);
  EXPECT_NEAR(static_cast<int>(p >> 24), 128 - 64 * 20 / 40, 2);
}

// A 4 x 4 CT32 texture at block 256 whose texel (x, y) is x + 4y + 0x10.
void LoadTexture(Gs& gs, uint32_t bp = 256) {
  uint32_t tex[16];
  for (uint32_t i = 0; i < 16; ++i) tex[i] = 0x80000000u | (i + 0x10);
  Upload(gs, bp, 1, PSMCT32, 0, 0, 4, 4, tex, sizeof tex);
}

void TexSprite(Gs& gs, double x0, double y0, double x1, double y1, double u0, double v0, double u1, double v1) {
  gs.WriteRegister(R::UV, UvV(u0, v0));
  gs.WriteRegister(R::XYZ2, XyzV(x0, y0));
  gs.WriteRegister(R::UV, UvV(u1, v1));
  gs.WriteRegister(R::XYZ2, XyzV(x1, y1));
}

TEST(GsRaster, TexturedSpriteNearestUvAndStq) {
  Gs gs;
  SetupGs(gs);
  LoadTexture(gs);
  gs.WriteRegister(R::TEX0_1, Tex0V(256, 1, PSMCT32, 2, 2, true, 1));
  gs.WriteRegister(R::PRIM, PrimV(6, false, true, false, false, true));
  TexSprite(gs, 0, 0, 4, 4, 0, 0, 4, 4);
  // STQ with q = 2 on both corners: s/q runs 0..1 over 4 pixels.
  gs.WriteRegister(R::PRIM, PrimV(6, false, true));
  gs.WriteRegister(R::ST, StV(0, 0));
  gs.WriteRegister(R::RGBAQ, RgbaV(128, 128, 128, 128, 2.0f));
  gs.WriteRegister(R::XYZ2, XyzV(8, 0));
  gs.WriteRegister(R::ST, StV(2, 2));
  gs.WriteRegister(R::XYZ2, XyzV(12, 4));
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 4; ++x) {
      EXPECT_EQ(Px(gs, x, y), 0x80000000u | (x + 4 * y + 0x10)) << x << "," << y;
      EXPECT_EQ(Px(gs, 8 + x, y), 0x80000000u | (x + 4 * y + 0x10)) << x << "," << y;
    }
}

TEST(GsRaster, PerspectiveTriangleMatchesAffineWhenQIsOne) {
  Gs gs;
  SetupGs(gs);
  LoadTexture(gs);
  gs.WriteRegister(R::TEX0_1, Tex0V(256, 1, PSMCT32, 2, 2, true, 1));
  gs.WriteRegister(R::PRIM, PrimV(3, false, true));
  const double pts[3][2] = {{0, 0}, {4, 0}, {0, 4}};
  for (auto& p : pts) {
    gs.WriteRegister(R::ST, StV(static_cast<float>(p[0] / 4), static_cast<float>(p[1] / 4)));
    gs.WriteRegister(R::RGBAQ, RgbaV(128, 128, 128, 128, 1.0f));
    gs.WriteRegister(R::XYZ2, XyzV(p[0], p[1]));
  }
  EXPECT_EQ(Px(gs, 1, 1), 0x80000000u | (1 + 4 + 0x10));
  EXPECT_EQ(Px(gs, 2, 0), 0x80000000u | (2 + 0x10));
}

TEST(GsRaster, BilinearAveragesBetweenTexels) {
  Gs gs;
  SetupGs(gs);
  const uint32_t tex[2] = {0x00000000u, 0x80FEFEFEu};
  Upload(gs, 256, 1, PSMCT32, 0, 0, 2, 1, tex, sizeof tex);
  gs.WriteRegister(R::TEX0_1, Tex0V(256, 1, PSMCT32, 1, 0, true, 1));
  gs.WriteRegister(R::CLAMP_1, 1 | (1 << 2));
  gs.WriteRegister(R::TEX1_1, (1 << 5) | (1 << 6));
  gs.WriteRegister(R::PRIM, PrimV(6, false, true, false, false, true));
  TexSprite(gs, 0, 0, 1, 1, 1.0, 0.5, 2.0, 1.5);  // u = 1.0: halfway between the texel centres
  const uint32_t p = Px(gs, 0, 0);
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 127, 1);
  EXPECT_NEAR(static_cast<int>(p >> 24), 64, 1);
}

TEST(GsRaster, TextureFunctions) {
  struct Case { uint32_t tfx; bool tcc; uint32_t expect; };
  const Case cases[] = {
      {0, true, 0x2E636464u},  {0, false, 0x64636464u}, {1, true, 0x3C3264C8u},
      {2, true, 0xA0C7C8C8u},  {3, true, 0x3CC7C8C8u},
  };
  for (const Case& c : cases) {
    Gs gs;
    SetupGs(gs);
    const uint32_t texel = 0x3C3264C8u;  // r 200 g 100 b 50 a 60
    Upload(gs, 256, 1, PSMCT32, 0, 0, 1, 1, &texel, 4);
    gs.WriteRegister(R::TEX0_1, Tex0V(256, 1, PSMCT32, 0, 0, c.tcc, c.tfx));
    gs.WriteRegister(R::PRIM, PrimV(6, false, true, false, false, true));
    gs.WriteRegister(R::RGBAQ, RgbaV(64, 128, 255, 100));
    TexSprite(gs, 0, 0, 1, 1, 0, 0, 1, 1);
    EXPECT_EQ(Px(gs, 0, 0), c.expect) << "tfx " << c.tfx << " tcc " << c.tcc;
  }
}

TEST(GsRaster, WrapModes) {
  struct Case { uint32_t wms; uint32_t minu, maxu; uint32_t expectU; };
  const Case cases[] = {{0, 0, 0, 1}, {1, 0, 0, 3}, {2, 1, 2, 2}, {3, 1, 2, 3}};
  for (const Case& c : cases) {
    Gs gs;
    SetupGs(gs);
    LoadTexture(gs);
    gs.WriteRegister(R::TEX0_1, Tex0V(256, 1, PSMCT32, 2, 2, true, 1));
    gs.WriteRegister(R::CLAMP_1, c.wms | (uint64_t{1} << 2) | (uint64_t{c.minu} << 4) | (uint64_t{c.maxu} << 14));
    gs.WriteRegister(R::PRIM, PrimV(6, false, true, false, false, true));
    TexSprite(gs, 0, 0, 1, 1, 5.5, 0.5, 6.5, 1.5);
    EXPECT_EQ(Px(gs, 0, 0), 0x80000000u | (c.expectU + 0x10)) << "wms " << c.wms;
  }
}

TEST(GsRaster, TexaExpandsSixteenAndTwentyFourBitAlpha) {
  Gs gs;
  SetupGs(gs);
  const uint16_t t16[4] = {0x8000 | 31, 31 << 5, 0, 0};
  Upload(gs, 256, 1, PSMCT16, 0, 0, 4, 1, t16, sizeof t16);
  gs.WriteRegister(R::TEXA, 0x11 | (1 << 15) | (uint64_t{0x77} << 32));
  gs.WriteRegister(R::TEX0_1, Tex0V(256, 1, PSMCT16, 2, 0, true, 1));
  gs.WriteRegister(R::PRIM, PrimV(6, false, true, false, false, true));
  TexSprite(gs, 0, 0, 3, 1, 0, 0, 3, 1);
  EXPECT_EQ(Px(gs, 0, 0), 0x770000F8u);  // alpha bit set: TA1
  EXPECT_EQ(Px(gs, 1, 0), 0x1100F800u);  // clear: TA0
  EXPECT_EQ(Px(gs, 2, 0), 0x00000000u);  // black with AEM: 0
  const uint8_t t24[3] = {1, 2, 3};
  Upload(gs, 320, 1, PSMCT24, 0, 0, 1, 1, t24, sizeof t24);
  gs.WriteRegister(R::TEX0_1, Tex0V(320, 1, PSMCT24, 0, 0, true, 1));
  TexSprite(gs, 4, 0, 5, 1, 0, 0, 1, 1);
  EXPECT_EQ(Px(gs, 4, 0), 0x11030201u);
}

TEST(GsRaster, AlphaTestMethodsAndFailModes) {
  struct Cmp { uint32_t atst, aref; bool pass; };
  const Cmp cmps[] = {{0, 0, false}, {1, 0, true}, {2, 0x41, true}, {2, 0x40, false}, {3, 0x40, true},
                      {4, 0x40, true}, {4, 0x41, false}, {5, 0x40, true}, {6, 0x40, false}, {7, 0x40, false}};
  struct Fail { uint32_t afail; uint32_t frame; uint32_t z; };
  const Fail fails[] = {{0, 0x11111111u, 0}, {1, 0x40302010u, 0}, {2, 0x11111111u, 5}, {3, 0x11302010u, 0}};
  for (const Cmp& c : cmps)
    for (const Fail& f : fails) {
      Gs gs;
      SetupGs(gs);
      gs.WriteRegister(R::ZBUF_1, ZbufV(4, PSMZ32, false));
      Fill(gs, 0x11111111u);
      gs.WriteRegister(R::TEST_1, TestV(true, c.atst, c.aref, f.afail, false, false, true, 1));
      gs.WriteRegister(R::PRIM, PrimV(6));
      gs.WriteRegister(R::RGBAQ, RgbaV(0x10, 0x20, 0x30, 0x40));
      Sprite(gs, 0, 0, 1, 1, 5);
      EXPECT_EQ(Px(gs, 0, 0), c.pass ? 0x40302010u : f.frame) << c.atst << " " << c.aref << " afail " << f.afail;
      EXPECT_EQ(gs.Memory().ReadPixel(PSMZ32, 128, 1, 0, 0), c.pass ? 5u : f.z);
    }
}

TEST(GsRaster, DepthTestWriteMaskAndFormats) {
  struct Case { uint32_t zpsm, ztst; bool zmsk; uint32_t z; bool drawn; uint32_t zAfter; };
  const Case cases[] = {
      {PSMZ32, 2, false, 100, true, 100},   {PSMZ32, 2, false, 99, false, 100},
      {PSMZ32, 3, false, 100, false, 100},  {PSMZ32, 3, false, 101, true, 101},
      {PSMZ32, 1, false, 7, true, 7},       {PSMZ32, 0, false, 500, false, 100},
      {PSMZ32, 2, true, 200, true, 100},    {PSMZ16, 2, false, 0x12345, true, 0xFFFF},
      {PSMZ24, 2, false, 0x1234567, true, 0xAAFFFFFF}, {PSMZ16S, 3, false, 101, true, 101},
  };
  for (const Case& c : cases) {
    Gs gs;
    SetupGs(gs);
    const uint32_t initial = c.zpsm == PSMZ24 ? 0xAA000064u : 100u;
    for (uint32_t y = 0; y < 4; ++y)
      for (uint32_t x = 0; x < 4; ++x)
        gs.Memory().WritePixel(c.zpsm == PSMZ24 ? PSMZ32 : c.zpsm, 128, 1, x, y, initial);
    gs.WriteRegister(R::ZBUF_1, ZbufV(4, c.zpsm, c.zmsk));
    gs.WriteRegister(R::TEST_1, TestV(false, 1, 0, 0, false, false, true, c.ztst));
    gs.WriteRegister(R::PRIM, PrimV(6));
    gs.WriteRegister(R::RGBAQ, RgbaV(1, 2, 3, 4));
    Sprite(gs, 0, 0, 2, 2, c.z);
    EXPECT_EQ(Px(gs, 1, 1) != 0, c.drawn) << "ztst " << c.ztst << " z " << c.z;
    EXPECT_EQ(gs.Memory().ReadPixel(c.zpsm == PSMZ24 ? PSMZ32 : c.zpsm, 128, 1, 1, 1), c.zAfter)
        << "ztst " << c.ztst << " z " << c.z;
  }
}

TEST(GsRaster, BlendingAndOutputControls) {
  struct Case {
    uint64_t alpha; bool colclamp, pabe, fba; uint32_t fbmsk; uint32_t expect;
  };
  const uint64_t over = AlphaV(0, 1, 0, 1);  // (Cs - Cd) * As + Cd
  // Cs (200, 100, 50), As 64; Cd (100, 100, 100), Ad 128.
  const Case cases[] = {
      {over, true, false, false, 0, 0x404B6496u},                      // (150, 100, 75)
      {AlphaV(0, 2, 2, 1, 255), true, false, false, 0, 0x40C7FFFFu},   // clamped
      {AlphaV(0, 2, 2, 1, 255), false, false, false, 0, 0x40C72BF2u},  // wrapped
      {over, true, true, false, 0, 0x403264C8u},                       // As < 128: not blended
      {over, true, false, true, 0, 0xC04B6496u},                       // FBA
      {over, true, false, false, 0x00FF00FFu, 0x40646464u},            // FBMSK
      {AlphaV(1, 0, 1, 2), true, false, false, 0, 0x40320000u},        // (Cd - Cs) * Ad
  };
  for (const Case& c : cases) {
    Gs gs;
    SetupGs(gs);
    Fill(gs, 0x80646464u);  // Cd 100, Ad 128
    gs.WriteRegister(R::ALPHA_1, c.alpha);
    gs.WriteRegister(R::COLCLAMP, c.colclamp);
    gs.WriteRegister(R::PABE, c.pabe);
    gs.WriteRegister(R::FBA_1, c.fba);
    gs.WriteRegister(R::FRAME_1, FrameV(0, 1, PSMCT32, c.fbmsk));
    gs.WriteRegister(R::PRIM, PrimV(6, false, false, false, true));
    gs.WriteRegister(R::RGBAQ, RgbaV(200, 100, 50, 64));
    Sprite(gs, 0, 0, 1, 1);
    EXPECT_EQ(Px(gs, 0, 0), c.expect) << std::hex << c.alpha << " clamp " << c.colclamp << " pabe " << c.pabe
                                      << " fba " << c.fba << " fbmsk " << c.fbmsk;
  }
}

TEST(GsRaster, DestinationAlphaTest) {
  for (bool datm : {false, true}) {
    Gs gs;
    SetupGs(gs);
    gs.Memory().WritePixel(PSMCT32, 0, 1, 0, 0, 0x80000000u);
    gs.Memory().WritePixel(PSMCT32, 0, 1, 1, 0, 0x00000000u);
    gs.WriteRegister(R::TEST_1, TestV(false, 1, 0, 0, true, datm, true, 1));
    gs.WriteRegister(R::PRIM, PrimV(6));
    gs.WriteRegister(R::RGBAQ, RgbaV(9, 9, 9, 9));
    Sprite(gs, 0, 0, 2, 1);
    EXPECT_EQ(Px(gs, 0, 0) == 0x09090909u, datm);
    EXPECT_EQ(Px(gs, 1, 0) == 0x09090909u, !datm);
  }
}

TEST(GsRaster, SixteenBitFramesDitherAndShareWordsWithTwentyFour) {
  Gs gs;
  SetupGs(gs, PSMCT16S);
  gs.WriteRegister(R::DTHE, 1);
  uint64_t dimx = 0;
  for (int i = 0; i < 16; ++i) dimx |= uint64_t{3} << (i * 4);
  gs.WriteRegister(R::DIMX, dimx);
  gs.WriteRegister(R::PRIM, PrimV(6));
  gs.WriteRegister(R::RGBAQ, RgbaV(5, 5, 5, 0x80));
  Sprite(gs, 0, 0, 4, 4);
  EXPECT_EQ(gs.Memory().ReadPixel(PSMCT16S, 0, 1, 2, 2), 0x8000u | 1 | (1 << 5) | (1 << 10));
  gs.WriteRegister(R::DTHE, 0);
  Sprite(gs, 0, 0, 4, 4);
  EXPECT_EQ(gs.Memory().ReadPixel(PSMCT16S, 0, 1, 2, 2), 0x8000u);
}

TEST(GsRaster, Fog) {
  Gs gs;
  SetupGs(gs);
  gs.WriteRegister(R::FOGCOL, 0xFF0000);
  gs.WriteRegister(R::PRIM, PrimV(6, false, false, true));
  gs.WriteRegister(R::RGBAQ, RgbaV(255, 0, 0, 0x80));
  gs.WriteRegister(R::XYZF2, (XyzV(0, 0) & 0xFFFFFFFF) | (uint64_t{64} << 56));
  gs.WriteRegister(R::XYZF2, (XyzV(1, 1) & 0xFFFFFFFF) | (uint64_t{64} << 56));
  EXPECT_EQ(Px(gs, 0, 0), 0x80BE003Fu);
}

TEST(GsRaster, MipLevelsByConstantAndPerPixelLod) {
  Gs gs;
  SetupGs(gs);
  const uint32_t l0[16] = {0x80000001u, 0x80000001u, 0x80000001u, 0x80000001u, 0x80000001u, 0x80000001u,
                           0x80000001u, 0x80000001u, 0x80000001u, 0x80000001u, 0x80000001u, 0x80000001u,
                           0x80000001u, 0x80000001u, 0x80000001u, 0x80000001u};
  const uint32_t l1[4] = {0x80000002u, 0x80000002u, 0x80000002u, 0x80000002u};
  Upload(gs, 256, 1, PSMCT32, 0, 0, 4, 4, l0, sizeof l0);
  Upload(gs, 320, 1, PSMCT32, 0, 0, 2, 2, l1, sizeof l1);
  gs.WriteRegister(R::TEX0_1, Tex0V(256, 1, PSMCT32, 2, 2, true, 1));
  gs.WriteRegister(R::MIPTBP1_1, 320 | (1 << 14));
  // LCM 1, K 1.0, MXL 1, nearest-mipmap-nearest.
  gs.WriteRegister(R::TEX1_1, 1 | (1 << 2) | (2 << 6) | (uint64_t{16} << 32));
  gs.WriteRegister(R::PRIM, PrimV(6, false, true, false, false, true));
  TexSprite(gs, 0, 0, 1, 1, 0, 0, 1, 1);
  EXPECT_EQ(Px(gs, 0, 0), 0x80000002u);
  // LCM 0, K 0: Q = 0.5 gives LOD 1, Q = 1 LOD 0.
  gs.WriteRegister(R::TEX1_1, 0 | (1 << 2) | (2 << 6));
  gs.WriteRegister(R::PRIM, PrimV(3, false, true));
  for (float q : {0.5f, 1.0f}) {
    const double x = q < 1 ? 10 : 20;
    const double pts[3][2] = {{x, 0}, {x + 4, 0}, {x, 4}};
    for (auto& p : pts) {
      gs.WriteRegister(R::ST, StV(0.1f * q, 0.1f * q));
      gs.WriteRegister(R::RGBAQ, RgbaV(128, 128, 128, 128, q));
      gs.WriteRegister(R::XYZ2, XyzV(p[0], p[1]));
    }
  }
  EXPECT_EQ(Px(gs, 11, 1), 0x80000002u);
  EXPECT_EQ(Px(gs, 21, 1), 0x80000001u);
  // An untextured draw after the per-pixel one takes the vectorised spans.
  const uint64_t fast0 = gs.GetStats().fastPixels;
  gs.WriteRegister(R::PRIM, PrimV(6));
  gs.WriteRegister(R::RGBAQ, RgbaV(1, 2, 3, 4));
  Sprite(gs, 32, 32, 40, 40);
  EXPECT_EQ(Px(gs, 33, 33), 0x04030201u);
  if (!GsReferenceSpans()) {
    EXPECT_EQ(gs.GetStats().fastPixels - fast0, 64u);
  }
}

// A texture of four levels (MXL 3: 8 x 8, 4 x 4, 2 x 2, 1 x 1), drawn with
// every minification filter at a level of detail of 1.25: by K with LCM 1
// (a sprite) and by Q = 0.5 with K 0.25 and LCM 0 (a triangle of constant
// S/Q). Texel (x, y) of level l is red 20x + 10, green 64l, alpha 0x80, so
// the level shows in green and the filter in red. The sample point is u 2.75,
// v 2 on level 0 (u >> l, v >> l on level l); the texture is clamped.
TEST(GsRaster, MipmapFiltersByMinificationMode) {
  const uint32_t kBase[4] = {256, 320, 384, 448};
  struct Case {
    uint32_t mmin;
    uint32_t expect;
  };
  const Case cases[] = {
      // NEAREST: level 0, texel 2: red 50.
      {0, 0x80000032u},
      // LINEAR: level 0 at u - 0.5 = 2.25: (50 * 192 + 70 * 64) >> 8 = 55.
      {1, 0x80000037u},
      // NEAREST_MIPMAP_NEAREST: level round(1.25) = 1 at u 1.375, texel 1: red 30.
      {2, 0x8000401Eu},
      // NEAREST_MIPMAP_LINEAR: levels 1 (red 30, green 64) and 2 (u 0.6875,
      // texel 0: red 10, green 128) mixed by 0.25 (64 / 256):
      // red (30 * 192 + 10 * 64) >> 8 = 25, green (64 * 192 + 128 * 64) >> 8 = 80.
      {3, 0x80005019u},
      // LINEAR_MIPMAP_NEAREST: level 1 at u - 0.5 = 0.875: (10 * 32 + 30 * 224) >> 8 = 27.
      {4, 0x8000401Bu},
      // LINEAR_MIPMAP_LINEAR: level 1 bilinear (27) and level 2 bilinear at
      // u - 0.5 = 0.1875, (10 * 208 + 30 * 48) >> 8 = 13, mixed by 0.25:
      // red (27 * 192 + 13 * 64) >> 8 = 23, green 80.
      {5, 0x80005017u},
  };
  for (const bool reference : {false, true}) {
    GsUseReferenceSpans(reference);
    for (const Case& c : cases) {
      for (const bool lcm : {true, false}) {
        Gs gs;
        SetupGs(gs);
        for (uint32_t l = 0; l < 4; ++l) {
          const uint32_t size = 8u >> l;
          std::vector<uint32_t> texels(size * size);
          for (uint32_t i = 0; i < texels.size(); ++i) texels[i] = 0x80000000u | (64u * l) << 8 | (20u * (i % size) + 10);
          Upload(gs, kBase[l], 1, PSMCT32, 0, 0, size, size, texels.data(), texels.size() * 4);
        }
        gs.WriteRegister(R::TEX0_1, Tex0V(kBase[0], 1, PSMCT32, 3, 3, true, 1));
        gs.WriteRegister(R::MIPTBP1_1, kBase[1] | (1 << 14) | (uint64_t{kBase[2]} << 20) | (uint64_t{1} << 34) |
                                           (uint64_t{kBase[3]} << 40) | (uint64_t{1} << 54));
        gs.WriteRegister(R::CLAMP_1, 1 | (1 << 2));
        // MXL 3 (bits 2-4), MMAG 1 (bit 5), MMIN (bits 6-8), K (bits 32-43, 1/16).
        const uint64_t tex1 = (3 << 2) | (1 << 5) | (c.mmin << 6);
        if (lcm) {
          gs.WriteRegister(R::TEX1_1, tex1 | 1 | (uint64_t{20} << 32));  // K 1.25
          gs.WriteRegister(R::PRIM, PrimV(6, false, true, false, false, true));
          TexSprite(gs, 0, 0, 1, 1, 2.75, 2.0, 3.75, 3.0);
        } else {
          gs.WriteRegister(R::TEX1_1, tex1 | (uint64_t{4} << 32));  // K 0.25
          gs.WriteRegister(R::PRIM, PrimV(3, false, true));
          const double pts[3][2] = {{0, 0}, {4, 0}, {0, 4}};
          for (auto& p : pts) {
            // S/Q 2.75 / 8 and T/Q 2 / 8 at Q 0.5.
            gs.WriteRegister(R::ST, StV(2.75f / 16, 2.0f / 16));
            gs.WriteRegister(R::RGBAQ, RgbaV(128, 128, 128, 128, 0.5f));
            gs.WriteRegister(R::XYZ2, XyzV(p[0], p[1]));
          }
        }
        EXPECT_EQ(Px(gs, 0, 0), c.expect) << "MMIN " << c.mmin << (lcm ? " LCM 1" : " LCM 0")
                                          << (reference ? " reference spans" : "");
      }
    }
  }
  GsUseReferenceSpans(false);
}

TEST(GsRaster, ContextTwoAndPrmode) {
  Gs gs;
  SetupGs(gs);
  gs.WriteRegister(R::FRAME_2, FrameV(2, 1, PSMCT32));
  gs.WriteRegister(R::ZBUF_2, ZbufV(4, PSMZ32, true));
  gs.WriteRegister(R::XYOFFSET_2, (uint64_t{kOff * 16}) | (uint64_t{kOff * 16} << 32));
  gs.WriteRegister(R::SCISSOR_2, 0 | (uint64_t{63} << 16) | (uint64_t{63} << 48));
  gs.WriteRegister(R::TEST_2, TestV(false, 1, 0, 0, false, false, true, 1));
  gs.WriteRegister(R::PRIM, PrimV(6, false, false, false, false, false, true));
  gs.WriteRegister(R::RGBAQ, RgbaV(7, 7, 7, 7));
  Sprite(gs, 0, 0, 1, 1);
  EXPECT_EQ(Px(gs, 0, 0), 0u);
  EXPECT_EQ(gs.Memory().ReadPixel(PSMCT32, 64, 1, 0, 0), 0x07070707u);
  // With PRMODECONT 0 the attributes come from PRMODE: context 1 again.
  gs.WriteRegister(R::PRMODECONT, 0);
  gs.WriteRegister(R::PRMODE, 0);
  gs.WriteRegister(R::PRIM, PrimV(6, false, false, false, false, false, true));
  Sprite(gs, 1, 0, 2, 1);
  EXPECT_EQ(Px(gs, 1, 0), 0x07070707u);
}

TEST(GsRaster, PointsLinesAndScanMask) {
  Gs gs;
  SetupGs(gs);
  gs.WriteRegister(R::PRIM, PrimV(0));
  gs.WriteRegister(R::RGBAQ, RgbaV(1, 0, 0, 0));
  gs.WriteRegister(R::XYZ2, XyzV(5, 5));
  EXPECT_EQ(Px(gs, 5, 5), 1u);
  gs.WriteRegister(R::PRIM, PrimV(2));
  gs.WriteRegister(R::XYZ2, XyzV(0, 10));
  gs.WriteRegister(R::XYZ2, XyzV(8, 10));
  gs.WriteRegister(R::XYZ2, XyzV(8, 14));
  for (int x = 0; x < 8; ++x) EXPECT_EQ(Px(gs, x, 10), 1u) << x;
  EXPECT_EQ(Px(gs, 8, 10), 1u);  // the second segment starts there
  for (int y = 11; y < 14; ++y) EXPECT_EQ(Px(gs, 8, y), 1u) << y;
  EXPECT_EQ(Px(gs, 8, 14), 0u);
  gs.WriteRegister(R::SCANMSK, 2);
  gs.WriteRegister(R::PRIM, PrimV(6));
  Sprite(gs, 20, 20, 22, 24);
  for (int y = 20; y < 24; ++y) EXPECT_EQ(Px(gs, 20, y), (y & 1) ? 1u : 0u) << y;
}

}  // namespace
