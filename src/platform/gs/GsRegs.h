// Graphics Synthesizer register numbers, pixel storage modes and the field
// layouts of the registers the host GS decodes.
#pragma once

#include <cstdint>

namespace Host::GsReg {

// General-purpose registers (GIF A+D addresses).
enum : uint32_t {
  PRIM = 0x00, RGBAQ = 0x01, ST = 0x02, UV = 0x03, XYZF2 = 0x04, XYZ2 = 0x05,
  TEX0_1 = 0x06, TEX0_2 = 0x07, CLAMP_1 = 0x08, CLAMP_2 = 0x09, FOG = 0x0A,
  XYZF3 = 0x0C, XYZ3 = 0x0D,
  TEX1_1 = 0x14, TEX1_2 = 0x15, TEX2_1 = 0x16, TEX2_2 = 0x17,
  XYOFFSET_1 = 0x18, XYOFFSET_2 = 0x19, PRMODECONT = 0x1A, PRMODE = 0x1B,
  TEXCLUT = 0x1C, SCANMSK = 0x22,
  MIPTBP1_1 = 0x34, MIPTBP1_2 = 0x35, MIPTBP2_1 = 0x36, MIPTBP2_2 = 0x37,
  TEXA = 0x3B, FOGCOL = 0x3D, TEXFLUSH = 0x3F,
  SCISSOR_1 = 0x40, SCISSOR_2 = 0x41, ALPHA_1 = 0x42, ALPHA_2 = 0x43,
  DIMX = 0x44, DTHE = 0x45, COLCLAMP = 0x46, TEST_1 = 0x47, TEST_2 = 0x48,
  PABE = 0x49, FBA_1 = 0x4A, FBA_2 = 0x4B, FRAME_1 = 0x4C, FRAME_2 = 0x4D,
  ZBUF_1 = 0x4E, ZBUF_2 = 0x4F,
  BITBLTBUF = 0x50, TRXPOS = 0x51, TRXREG = 0x52, TRXDIR = 0x53, HWREG = 0x54,
  SIGNAL = 0x60, FINISH = 0x61, LABEL = 0x62,
  kCount = 0x64,
};

// Privileged registers, by their offset from 0x12000000.
enum : uint32_t {
  PMODE = 0x0000, SMODE1 = 0x0010, SMODE2 = 0x0020, SRFSH = 0x0030, SYNCH1 = 0x0040,
  SYNCH2 = 0x0050, SYNCV = 0x0060, DISPFB1 = 0x0070, DISPLAY1 = 0x0080,
  DISPFB2 = 0x0090, DISPLAY2 = 0x00A0, EXTBUF = 0x00B0, EXTDATA = 0x00C0,
  EXTWRITE = 0x00D0, BGCOLOR = 0x00E0,
  CSR = 0x1000, IMR = 0x1010, BUSDIR = 0x1040, SIGLBLID = 0x1080,
};
constexpr uint32_t kPrivBase = 0x12000000u;

// CSR bit 13: the field being displayed in interlaced output (0 even, 1 odd).
constexpr uint64_t kCsrField = uint64_t{1} << 13;
// SMODE2: INT (interlaced) and FFMD (1: field mode, a buffer per field).
constexpr uint64_t kSmode2Int = 1, kSmode2Ffmd = 2;

}  // namespace Host::GsReg

namespace Host {

// Pixel storage modes.
enum GsPsm : uint32_t {
  PSMCT32 = 0x00, PSMCT24 = 0x01, PSMCT16 = 0x02, PSMCT16S = 0x0A,
  PSMT8 = 0x13, PSMT4 = 0x14, PSMT8H = 0x1B, PSMT4HL = 0x24, PSMT4HH = 0x2C,
  PSMZ32 = 0x30, PSMZ24 = 0x31, PSMZ16 = 0x32, PSMZ16S = 0x3A,
};

// Extracts bits [lo, lo+n) of a 64-bit register value.
constexpr uint32_t Bits(uint64_t v, unsigned lo, unsigned n) {
  return static_cast<uint32_t>((v >> lo) & ((n >= 64 ? ~0ull : (1ull << n) - 1)));
}

inline bool IsValidPsm(uint32_t psm) {
  switch (psm) {
    case PSMCT32: case PSMCT24: case PSMCT16: case PSMCT16S: case PSMT8: case PSMT4:
    case PSMT8H: case PSMT4HL: case PSMT4HH: case PSMZ32: case PSMZ24: case PSMZ16: case PSMZ16S:
      return true;
    default:
      return false;
  }
}

// Bits a pixel of the mode takes in an image transfer.
inline unsigned TransferBits(uint32_t psm) {
  switch (psm) {
    case PSMCT32: case PSMZ32: return 32;
    case PSMCT24: case PSMZ24: return 24;
    case PSMCT16: case PSMCT16S: case PSMZ16: case PSMZ16S: return 16;
    case PSMT8: case PSMT8H: return 8;
    case PSMT4: case PSMT4HL: case PSMT4HH: return 4;
    default: return 32;
  }
}

}  // namespace Host
