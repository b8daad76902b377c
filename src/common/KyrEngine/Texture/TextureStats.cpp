#include "common/KyrEngine/Texture/KtiFile.h"

#include <algorithm>

namespace KyrEngine {

// Rows: log2 H = 1 .. 10; columns: log2 W = 3 .. 10.
const uint16_t gVRAM_Used_PSMCT32[10][8] = {
    {1, 2, 6, 22, 54, 118, 246, 502},
    {1, 2, 6, 22, 54, 118, 246, 502},
    {1, 2, 6, 22, 54, 118, 246, 502},
    {3, 4, 8, 24, 56, 120, 248, 504},
    {11, 12, 16, 32, 64, 128, 256, 512},
    {43, 44, 48, 64, 128, 256, 512, 1024},
    {107, 108, 112, 128, 256, 512, 1024, 2048},
    {235, 236, 240, 256, 512, 1024, 2048, 4096},
    {491, 492, 496, 512, 1024, 2048, 4096, 8192},
    {1003, 1004, 1008, 1024, 2048, 4096, 8192, 16384},
};

const uint16_t gVRAM_Used_PSMCT16[10][8] = {
    {1, 1, 3, 11, 43, 107, 235, 491},
    {1, 1, 3, 11, 43, 107, 235, 491},
    {1, 1, 3, 11, 43, 107, 235, 491},
    {2, 2, 4, 12, 44, 108, 236, 492},
    {6, 6, 8, 16, 48, 112, 240, 496},
    {22, 22, 24, 32, 64, 128, 256, 512},
    {54, 54, 56, 64, 128, 256, 512, 1024},
    {118, 118, 120, 128, 256, 512, 1024, 2048},
    {246, 246, 248, 256, 512, 1024, 2048, 4096},
    {502, 502, 504, 512, 1024, 2048, 4096, 8192},
};

const uint16_t gVRAM_Used_PSMT8[10][8] = {
    {1, 1, 2, 6, 22, 54, 118, 246},
    {1, 1, 2, 6, 22, 54, 118, 246},
    {1, 1, 2, 6, 22, 54, 118, 246},
    {1, 1, 2, 6, 22, 54, 118, 246},
    {3, 3, 4, 8, 24, 56, 120, 248},
    {11, 11, 12, 16, 32, 64, 128, 256},
    {43, 43, 44, 48, 64, 128, 256, 512},
    {107, 107, 108, 112, 128, 256, 512, 1024},
    {235, 235, 236, 240, 256, 512, 1024, 2048},
    {491, 491, 492, 496, 512, 1024, 2048, 4096},
};

const uint16_t gVRAM_Used_PSMT4[10][8] = {
    {1, 1, 1, 3, 11, 43, 107, 235},
    {1, 1, 1, 3, 11, 43, 107, 235},
    {1, 1, 1, 3, 11, 43, 107, 235},
    {1, 1, 1, 3, 11, 43, 107, 235},
    {2, 2, 2, 4, 12, 44, 108, 236},
    {6, 6, 6, 8, 16, 48, 112, 240},
    {22, 22, 22, 24, 32, 64, 128, 256},
    {54, 54, 54, 56, 64, 128, 256, 512},
    {118, 118, 118, 120, 128, 256, 512, 1024},
    {246, 246, 246, 248, 256, 512, 1024, 2048},
};

void PS2TextureStats::BuildStats(int TW, int TH, KyrPixelFormat format) {
  psm = format;
  // A negative logarithm (a level past 1 x 1) counts as 1 texel.
  const int tw = TW < 0 ? 0 : TW, th = TH < 0 ? 0 : TH;
  W = tw > 30 ? 0u : 1u << tw;
  H = th > 30 ? 0u : 1u << th;
  const uint16_t (*table)[8] = gVRAM_Used_PSMCT32;
  switch (format) {
    case cTexPSMCT24:
      texelSize = 24; bpt = 32; blockW = 8; blockH = 8; pageW = 64; pageH = 32; columnH = 2;
      break;
    case cTexPSMCT16:
    case cTexPSMCT16S:
      texelSize = 16; bpt = 16; blockW = 16; blockH = 8; pageW = 64; pageH = 64; columnH = 2;
      table = format == cTexPSMCT16 ? gVRAM_Used_PSMCT16 : nullptr;
      break;
    case cTexPSMT8:
      texelSize = 8; bpt = 8; blockW = 16; blockH = 16; pageW = 128; pageH = 64; columnH = 4;
      table = gVRAM_Used_PSMT8;
      break;
    case cTexPSMT4:
      texelSize = 4; bpt = 4; blockW = 32; blockH = 16; pageW = 128; pageH = 128; columnH = 4;
      table = gVRAM_Used_PSMT4;
      break;
    case cTexPSMT8H:
      texelSize = 8; bpt = 32; blockW = 8; blockH = 8; pageW = 64; pageH = 32; columnH = 2;
      break;
    case cTexPSMT4HL:
    case cTexPSMT4HH:
      texelSize = 4; bpt = 32; blockW = 8; blockH = 8; pageW = 64; pageH = 32; columnH = 2;
      table = nullptr;
      break;
    default:
      texelSize = 32; bpt = 32; blockW = 8; blockH = 8; pageW = 64; pageH = 32; columnH = 2;
      break;
  }
  const uint64_t texels = uint64_t{W} * H;
  perfectSizeInWords = static_cast<uint32_t>((bpt * texels + 31) / 32);
  packSize = static_cast<uint32_t>((texelSize * texels + 2047) / 2048 * 256);
  TBW = W / 64;
  const uint32_t minTBW = (format == cTexPSMT8 || format == cTexPSMT4) ? 2 : 1;
  if (TBW < minTBW) TBW = minTBW;
  if (!table || tw > 10 || th > 10)
    actualSizeInBlocks = 0;
  else
    actualSizeInBlocks = table[(th < 1 ? 1 : th) - 1][(tw < 3 ? 3 : tw) - 3];
}

uint32_t PS2TextureStats::TransferBytes() const {
  const uint64_t bits = uint64_t{W} * H * TransferBitsPerTexel(psm);
  return static_cast<uint32_t>((bits + 127) / 128 * 16);
}

namespace {

// Blocks within a page: [block row][block column]. The 32-bit arrangement
// (8 x 4 blocks) is shared by PSMT8, the 16-bit one (4 x 8) by PSMT4.
const uint8_t gBlockOrderTable32[4][8] = {
    {0, 1, 4, 5, 16, 17, 20, 21}, {2, 3, 6, 7, 18, 19, 22, 23},
    {8, 9, 12, 13, 24, 25, 28, 29}, {10, 11, 14, 15, 26, 27, 30, 31}};
const uint8_t gBlockOrderTable16[8][4] = {{0, 2, 8, 10},   {1, 3, 9, 11},   {4, 6, 12, 14},  {5, 7, 13, 15},
                                          {16, 18, 24, 26}, {17, 19, 25, 27}, {20, 22, 28, 30}, {21, 23, 29, 31}};

// Texels within a column of a block, in units of the format. A column is
// 16 words: 8 x 2 texels of 32 bits, 16 x 2 of 16 bits, 16 x 4 of 8 bits or
// 32 x 4 of 4 bits. The 8- and 4-bit columns spread each group of eight
// texels over the 32-bit pattern, shifted by four texels in every other
// pair of rows (the other pair in odd columns), and number the bytes or
// nibbles of a word by group and row pair.
uint32_t Word32(uint32_t x, uint32_t y) { return (x >> 1) * 4 + (x & 1) + (y & 1) * 2; }

uint32_t PixelOrder(KyrPixelFormat psm, uint32_t x, uint32_t y, bool oddColumn) {
  switch (psm) {
    case cTexPSMCT16:
      return ((x & 7) >> 1) * 8 + (x & 1) * 2 + (x >> 3) + (y & 1) * 4;
    case cTexPSMT8:
    case cTexPSMT4: {
      const uint32_t pair = (y >> 1) & 1;
      const uint32_t word = Word32((x ^ ((pair ^ (oddColumn ? 1 : 0)) << 2)) & 7, y);
      const uint32_t perWord = psm == cTexPSMT8 ? 4 : 8;
      return word * perWord + (x >> 3) * 2 + pair;
    }
    default:
      return Word32(x, y);
  }
}

}  // namespace

uint32_t PS2TextureStats::GetNibbleAddr(unsigned x, unsigned y) const {
  switch (psm) {
    case cTexPSMCT16S: case cTexPSMT8H: case cTexPSMT4HL: case cTexPSMT4HH:
      return 0;
    default:
      break;
  }
  const uint32_t pagesPerRow = std::max<uint32_t>(1, TBW * 64 / pageW);
  const uint32_t page = (y / pageH) * pagesPerRow + x / pageW;
  const uint32_t px = x % pageW, py = y % pageH;
  const uint32_t bx = px / blockW, by = py / blockH;
  const bool wide = psm == cTexPSMCT16 || psm == cTexPSMT4;
  const uint32_t block = wide ? gBlockOrderTable16[by][bx] : gBlockOrderTable32[by][bx];
  const uint32_t cx = px % blockW, cy = py % blockH;
  const uint32_t column = cy / columnH;
  // Units of the format per column, and nibbles per unit.
  const uint32_t unitNibbles = bpt / 4;
  const uint32_t columnUnits = 512 / unitNibbles / 4;
  const uint32_t unit = column * columnUnits + PixelOrder(psm, cx, cy % columnH, (column & 1) != 0);
  return (page * 32 + block) * 512 + unit * unitNibbles;
}

uint32_t PS2TextureStats::GetClut8Index(unsigned i) {
  static const uint8_t cClut8OrderTable[32] = {0,  1,  2,  3,  4,  5,  6,  7,  16, 17, 18, 19, 20, 21, 22, 23,
                                               8,  9,  10, 11, 12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31};
  return (i & 0xE0) | cClut8OrderTable[i & 31];
}

}  // namespace KyrEngine
