#include "common/KyrEngine/Texture/KtiFile.h"

#include <cstdio>
#include <cstring>

#include "common/KyrCore/ZLog.h"
#include "platform/mem/Memory.h"

namespace KyrEngine {

using KyrCore::zprintf;

void PSTexHeader::GetStats(unsigned level, PS2TextureStats& stats) const {
  stats.BuildStats(static_cast<int>(tw) - static_cast<int>(level), static_cast<int>(th) - static_cast<int>(level), psm);
}

void PSClutHeader::GetStats(PS2TextureStats& stats) const {
  if (nEntries == 16)
    stats.BuildStats(3, 1, psm);
  else
    stats.BuildStats(4, 4, psm);
}

namespace {

// The checks of a file image whose pointers are relative to base and whose
// bytes lie at image[0 .. size).
class KtiChecker {
 public:
  // With `why`, a failure is written there (the reason alone) instead of
  // to the diagnostic print.
  KtiChecker(const KtiHeader* h, uint32_t base, uint32_t size, char* why = nullptr, size_t whyBytes = 0)
      : h_(h), image_(reinterpret_cast<const uint8_t*>(h)), base_(base), size_(size), why_(why), whyBytes_(whyBytes) {}

  bool Run() const {
    if (size_ < sizeof(KtiHeader)) return Fail("file of %u bytes is shorter than its header", size_);
    if (h_->nTextures && !Table(h_->texture.addr, h_->nTextures, "texture")) return false;
    if (h_->nCluts && !Table(h_->clut.addr, h_->nCluts, "clut")) return false;
    for (uint32_t i = 0; i < h_->nTextures; ++i)
      if (!CheckTexture(i)) return false;
    for (uint32_t i = 0; i < h_->nCluts; ++i)
      if (!CheckClut(i)) return false;
    return true;
  }

 private:
  bool Fail(const char* fmt, uint32_t a = 0, uint32_t b = 0, const char* said = nullptr) const {
    char text[160];
    if (said) std::snprintf(text, sizeof text, "%s", said);
    else std::snprintf(text, sizeof text, fmt, a, b);
    if (why_) std::snprintf(why_, whyBytes_, "%s", text);
    else zprintf("<< err: texture file at 0x%08x: %s\n", Host::Mem::ToAddr(h_), text);
    return false;
  }
  // Offset in the image of a pointer, or false when [ptr, ptr + bytes) is not
  // inside it or the pointer is not 4-byte aligned.
  bool Offset(uint32_t ptr, uint64_t bytes, uint32_t* off) const {
    const uint32_t o = ptr - base_;
    if ((o & 3) || uint64_t{o} + bytes > size_) return false;
    *off = o;
    return true;
  }
  bool Table(uint32_t ptr, uint32_t count, const char* what) const {
    uint32_t off;
    if (!Offset(ptr, uint64_t{count} * 4, &off)) {
      char text[160];
      std::snprintf(text, sizeof text, "%s table of %u entries lies outside its %u bytes", what, count, size_);
      return Fail("%s", 0, 0, text);
    }
    return true;
  }
  uint32_t Entry(uint32_t tablePtr, uint32_t i) const {
    uint32_t v;
    std::memcpy(&v, image_ + (tablePtr - base_) + 4 * i, 4);
    return v;
  }
  bool Range(uint64_t start, uint64_t bytes) const { return start + bytes <= size_; }

  bool CheckTexture(uint32_t i) const {
    uint32_t off;
    if (!Offset(Entry(h_->texture.addr, i), sizeof(PSTexHeader), &off))
      return Fail("texture %u header lies outside the file or is misaligned", i);
    const auto* t = reinterpret_cast<const PSTexHeader*>(image_ + off);
    if (!IsKnownPixelFormat(t->psm)) return Fail("texture %u has unknown pixel format %u", i, t->psm);
    if (t->tw > 10 || t->th > 10) return Fail("texture %u is larger than 1024 texels (log2 %u)", i, t->tw > t->th ? t->tw : t->th);
    if (t->maxMip >= cMaxMipLevels || t->maxMip > t->tw || t->maxMip > t->th)
      return Fail("texture %u has a bad last mip level %u", i, t->maxMip);
    if (t->clutIndex < -1 || (t->clutIndex >= 0 && static_cast<uint32_t>(t->clutIndex) >= h_->nCluts))
      return Fail("texture %u names CLUT %d, outside the file's table", i, static_cast<uint32_t>(t->clutIndex));
    for (uint32_t j = 0; j <= t->maxMip; ++j) {
      PS2TextureStats s;
      t->GetStats(j, s);
      if (s.actualSizeInBlocks == 0) return Fail("texture %u: pixel format %u has no block arrangement here", i, t->psm);
      if (!Range(uint64_t{off} + sizeof(PSTexHeader) + t->dataOffset[j], s.TransferBytes()))
        return Fail("texture %u level %u pixels lie outside the file", i, j);
    }
    return true;
  }

  bool CheckClut(uint32_t i) const {
    uint32_t off;
    if (!Offset(Entry(h_->clut.addr, i), sizeof(PSClutHeader), &off)) return Fail("CLUT %u header lies outside the file or is misaligned", i);
    const auto* c = reinterpret_cast<const PSClutHeader*>(image_ + off);
    if (c->nEntries != 16 && c->nEntries != 256) return Fail("CLUT %u has %u entries (16 or 256 expected)", i, c->nEntries);
    if (c->psm != cTexPSMCT32 && c->psm != cTexPSMCT16) return Fail("CLUT %u has pixel format %u, not a CLUT format", i, c->psm);
    PS2TextureStats s;
    c->GetStats(s);
    if (!Range(uint64_t{off} + sizeof(PSClutHeader), s.TransferBytes())) return Fail("CLUT %u entries lie outside the file", i);
    return true;
  }

  const KtiHeader* h_;
  const uint8_t* image_;
  uint32_t base_;
  uint32_t size_;
  char* why_;
  size_t whyBytes_;
};

}  // namespace

bool KtiHeader::Validate() const {
  const uint32_t here = Host::Mem::ToAddr(this);
  if (here & 3) {
    zprintf("<< err: texture file at 0x%08x is not 4-byte aligned\n", here);
    return false;
  }
  return KtiChecker(this, here, fileSize).Run();
}

bool CheckKtiFileImage(const uint8_t* image, size_t size, char* why, size_t whyBytes) {
  auto fail = [&](const char* text) {
    std::snprintf(why, whyBytes, "%s", text);
    return false;
  };
  if (size < sizeof(KtiHeader)) return fail("too short for a texture file's header");
  if (reinterpret_cast<uintptr_t>(image) & 3) return fail("the image is not 4-byte aligned");
  const auto* h = reinterpret_cast<const KtiHeader*>(image);
  if (h->fileSize != size) {
    char text[96];
    std::snprintf(text, sizeof text, "its header gives %u bytes, the file has %zu", h->fileSize, size);
    return fail(text);
  }
  return KtiChecker(h, h->target, h->fileSize, why, whyBytes).Run();
}

bool KtiHeader::Relocate(uint32_t bufferBytes) {
  const uint32_t here = Host::Mem::ToAddr(this);
  if (here & 3) {
    zprintf("<< err: texture file at 0x%08x is not 4-byte aligned\n", here);
    return false;
  }
  if (bufferBytes < sizeof(KtiHeader) || fileSize < sizeof(KtiHeader) || fileSize > bufferBytes) {
    zprintf("<< err: texture file at 0x%08x: %u bytes read, its header says %u\n", here, bufferBytes,
            bufferBytes >= sizeof(KtiHeader) ? fileSize : 0u);
    return false;
  }
  if (!KtiChecker(this, target, fileSize).Run()) return false;
  const uint32_t d = here - target;
  if (d != 0) {
    texture.addr += d;
    for (uint32_t i = 0; i < nTextures; ++i) texture.get()[i].addr += d;
    clut.addr += d;
    for (uint32_t i = 0; i < nCluts; ++i) clut.get()[i].addr += d;
  }
  // Recording the new base makes relocation idempotent: a file relocated
  // again (by a second load of the same image) is left alone.
  target = here;
  return true;
}

void KtiHeader::ConvertToHigh8() {
  for (uint32_t i = 0; i < nTextures; ++i) {
    PSTexHeader* t = Texture(i);
    if (t->psm == cTexPSMT8) t->psm = cTexPSMT8H;
  }
}

void KtiHeader::ConvertToHigh8(const char* textureName) {
  for (uint32_t i = 0; i < nTextures; ++i) {
    PSTexHeader* t = Texture(i);
    if (t->psm == cTexPSMT8 && std::strncmp(t->name, textureName, sizeof t->name) == 0) t->psm = cTexPSMT8H;
  }
}

}  // namespace KyrEngine
