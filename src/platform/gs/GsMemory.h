// The GS local memory: 4 MiB of 32-bit words, addressed in 256-byte blocks
// (64 words), 32 blocks to a 8 KiB page. Every pixel storage mode has its own
// arrangement of blocks in a page, columns in a block and pixels in a column;
// the tables here hold, for each mode, the offset of every pixel of a page in
// that mode's unit (words, halfwords, bytes or nibbles).
//
// Modes that share words keep each other's bits: a PSMCT24 or PSMZ24 write
// leaves bits 24-31 alone, PSMT8H writes only bits 24-31, PSMT4HL bits 24-27
// and PSMT4HH bits 28-31.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/gs/GsRegs.h"

namespace Host {

struct GsSwizzleTables {
  // Offsets inside one page.
  uint16_t ct32[32][64];   // words
  uint16_t z32[32][64];    // words
  uint16_t ct16[64][64];   // halfwords
  uint16_t ct16s[64][64];
  uint16_t z16[64][64];
  uint16_t z16s[64][64];
  uint16_t t8[64][128];    // bytes
  uint16_t t4[128][128];   // nibbles
  // Built on first use; afterwards a plain load (every span asks twice).
  static const GsSwizzleTables& Get() {
    const GsSwizzleTables* t = built_.load(std::memory_order_acquire);
    return t ? *t : Build();
  }

 private:
  static const GsSwizzleTables& Build();
  static std::atomic<const GsSwizzleTables*> built_;
};

class GsMemory {
 public:
  static constexpr uint32_t kBytes = 4u << 20;
  static constexpr uint32_t kWords = kBytes / 4;
  static constexpr uint32_t kPages = kBytes / 8192;
  static constexpr uint32_t kBlocks = kBytes / 256;

  GsMemory();
  ~GsMemory();
  GsMemory(const GsMemory&) = delete;
  GsMemory& operator=(const GsMemory&) = delete;

  uint32_t* Words() { return words_; }
  const uint32_t* Words() const { return words_; }
  uint16_t* Halves() { return reinterpret_cast<uint16_t*>(words_); }
  uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(words_); }
  void Clear();

  // Address of pixel (x, y) of a buffer at block bp, bw 64-pixel units wide,
  // in the unit of the mode (see Unit()).
  static uint32_t Address(uint32_t psm, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y);

  // The stored value of a pixel: 32 bits for CT32/Z32, the low 24 for
  // CT24/Z24, 16 for the 16-bit modes, the index for T8/T4/8H/4HL/4HH.
  uint32_t ReadPixel(uint32_t psm, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y) const;
  void WritePixel(uint32_t psm, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y, uint32_t v);

  // Page write tracking, used to keep decoded textures up to date.
  void MarkPage(uint32_t page) {
    pageGen_[page & (kPages - 1)] = ++gen_;
    ++writes_;
  }
  // Marks the pages a rectangle of a buffer lies on.
  void MarkRect(uint32_t psm, uint32_t bp, uint32_t bw, int x0, int y0, int x1, int y1);
  uint32_t PageGen(uint32_t page) const { return pageGen_[page & (kPages - 1)]; }
  uint32_t Generation() const { return gen_; }
  // Counts the writes marked above, Clear and image data arriving: equal
  // counts, equal memory (the displayed picture is read again only when it
  // changed).
  void NoteWrite() { ++writes_; }
  uint64_t Writes() const { return writes_; }

 private:
  uint32_t* words_;
  uint32_t pageGen_[kPages];
  uint32_t gen_ = 1;
  uint64_t writes_ = 0;
};

// Addressing along one row of a buffer: At(x) is the pixel's address in the
// unit of the mode (words, halfwords, bytes or nibbles).
struct RowAddr {
  uint32_t base;         // address of the row's first page, in the mode's unit
  const uint16_t* tab;   // offsets of the row inside a page
  uint32_t pageStride;   // units per page
  uint32_t pageShift;    // log2 of the page width
  uint32_t xMask;        // page width - 1
  uint32_t aMask;        // size of memory in the mode's unit - 1
  uint32_t At(uint32_t x) const { return (base + (x >> pageShift) * pageStride + tab[x & xMask]) & aMask; }
};

inline RowAddr MakeRow(uint32_t psm, uint32_t bp, uint32_t bw, uint32_t y) {
  const GsSwizzleTables& t = GsSwizzleTables::Get();
  y &= 2047;
  RowAddr r{};
  switch (psm) {
    case PSMCT32: case PSMCT24: case PSMT8H: case PSMT4HL: case PSMT4HH: case PSMZ32: case PSMZ24:
      r.tab = (psm == PSMZ32 || psm == PSMZ24) ? t.z32[y & 31] : t.ct32[y & 31];
      r.base = bp * 64 + (y >> 5) * bw * 2048;
      r.pageStride = 2048; r.pageShift = 6; r.xMask = 63; r.aMask = GsMemory::kWords - 1;
      break;
    case PSMCT16: case PSMCT16S: case PSMZ16: case PSMZ16S:
      r.tab = psm == PSMCT16 ? t.ct16[y & 63] : psm == PSMCT16S ? t.ct16s[y & 63]
            : psm == PSMZ16 ? t.z16[y & 63] : t.z16s[y & 63];
      r.base = bp * 128 + (y >> 6) * bw * 4096;
      r.pageStride = 4096; r.pageShift = 6; r.xMask = 63; r.aMask = GsMemory::kWords * 2 - 1;
      break;
    case PSMT8:
      r.tab = t.t8[y & 63];
      r.base = bp * 256 + (y >> 6) * (bw >> 1) * 8192;
      r.pageStride = 8192; r.pageShift = 7; r.xMask = 127; r.aMask = GsMemory::kBytes - 1;
      break;
    case PSMT4:
      r.tab = t.t4[y & 127];
      r.base = bp * 512 + (y >> 7) * (bw >> 1) * 16384;
      r.pageStride = 16384; r.pageShift = 7; r.xMask = 127; r.aMask = GsMemory::kBytes * 2 - 1;
      break;
    default:
      r.tab = t.ct32[y & 31];
      r.base = bp * 64 + (y >> 5) * bw * 2048;
      r.pageStride = 2048; r.pageShift = 6; r.xMask = 63; r.aMask = GsMemory::kWords - 1;
      break;
  }
  return r;
}

// Size of a page of the mode in pixels.
void GsPageSize(uint32_t psm, uint32_t* w, uint32_t* h);

}  // namespace Host
