#include <gtest/gtest.h>

#include <optional>

#include "TexTestUtil.h"
#include "common/KyrEngine/Texture/RGBA32F.h"

namespace {

using namespace TexTest;

class Contexts : public TextureFixture {
 protected:
  void SetUp() override {
    TextureFixture::SetUp();
    store.emplace(8, 0x800, &alloc, 0);
    KtiTool::KtiWriter w;
    KtiTool::TextureOptions o;
    o.maxMip = 6;
    ASSERT_TRUE(w.AddTexture("mips", cTexPSMCT32, MakeImage(128, 64, 0), o, nullptr));
    ASSERT_TRUE(w.AddTexture("pal", cTexPSMT8, MakeImage(16, 16, 256), {}, nullptr));
    tm.LoadTextureFile(PlaceRelocated(w.Build()), nullptr, nullptr, false);
    ASSERT_EQ(tm.nTextures, 2);
  }
  std::optional<TextureManager> store;
  TextureManager& tm = *store;
};

TEST_F(Contexts, AnIndexThatNamesNoTextureGivesTheDefault) {
  for (int index : {-1, 2, 1000}) {
    KyrGsTex0 tex0;
    tex0.TBP0 = 0x55;
    tex0.PSM = cTexPSMT8;
    tex0.TCC = 1;
    tex0.TFX = 2;
    tex0.CBP = 0x123;
    KyrGsTex1 tex1;
    tex1.MXL = 3;
    tex1.K = 7;
    EXPECT_EQ(tm.WriteSimpleTextureContext(&tex0, &tex1, index), nullptr);
    EXPECT_EQ(tex0.TBP0 + tex0.PSM, 0u);
    EXPECT_EQ(tex0.TBW * 100 + tex0.TW * 10 + tex0.TH, 165u);
    EXPECT_EQ(tex0.TCC + tex0.TFX * 10 + tex0.CBP * 100, 1u + 20 + 0x123 * 100);  // bits above 34 stay
    EXPECT_EQ(tex1.MXL, 0u);

    KyrGsMiptbp1 m1;
    KyrGsMiptbp2 m2;
    tex0.TCC = 0;
    tex1.MXL = 3;
    EXPECT_EQ(tm.WriteFullTextureContext(&tex0, &tex1, &m1, &m2, index, -0.5f), nullptr);
    EXPECT_EQ(tex1.K, 0xFF8u);
    EXPECT_EQ(tex1.MXL, 0u);
    EXPECT_EQ(tex0.TBW * 100 + tex0.TW * 10 + tex0.TH, 165u);
    EXPECT_EQ(tex0.TCC + tex0.TFX * 10, 21u);
    EXPECT_EQ(tex0.CBP + tex0.CPSM + tex0.CSM + tex0.CSA + tex0.CLD, 0u);
    EXPECT_EQ(tm.WriteFullTextureContext(&tex0, &tex1, &m1, &m2, index, 0.0f), nullptr);
    EXPECT_EQ(tex1.K, 0xFF8u);  // a bias of 0 leaves K alone
  }
}

TEST_F(Contexts, TheFullContextCarriesEveryLevelAndTheClut) {
  const TextureManager::TextureEntry* e = tm.Entry(0);
  KyrGsTex0 tex0;
  tex0.TFX = 1;
  KyrGsTex1 tex1;
  KyrGsMiptbp1 m1;
  KyrGsMiptbp2 m2;
  EXPECT_EQ(tm.WriteFullTextureContext(&tex0, &tex1, &m1, &m2, 0, 1.5f), e);
  EXPECT_EQ(tex1.K, 24u);
  EXPECT_EQ(tex1.MXL, 6u);
  EXPECT_EQ(tex0.TBP0, e->dbp[0][0]);
  EXPECT_EQ(tex0.TBW, 2u);
  EXPECT_EQ(tex0.TW * 10 + tex0.TH, 76u);
  EXPECT_EQ(tex0.TCC * 10 + tex0.TFX, 11u);
  EXPECT_EQ(tex0.CLD, 1u);
  EXPECT_EQ(tex0.CBP, 0x3FFFu);  // no CLUT: -1 in 14 bits
  const uint64_t levels[6][2] = {{m1.TBP1, m1.TBW1}, {m1.TBP2, m1.TBW2}, {m1.TBP3, m1.TBW3},
                                 {m2.TBP4, m2.TBW4}, {m2.TBP5, m2.TBW5}, {m2.TBP6, m2.TBW6}};
  for (int j = 1; j <= 6; ++j) {
    EXPECT_EQ(levels[j - 1][0], e->dbp[0][j]);
    EXPECT_EQ(levels[j - 1][1], 1u);  // 64 texels wide and below
  }

  // The simple form: level 0 and the CLUT, MXL cleared.
  const TextureManager::TextureEntry* p = tm.Entry(1);
  EXPECT_EQ(tm.WriteSimpleTextureContext(&tex0, &tex1, 1), p);
  EXPECT_EQ(tex1.MXL, 0u);
  EXPECT_EQ(tex0.PSM, cTexPSMT8);
  EXPECT_EQ(tex0.TBW, 2u);
  EXPECT_EQ(tex0.CBP, tm.Clut(0)->cbp);
  EXPECT_EQ(tex0.CBP, uint32_t(p->cbp[0]));
  EXPECT_EQ(tex0.CPSM, cTexPSMCT32);

  // The buffer form reads buffer 1 and leaves K alone.
  TextureManager::TextureEntry* m = tm.Entry(0);
  for (int j = 0; j < 7; ++j) m->dbp[1][j] = 0x3000 + j;
  m->cbp[1] = 0x2FF0;
  EXPECT_EQ(tm.WriteFullTextureContext(&tex0, &tex1, &m1, &m2, 0, 1u), e);
  EXPECT_EQ(tex1.K, 24u);
  EXPECT_EQ(tex0.TBP0, 0x3000u);
  EXPECT_EQ(m1.TBP1, 0x3001u);
  EXPECT_EQ(m2.TBP6, 0x3006u);
  EXPECT_EQ(tex0.CBP, 0x2FF0u);
  EXPECT_EQ(tm.WriteFullTextureContext(&tex0, &tex1, &m1, &m2, 0, 2u), nullptr);
}

TEST_F(TextureFixture, DumpReportsTheStoreAndEachEntry) {
  TextureManager tm(8, 0x100, &alloc, 0);
  KtiTool::KtiWriter a, b;
  ASSERT_TRUE(a.AddTexture("a", cTexPSMT4, MakeImage(32, 32, 16), {}, nullptr));
  ASSERT_TRUE(b.AddTexture("b", cTexPSMT4, MakeImage(8, 8, 16), {}, nullptr));
  tm.LoadTextureFile(PlaceRelocated(a.Build()), nullptr, nullptr, false);
  tm.LoadTextureFile(PlaceRelocated(b.Build()), "ui", nullptr, false);
  ASSERT_EQ(tm.CreateDynamicTexture("dyn", 64, 32, 6, 5, nullptr, 32, 1), 2);
  tm.Entry(2)->dbp[1][0] = 0x3000;

  StringLog log;
  tm.Dump(&log, true);
  const std::string sp29(29, ' '), sp27(27, ' '), sp22(22, ' ');
  const std::string want =
      "\r\n\r\n############  B E G I N   T E X T U R E   M A N A G E R   D U M P  ############\r\n\r\n"
      "# Uploaded Textures            = 3\r\n"
      "# Uploaded Cluts               = 2\r\n"
      "GS Base Block Address          = 0x0100\r\n"
      "GS Free Block Address          = 0x0125\r\n"
      "GS Base High-8 Block Address   = 0x0000\r\n"
      "GS Free High-8 Block Address   = 0x0000\r\n"
      "GS End-of-High-8 Block Address = 0x2300\r\n"
      "GS End-of-Memory Block Address = 0x4000\r\n"
      "GS Memory Used                 = 37 blocks, 9472 bytes\r\n"
      "GS Memory Available            = 16091 blocks, 4119296 bytes\r\n\r\n"
      "Uploaded Texures:\r\n"
      "#000  [032X032];0 PSMT4    ADDR=0x0101 SIZE=2     a" + sp29 + "\r\n"
      "#001  [008X008];0 PSMT4    ADDR=0x0104 SIZE=1    (SLACK!)  b" + sp29 + "  ui" + sp22 + "\r\n"
      "#002  [064X032];0 PSMCT32  ADDR=0x0105ADDR=0x3000 SIZE=32    dyn" + sp27 + "\r\n"
      "\r\n\r\n##############  E N D   T E X T U R E   M A N A G E R   D U M P  ##############\r\n\r\n";
  EXPECT_EQ(log.text_, want);

  // A store placed past the end of GS memory says so.
  TextureManager over(1, 0x4100, &alloc, 0);
  StringLog log2;
  over.Dump(&log2, false);
  EXPECT_NE(log2.text_.find("= -256 blocks, -65536 bytes  (WARNING: GS Memory Exceeded!)\r\n"), std::string::npos);
}

TEST(RGBA8Conversions, FromFloatAndFromPremultipliedAlpha) {
  const RGBA8 c = ToRGBA8(RGBA32F{0.5f, 1.2f, -0.1f, 0.999f});
  EXPECT_EQ(c.r, 128);
  EXPECT_EQ(c.g, 255);
  EXPECT_EQ(c.b, 0);
  EXPECT_EQ(c.a, 255);
  RGBA8 faint{10, 20, 30, 3};
  ConvertToNormalAlpha(faint);
  EXPECT_EQ(faint.r + faint.g + faint.b + faint.a, 0);
  RGBA8 half{64, 128, 200, 128};
  ConvertToNormalAlpha(half);
  EXPECT_EQ(half.r, 127);
  EXPECT_EQ(half.g, 255);
  EXPECT_EQ(half.b, 255);
  EXPECT_EQ(half.a, 128);
}

}  // namespace
