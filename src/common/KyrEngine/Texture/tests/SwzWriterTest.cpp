#include <gtest/gtest.h>

#include "TexTestUtil.h"
#include "ktiwriter/SwzWriter.h"
#include "platform/gs/GsRegs.h"
#include "platform/gs/libgraph.h"

namespace {

using namespace TexTest;

uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

TEST_F(TextureFixture, SwizzledSetsUploadWholeToWhereTheirRecordsSay) {
  KtiTool::KtiWriter kw;
  KtiTool::TextureOptions mips;
  mips.maxMip = 2;
  KtiTool::TextureOptions c16;
  c16.clutPsm = cTexPSMCT16;
  ASSERT_TRUE(kw.AddTexture("rider", cTexPSMCT32, MakeImage(64, 64, 0, 1), mips, nullptr));
  ASSERT_TRUE(kw.AddTexture("craft", cTexPSMT8, MakeImage(128, 64, 256, 2), mips, nullptr));
  ASSERT_TRUE(kw.AddTexture("decal", cTexPSMT4, MakeImage(32, 32, 16, 3), c16, nullptr));
  ASSERT_TRUE(kw.AddTexture("skin", cTexPSMCT16, MakeImage(32, 16, 0, 4), {}, nullptr));
  KtiTool::SwzWriter sw;
  for (const auto& t : kw.Textures()) ASSERT_TRUE(sw.AddTexture(t, nullptr));

  const uint32_t target = 0x00500000;
  const std::vector<uint8_t> set = sw.Build(target);
  EXPECT_EQ(Get32(set, 0), set.size());
  EXPECT_EQ(Get32(set, 28), sw.PagesWritten() * 32);
  EXPECT_EQ(Get32(set, 40), 4u);
  const size_t dma = Get32(set, 32) - target;
  const uint32_t qws = Get32(set, 36);
  EXPECT_EQ(dma % 16, 0u);
  EXPECT_EQ(dma + qws * 16, set.size());

  // Upload at a page-aligned block through the transfer head in the file.
  const uint32_t start = 0x2800;
  Host::GsMemory& gs = Host::Gs::Instance().Memory();
  const uint32_t after = start + sw.PagesWritten() * 32;
  gs.WritePixel(Host::PSMCT32, after, 1, 0, 0, 0x5A5A5A5A);
  gs.WritePixel(Host::PSMCT32, start - 32, 1, 63, 31, 0xA5A5A5A5);
  std::vector<uint8_t> copy = set;
  alignas(16) sceGsLoadImage li;
  std::memcpy(&li, copy.data() + dma, sizeof li);
  li.bitbltbuf = (li.bitbltbuf & ~(uint64_t{0x3FFF} << 32)) | (uint64_t{start} << 32);
  std::vector<u_long128> data((qws - 6));
  std::memcpy(data.data(), copy.data() + dma + sizeof li, data.size() * 16);
  ASSERT_EQ(sceGsExecLoadImage(&li, data.data()), 0);
  sceGsSyncPath(0, 0);
  EXPECT_EQ(ReadGs(Host::PSMCT32, after, 1, 0, 0), 0x5A5A5A5Au);
  EXPECT_EQ(ReadGs(Host::PSMCT32, start - 32, 1, 63, 31), 0xA5A5A5A5u);

  for (uint32_t i = 0; i < 4; ++i) {
    const KtiTool::EncodedTexture& t = kw.Textures()[i];
    const size_t rec = Get32(set, 44) - target + 112 * i;
    EXPECT_STREQ(reinterpret_cast<const char*>(set.data() + rec), t.name.c_str());
    EXPECT_EQ(Get32(set, rec + 64), t.psm);
    EXPECT_EQ(Get32(set, rec + 104), t.levels.size());
    for (uint32_t j = 0; j < t.levels.size(); ++j) {
      PS2TextureStats s;
      s.BuildStats(int(t.tw - j), int(t.th - j), t.psm);
      const uint32_t tbp = start + Get32(set, rec + 76 + 4 * j);
      int bad = 0;
      for (uint32_t y = 0; y < s.H; ++y)
        for (uint32_t x = 0; x < s.W; ++x)
          if (ReadGs(t.psm, tbp, s.TBW, x, y) != t.levels[j][y * s.W + x] && bad++ < 3)
            ADD_FAILURE() << t.name << " level " << j << " texel " << x << "," << y;
    }
    const int32_t clutTbp = int32_t(Get32(set, rec + 108));
    EXPECT_EQ(clutTbp < 0, t.clut.empty());
    if (clutTbp >= 0) {
      // The GS loads the CLUT (CSM1) and finds every entry.
      KyrGsTex0 tex0;
      tex0.PSM = t.psm;
      tex0.CBP = start + uint32_t(clutTbp);
      tex0.CPSM = t.clutPsm;
      tex0.CLD = 1;
      uint64_t v;
      std::memcpy(&v, &tex0, 8);
      Host::Gs::Instance().WriteRegister(Host::GsReg::TEX0_1, v);
      const uint16_t* c = Host::Gs::Instance().ClutBuffer();
      for (uint32_t e = 0; e < t.clut.size(); ++e) {
        const uint32_t got = t.clutPsm == cTexPSMCT32 ? c[e] | (uint32_t{c[e + 256]} << 16) : c[e];
        ASSERT_EQ(got, t.clut[e]) << t.name << " entry " << e;
      }
    }
  }
}

TEST(SwzWriter, RefusesWhatOneTransferCannotCarry) {
  KtiTool::KtiWriter kw;
  ASSERT_TRUE(kw.AddTexture("big", cTexPSMCT32, MakeImage(256, 256, 0), {}, nullptr));     // 32 pages
  ASSERT_TRUE(kw.AddTexture("wide", cTexPSMCT32, MakeImage(256, 256, 0, 1), {}, nullptr)); // 32 more
  ASSERT_TRUE(kw.AddTexture("hi", cTexPSMT8H, MakeImage(16, 16, 256), {}, nullptr));
  KtiTool::SwzWriter sw;
  std::string err;
  EXPECT_TRUE(sw.AddTexture(kw.Textures()[0], &err)) << err;
  EXPECT_FALSE(sw.AddTexture(kw.Textures()[1], &err));
  EXPECT_NE(err.find("pages"), std::string::npos);
  EXPECT_FALSE(sw.AddTexture(kw.Textures()[2], &err));
  EXPECT_EQ(sw.BlocksUsed(), 1024u);
}

}  // namespace
