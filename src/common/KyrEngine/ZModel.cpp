#include "common/KyrEngine/ZModel.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "common/KyrCore/ZAllocator.h"
#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "platform/mem/Memory.h"

namespace KyrEngine {

using KyrCore::zprintf;

// ---------------------------------------------------------------------------
// Texture references.

int DefaultTextureReferenceResolver::ResolveTextureReference(const char* name, TextureManager* txMan) {
  if (txMan) {
    for (int i = 0; i < txMan->nTextures; ++i) {
      const TextureManager::TextureEntry* e = txMan->tex[i];
      if (strncasecmp(e->name, name, 64) == 0 && strncasecmp(e->className, "", 64) == 0) return i;
    }
  }
  std::printf("WARNING : Texture \"%.64s\" failed to load!\n", name);
  return -1;
}

int ZTextureRef::ResolveAndCacheTextureReference(TextureManager* txMan, TextureReferenceResolver* txResolver) {
  DefaultTextureReferenceResolver fallback;
  TextureReferenceResolver* r = txResolver ? txResolver : &fallback;
  char n[sizeof name + 1];
  std::memcpy(n, name, sizeof name);
  n[sizeof name] = 0;  // a name that fills its field is still a string
  textureEntryIndex = r->ResolveTextureReference(n, txMan);
  return textureEntryIndex;
}

void ZTextureRef::RemapName(const char* fromName, const char* toName) {
  if (std::strncmp(name, fromName, sizeof name) != 0) return;
  std::strncpy(name, toName, sizeof name - 1);
  name[sizeof name - 1] = 0;
}

// ---------------------------------------------------------------------------
// Bones.

void ZModel_Bones::Inflate(unsigned offset) {
  boneArray.addr += offset;
  for (uint32_t i = 0; i < nBones; ++i) {
    boneArray.get()[i].addr += offset;
    Bone(i)->packetMtxOffsets.addr += offset;
  }
}

void ZModel_Bones::ScaleSkeleton(float scale) {
  for (uint32_t i = 0; i < nBones; ++i) Bone(i)->offset *= scale;
}

// ---------------------------------------------------------------------------
// Checking and relocation.

namespace {

uint32_t Word(const void* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

// The checks of an image whose pointers are relative to `base` and whose
// bytes lie at image[0 .. size).
class KmiChecker {
 public:
  // With `why`, a failure is written there (the reason alone) instead of
  // to the diagnostic print.
  KmiChecker(const ZModel* m, uint32_t base, char* why = nullptr, size_t whyBytes = 0)
      : m_(m), image_(reinterpret_cast<const uint8_t*>(m)), base_(base), why_(why), whyBytes_(whyBytes) {}

  bool Run() const {
    const ZModel& m = *m_;
    uint32_t off;
    if (m.nTextureRefs && !At(m.textureRefList.addr, uint64_t{m.nTextureRefs} * sizeof(ZTextureRef), 4, &off))
      return Fail("texture reference table lies outside the image");
    const int nCtx = m.ContextCount();
    uint32_t ctxOff = 0;
    if (nCtx && !At(m.contextRefList.addr, uint64_t(nCtx) * sizeof(ZModel_ContextRef), 4, &ctxOff))
      return Fail("context reference table lies outside the image");
    if (m.nPackets == 0) return Fail("the packet lists are empty");
    for (int f = 0; f < 2; ++f) {
      uint32_t listOff;
      if (!At(m.modelFrame[f].packetRef.addr, uint64_t{m.nPackets} * 16, 16, &listOff))
        return Fail("the packet list of frame %u lies outside the image or is misaligned", f);
      if (!List(listOff, m.nPackets, "frame")) return false;
      // The frame's packet data may be empty, so its start may be the end.
      if (!At(m.modelFrame[f].packetData.addr, 0, 16, &off))
        return Fail("the packet data of frame %u lies outside the image or is misaligned", f);
    }
    if (!At(m.commonPacketData.addr, 0, 16, &off)) return Fail("the common packet data lies outside the image");
    for (int i = 0; i < nCtx; ++i) {
      ZModel_ContextRef c;
      std::memcpy(&c, image_ + ctxOff + 8u * i, sizeof c);
      if (c.trin >= 0 && static_cast<uint32_t>(c.trin) >= m.nTextureRefs)
        return Fail("context %u names texture reference %u of none", i, static_cast<uint32_t>(c.trin));
      const int copies = (c.flags & cContextDoubleBuffered) ? 2 : 1;
      for (int k = 0; k < copies; ++k) {
        const uint32_t data = (c.flags & cContextDoubleBuffered) ? m.modelFrame[k].packetData.addr
                                                                 : m.commonPacketData.addr;
        // Its 64-bit register values must lie on 8-byte boundaries.
        if (!At(data + c.offset, sizeof(KmiPacketFullContext), 4, &off) || (off & 7) != 4)
          return Fail("context %u lies outside the image or is misaligned", i);
      }
    }
    if (m.bones.addr && !Bones()) return false;
    if (m.nDynamicObjects || m.nDynamicPackets) {
      uint32_t objOff = 0, listOff = 0;
      if (m.nDynamicObjects &&
          !At(m.dynamicObjects.addr, uint64_t{m.nDynamicObjects} * sizeof(ZModel_DynamicSortObject), 4, &objOff))
        return Fail("the depth-sorted objects lie outside the image");
      if (!At(m.dynamicPacketRef.addr, uint64_t{m.nDynamicPackets} * 16, 16, &listOff))
        return Fail("the depth-sorted packet list lies outside the image or is misaligned");
      if (m.nDynamicPackets && !List(listOff, m.nDynamicPackets, "depth-sorted")) return false;
      for (uint32_t i = 0; i < m.nDynamicObjects; ++i) {
        const uint32_t tagOffset = Word(image_ + objOff + 16u * i);
        if ((tagOffset & 15) || tagOffset / 16 >= m.nDynamicPackets)
          return Fail("depth-sorted object %u starts outside its list", i);
      }
    }
    if (m.appData.addr && !At(m.appData.addr, 0, 1, &off)) return Fail("the application data lies outside the image");
    return true;
  }

 private:
  bool Fail(const char* fmt, uint32_t a = 0, uint32_t b = 0) const {
    char text[160];
    std::snprintf(text, sizeof text, fmt, a, b);
    if (why_) std::snprintf(why_, whyBytes_, "%s", text);
    else zprintf("<< err: model \"%.32s\" at 0x%08x: %s\n", m_->name, Host::Mem::ToAddr(m_), text);
    return false;
  }
  // The offset in the image of [ptr, ptr + bytes), false when the range is
  // not inside the image or ptr is not aligned to `align`.
  bool At(uint32_t ptr, uint64_t bytes, uint32_t align, uint32_t* off) const {
    const uint32_t o = ptr - base_;
    if (o % align || uint64_t{o} + bytes > m_->fileSize) return false;
    *off = o;
    return true;
  }
  // A list of elements: REF (or REFS) of data inside the image, with a RET
  // reached before its end and as its last element.
  bool List(uint32_t listOff, uint32_t n, const char* what) const {
    for (uint32_t i = 0; i < n; ++i) {
      KyrDmaShortTag t;
      std::memcpy(&t, image_ + listOff + 16u * i, sizeof t);
      uint32_t off;
      if (t.ID == cTagREF || t.ID == cTagREFS) {
        if (!At(t.ADDR, uint64_t{t.QWC} * 16, 16, &off))
          return Fail("element %u of a packet list refers outside the image", i) || Note(what);
      } else if (t.ID != cTagRET) {
        return Fail("element %u of a packet list has DMA tag %u (REF or RET expected)", i, t.ID) || Note(what);
      }
    }
    KyrDmaShortTag last;
    std::memcpy(&last, image_ + listOff + 16u * (n - 1), sizeof last);
    if (last.ID != cTagRET) return Fail("a packet list does not end in a RET") || Note(what);
    return true;
  }
  bool Note(const char* what) const {
    if (why_) {
      const size_t n = std::strlen(why_);
      if (n < whyBytes_) std::snprintf(why_ + n, whyBytes_ - n, " (in the %s list)", what);
    } else {
      zprintf("<< err: (in the %s list)\n", what);
    }
    return false;
  }
  bool Bones() const {
    const ZModel& m = *m_;
    uint32_t off;
    if (!At(m.bones.addr, sizeof(ZModel_Bones), 4, &off)) return Fail("the bone table lies outside the image");
    ZModel_Bones b;
    std::memcpy(&b, image_ + off, sizeof b);
    if (b.nBonesTillLastUsed > b.nBones) return Fail("%u bones carry matrices of %u", b.nBonesTillLastUsed, b.nBones);
    uint32_t arr;
    if (b.nBones && !At(b.boneArray.addr, uint64_t{b.nBones} * 4, 4, &arr)) return Fail("the bone array lies outside the image");
    for (uint32_t i = 0; i < b.nBones; ++i) {
      uint32_t boneOff;
      if (!At(Word(image_ + arr + 4 * i), sizeof(ZBone), 4, &boneOff)) return Fail("bone %u lies outside the image", i);
      const auto* bone = reinterpret_cast<const ZBone*>(image_ + boneOff);
      uint32_t offs = 0;
      if (bone->nMtxOffsets && !At(bone->packetMtxOffsets.addr, uint64_t{bone->nMtxOffsets} * 4, 4, &offs))
        return Fail("the matrix places of bone %u lie outside the image", i);
      for (uint32_t j = 0; j < bone->nMtxOffsets; ++j) {
        const uint32_t place = Word(image_ + offs + 4 * j);
        for (int f = 0; f < 2; ++f) {
          uint32_t o;
          if (!At(m.modelFrame[f].packetData.addr + place, 64, 4, &o))
            return Fail("a matrix place of bone %u lies outside the image", i);
        }
      }
    }
    return true;
  }

  const ZModel* m_;
  const uint8_t* image_;
  uint32_t base_;
  char* why_;
  size_t whyBytes_;
};

}  // namespace

bool ZModel::Check(uint32_t bufferBytes, bool relocatable) const {
  const uint32_t here = Host::Mem::ToAddr(this);
  if (here & 15) {
    zprintf("<< err: model at 0x%08x is not 16-byte aligned\n", here);
    return false;
  }
  if (bufferBytes < cHeaderSize || fileSize < cHeaderSize || fileSize > bufferBytes) {
    zprintf("<< err: model at 0x%08x: %u bytes there, its header says %u\n", here, bufferBytes,
            bufferBytes >= sizeof(uint32_t) ? fileSize : 0u);
    return false;
  }
  if (!relocatable && target != here) {
    zprintf("<< err: model \"%.32s\" at 0x%08x was made for 0x%08x and is not relocated\n", name, here, target);
    return false;
  }
  return KmiChecker(this, relocatable ? target : here).Run();
}

bool CheckKmiFileImage(const uint8_t* image, size_t size, char* why, size_t whyBytes) {
  auto fail = [&](const char* text) {
    std::snprintf(why, whyBytes, "%s", text);
    return false;
  };
  if (size < ZModel::cHeaderSize) return fail("too short for a model's header");
  if (reinterpret_cast<uintptr_t>(image) & 15) return fail("the image is not 16-byte aligned");
  const auto* m = reinterpret_cast<const ZModel*>(image);
  if (m->fileSize != size) {
    char text[96];
    std::snprintf(text, sizeof text, "its header gives %u bytes, the file has %zu", m->fileSize, size);
    return fail(text);
  }
  return KmiChecker(m, m->target, why, whyBytes).Run();
}

bool ZModel::Relocate(uint32_t bufferBytes) {
  if (!Check(bufferBytes, true)) return false;
  Inflate();
  return true;
}

void ZModel::Inflate() {
  const uint32_t here = Host::Mem::ToAddr(this);
  const uint32_t d = here - target;
  textureRefList.addr += d;
  contextRefList.addr += d;
  commonPacketData.addr += d;
  for (auto& f : modelFrame) {
    f.packetRef.addr += d;
    f.packetData.addr += d;
    for (uint32_t i = 0; i < nPackets; ++i) f.packetRef.get()[i].dmaTag.ADDR += d;
  }
  if (bones.addr) {
    bones.addr += d;
    bones->Inflate(d);
  }
  if (dynamicObjects.addr) dynamicObjects.addr += d;
  if (dynamicPacketRef.addr) {
    dynamicPacketRef.addr += d;
    for (uint32_t i = 0; i < nDynamicPackets; ++i) dynamicPacketRef.get()[i].dmaTag.ADDR += d;
  }
  if (appData.addr) appData.addr += d;
  target = here;
}

void ZModel::WriteSkeletonToPackets(unsigned whichFrame, const KyrMath::Matrix44* worldBoneMTX,
                                    unsigned nBonesToWrite) {
  if (!bones.addr) return;
  const uint32_t data = modelFrame[whichFrame & 1].packetData.addr;
  for (unsigned i = 0; i < nBonesToWrite && i < bones->nBones; ++i) {
    const ZBone* bone = bones->Bone(i);
    for (uint32_t j = 0; j < bone->nMtxOffsets; ++j) {
      const uint32_t at = Host::Mem::UncachedAddr(data + bone->packetMtxOffsets.get()[j]);
      std::memcpy(Host::Mem::FromAddr<void>(at), &worldBoneMTX[i], 64);
    }
  }
}

ZModel* ZModel::Duplicate(KyrCore::ZAllocator* allocator) const {
  void* block = allocator->zmallocAligned(fileSize, 6);
  if (!block) {
    zprintf("<< err: no memory for a copy of model \"%.32s\" (%u bytes)\n", name, fileSize);
    return nullptr;
  }
  std::memcpy(block, this, fileSize);
  auto* copy = static_cast<ZModel*>(block);
  // The copy's pointers still name this image, whose address is its target.
  copy->Inflate();
  return copy;
}

void ZModel::LabLoadReferencedTextures(TextureManager* txMan, KyrCore::ZAllocator* allocator, bool verbose) {
  if (verbose) std::printf("Loading Textures (kti files) referenced by model \"%.32s\"...\n", name);
  for (unsigned i = 0; i < nTextureRefs; ++i) {
    const ZTextureRef* ref = TextureRef(i);
    char texName[65];
    std::memcpy(texName, ref->name, 64);
    texName[64] = 0;
    char path[256];
    std::snprintf(path, sizeof path, "host:%s.kti", texName);
    if (verbose) std::printf("loading \"%20s\"...", texName);
    if (!txMan->LoadTextureFile(path, allocator, nullptr, nullptr, false)) {
      std::printf("FAILED\n");
      continue;
    }
    if (verbose) std::printf("OK");
    const int index = txMan->LookupTextureByName(texName, nullptr);
    if (index >= 0) {
      KyrCore::Ps2TtyLogger log;
      txMan->Entry(index)->LogStats(&log);
    }
    std::printf("\n");
  }
}

}  // namespace KyrEngine
