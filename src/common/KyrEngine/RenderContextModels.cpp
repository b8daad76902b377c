// The render context's model and scene operations: loading and binding
// model images, drawing them (plain, culled, moving), and loading scenes.
#include <cstdio>
#include <cstring>
#include <new>

#include "common/KyrCore/ZAllocator.h"
#include "common/KyrCore/ZFileSystem.h"
#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/Camera.h"
#include "common/KyrEngine/OrderTable.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "common/KyrEngine/ZModel.h"
#include "common/KyrEngine/ZScene.h"
#include "platform/mem/Memory.h"

namespace KyrEngine {

using KyrCore::zprintf;
using KyrMath::Box3;
using KyrMath::Matrix43;
using KyrMath::Matrix44;

namespace {

KmiPacketFullContext* ContextAt(uint32_t dataAddr, uint32_t offset) {
  return Host::Mem::FromAddr<KmiPacketFullContext>(dataAddr + offset);
}

// The register values of a context record (8-byte aligned in a checked image).
template <class R>
R* Field(KmiPacketFullContext* c, size_t offset) {
  return reinterpret_cast<R*>(reinterpret_cast<uint8_t*>(c) + offset);
}

// Sets up every material context of the model with the cached indices.
void SetupContexts(RenderContext* rc, ZModel* m, TextureManager* txMan, float k_offset) {
  for (int i = 0; i < m->ContextCount(); ++i) {
    const ZModel_ContextRef* c = m->ContextRef(static_cast<unsigned>(i));
    const int index = c->trin >= 0 ? m->TextureRef(static_cast<unsigned>(c->trin))->textureEntryIndex : -1;
    if (c->flags & cContextDoubleBuffered) {
      rc->SetupMaterialContext(ContextAt(m->modelFrame[0].packetData.addr, c->offset), index, txMan, k_offset);
      rc->SetupMaterialContext(ContextAt(m->modelFrame[1].packetData.addr, c->offset), index, txMan, k_offset);
    } else {
      rc->SetupMaterialContext(ContextAt(m->commonPacketData.addr, c->offset), index, txMan, k_offset);
    }
  }
}

ZRefPacket CallOf(const void* list) {
  ZRefPacket p{};
  p.dmaTag.ID = cTagCALL;
  p.dmaTag.ADDR = Host::Mem::ToAddr(list);
  return p;
}

// The box of the eight corners of b through M (row vectors).
Box3 TransformedBox(const Matrix43& M, const Box3& b) {
  Box3 r(1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f);
  for (int k = 0; k < 8; ++k) {
    const float p[3] = {(k & 1) ? b.mx.x : b.mn.x, (k & 2) ? b.mx.y : b.mn.y, (k & 4) ? b.mx.z : b.mn.z};
    for (int j = 0; j < 3; ++j) {
      const float v = p[0] * M.m[0][j] + p[1] * M.m[1][j] + p[2] * M.m[2][j] + M.m[3][j];
      if (v < r.mn[j]) r.mn[j] = v;
      if (v > r.mx[j]) r.mx[j] = v;
    }
  }
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------
// Loading and binding.

ZModel* RenderContext::LoadModel(void* kmiData, TextureManager* txMan, TextureReferenceResolver* txResolver,
                                 float k_offset, bool inflate) {
  if (!kmiData) return nullptr;
  // The image is taken to be as long as its header says.
  uint32_t size;
  std::memcpy(&size, kmiData, 4);
  return LoadModel(kmiData, size, txMan, txResolver, k_offset, inflate);
}

ZModel* RenderContext::LoadModel(void* kmiData, uint32_t bufferBytes, TextureManager* txMan,
                                 TextureReferenceResolver* txResolver, float k_offset, bool inflate) {
  if (!kmiData) return nullptr;
  auto* m = static_cast<ZModel*>(kmiData);
  if (inflate ? !m->Relocate(bufferBytes) : !m->Check(bufferBytes, false)) return nullptr;
  PreProcessModel(m, txMan, k_offset, txResolver);
  return m;
}

ZModel* RenderContext::LoadModel(const char* fn, TextureManager* txMan, KyrCore::ZAllocator* allocator,
                                 TextureReferenceResolver* txResolver, float k_offset) {
  const uintptr_t size = KyrCore::ReadBlobFile(fn, nullptr, 0, 0);
  if (size == 0) return nullptr;
  if (size > 0x7FFFFFFFu) {
    zprintf("<< err: model file %s is too large (%lu bytes)\n", fn, static_cast<unsigned long>(size));
    return nullptr;
  }
  void* block = allocator->zmallocAligned(static_cast<unsigned>(size), 6);
  if (!block) return nullptr;
  if (!KyrCore::ReadBlobFile(fn, static_cast<unsigned char*>(block), static_cast<int>(size), 0)) {
    zprintf("<< err: model file %s could not be read\n", fn);
    return nullptr;
  }
  ZModel* m = LoadModel(block, static_cast<uint32_t>(size), txMan, txResolver, k_offset, true);
  if (!m) zprintf("<< err: model file %s refused\n", fn);
  return m;
}

void RenderContext::PreProcessModel(ZModel* kmi, TextureManager* txMan, float k_offset,
                                    TextureReferenceResolver* txResolver) {
  DefaultTextureReferenceResolver fallback;
  TextureReferenceResolver* r = txResolver ? txResolver : &fallback;
  for (unsigned i = 0; i < kmi->nTextureRefs; ++i) kmi->TextureRef(i)->ResolveAndCacheTextureReference(txMan, r);
  SetupContexts(this, kmi, txMan, k_offset);
}

void RenderContext::PreProcessDMA(ZModel* zModel, TextureManager* txMan, float k_offset) {
  SetupContexts(this, zModel, txMan, k_offset);
}

void RenderContext::ProcessDMA(ZModel* zModel, TextureManager* txMan, unsigned bufferIndex) {
  for (int i = 0; i < zModel->ContextCount(); ++i) {
    const ZModel_ContextRef* c = zModel->ContextRef(static_cast<unsigned>(i));
    const int index = c->trin >= 0 ? zModel->TextureRef(static_cast<unsigned>(c->trin))->textureEntryIndex : -1;
    if (index < 0) continue;
    const uint32_t data = (c->flags & cContextDoubleBuffered) ? zModel->modelFrame[iFrame & 1].packetData.addr
                                                              : zModel->commonPacketData.addr;
    KmiPacketFullContext* ctx = ContextAt(data, c->offset);
    auto* tex0 = Field<KyrGsTex0>(ctx, offsetof(KmiPacketFullContext, tex01));
    auto* tex1 = Field<KyrGsTex1>(ctx, offsetof(KmiPacketFullContext, tex11));
    auto* mip1 = Field<KyrGsMiptbp1>(ctx, offsetof(KmiPacketFullContext, miptbp1));
    auto* mip2 = Field<KyrGsMiptbp2>(ctx, offsetof(KmiPacketFullContext, miptbp2));
    const TextureManager::TextureEntry* e = txMan->Entry(index);
    if (e && e->dbp[1][0] != 0)
      txMan->WriteFullTextureContext(tex0, tex1, mip1, mip2, index, bufferIndex);
    else
      txMan->WriteFullTextureContext(tex0, tex1, mip1, mip2, index, 0.0f);
  }
}

void RenderContext::SetupMaterialContext(KmiPacketFullContext* matOp, int txManIndex, TextureManager* txMan,
                                         float k_offset) {
  auto* tex1 = Field<KyrGsTex1>(matOp, offsetof(KmiPacketFullContext, tex11));
  // K: 12-bit signed fixed point with 4 fraction bits.
  const int32_t k = static_cast<int32_t>(static_cast<uint32_t>(tex1->K) << 20) >> 20;
  const float biased = (static_cast<float>(k) / 16.0f + k_offset) * 16.0f;
  tex1->K = static_cast<uint32_t>(static_cast<int32_t>(biased)) & 0xFFFu;
  txMan->WriteFullTextureContext(Field<KyrGsTex0>(matOp, offsetof(KmiPacketFullContext, tex01)), tex1,
                                 Field<KyrGsMiptbp1>(matOp, offsetof(KmiPacketFullContext, miptbp1)),
                                 Field<KyrGsMiptbp2>(matOp, offsetof(KmiPacketFullContext, miptbp2)), txManIndex,
                                 0.0f);
}

ZModel* RenderContext::LabLoadModel(const char* fn, TextureManager* txMan, KyrCore::ZAllocator* allocator,
                                    bool verbose) {
  const uintptr_t size = KyrCore::ReadBlobFile(fn, nullptr, 0, 0);
  if (size == 0 || size > 0x7FFFFFFFu) return nullptr;
  void* block = allocator->zmallocAligned(static_cast<unsigned>(size), 6);
  if (!block) {
    std::printf(">> Out of memory while loading %s\n", fn);
    return nullptr;
  }
  if (verbose) std::printf("loading %s\n", fn);
  if (!KyrCore::ReadBlobFile(fn, static_cast<unsigned char*>(block), static_cast<int>(size), 0)) return nullptr;
  auto* m = static_cast<ZModel*>(block);
  if (!m->Relocate(static_cast<uint32_t>(size))) return nullptr;
  m->LabLoadReferencedTextures(txMan, allocator, verbose);
  PreProcessModel(m, txMan, 0.0f, nullptr);
  return m;
}

// ---------------------------------------------------------------------------
// Drawing.

void RenderContext::AddModelPackets(ZModel& zModel) {
  AddTag(CallOf(zModel.modelFrame[iFrame & 1].packetRef.get()));
}

void RenderContext::AddModelPackets(ZModel* zModel, OrderTable* ot) {
  AddModelPackets(*zModel);
  if (ot) ot->AddModelDynamicPackets(zModel);
}

void RenderContext::AddCulledModelPackets(ZModel* zModel, EssentialCamera* eCam, OrderTable* ot) {
  const int r = eCam->CullTestAABB(zModel->boundingBox);
  if (r < 0) return;
  Packets::AddDrawContextUpload_I(GetConstructionVDC(), cVu1ModelWord, static_cast<uint32_t>(r));
  AddModelPackets(zModel, ot);
}

void RenderContext::AddMovingCulledModelPackets(ZModel* zModel, EssentialCamera* eCam, const Matrix44& modelMTX,
                                                OrderTable* ot) {
  Box3 box;
  Matrix44::HwBoxTransform(modelMTX, zModel->boundingBox, box);
  const int r = eCam->CullTestAABB(box);
  if (r < 0) return;
  Packets::AddDrawContextUpload_I(GetConstructionVDC(), cVu1ModelWord, static_cast<uint32_t>(r));
  Packets::AddDrawContextModelMatrixUpload(GetConstructionVDC(), modelMTX);
  AddModelPackets(zModel, ot);
}

void RenderContext::AddMovingCulledModelPackets(ZModel* zModel, EssentialCamera* eCam, const Matrix43& modelMTX,
                                                OrderTable* ot) {
  const Box3 box = TransformedBox(modelMTX, zModel->boundingBox);
  const int r = eCam->CullTestAABB(box);
  if (r < 0) return;
  Packets::AddDrawContextUpload_I(GetConstructionVDC(), cVu1ModelWord, static_cast<uint32_t>(r));
  Packets::AddDrawContextModelMatrixUpload(GetConstructionVDC(), Matrix44(modelMTX));
  AddModelPackets(zModel, ot);
}

void RenderContext::AddPackets(VifDmaConstructor* /*vdc*/, unsigned addr, unsigned QWC) {
  ZRefPacket p{};
  p.dmaTag.ID = cTagREF;
  p.dmaTag.QWC = QWC & 0xFFFFu;  // the tag's field holds 16 bits
  p.dmaTag.ADDR = addr;
  p.op.IMMEDIATE = cOpInitialContext;
  p.flags.IMMEDIATE = cOpInitialContext;
  AddTag(p);
}

// ---------------------------------------------------------------------------
// Scenes.

namespace {

// Walks the chain of models of a .ksi image without changing anything: each
// model's fileSize must be at least a header, a multiple of 16 (the next
// model starts where it ends) and within the image, and the model must pass
// its own checks. The number of models, or -1 when refused.
int CheckSceneChain(const unsigned char* pKsi, uint32_t nBytes, bool inflate) {
  int count = 0;
  for (uint32_t offset = 0; offset < nBytes;) {
    const uint32_t left = nBytes - offset;
    uint32_t size = 0;
    if (left >= 4) std::memcpy(&size, pKsi + offset, 4);
    if (left < ZModel::cHeaderSize || size < ZModel::cHeaderSize || size > left || (size & 15)) {
      zprintf("<< err: scene image at 0x%08x: model %d at offset %u has size %u (%u bytes left)\n",
              Host::Mem::ToAddr(pKsi), count, offset, size, left);
      return -1;
    }
    const auto* m = reinterpret_cast<const ZModel*>(pKsi + offset);
    if (!m->Check(size, inflate)) return -1;
    offset += size;
    ++count;
  }
  return count;
}

ZCullRegion* NewModelRegion(KyrCore::ZAllocator* allocator, ZModel* m) {
  void* mem = allocator->zmallocAligned(sizeof(ZCullRegion), 4);
  if (!mem) {
    zprintf("<< err: scene: no memory for the region of model \"%.32s\"\n", m->name);
    return nullptr;
  }
  auto* r = new (mem) ZCullRegion();
  r->MakeEmptyRegion();
  r->SetBounds(m->boundingBox);
  r->model = m;
  return r;
}

bool MakeChannel(ZScene* scene, KyrCore::ZAllocator* allocator) {
  auto* channels = static_cast<uint32_t*>(allocator->zmalloc(sizeof(uint32_t)));
  if (!channels) {
    zprintf("<< err: scene: no memory for its channel list\n");
    return false;
  }
  channels[0] = 0;
  scene->nChannels = 1;
  scene->channelList = channels;
  return true;
}

}  // namespace

bool RenderContext::LoadScene(ZScene* scene, const unsigned char* pKsi, int nBytes, TextureManager* txMan,
                              KyrCore::ZAllocator* allocator, TextureReferenceResolver* txResolver, float k_offset,
                              bool inflate) {
  const uint32_t bytes = nBytes > 0 ? static_cast<uint32_t>(nBytes) : 0u;
  if (bytes && CheckSceneChain(pKsi, bytes, inflate) < 0) return false;
  for (uint32_t offset = 0; offset < bytes;) {
    auto* m = reinterpret_cast<ZModel*>(const_cast<unsigned char*>(pKsi) + offset);
    offset += m->fileSize;
    if (inflate) m->Inflate();
    PreProcessModel(m, txMan, k_offset, txResolver);
    ZCullRegion* r = NewModelRegion(allocator, m);
    if (!r) break;
    scene->AddRegion(r);
  }
  scene->RebuildTree(allocator);
  return MakeChannel(scene, allocator);
}

bool RenderContext::LoadScene(ZScene* scene, const char* fn, TextureManager* txMan, KyrCore::ZAllocator* allocator,
                              TextureReferenceResolver* txResolver, float k_offset) {
  const uintptr_t total = KyrCore::ReadBlobFile(fn, nullptr, 0, 0);
  if (total == 0) return false;
  if (total > 0x7FFFFFFFu) {
    zprintf("<< err: scene file %s is too large\n", fn);
    return false;
  }
  // The chain of sizes first: a file whose models do not follow each other
  // to its end exactly is refused before anything is read.
  for (uintptr_t offset = 0; offset < total;) {
    uint32_t size = 0;
    if (total - offset < ZModel::cHeaderSize ||
        !KyrCore::ReadBlobFile(fn, reinterpret_cast<unsigned char*>(&size), 4, static_cast<int>(offset)) ||
        size < ZModel::cHeaderSize || size > total - offset || (size & 15)) {
      zprintf("<< err: scene file %s: model at offset %lu has size %u (%lu bytes left)\n", fn,
              static_cast<unsigned long>(offset), size, static_cast<unsigned long>(total - offset));
      return false;
    }
    offset += size;
  }
  for (uintptr_t offset = 0; offset < total;) {
    uint32_t size = 0;
    KyrCore::ReadBlobFile(fn, reinterpret_cast<unsigned char*>(&size), 4, static_cast<int>(offset));
    void* block = allocator->zmallocAligned(size, 6);
    if (!block) {
      std::printf("Error allocating memory for model!\n");
      break;
    }
    if (!KyrCore::ReadBlobFile(fn, static_cast<unsigned char*>(block), static_cast<int>(size),
                               static_cast<int>(offset))) {
      zprintf("<< err: scene file %s could not be read at offset %lu\n", fn, static_cast<unsigned long>(offset));
      break;
    }
    offset += size;
    auto* m = static_cast<ZModel*>(block);
    if (!m->Relocate(size)) {
      zprintf("<< err: scene file %s: a model is refused; the scene keeps the ones before it\n", fn);
      break;
    }
    PreProcessModel(m, txMan, k_offset, txResolver);
    ZCullRegion* r = NewModelRegion(allocator, m);
    if (!r) break;
    scene->AddRegion(r);
  }
  return MakeChannel(scene, allocator);
}

}  // namespace KyrEngine
