// Swizzled sets (.swz) in the texture store: the checks and relocation of a
// set image, its registration and its uploads.
#include <cstdio>
#include <cstring>

#include "common/KyrCore/ZFileSystem.h"
#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/Texture/Swizzle.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "platform/gs/libgraph.h"
#include "platform/mem/Memory.h"

namespace KyrEngine {

using KyrCore::zprintf;

namespace {

// GS registers the transfer head writes by A+D.
constexpr uint64_t kRegBITBLTBUF = 0x50, kRegTRXPOS = 0x51, kRegTRXREG = 0x52, kRegTRXDIR = 0x53;
constexpr uint32_t kHeadQWs = sizeof(SwzDMA) / 16;

uint32_t GifNloop(uint64_t tag) { return static_cast<uint32_t>(tag & 0x7FFF); }
uint32_t GifFlg(uint64_t tag) { return static_cast<uint32_t>(tag >> 58) & 3; }
uint32_t GifNreg(uint64_t tag) { return static_cast<uint32_t>(tag >> 60) & 15; }

// Blocks of a set texture's CLUT as the store describes it (PSMCT32: 8 x 2
// texels for a 4-bit texture, 16 x 16 otherwise).
uint32_t SetClutBlocks(KyrPixelFormat psm) {
  PS2TextureStats s;
  if (psm == cTexPSMT4)
    s.BuildStats(3, 1, cTexPSMCT32);
  else
    s.BuildStats(4, 4, cTexPSMCT32);
  return s.actualSizeInBlocks;
}

// The checks of a set image whose pointers are relative to base and whose
// bytes lie at image[0 .. size).
class SwzChecker {
 public:
  SwzChecker(const SwzHeader* h, uint32_t base, uint32_t size)
      : h_(h), image_(reinterpret_cast<const uint8_t*>(h)), base_(base), size_(size) {}

  bool Run() const {
    if (size_ < sizeof(SwzHeader)) return Fail("file of %u bytes is shorter than its header", size_);
    if (!CheckTransfer()) return false;
    if (h_->nTextures) {
      const uint32_t off = h_->texture.addr - base_;
      if ((off & 3) || uint64_t{off} + uint64_t{h_->nTextures} * sizeof(SwzTexture) > size_)
        return Fail("texture table of %u records lies outside its %u bytes or is misaligned", h_->nTextures, size_);
      for (uint32_t i = 0; i < h_->nTextures; ++i)
        if (!CheckTexture(i, reinterpret_cast<const SwzTexture*>(image_ + off) + i)) return false;
    }
    return true;
  }

 private:
  bool Fail(const char* fmt, uint32_t a = 0, uint32_t b = 0) const {
    char text[160];
    std::snprintf(text, sizeof text, fmt, a, b);
    zprintf("<< err: swizzle file at 0x%08x: %s\n", Host::Mem::ToAddr(h_), text);
    return false;
  }

  bool CheckTransfer() const {
    const uint32_t qws = h_->dmaSwizzledDataQWs;
    const uint32_t off = h_->dmaSwizzledData.addr - base_;
    // The transfer must sit on a qword where the set is used.
    if (((Host::Mem::ToAddr(h_) + off) & 15) != 0) return Fail("transfer at offset 0x%x is not on a qword", off);
    if (qws < kHeadQWs || qws > 0xFFFF) return Fail("transfer of %u qwords (%u to 65535 expected)", qws, kHeadQWs);
    if (uint64_t{off} + uint64_t{qws} * 16 > size_) return Fail("transfer of %u qwords lies outside the file", qws);
    SwzDMA d;
    std::memcpy(&d, image_ + off, sizeof d);
    if (GifNloop(d.giftag0[0]) != 4 || GifFlg(d.giftag0[0]) != 0 || GifNreg(d.giftag0[0]) != 1 ||
        (d.giftag0[1] & 15) != 0xE)
      return Fail("transfer head is not four A+D register writes");
    if ((d.bitbltbufADDR & 0xFF) != kRegBITBLTBUF || (d.trxposADDR & 0xFF) != kRegTRXPOS ||
        (d.trxregADDR & 0xFF) != kRegTRXREG || (d.trxdirADDR & 0xFF) != kRegTRXDIR)
      return Fail("transfer head does not set BITBLTBUF, TRXPOS, TRXREG and TRXDIR");
    // The image tag must carry exactly the rest of the transfer, or PATH3
    // would go on reading past it.
    if (GifFlg(d.giftag1[0]) != 2 || GifNloop(d.giftag1[0]) != qws - kHeadQWs)
      return Fail("image tag of %u qwords does not carry the transfer's %u", GifNloop(d.giftag1[0]), qws - kHeadQWs);
    if (uint64_t{qws - kHeadQWs} * 16 > uint64_t{h_->unpackedBlocksUsed} * 256)
      return Fail("image of %u qwords is larger than the set's %u blocks", qws - kHeadQWs, h_->unpackedBlocksUsed);
    return true;
  }

  bool CheckTexture(uint32_t i, const SwzTexture* t) const {
    const uint32_t area = h_->unpackedBlocksUsed;
    if (!IsKnownPixelFormat(t->psm)) return Fail("texture %u has unknown pixel format %u", i, t->psm);
    if (t->tw > 10 || t->th > 10) return Fail("texture %u is larger than 1024 texels (log2 %u)", i, t->tw > t->th ? t->tw : t->th);
    if (t->nMip == 0 || t->nMip > cMaxMipLevels || t->nMip - 1 > t->tw || t->nMip - 1 > t->th)
      return Fail("texture %u has a bad level count %u", i, t->nMip);
    for (uint32_t j = 0; j < t->nMip; ++j) {
      PS2TextureStats s;
      s.BuildStats(static_cast<int>(t->tw - j), static_cast<int>(t->th - j), t->psm);
      if (s.actualSizeInBlocks == 0) return Fail("texture %u: pixel format %u has no block arrangement here", i, t->psm);
      if (uint64_t{t->TBP[j]} + s.actualSizeInBlocks > area)
        return Fail("texture %u level %u lies outside the set's blocks", i, j);
    }
    if (t->clutTBP >= 0 && uint64_t(t->clutTBP) + SetClutBlocks(t->psm) > area)
      return Fail("texture %u CLUT lies outside the set's blocks", i);
    return true;
  }

  const SwzHeader* h_;
  const uint8_t* image_;
  uint32_t base_;
  uint32_t size_;
};

// Checks the image as read (its pointers relative to its target) in
// bufferBytes bytes. Nothing is written.
bool CheckAsRead(const SwzHeader* h, uint32_t bufferBytes) {
  const uint32_t here = Host::Mem::ToAddr(h);
  if (here & 3) {
    zprintf("<< err: swizzle file at 0x%08x is not 4-byte aligned\n", here);
    return false;
  }
  if (bufferBytes < sizeof(SwzHeader) || h->fileSize < sizeof(SwzHeader) || h->fileSize > bufferBytes) {
    zprintf("<< err: swizzle file at 0x%08x: %u bytes read, its header says %u\n", here, bufferBytes,
            bufferBytes >= sizeof(SwzHeader) ? h->fileSize : 0u);
    return false;
  }
  return SwzChecker(h, h->target, h->fileSize).Run();
}

void ApplyRelocation(SwzHeader* h) {
  const uint32_t here = Host::Mem::ToAddr(h);
  const uint32_t d = here - h->target;
  h->texture.addr += d;
  h->dmaSwizzledData.addr += d;
  h->target = here;
}

// Whether the set's area fits GS memory at its start block, and at its
// second one when it has one (not 0).
bool StartsFit(const SwzHeader* h, unsigned start0, unsigned start1) {
  const unsigned starts[2] = {start0, start1};
  for (int i = 0; i < 2; ++i) {
    const unsigned s = starts[i];
    if (i == 1 && s == 0) continue;
    if (!h->FitsAt(s)) {
      zprintf("<< err: swizzle file at 0x%08x: its %u blocks from 0x%04x run past the end of GS memory\n",
              Host::Mem::ToAddr(h), h->unpackedBlocksUsed, s);
      return false;
    }
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// The set image.

bool SwzHeader::Validate() const {
  const uint32_t here = Host::Mem::ToAddr(this);
  if (here & 3) {
    zprintf("<< err: swizzle file at 0x%08x is not 4-byte aligned\n", here);
    return false;
  }
  return SwzChecker(this, here, fileSize).Run();
}

bool SwzHeader::InflateAndSetAddress(unsigned startBlockAddress0, unsigned startBlockAddress1) {
  return InflateAndSetAddress(startBlockAddress0, startBlockAddress1, fileSize);
}

bool SwzHeader::InflateAndSetAddress(unsigned startBlockAddress0, unsigned startBlockAddress1, uint32_t bufferBytes) {
  // Everything is checked before anything is written.
  if (!CheckAsRead(this, bufferBytes) || !StartsFit(this, startBlockAddress0, startBlockAddress1)) return false;
  ApplyRelocation(this);
  startBlockAddress[0] = startBlockAddress0;
  startBlockAddress[1] = startBlockAddress1;
  bufferIdx[0] = bufferIdx[1] = -1;
  SetTransferBlock(startBlockAddress0);
  return true;
}

// ---------------------------------------------------------------------------
// Registration.

SwzHeader* TextureManager::LoadSwizzleSet(SwzHeader* swz, uint32_t bufferBytes, unsigned start0, unsigned start1,
                                          const char* textureClass) {
  if (!swz || !swz->InflateAndSetAddress(start0, start1, bufferBytes)) return nullptr;
  if (!AddSwizzleEntries(swz, start0, start1, start1 != 0, textureClass))
    zprintf("..warning: swizzle file at 0x%08x: not every texture was registered\n", Host::Mem::ToAddr(swz));
  return swz;
}

SwzHeader* TextureManager::LoadSwizzleFile(void* swzData, unsigned startBlockAddress, const char* textureClass) {
  if (!swzData) return nullptr;
  auto* swz = static_cast<SwzHeader*>(swzData);
  return LoadSwizzleSet(swz, swz->fileSize, startBlockAddress, 0, textureClass);
}

SwzHeader* TextureManager::LoadSwizzleDoubleBufferFile(void* swzData, unsigned startBlockAddress0,
                                                       unsigned startBlockAddress1, const char* textureClass) {
  if (!swzData) return nullptr;
  auto* swz = static_cast<SwzHeader*>(swzData);
  return LoadSwizzleSet(swz, swz->fileSize, startBlockAddress0, startBlockAddress1, textureClass);
}

SwzHeader* TextureManager::LoadSwizzleFile(const char* swzFileName, KyrCore::ZAllocator* allocator,
                                           unsigned startBlockAddress, const char* textureClass) {
  if (!swzFileName || !allocator) return nullptr;
  const uintptr_t size = KyrCore::ReadBlobFile(swzFileName, nullptr, 0, 0);
  if (size == 0 || size > 0x7FFFFFFF) {
    zprintf("<< err: swizzle file \"%s\" is missing or empty\n", swzFileName);
    return nullptr;
  }
  auto* block = static_cast<unsigned char*>(allocator->zmallocAligned(static_cast<unsigned>(size), 4));
  if (!block) {
    zprintf("<< err: no memory for swizzle file \"%s\" (%u bytes)\n", swzFileName, static_cast<unsigned>(size));
    return nullptr;
  }
  SwzHeader* swz = nullptr;
  if (KyrCore::ReadBlobFile(swzFileName, block, static_cast<int>(size), 0) == 0)
    zprintf("<< err: swizzle file \"%s\" could not be read\n", swzFileName);
  else
    swz = LoadSwizzleSet(reinterpret_cast<SwzHeader*>(block), static_cast<uint32_t>(size), startBlockAddress, 0,
                         textureClass);
  if (!swz) {
    zprintf("<< err: swizzle file \"%s\" not loaded\n", swzFileName);
    allocator->zfree(block);
  }
  return swz;
}

bool TextureManager::AddSwizzleFileEntries(SwzHeader* swz, unsigned startBlockAddress, const char* textureClass) {
  return AddSwizzleEntries(swz, startBlockAddress, 0, false, textureClass);
}

bool TextureManager::AddSwizzleFileEntries(SwzHeader* swz, unsigned startBlockAddress0, unsigned startBlockAddress1,
                                           const char* textureClass) {
  return AddSwizzleEntries(swz, startBlockAddress0, startBlockAddress1, true, textureClass);
}

bool TextureManager::AddSwizzleEntries(SwzHeader* swz, unsigned start0, unsigned start1, bool doubleBuffered,
                                       const char* textureClass) {
  if (!swz || !swz->Validate() || !StartsFit(swz, start0, doubleBuffered ? start1 : 0)) return false;
  bool all = true;
  for (uint32_t i = 0; i < swz->nTextures; ++i) {
    const SwzTexture* t = swz->Texture(i);
    const int found = LookupTextureByName(t->name, textureClass);
    if (doubleBuffered) {
      if (found >= 0)
        std::printf("WARNING : Swizzle file entry \"%.64s\" already loaded!\n", t->name);
      else
        std::printf("WARNING : Loading \"%.64s\" \n", t->name);
    }
    TextureEntry* e = found >= 0 ? tex[found] : AddTextureEntry(t->name, textureClass);
    if (!e) {
      all = false;
      continue;
    }
    e->maxMip = t->nMip - 1;
    e->psm = t->psm;
    e->tw = t->tw;
    e->th = t->th;
    e->clutIndex = -1;
    e->cpsm = cTexPSMCT32;
    const unsigned starts[2] = {start0, start1};
    for (unsigned b = 0; b < (doubleBuffered ? 2u : 1u); ++b) {
      e->cbp[b] = t->clutTBP < 0 ? -1 : static_cast<int32_t>(starts[b] + static_cast<uint32_t>(t->clutTBP));
      for (uint32_t j = 0; j < t->nMip; ++j) e->dbp[b][j] = starts[b] + t->TBP[j];
    }
    for (uint32_t j = 0; j < t->nMip; ++j) {
      PS2TextureStats s;
      s.BuildStats(static_cast<int>(t->tw - j), static_cast<int>(t->th - j), t->psm);
      e->dbw[j] = s.TBW;
    }
  }
  return all;
}

unsigned TextureManager::CreateSwizzleDoubleBuffer(unsigned int blocks, unsigned int& startBlockAddress0,
                                                   unsigned int& startBlockAddress1) {
  const unsigned start = blocks > cGsEndOfMemoryBlock ? cNoGsMemory : AllocateGsLocalMemory(2 * blocks, 1);
  startBlockAddress0 = start;
  startBlockAddress1 = start == cNoGsMemory ? cNoGsMemory : start + blocks;
  return start;
}

// ---------------------------------------------------------------------------
// Uploads.

void TextureManager::SendSwizzledData_INTERRUPT_SAFE(SwzHeader* swz) { KyrEngine::SendSwizzledData_INTERRUPT_SAFE(swz); }

void TextureManager::SendSwizzledData_INTERRUPT_SAFE(SwzHeader* swz, unsigned blockAddress) {
  KyrEngine::SendSwizzledData_INTERRUPT_SAFE(swz, blockAddress);
}

void TextureManager::SendSwizzledData(SwzHeader* swz) {
  KyrEngine::SendSwizzledData_INTERRUPT_SAFE(swz);
  sceGsSyncPath(0, 0);
}

void TextureManager::SendSwizzledData(SwzHeader* swz, unsigned blockAddress) {
  KyrEngine::SendSwizzledData_INTERRUPT_SAFE(swz, blockAddress);
  sceGsSyncPath(0, 0);
}

}  // namespace KyrEngine
