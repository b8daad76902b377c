// Swizzled texture sets: the GS memory image of a group of textures,
// uploaded whole (through PATH2 in the display list, or through PATH3 when
// VIF1 reaches a mark and its interrupt handler starts the transfer).
#pragma once

#include <cstdint>

#include "common/KyrEngine/Hw/KyrPixelFormat.h"
#include "platform/mem/Ptr32.h"

namespace KyrEngine {

class TextureManager;

// The transfer at the head of a set's image data.
struct alignas(16) SwzDMA {
  uint64_t giftag0[2];
  uint64_t bitbltbuf, bitbltbufADDR;
  uint64_t trxpos, trxposADDR;
  uint64_t trxreg, trxregADDR;
  uint64_t trxdir, trxdirADDR;
  uint64_t giftag1[2];
};
static_assert(sizeof(SwzDMA) == 96);

struct SwzTexture {
  char name[64];
  KyrPixelFormat psm;
  uint32_t tw, th;
  uint32_t TBP[7];
  uint32_t nMip;
  int32_t clutTBP;
};
static_assert(sizeof(SwzTexture) == 112);

// The file header (64 bytes); pointers are 32-bit console addresses.
struct SwzHeader {
  uint32_t fileSize;
  uint32_t version;
  uint32_t target;
  KyrPixelFormat psm;
  uint32_t tw, th;
  uint32_t h;
  uint32_t unpackedBlocksUsed;
  Ptr32<SwzDMA> dmaSwizzledData;
  uint32_t dmaSwizzledDataQWs;
  uint32_t nTextures;
  Ptr32<SwzTexture> texture;
  int32_t bufferIdx[2];
  uint32_t startBlockAddress[2];

  // The buffer the double-buffered path writes; flipped at every display flip.
  static int32_t writeBufferIdx;

  SwzTexture* Texture(unsigned i) const { return texture.get() + i; }

  // Checks a set read into fileSize bytes (or the bufferBytes read) here and,
  // when its counts, its texture records, its transfer and every block they
  // name are sound and its area fits GS memory at the start blocks, moves its
  // pointers by (this address - target) and sets target to this address (so
  // that a second call moves nothing), sets startBlockAddress to both start
  // blocks (0 for the second: single-buffered), bufferIdx to -1, -1 and the
  // transfer's destination to the first start block. A set that fails a
  // check is reported and left exactly as it was read; returns false.
  bool InflateAndSetAddress(unsigned startBlockAddress0, unsigned startBlockAddress1);
  bool InflateAndSetAddress(unsigned startBlockAddress0, unsigned startBlockAddress1, uint32_t bufferBytes);
  // Checks a relocated set in place (fileSize bytes from this address).
  bool Validate() const;
  // Whether the set's area (unpackedBlocksUsed blocks) fits GS memory from a
  // start block.
  bool FitsAt(unsigned startBlockAddress) const;
  // Writes the destination block of the transfer (BITBLTBUF DBP).
  void SetTransferBlock(unsigned blockAddress);
};
static_assert(sizeof(SwzHeader) == 64);

// The DMA address of a set's transfer: low 28 bits, bit 31 for the scratchpad.
uint32_t SwzDmaAddress(uint32_t address);

// Starts the PATH3 upload of a set on DMA channel 2 (from an interrupt
// handler: nothing here waits for the GS).
void SendSwizzledData_INTERRUPT_SAFE(SwzHeader* swz);
void SendSwizzledData_INTERRUPT_SAFE(SwzHeader* swz, unsigned blockAddress);

// A set is double-buffered when its second start block is not 0. At a mark
// its transfer goes to the buffer of (1 - writeBufferIdx), the one the list
// being sent was built for, unless bufferIdx maps that index to another
// buffer (an entry of 0 or 1; -1, as loaded, keeps it).
//
// The VIF1 interrupt handler: marks 0x8000 + i upload set i, 0x8FFF ends
// intermittent PATH3 mode, 0xD000-0xFFFF only resume. Any other mark is
// reported and resumed too, so a stray mark cannot leave VIF1 stalled.
int Vif1CallbackHandler(int why);
void Vif1CallbackSetup();
void Vif1CallbackRemove();
void SetSwzTexInfo(SwzHeader** swzTex, int nSwzTex, TextureManager* txMan);
void ResetSwzTexInfo();

}  // namespace KyrEngine
