/*
 * Turns a pixel position in a buffer into a place in the 4 MiB store, and tracks which pages have
 * been written. Offsets inside a page come from tables built once, on the first call to Get();
 * Address adds the buffer's start and whole pages to them. ReadPixel and WritePixel go through
 * Address and then pick out the mode's bits from the shared words. WritePixel leaves the write
 * counters alone, so a change shows up in the tracking only when the caller also reports it, for
 * example through MarkRect.
 */
#include "platform/gs/GsMemory.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace Host {
namespace {

// Blocks of a page, by block row and block column.
constexpr uint8_t kBlock32[4][8] = {
    {0, 1, 4, 5, 16, 17, 20, 21}, {2, 3, 6, 7, 18, 19, 22, 23},
    {8, 9, 12, 13, 24, 25, 28, 29}, {10, 11, 14, 15, 26, 27, 30, 31}};
// Used for pages eight block rows high and four wide: the 16-bit modes with 16 x 8 pixel blocks,
// and PSMT4 with 32 x 16 ones. PSMT8 pages take kBlock32 instead, with 16 x 16 blocks.
constexpr uint8_t kBlock16[8][4] = {
    {0, 2, 8, 10}, {1, 3, 9, 11}, {4, 6, 12, 14}, {5, 7, 13, 15},
    {16, 18, 24, 26}, {17, 19, 25, 27}, {20, 22, 28, 30}, {21, 23, 29, 31}};
constexpr uint8_t kBlock16S[8][4] = {
    {0, 2, 16, 18}, {1, 3, 17, 19}, {8, 10, 24, 26}, {9, 11, 25, 27},
    {4, 6, 20, 22}, {5, 7, 21, 23}, {12, 14, 28, 30}, {13, 15, 29, 31}};
// Depth modes use the colour arrangement with the block number xor 24.
constexpr uint32_t kZBlockXor = 24;

// Word of a 32-bit column (8 x 2 pixels) by row and x.
constexpr uint8_t kColumnWord[2][8] = {{0, 1, 4, 5, 8, 9, 12, 13}, {2, 3, 6, 7, 10, 11, 14, 15}};

// The 8-bit and 4-bit columns (16 x 4 and 32 x 4 pixels) lie on the same 16
// words as a 32-bit column. Rows 0 and 2 share the words of row 0, rows 1 and
// 3 those of row 1; in every other column the halves of rows 2-3 (even
// columns) or rows 0-1 (odd columns) are rotated by four words.
inline uint32_t SmallColumnWord(uint32_t x, uint32_t row, uint32_t column) {
  // For example x = 0, row 2 of column 0 is rotated and lands on word 8, while the same x in row 2
  // of column 1 is not and stays on word 0.
  const bool swap = (column & 1) ? (row < 2) : (row >= 2);
  return kColumnWord[row & 1][((x & 7) + (swap ? 4 : 0)) & 7];
}

// Each offset is built from the block number, the column in the block and the position in the
// column, each scaled to the table's unit. The largest, in t4, is 31 * 512 + 3 * 128 + 15 * 8 + 7
// = 16383, so 16 bits are enough.
GsSwizzleTables* MakeTables() {
  auto* t = new GsSwizzleTables;
  for (uint32_t y = 0; y < 32; ++y)
    for (uint32_t x = 0; x < 64; ++x) {
      const uint32_t blk = kBlock32[y >> 3][x >> 3];
      // Pixel (9, 3) is in block 1, column 1, word 3 of that column: 1 * 64 + 16 + 3 = 83 in ct32.
      // In z32 the block becomes 1 ^ 24 = 25, giving 1619.
      const uint32_t in = ((y & 7) >> 1) * 16 + kColumnWord[y & 1][x & 7];
      t->ct32[y][x] = static_cast<uint16_t>(blk * 64 + in);
      t->z32[y][x] = static_cast<uint16_t>((blk ^ kZBlockXor) * 64 + in);
    }
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 64; ++x) {
      const uint32_t bx = x & 15, by = y & 7;
      // A 16-bit column is 16 pixels wide over the same 16 words: x 0-7 take the low halfwords and
      // x 8-15 the high ones. Pixel (9, 0) gets 1 * 2 + 1 = 3.
      const uint32_t in = (by >> 1) * 32 + kColumnWord[by & 1][bx & 7] * 2 + (bx >> 3);
      const uint32_t b16 = kBlock16[y >> 3][x >> 4], b16s = kBlock16S[y >> 3][x >> 4];
      t->ct16[y][x] = static_cast<uint16_t>(b16 * 128 + in);
      t->ct16s[y][x] = static_cast<uint16_t>(b16s * 128 + in);
      t->z16[y][x] = static_cast<uint16_t>((b16 ^ kZBlockXor) * 128 + in);
      t->z16s[y][x] = static_cast<uint16_t>((b16s ^ kZBlockXor) * 128 + in);
    }
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 128; ++x) {
      const uint32_t blk = kBlock32[y >> 4][x >> 4];
      const uint32_t bx = x & 15, by = y & 15, column = by >> 2, row = by & 3;
      const uint32_t word = SmallColumnWord(bx, row, column);
      // Rows 2-3 take the odd bytes of a word and x 8-15 its upper two. Pixel (8, 2) falls on word
      // 8, byte 3, so its offset is 35.
      const uint32_t byte = ((row >> 1) & 1) | (((bx >> 3) & 1) << 1);
      t->t8[y][x] = static_cast<uint16_t>(blk * 256 + column * 64 + word * 4 + byte);
    }
  for (uint32_t y = 0; y < 128; ++y)
    for (uint32_t x = 0; x < 128; ++x) {
      const uint32_t blk = kBlock16[y >> 4][x >> 5];
      const uint32_t bx = x & 31, by = y & 15, column = by >> 2, row = by & 3;
      const uint32_t word = SmallColumnWord(bx, row, column);
      // As for bytes, but x spans four groups of eight pixels, which choose the byte, and the row
      // pair chooses the nibble within it.
      const uint32_t nib = ((row >> 1) & 1) | (((bx >> 3) & 3) << 1);
      t->t4[y][x] = static_cast<uint16_t>(blk * 512 + column * 128 + word * 8 + nib);
    }
  return t;
}

}  // namespace

// Constant-initialised, so Get() sees null and takes the slow path even if called while other
// statics are still being constructed.
std::atomic<const GsSwizzleTables*> GsSwizzleTables::built_{nullptr};

const GsSwizzleTables& GsSwizzleTables::Build() {
  // The language runs this initialiser once even when several threads arrive together; latecomers
  // wait for it and then store the same pointer. The tables are never freed, so references to them
  // stay valid.
  static const GsSwizzleTables* tables = MakeTables();
  // Release pairs with the acquire load in Get(): a thread that sees the pointer also sees the
  // filled tables.
  built_.store(tables, std::memory_order_release);
  return *tables;
}

void GsPageSize(uint32_t psm, uint32_t* w, uint32_t* h) {
  switch (psm) {
    case PSMCT16: case PSMCT16S: case PSMZ16: case PSMZ16S: *w = 64; *h = 64; break;
    case PSMT8: *w = 128; *h = 64; break;
    case PSMT4: *w = 128; *h = 128; break;
    // PSMT8H, PSMT4HL and PSMT4HH belong here too, since their pixels sit in the words of a 32-bit
    // page.
    default: *w = 64; *h = 32; break;
  }
}

GsMemory::GsMemory() {
  // aligned_alloc wants a size that is a multiple of the alignment, which kBytes is, and its
  // memory must go back through free.
  words_ = static_cast<uint32_t*>(std::aligned_alloc(64, kBytes));
  if (!words_) throw std::bad_alloc();
  // Also gives pageGen_ its first values; it has no initialiser of its own.
  Clear();
}

GsMemory::~GsMemory() { std::free(words_); }

void GsMemory::Clear() {
  std::memset(words_, 0, kBytes);
  ++writes_;
  ++gen_;
  // Every page takes the new generation, so anything decoded earlier from any page counts as
  // stale.
  for (auto& g : pageGen_) g = gen_;
}

// Sums the buffer start, the page number times the units per page, and the table offset. PSMCT32
// with bp 32, bw 10 at (70, 40) gives 2048 + 11 * 2048 + 140 = 24716. Sizes are powers of two, so
// the final mask wraps addresses past the end back to the start. MakeRow splits the same sum by
// row and must stay in step.
uint32_t GsMemory::Address(uint32_t psm, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y) {
  const GsSwizzleTables& t = GsSwizzleTables::Get();
  x &= 2047;
  y &= 2047;
  switch (psm) {
    case PSMCT32: case PSMCT24: case PSMT8H: case PSMT4HL: case PSMT4HH:
      return (bp * 64 + ((y >> 5) * bw + (x >> 6)) * 2048 + t.ct32[y & 31][x & 63]) & (kWords - 1);
    case PSMZ32: case PSMZ24:
      return (bp * 64 + ((y >> 5) * bw + (x >> 6)) * 2048 + t.z32[y & 31][x & 63]) & (kWords - 1);
    case PSMCT16:
      return (bp * 128 + ((y >> 6) * bw + (x >> 6)) * 4096 + t.ct16[y & 63][x & 63]) & (kWords * 2 - 1);
    case PSMCT16S:
      return (bp * 128 + ((y >> 6) * bw + (x >> 6)) * 4096 + t.ct16s[y & 63][x & 63]) & (kWords * 2 - 1);
    case PSMZ16:
      return (bp * 128 + ((y >> 6) * bw + (x >> 6)) * 4096 + t.z16[y & 63][x & 63]) & (kWords * 2 - 1);
    case PSMZ16S:
      return (bp * 128 + ((y >> 6) * bw + (x >> 6)) * 4096 + t.z16s[y & 63][x & 63]) & (kWords * 2 - 1);
    case PSMT8:
      // bw counts 64 pixels, but these pages are 128 wide, hence bw >> 1 pages per row.
      return (bp * 256 + ((y >> 6) * (bw >> 1) + (x >> 7)) * 8192 + t.t8[y & 63][x & 127]) & (kBytes - 1);
    case PSMT4:
      return (bp * 512 + ((y >> 7) * (bw >> 1) + (x >> 7)) * 16384 + t.t4[y & 127][x & 127]) &
             (kBytes * 2 - 1);
    default:
      return (bp * 64 + ((y >> 5) * bw + (x >> 6)) * 2048 + t.ct32[y & 31][x & 63]) & (kWords - 1);
  }
}

uint32_t GsMemory::ReadPixel(uint32_t psm, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y) const {
  const uint32_t a = Address(psm, bp, bw, x, y);
  switch (psm) {
    case PSMCT32: case PSMZ32: return words_[a];
    case PSMCT24: case PSMZ24: return words_[a] & 0xFFFFFF;
    case PSMCT16: case PSMCT16S: case PSMZ16: case PSMZ16S:
      return reinterpret_cast<const uint16_t*>(words_)[a];
    case PSMT8: return reinterpret_cast<const uint8_t*>(words_)[a];
    // Even addresses are the low nibble of a byte, odd ones the high nibble.
    case PSMT4: return (reinterpret_cast<const uint8_t*>(words_)[a >> 1] >> ((a & 1) * 4)) & 15;
    case PSMT8H: return words_[a] >> 24;
    case PSMT4HL: return (words_[a] >> 24) & 15;
    case PSMT4HH: return words_[a] >> 28;
    default: return words_[a];
  }
}

void GsMemory::WritePixel(uint32_t psm, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y, uint32_t v) {
  const uint32_t a = Address(psm, bp, bw, x, y);
  switch (psm) {
    case PSMCT32: case PSMZ32: words_[a] = v; break;
    case PSMCT24: case PSMZ24: words_[a] = (words_[a] & 0xFF000000u) | (v & 0xFFFFFF); break;
    case PSMCT16: case PSMCT16S: case PSMZ16: case PSMZ16S:
      Halves()[a] = static_cast<uint16_t>(v);
      break;
    case PSMT8: Bytes()[a] = static_cast<uint8_t>(v); break;
    case PSMT4: {
      uint8_t& b = Bytes()[a >> 1];
      const unsigned s = (a & 1) * 4;
      // Two pixels share the byte, so the neighbour's nibble is kept: address 5 changes only bits
      // 4-7 of byte 2.
      b = static_cast<uint8_t>((b & ~(0xF << s)) | ((v & 15) << s));
      break;
    }
    case PSMT8H: words_[a] = (words_[a] & 0x00FFFFFFu) | (v << 24); break;
    case PSMT4HL: words_[a] = (words_[a] & 0xF0FFFFFFu) | ((v & 15) << 24); break;
    case PSMT4HH: words_[a] = (words_[a] & 0x0FFFFFFFu) | ((v & 15) << 28); break;
    default: words_[a] = v; break;
  }
}

// Corners are inclusive. An empty rectangle returns before the counters move, and all pages marked
// by one call share one generation.
void GsMemory::MarkRect(uint32_t psm, uint32_t bp, uint32_t bw, int x0, int y0, int x1, int y1) {
  if (x1 < x0 || y1 < y0) return;
  uint32_t pw, ph;
  GsPageSize(psm, &pw, &ph);
  uint32_t perRow = bw;
  if (psm == PSMT8 || psm == PSMT4) perRow = bw >> 1;
  const uint32_t firstPage = bp >> 5;
  // A buffer starting inside a page has each of its pages spread over two of memory's: with bp 40,
  // its first covers blocks 40-71, which lie on pages 1 and 2.
  const bool unaligned = (bp & 31) != 0;
  ++writes_;
  ++gen_;
  // Pages are 32, 64 or 128 pixels on a side: a shift divides a coordinate
  // that is not negative (every primitive's, clipped to the scissor).
  const int ws = pw == 128 ? 7 : 6, hs = ph == 128 ? 7 : ph == 64 ? 6 : 5;
  // The division rounds toward zero, so -5 counts as page 0 rather than -1.
  auto page = [](int v, int shift) { return v >= 0 ? v >> shift : v / (1 << shift); };
  const int py0 = page(y0, hs), py1 = page(y1, hs), px0 = page(x0, ws), px1 = page(x1, ws);
  for (int py = py0; py <= py1; ++py)
    for (int px = px0; px <= px1; ++px) {
      const uint32_t p = firstPage + py * perRow + px;
      // Wraps at the end of memory, as Address does.
      pageGen_[p & (kPages - 1)] = gen_;
      if (unaligned) pageGen_[(p + 1) & (kPages - 1)] = gen_;
    }
}

}  // namespace Host
