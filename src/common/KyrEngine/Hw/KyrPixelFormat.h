// The GS pixel storage formats, by their hardware codes.
#pragma once

#include <cstdint>

namespace KyrEngine {

enum KyrPixelFormat : uint32_t {
  cTexPSMCT32 = 0,
  cTexPSMCT24 = 1,
  cTexPSMCT16 = 2,
  cTexPSMCT16S = 10,
  cTexPSMT8 = 19,
  cTexPSMT4 = 20,
  cTexPSMT8H = 27,
  cTexPSMT4HL = 36,
  cTexPSMT4HH = 44,
  cTexPSMZ32 = 48,
  cTexPSMZ24 = 49,
  cTexPSMZ16 = 50,
  cTexPSMZ16S = 58,
};
static_assert(sizeof(KyrPixelFormat) == 4);

// True for the codes above.
constexpr bool IsKnownPixelFormat(uint32_t psm) {
  switch (psm) {
    case cTexPSMCT32: case cTexPSMCT24: case cTexPSMCT16: case cTexPSMCT16S: case cTexPSMT8: case cTexPSMT4:
    case cTexPSMT8H: case cTexPSMT4HL: case cTexPSMT4HH: case cTexPSMZ32: case cTexPSMZ24: case cTexPSMZ16:
    case cTexPSMZ16S:
      return true;
    default:
      return false;
  }
}

// Bits one texel takes in a host-to-GS image transfer of the format.
constexpr unsigned TransferBitsPerTexel(uint32_t psm) {
  switch (psm) {
    case cTexPSMCT24: case cTexPSMZ24: return 24;
    case cTexPSMCT16: case cTexPSMCT16S: case cTexPSMZ16: case cTexPSMZ16S: return 16;
    case cTexPSMT8: case cTexPSMT8H: return 8;
    case cTexPSMT4: case cTexPSMT4HL: case cTexPSMT4HH: return 4;
    default: return 32;
  }
}

}  // namespace KyrEngine
