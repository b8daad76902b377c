#include <gtest/gtest.h>

#include <numeric>

#include "GsTestUtil.h"
#include "platform/gs/libgraph.h"

using namespace GsTest;

namespace {

TEST(GsTransfer, HostToLocalAndBackInEveryPackingSplitAcrossChunks) {
  struct Case { uint32_t psm; uint32_t bits; };
  for (const Case c : {Case{PSMCT32, 32}, Case{PSMCT24, 24}, Case{PSMCT16, 16}, Case{PSMT8, 8}, Case{PSMT4, 4},
                       Case{PSMT8H, 8}, Case{PSMT4HH, 4}, Case{PSMZ16S, 16}}) {
    Gs gs;
    const uint32_t w = 24, h = 6;  // 24-bit rows end inside a qword
    std::vector<uint8_t> img(w * h * c.bits / 8);
    std::iota(img.begin(), img.end(), 1);
    gs.WriteRegister(R::BITBLTBUF, (uint64_t{40} << 32) | (uint64_t{2} << 48) | (uint64_t{c.psm} << 56));
    gs.WriteRegister(R::TRXPOS, (uint64_t{5} << 32) | (uint64_t{3} << 48));
    gs.WriteRegister(R::TRXREG, w | (uint64_t{h} << 32));
    gs.WriteRegister(R::TRXDIR, 0);
    std::vector<uint8_t> padded = img;
    padded.resize((img.size() + 15) / 16 * 16);
    // Deliver in uneven pieces (multiples of 8 bytes, as the GIF does).
    size_t at = 0;
    for (size_t piece : {8u, 24u, 16u}) {
      if (at >= padded.size()) break;
      const size_t n = std::min(piece, padded.size() - at);
      gs.WriteImage(padded.data() + at, n);
      at += n;
    }
    if (at < padded.size()) gs.WriteImage(padded.data() + at, padded.size() - at);
    EXPECT_FALSE(gs.TransferPending());
    // Read it back through a local-to-host transfer.
    gs.WriteRegister(R::BITBLTBUF, 40 | (uint64_t{2} << 16) | (uint64_t{c.psm} << 24));
    gs.WriteRegister(R::TRXPOS, 5 | (uint64_t{3} << 16));
    gs.WriteRegister(R::TRXDIR, 1);
    std::vector<uint8_t> back(padded.size());
    EXPECT_EQ(gs.ReadImage(back.data(), back.size()), back.size());
    back.resize(img.size());
    EXPECT_EQ(back, img) << "psm " << c.psm;
  }
}

TEST(GsTransfer, FirstPixelsLandWhereTheFormatPutsThem) {
  Gs gs;
  const uint8_t t4[8] = {0x21, 0x43, 0x65, 0x87, 0, 0, 0, 0};  // low nibble first
  Upload(gs, 0, 2, PSMT4, 0, 0, 8, 1, t4, sizeof t4);
  for (uint32_t x = 0; x < 8; ++x) EXPECT_EQ(gs.Memory().ReadPixel(PSMT4, 0, 2, x, 0), x + 1);
  const uint8_t ct24[6] = {1, 2, 3, 4, 5, 6};
  gs.Memory().WritePixel(PSMCT32, 0, 1, 0, 8, 0xFF000000u);
  Upload(gs, 0, 1, PSMCT24, 0, 8, 2, 1, ct24, sizeof ct24);
  EXPECT_EQ(gs.Memory().ReadPixel(PSMCT32, 0, 1, 0, 8), 0xFF030201u);
  EXPECT_EQ(gs.Memory().ReadPixel(PSMCT32, 0, 1, 1, 8), 0x00060504u);
  // HWREG carries image data too.
  gs.WriteRegister(R::BITBLTBUF, (uint64_t{300} << 32) | (uint64_t{1} << 48) | (uint64_t{PSMCT32} << 56));
  gs.WriteRegister(R::TRXPOS, 0);
  gs.WriteRegister(R::TRXREG, 2 | (uint64_t{1} << 32));
  gs.WriteRegister(R::TRXDIR, 0);
  gs.WriteRegister(R::HWREG, 0x2222222211111111ull);
  EXPECT_EQ(gs.Memory().ReadPixel(PSMCT32, 300, 1, 1, 0), 0x22222222u);
  EXPECT_FALSE(gs.TransferPending());
  // Data after the end of a transfer is ignored.
  gs.WriteRegister(R::HWREG, 0x3333333333333333ull);
  EXPECT_EQ(gs.Memory().ReadPixel(PSMCT32, 300, 1, 2, 0), 0u);
}

TEST(GsTransfer, LocalToLocalCopiesAndConverts) {
  Gs gs;
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 8; ++x) gs.Memory().WritePixel(PSMCT32, 0, 1, x, y, x * 16 + y);
  gs.WriteRegister(R::BITBLTBUF, 0 | (uint64_t{1} << 16) | (uint64_t{PSMCT32} << 24) | (uint64_t{64} << 32) |
                                      (uint64_t{2} << 48) | (uint64_t{PSMCT32} << 56));
  gs.WriteRegister(R::TRXPOS, 2 | (uint64_t{1} << 16) | (uint64_t{10} << 32) | (uint64_t{20} << 48));
  gs.WriteRegister(R::TRXREG, 4 | (uint64_t{3} << 32));
  gs.WriteRegister(R::TRXDIR, 2);
  for (uint32_t y = 0; y < 3; ++y)
    for (uint32_t x = 0; x < 4; ++x)
      EXPECT_EQ(gs.Memory().ReadPixel(PSMCT32, 64, 2, 10 + x, 20 + y), (x + 2) * 16 + (y + 1));
  // Overlapping copy one pixel to the right keeps the source values.
  gs.WriteRegister(R::BITBLTBUF, 0 | (uint64_t{1} << 16) | (uint64_t{0} << 32) | (uint64_t{1} << 48));
  gs.WriteRegister(R::TRXPOS, 0 | (uint64_t{1} << 32));
  gs.WriteRegister(R::TRXREG, 4 | (uint64_t{1} << 32));
  gs.WriteRegister(R::TRXDIR, 2);
  for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(gs.Memory().ReadPixel(PSMCT32, 0, 1, 1 + x, 0), x * 16);
}

TEST(GsTransfer, LibraryLoadImage) {
  alignas(16) static uint32_t pixels[16 * 4];
  for (uint32_t i = 0; i < 64; ++i) pixels[i] = 0x01000000u * i + i;
  sceGsLoadImage li;
  EXPECT_EQ(sceGsSetDefLoadImage(&li, 200, 1, PSMCT32, 8, 4, 16, 4), 6);
  EXPECT_EQ(li.giftag1[0] & 0x7FFF, 16u);  // 64 pixels of 32 bits = 16 qwords
  EXPECT_EQ(sceGsExecLoadImage(&li, reinterpret_cast<const u_long128*>(pixels)), 0);
  EXPECT_EQ(sceGsSyncPath(0, 0), 0);
  const GsMemory& m = Gs::Instance().Memory();
  EXPECT_EQ(m.ReadPixel(PSMCT32, 200, 1, 8, 4), pixels[0]);
  EXPECT_EQ(m.ReadPixel(PSMCT32, 200, 1, 23, 7), pixels[63]);
  EXPECT_EQ(sceGsExecLoadImage(&li, nullptr), -1);
}

// A 16 x 16 CT32 CLUT stored in CSM1 order: entries 8-15 of every 32 sit on
// the second line of the 8 x 2 strip, so index i reads position swap34(i).
TEST(GsClut, Csm1EightBitOrderAndTexelColours) {
  Gs gs;
  SetupGs(gs);
  for (uint32_t i = 0; i < 256; ++i) {
    const uint32_t j = (i & ~0x18u) | ((i & 8) << 1) | ((i & 16) >> 1);
    gs.Memory().WritePixel(PSMCT32, 100, 1, j & 15, j >> 4, 0x80000000u | i);
  }
  // A 2 x 1 T8 texture with indices 9 and 17.
  gs.Memory().WritePixel(PSMT8, 200, 2, 0, 0, 9);
  gs.Memory().WritePixel(PSMT8, 200, 2, 1, 0, 17);
  gs.WriteRegister(R::TEX0_1, Tex0V(200, 2, PSMT8, 1, 0, true, 1, 100, PSMCT32, 0, 0, 1));
  EXPECT_EQ(gs.ClutBuffer()[9], 9);
  EXPECT_EQ(gs.ClutBuffer()[17], 17);
  EXPECT_EQ(gs.ClutBuffer()[256 + 9], 0x8000);
  gs.WriteRegister(R::PRIM, PrimV(6, false, true, false, false, true));
  gs.WriteRegister(R::RGBAQ, RgbaV(128, 128, 128, 128));
  gs.WriteRegister(R::UV, UvV(0, 0));
  gs.WriteRegister(R::XYZ2, XyzV(0, 0));
  gs.WriteRegister(R::UV, UvV(2, 1));
  gs.WriteRegister(R::XYZ2, XyzV(2, 1));
  EXPECT_EQ(Px(gs, 0, 0), 0x80000009u);
  EXPECT_EQ(Px(gs, 1, 0), 0x80000011u);
}

// Two CLUTs loaded in turn for one T8 texture: each CLUT's contents find the
// texture decoded with them, and new contents at the same address decode anew.
TEST(GsClut, AlternatingClutsReuseTheirDecodedTextures) {
  Gs gs;
  SetupGs(gs);
  for (uint32_t i = 0; i < 256; ++i) {
    const uint32_t j = (i & ~0x18u) | ((i & 8) << 1) | ((i & 16) >> 1);
    gs.Memory().WritePixel(PSMCT32, 100, 1, j & 15, j >> 4, 0x80000000u | i);
    gs.Memory().WritePixel(PSMCT32, 104, 1, j & 15, j >> 4, 0x80000000u | (i << 8));
  }
  gs.Memory().WritePixel(PSMT8, 200, 2, 0, 0, 9);
  gs.Memory().WritePixel(PSMT8, 200, 2, 1, 0, 17);
  auto draw = [&](uint32_t cbp) {
    gs.WriteRegister(R::TEX0_1, Tex0V(200, 2, PSMT8, 1, 0, true, 1, cbp, PSMCT32, 0, 0, 1));
    gs.WriteRegister(R::PRIM, PrimV(6, false, true, false, false, true));
    gs.WriteRegister(R::RGBAQ, RgbaV(128, 128, 128, 128));
    gs.WriteRegister(R::UV, UvV(0, 0));
    gs.WriteRegister(R::XYZ2, XyzV(0, 0));
    gs.WriteRegister(R::UV, UvV(2, 1));
    gs.WriteRegister(R::XYZ2, XyzV(2, 1));
  };
  const uint64_t decodes0 = gs.TextureDecodes();
  for (int round = 0; round < 5; ++round) {
    draw(100);
    EXPECT_EQ(Px(gs, 1, 0), 0x80000011u) << round;
    draw(104);
    EXPECT_EQ(Px(gs, 1, 0), 0x80001100u) << round;
  }
  EXPECT_EQ(gs.TextureCacheEntries(), 2u);
  EXPECT_EQ(gs.TextureDecodes() - decodes0, 2u);
  gs.Memory().WritePixel(PSMCT32, 100, 1, 9, 0, 0x80000077u);  // entry 17
  draw(100);
  EXPECT_EQ(Px(gs, 1, 0), 0x80000077u);
  EXPECT_EQ(Px(gs, 0, 0), 0x80000009u);
  EXPECT_EQ(gs.TextureDecodes() - decodes0, 3u);
}

TEST(GsClut, FourBitCsaCld4AndCsm2) {
  Gs gs;
  // Two 16-entry CT16 CLUTs side by side in an 8 x 2 strip each.
  for (uint32_t i = 0; i < 16; ++i) {
    gs.Memory().WritePixel(PSMCT16, 10, 1, i & 7, i >> 3, 0x8000 | i);
    gs.Memory().WritePixel(PSMCT16, 11, 1, i & 7, i >> 3, 0x8000 | (i << 5));
  }
  gs.WriteRegister(R::TEX0_1, Tex0V(0, 2, PSMT4, 3, 3, true, 1, 10, PSMCT16, 0, 3, 4));
  EXPECT_EQ(gs.ClutBuffer()[3 * 16 + 5], 0x8005);
  // CLD 4 loads only when CBP differs from CBP0.
  gs.WriteRegister(R::TEX0_1, Tex0V(0, 2, PSMT4, 3, 3, true, 1, 10, PSMCT16, 0, 0, 4));
  EXPECT_EQ(gs.ClutBuffer()[5], 0);
  gs.WriteRegister(R::TEX0_1, Tex0V(0, 2, PSMT4, 3, 3, true, 1, 11, PSMCT16, 0, 0, 4));
  EXPECT_EQ(gs.ClutBuffer()[5], 0x8000 | (5 << 5));
  // CLD 0 never loads.
  gs.WriteRegister(R::TEX0_1, Tex0V(0, 2, PSMT4, 3, 3, true, 1, 10, PSMCT16, 0, 0, 0));
  EXPECT_EQ(gs.ClutBuffer()[5], 0x8000 | (5 << 5));
  // CSM2: a line of a CT16 image at (COU * 16, COV).
  for (uint32_t i = 0; i < 16; ++i) gs.Memory().WritePixel(PSMCT16, 300, 2, 32 + i, 7, 0x1000 + i);
  gs.WriteRegister(R::TEXCLUT, 2 | (2 << 6) | (7 << 12));
  gs.WriteRegister(R::TEX0_1, Tex0V(0, 2, PSMT4, 3, 3, true, 1, 300, PSMCT16, 1, 0, 1));
  EXPECT_EQ(gs.ClutBuffer()[4], 0x1004);
}

}  // namespace
