// Builds .swz swizzled texture sets: the GS-memory image of a group of
// textures (with their CLUTs), composed offline with the host GS's own
// addressing and uploaded whole as one PSMCT32 image transfer.
//
// The set is laid out from relative block 0: for each texture its CLUT (if
// any), then its levels, each taking the blocks the block tables give. The
// transfer is 64 texels wide and covers whole pages, so the area a set is
// uploaded to must be page-aligned and `unpackedBlocksUsed` (whole pages)
// long.
//
// File layout (little-endian; pointers relative to `target`):
//   SwzHeader (64 bytes)
//     0 fileSize, 4 version, 8 target, 12 psm, 16 tw, 20 th, 24 h,
//     28 unpackedBlocksUsed, 32 dmaSwizzledData, 36 dmaSwizzledDataQWs,
//     40 nTextures, 44 texture, 48 bufferIdx[2], 56 startBlockAddress[2]
//   SwzTexture[nTextures] (112 bytes each)
//     0 name[64], 64 psm, 68 tw, 72 th, 76 TBP[7], 104 nMip, 108 clutTBP
//   the transfer (16-byte aligned): a 96-byte image-transfer head (GIF tag,
//   BITBLTBUF, TRXPOS, TRXREG, TRXDIR by A+D, IMAGE tag), then the image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ktiwriter/KtiWriter.h"

namespace KtiTool {

class SwzWriter {
 public:
  // Adds a texture in stored form (as KtiWriter makes them; PSMCT32,
  // PSMCT24, PSMCT16, PSMT8 or PSMT4). False, with the reason, when it
  // cannot be placed or the set would outgrow one transfer.
  bool AddTexture(const EncodedTexture& texture, std::string* error);

  // Relative blocks of a texture's levels and of its CLUT (-1 for none).
  struct Placement {
    uint32_t tbp[7] = {};
    int32_t clutTbp = -1;
  };
  const std::vector<Placement>& Placements() const { return placements_; }
  // Blocks the set uses, and the whole pages its transfer writes.
  uint32_t BlocksUsed() const { return blocks_; }
  uint32_t PagesWritten() const { return (blocks_ + 31) / 32; }

  std::vector<uint8_t> Build(uint32_t target = 0) const;
  bool Write(const std::string& path, std::string* error, uint32_t target = 0) const;

  // The most pages one IMAGE tag can carry (32767 qwords).
  static constexpr uint32_t kMaxPages = 63;

 private:
  std::vector<EncodedTexture> textures_;
  std::vector<Placement> placements_;
  uint32_t blocks_ = 0;
};

}  // namespace KtiTool
