#include <gtest/gtest.h>

#include <algorithm>

#include "common/KyrEngine/Texture/KtiFile.h"
#include "platform/gs/GsMemory.h"

namespace {

using namespace KyrEngine;

// Blocks from block 0 through the highest block an image touches, found by
// the host GS's own addressing (one texel of every block-sized cell).
uint32_t BlocksTouched(KyrPixelFormat psm, uint32_t W, uint32_t H, uint32_t tbw, uint32_t blockW, uint32_t blockH) {
  uint32_t unitsPerBlock;
  switch (psm) {
    case cTexPSMCT16: unitsPerBlock = 128; break;  // halfwords
    case cTexPSMT8: unitsPerBlock = 256; break;    // bytes
    case cTexPSMT4: unitsPerBlock = 512; break;    // nibbles
    default: unitsPerBlock = 64; break;            // words
  }
  uint32_t top = 0;
  for (uint32_t y = 0; y < H; y += std::min(blockH, H))
    for (uint32_t x = 0; x < W; x += std::min(blockW, W))
      top = std::max(top, Host::GsMemory::Address(psm, 0, tbw, x, y) / unitsPerBlock);
  return top + 1;
}

TEST(TextureStats, BlockTablesMatchTheGsArrangementOfEveryFormat) {
  for (KyrPixelFormat psm : {cTexPSMCT32, cTexPSMCT16, cTexPSMT8, cTexPSMT4}) {
    for (int th = 1; th <= 10; ++th)
      for (int tw = 3; tw <= 10; ++tw) {
        PS2TextureStats s;
        s.BuildStats(tw, th, psm);
        EXPECT_EQ(s.actualSizeInBlocks, BlocksTouched(psm, s.W, s.H, s.TBW, s.blockW, s.blockH))
            << "psm " << psm << " " << s.W << "x" << s.H;
      }
  }
}

TEST(TextureStats, SizesOfTheDocumentedImages) {
  struct Case { int tw, th; KyrPixelFormat psm; uint32_t blocks, tbw, packSize, perfectWords; };
  const Case cases[] = {
      {8, 8, cTexPSMT8, 256, 4, 65536, 16384},     // 256 x 256 8-bit
      {8, 8, cTexPSMT8H, 1024, 4, 65536, 65536},   // the same in high-8: the 32-bit table
      {5, 5, cTexPSMT4, 2, 2, 512, 128},           // 32 x 32 4-bit: no slack
      {3, 3, cTexPSMT4, 1, 2, 256, 8},             // 8 x 8 4-bit: slack
      {3, 1, cTexPSMCT32, 1, 1, 256, 16},          // a 16-entry CLUT
      {4, 4, cTexPSMCT32, 4, 1, 1024, 256},        // a 256-entry CLUT
      {6, 5, cTexPSMCT24, 32, 1, 6144, 2048},      // 24-bit data in 32-bit words
      {2, 0, cTexPSMCT32, 1, 1, 256, 4},           // 4 x 1: below the table, reserves its smallest entry
      {11, 4, cTexPSMCT32, 0, 32, 0, 0},           // 2048 wide: outside the table
      {5, 5, cTexPSMCT16S, 0, 1, 2048, 512},       // no block arrangement here
      {5, 5, cTexPSMT4HL, 0, 1, 512, 1024},
  };
  for (const Case& c : cases) {
    PS2TextureStats s;
    s.BuildStats(c.tw, c.th, c.psm);
    SCOPED_TRACE(testing::Message() << "psm " << c.psm << " tw " << c.tw << " th " << c.th);
    EXPECT_EQ(s.actualSizeInBlocks, c.blocks);
    EXPECT_EQ(s.TBW, c.tbw);
    if (c.blocks) {
      EXPECT_EQ(s.packSize, c.packSize);
      EXPECT_EQ(s.perfectSizeInWords, c.perfectWords);
    }
  }
}

TEST(TextureStats, ClutsAreSizedByTheirEntryCount) {
  PSClutHeader c16{16, cTexPSMCT32, 0, 0}, c256{256, cTexPSMCT16, 0, 0};
  PS2TextureStats s;
  c16.GetStats(s);
  EXPECT_EQ(s.W * 10 + s.H, 82u);
  EXPECT_EQ(s.actualSizeInBlocks, 1u);
  c256.GetStats(s);
  EXPECT_EQ(s.W * 100 + s.H, 1616u);
  EXPECT_EQ(s.actualSizeInBlocks, 2u);  // 16 x 16 in the 16-bit table
}

TEST(TextureStats, Clut8OrderSwapsBitsThreeAndFour) {
  const uint32_t expect[] = {0, 7, 16, 23, 8, 15, 24, 31};
  const uint32_t in[] = {0, 7, 8, 15, 16, 23, 24, 31};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(PS2TextureStats::GetClut8Index(in[i]), expect[i]);
  EXPECT_EQ(PS2TextureStats::GetClut8Index(0xE8), 0xF0u);
}

}  // namespace

namespace {

TEST(TextureStats, NibbleAddressesFollowTheGsArrangement) {
  for (KyrPixelFormat psm : {cTexPSMCT32, cTexPSMCT24, cTexPSMCT16, cTexPSMT8, cTexPSMT4}) {
    PS2TextureStats s;
    s.BuildStats(8, 8, psm);  // 256 x 256: several pages across and down
    const uint32_t unitNibbles = psm == cTexPSMCT16 ? 4 : psm == cTexPSMT8 ? 2 : psm == cTexPSMT4 ? 1 : 8;
    int bad = 0;
    for (uint32_t y = 0; y < 256; ++y)
      for (uint32_t x = 0; x < 256; ++x)
        if (s.GetNibbleAddr(x, y) != Host::GsMemory::Address(psm, 0, s.TBW, x, y) * unitNibbles && bad++ < 3)
          ADD_FAILURE() << "psm " << psm << " texel " << x << "," << y;
  }
  PS2TextureStats h;
  h.BuildStats(5, 5, cTexPSMT8H);
  EXPECT_EQ(h.GetNibbleAddr(3, 3), 0u);
}

}  // namespace
