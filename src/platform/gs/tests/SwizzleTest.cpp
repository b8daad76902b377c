#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "platform/gs/GsMemory.h"

using namespace Host;

namespace {

const uint32_t kAllFormats[] = {PSMCT32, PSMCT24, PSMCT16, PSMCT16S, PSMT8,  PSMT4,  PSMT8H,
                                PSMT4HL, PSMT4HH, PSMZ32,  PSMZ24,   PSMZ16, PSMZ16S};

uint32_t ValueMask(uint32_t psm) {
  switch (psm) {
    case PSMCT32: case PSMZ32: return 0xFFFFFFFFu;
    case PSMCT24: case PSMZ24: return 0xFFFFFF;
    case PSMCT16: case PSMCT16S: case PSMZ16: case PSMZ16S: return 0xFFFF;
    case PSMT8: case PSMT8H: return 0xFF;
    default: return 0xF;
  }
}

// Every pixel of a page maps to its own unit, and the page's units are all
// used: the arrangement is a permutation of the page.
TEST(GsSwizzle, EveryFormatPermutesItsPage) {
  for (uint32_t psm : {PSMCT32, PSMCT16, PSMCT16S, PSMT8, PSMT4, PSMZ32, PSMZ16, PSMZ16S}) {
    uint32_t pw, ph;
    GsPageSize(psm, &pw, &ph);
    std::set<uint32_t> seen;
    const uint32_t bw = (psm == PSMT8 || psm == PSMT4) ? 2 : 1;
    for (uint32_t y = 0; y < ph; ++y)
      for (uint32_t x = 0; x < pw; ++x) seen.insert(GsMemory::Address(psm, 0, bw, x, y));
    EXPECT_EQ(seen.size(), pw * ph) << "psm " << psm;
    EXPECT_EQ(*seen.rbegin(), pw * ph - 1) << "psm " << psm;
  }
}

TEST(GsSwizzle, WriteReadRoundTripsInEveryFormat) {
  GsMemory mem;
  std::mt19937 rng(7);
  for (uint32_t psm : kAllFormats) {
    mem.Clear();
    const uint32_t bp = 96, bw = 4, w = 200, h = 150;  // several pages, not page-aligned width
    std::vector<uint32_t> vals(w * h);
    for (auto& v : vals) v = rng() & ValueMask(psm);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) mem.WritePixel(psm, bp, bw, x + 3, y + 5, vals[y * w + x]);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x)
        ASSERT_EQ(mem.ReadPixel(psm, bp, bw, x + 3, y + 5), vals[y * w + x]) << "psm " << psm << " at " << x << "," << y;
  }
}

TEST(GsSwizzle, FormatsSharingWordsKeepEachOthersBits) {
  GsMemory mem;
  for (uint32_t y = 0; y < 32; ++y)
    for (uint32_t x = 0; x < 64; ++x) mem.WritePixel(PSMT8H, 0, 1, x, y, (x + y) & 0xFF);
  for (uint32_t y = 0; y < 32; ++y)
    for (uint32_t x = 0; x < 64; ++x) mem.WritePixel(PSMCT24, 0, 1, x, y, 0xABCDEF);
  mem.WritePixel(PSMT4HL, 0, 1, 1, 0, 0x3);
  mem.WritePixel(PSMT4HH, 0, 1, 2, 0, 0xC);
  EXPECT_EQ(mem.ReadPixel(PSMT8H, 0, 1, 5, 7), 12u);
  EXPECT_EQ(mem.ReadPixel(PSMCT32, 0, 1, 5, 7), 0x0CABCDEFu);
  EXPECT_EQ(mem.ReadPixel(PSMCT32, 0, 1, 1, 0), 0x03ABCDEFu);  // 4HL leaves bits 28-31 (0 here)
  EXPECT_EQ(mem.ReadPixel(PSMT4HH, 0, 1, 1, 0), 0u);
  EXPECT_EQ(mem.ReadPixel(PSMCT32, 0, 1, 2, 0), 0xC2ABCDEFu);
  // A 24-bit depth write keeps the upper byte too.
  mem.WritePixel(PSMZ32, 0, 1, 9, 9, 0x11223344);
  mem.WritePixel(PSMZ24, 0, 1, 9, 9, 0x00AABBCC);
  EXPECT_EQ(mem.ReadPixel(PSMZ32, 0, 1, 9, 9), 0x11AABBCCu);
}

TEST(GsSwizzle, KnownPlacesOfTheArrangements) {
  // 32-bit: block 1 starts at pixel (8, 0), block 2 at (0, 8); columns are
  // two lines of eight pixels in the order 0 1 4 5 8 9 12 13 / 2 3 6 7 ...
  EXPECT_EQ(GsMemory::Address(PSMCT32, 0, 1, 8, 0), 64u);
  EXPECT_EQ(GsMemory::Address(PSMCT32, 0, 1, 0, 8), 128u);
  EXPECT_EQ(GsMemory::Address(PSMCT32, 0, 1, 2, 0), 4u);
  EXPECT_EQ(GsMemory::Address(PSMCT32, 0, 1, 0, 1), 2u);
  EXPECT_EQ(GsMemory::Address(PSMCT32, 0, 1, 0, 2), 16u);
  // Depth formats put block n where the colour format has block n xor 24.
  EXPECT_EQ(GsMemory::Address(PSMZ32, 0, 1, 0, 0), 24u * 64);
  EXPECT_EQ(GsMemory::Address(PSMZ16, 0, 1, 0, 0), 24u * 128);
  // 16-bit: the right half of a column takes the upper halves of the words.
  EXPECT_EQ(GsMemory::Address(PSMCT16, 0, 1, 8, 0), 1u);
  EXPECT_EQ(GsMemory::Address(PSMCT16, 0, 1, 0, 8), 128u);    // block 1 below block 0
  EXPECT_EQ(GsMemory::Address(PSMCT16S, 0, 1, 0, 16), 8u * 128);
  EXPECT_EQ(GsMemory::Address(PSMCT16, 0, 1, 0, 16), 4u * 128);
  // 8-bit: rows 2 and 3 of an even column are rotated by four words.
  EXPECT_EQ(GsMemory::Address(PSMT8, 0, 2, 1, 0), 4u);
  EXPECT_EQ(GsMemory::Address(PSMT8, 0, 2, 8, 0), 2u);
  EXPECT_EQ(GsMemory::Address(PSMT8, 0, 2, 0, 2), 33u);
  EXPECT_EQ(GsMemory::Address(PSMT8, 0, 2, 4, 2), 1u);
  EXPECT_EQ(GsMemory::Address(PSMT8, 0, 2, 0, 4), 64u + 32);  // odd column: rows 0-1 rotated
  // 4-bit: "0 8 32 40 64 72 96 104 2 10 ..." along the first row.
  EXPECT_EQ(GsMemory::Address(PSMT4, 0, 2, 1, 0), 8u);
  EXPECT_EQ(GsMemory::Address(PSMT4, 0, 2, 2, 0), 32u);
  EXPECT_EQ(GsMemory::Address(PSMT4, 0, 2, 8, 0), 2u);
  EXPECT_EQ(GsMemory::Address(PSMT4, 0, 2, 16, 0), 4u);
}

// Blocks from the base block through the highest block an image touches,
// by log2 height (rows 1..10) and log2 width (columns 3..10), as the texture
// store reserves them.
struct BlockTable {
  uint32_t psm;
  int rows[10][8];  // H = 2 .. 1024
};

const BlockTable kTables[] = {
    {PSMCT32,
     {{1, 2, 6, 22, 54, 118, 246, 502}, {1, 2, 6, 22, 54, 118, 246, 502}, {1, 2, 6, 22, 54, 118, 246, 502},
      {3, 4, 8, 24, 56, 120, 248, 504}, {11, 12, 16, 32, 64, 128, 256, 512}, {43, 44, 48, 64, 128, 256, 512, 1024},
      {107, 108, 112, 128, 256, 512, 1024, 2048}, {235, 236, 240, 256, 512, 1024, 2048, 4096},
      {491, 492, 496, 512, 1024, 2048, 4096, 8192}, {1003, 1004, 1008, 1024, 2048, 4096, 8192, 16384}}},
    {PSMCT16,
     {{1, 1, 3, 11, 43, 107, 235, 491}, {1, 1, 3, 11, 43, 107, 235, 491}, {1, 1, 3, 11, 43, 107, 235, 491},
      {2, 2, 4, 12, 44, 108, 236, 492}, {6, 6, 8, 16, 48, 112, 240, 496}, {22, 22, 24, 32, 64, 128, 256, 512},
      {54, 54, 56, 64, 128, 256, 512, 1024}, {118, 118, 120, 128, 256, 512, 1024, 2048},
      {246, 246, 248, 256, 512, 1024, 2048, 4096}, {502, 502, 504, 512, 1024, 2048, 4096, 8192}}},
    {PSMT8,
     {{1, 1, 2, 6, 22, 54, 118, 246}, {1, 1, 2, 6, 22, 54, 118, 246}, {1, 1, 2, 6, 22, 54, 118, 246},
      {1, 1, 2, 6, 22, 54, 118, 246}, {3, 3, 4, 8, 24, 56, 120, 248}, {11, 11, 12, 16, 32, 64, 128, 256},
      {43, 43, 44, 48, 64, 128, 256, 512}, {107, 107, 108, 112, 128, 256, 512, 1024},
      {235, 235, 236, 240, 256, 512, 1024, 2048}, {491, 491, 492, 496, 512, 1024, 2048, 4096}}},
    {PSMT4,
     {{1, 1, 1, 3, 11, 43, 107, 235}, {1, 1, 1, 3, 11, 43, 107, 235}, {1, 1, 1, 3, 11, 43, 107, 235},
      {1, 1, 1, 3, 11, 43, 107, 235}, {2, 2, 2, 4, 12, 44, 108, 236}, {6, 6, 6, 8, 16, 48, 112, 240},
      {22, 22, 22, 24, 32, 64, 128, 256}, {54, 54, 54, 56, 64, 128, 256, 512},
      {118, 118, 118, 120, 128, 256, 512, 1024}, {246, 246, 246, 248, 256, 512, 1024, 2048}}},
};

TEST(GsSwizzle, RegeneratesTheTextureStoreBlockTables) {
  for (const BlockTable& t : kTables) {
    const uint32_t unitsPerBlock = t.psm == PSMCT32 ? 64 : t.psm == PSMCT16 ? 128 : t.psm == PSMT8 ? 256 : 512;
    for (int th = 1; th <= 10; ++th)
      for (int tw = 3; tw <= 10; ++tw) {
        const uint32_t w = 1u << tw, h = 1u << th;
        uint32_t tbw = std::max<uint32_t>(w / 64, 1);
        if (t.psm == PSMT8 || t.psm == PSMT4) tbw = std::max<uint32_t>(tbw, 2);
        uint32_t highest = 0;
        // One pixel per 4 x 2 area touches every block the image covers.
        for (uint32_t y = 0; y < h; y += 2)
          for (uint32_t x = 0; x < w; x += 4)
            highest = std::max(highest, GsMemory::Address(t.psm, 0, tbw, x, y) / unitsPerBlock);
        EXPECT_EQ(static_cast<int>(highest + 1), t.rows[th - 1][tw - 3])
            << "psm " << t.psm << " W " << w << " H " << h;
      }
  }
}

}  // namespace
