// Texture files (.kti) and the size arithmetic of images in GS local memory.
//
// A .kti file is little-endian with 32-bit fields. Its pointers are console
// addresses relative to the header's `target`: a file read to address B is
// made usable by adding B - target to each of them (Relocate).
//
//   KtiHeader (28 bytes)
//   texture table: nTextures pointers to PSTexHeader
//   clut table:    nCluts pointers to PSClutHeader
//   each PSTexHeader (128 bytes) with its levels' pixel data after it
//   each PSClutHeader (16 bytes) with its entries after it
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/KyrEngine/Hw/KyrPixelFormat.h"
#include "platform/mem/Ptr32.h"

namespace KyrEngine {

// GS local memory: 4 MiB in 256-byte blocks, 32 blocks a page.
constexpr uint32_t cGsBlockBytes = 256;
constexpr uint32_t cGsBlocksPerPage = 32;
constexpr uint32_t cGsEndOfMemoryBlock = 16384;
constexpr uint32_t cMaxMipLevels = 7;  // levels 0 .. 6

// The size of one image (a texture level or a CLUT) in GS memory.
struct PS2TextureStats {
  KyrPixelFormat psm;
  uint32_t W, H;                 // texels
  uint32_t packSize;             // bytes of the texel data, rounded up to 256
  uint32_t perfectSizeInWords;   // 32-bit words the texels occupy
  uint32_t actualSizeInBlocks;   // blocks reserved for the image
  uint32_t TBW;                  // buffer width in 64-texel units
  uint32_t texelSize;            // bits per texel of the data
  uint32_t bpt;                  // bits per texel in GS memory
  uint32_t blockW, blockH;
  uint32_t pageW, pageH;
  uint32_t columnH;

  // TW and TH are base-2 logarithms. Images narrower than 8 or lower than 2
  // texels reserve what the smallest table entry does (a smaller image
  // touches a subset of its blocks); images wider or higher than 1024 texels
  // and the formats with no block arrangement here (PSMCT16S, PSMT4HL,
  // PSMT4HH) reserve 0 blocks, and the store refuses to upload them.
  void BuildStats(int TW, int TH, KyrPixelFormat psm);
  // Nibble address of texel (x, y) inside the image under the format's block
  // and column arrangement; 0 for PSMCT16S, PSMT8H, PSMT4HL and PSMT4HH.
  uint32_t GetNibbleAddr(unsigned x, unsigned y) const;
  // Position of entry i of a 256-entry CLUT in its 16 x 16 image (CSM1).
  static uint32_t GetClut8Index(unsigned i);
  // Bytes a host-to-GS transfer of the image reads: whole qwords.
  uint32_t TransferBytes() const;
};

enum PSTexHeaderFlags : uint32_t {
  cF_HasNonOpaqueAreas = 1,
};

struct PSTexHeader {
  uint32_t size;
  char name[64];
  KyrPixelFormat psm;
  uint32_t tw;                        // log2 width
  uint32_t th;                        // log2 height
  uint32_t maxMip;                    // last level
  uint32_t dataOffset[cMaxMipLevels]; // level j at this + 128 + dataOffset[j]
  int32_t clutIndex;                  // into the file's CLUT table, -1 for none
  uint32_t loadingFlags;              // 1 while the texture is to be uploaded
  uint32_t flags;                     // PSTexHeaderFlags
  uint32_t pad;

  const uint8_t* LevelData(unsigned level) const {
    return reinterpret_cast<const uint8_t*>(this) + sizeof(PSTexHeader) + dataOffset[level];
  }
  void GetStats(unsigned level, PS2TextureStats& stats) const;
};
static_assert(sizeof(PSTexHeader) == 128);

struct PSClutHeader {
  uint32_t nEntries;      // 16 or 256
  KyrPixelFormat psm;     // format of the entries
  uint32_t loadingFlags;  // 1 when needed; at load the store's CLUT index
  uint32_t pad;

  const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(this) + sizeof(PSClutHeader); }
  // 8 x 2 texels for 16 entries, 16 x 16 otherwise.
  void GetStats(PS2TextureStats& stats) const;
};
static_assert(sizeof(PSClutHeader) == 16);

struct KtiHeader {
  uint32_t fileSize;
  uint32_t version;
  uint32_t target;                      // the base the pointers refer to
  uint32_t nTextures;
  Ptr32<Ptr32<PSTexHeader>> texture;
  uint32_t nCluts;
  Ptr32<Ptr32<PSClutHeader>> clut;

  PSTexHeader* Texture(unsigned i) const { return texture.get()[i].get(); }
  PSClutHeader* Clut(unsigned i) const { return clut.get()[i].get(); }

  // Checks a file read into bufferBytes bytes here and, when every count,
  // table, header, index and pixel range in it is sound, moves its pointers
  // by (this address - target) and sets target to this address, so that a
  // second call changes nothing. A file that fails a check is reported and
  // left exactly as it was read; returns false.
  bool Relocate(uint32_t bufferBytes);
  // Checks a relocated image in place (pointers relative to this address,
  // fileSize bytes long). False, with a diagnostic, when it is unsound.
  bool Validate() const;

  // Every cTexPSMT8 texture becomes cTexPSMT8H; the named form only those
  // whose name equals textureName (case-sensitive).
  void ConvertToHigh8();
  void ConvertToHigh8(const char* textureName);
};
static_assert(sizeof(KtiHeader) == 28);

// The loader's checks (those of Relocate) of a texture file read whole into
// host memory anywhere, 4-byte aligned, its pointers relative to the target
// its header records: for the tools that take texture files. The header's
// size must be the file's. False, with the reason in why (whyBytes long),
// when the bytes are not a sound texture file; nothing is printed.
bool CheckKtiFileImage(const uint8_t* image, size_t size, char* why, size_t whyBytes);

// The block tables: blocks from an image's base block through the highest
// block it touches, indexed [log2 H - 1][log2 W - 3].
extern const uint16_t gVRAM_Used_PSMCT32[10][8];
extern const uint16_t gVRAM_Used_PSMCT16[10][8];
extern const uint16_t gVRAM_Used_PSMT8[10][8];
extern const uint16_t gVRAM_Used_PSMT4[10][8];

}  // namespace KyrEngine
