#include "common/KyrEngine/OrderTable.h"

#include <cstring>

#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/Camera.h"
#include "common/KyrEngine/RenderContext.h"
#include "platform/mem/Memory.h"

namespace KyrEngine {

using KyrMath::Matrix44;
using KyrMath::Vector3;

namespace {

KyrDmaTag MakeTag(TagID id, const void* address) {
  KyrDmaTag t;
  t.ID = id;
  t.ADDR = address ? Host::Mem::ToAddr(address) : 0u;
  return t;
}

}  // namespace

void OrderTable::Initialize(KyrCore::ZAllocator* allocator, int n, VifDmaConstructor* nodeWriter) {
  tags = nullptr;
  nTags = 0;
  imVDC = nodeWriter;
  if (n < 2) {
    KyrCore::zprintf("OrderTable: a table needs at least 2 tags, not %d\n", n);
    return;
  }
  void* block = allocator->zmallocAligned(static_cast<unsigned>(n) * sizeof(KyrDmaTag), 4);
  if (!block) {
    KyrCore::zprintf("OrderTable: no memory for %d tags\n", n);
    return;
  }
  tags = static_cast<KyrDmaTag*>(block);
  nTags = n;
  tags[0] = MakeTag(cTagRET, nullptr);
  for (int i = 1; i < nTags; ++i) tags[i] = MakeTag(cTagNEXT, nullptr);
  ClearTable();
}

void OrderTable::ClearTable() {
  for (int i = 1; i < nTags; ++i) tags[i].ADDR = Host::Mem::ToAddr(&tags[i - 1]);
}

void OrderTable::SetupTableForFrame(const EssentialCamera* camera) {
  // Camera-space z becomes z * s + o: 1 at z = -hither, nTags at z = -yon.
  const float hither = camera->GetHither();
  const float yon = camera->GetYon();
  const float s = static_cast<float>(nTags - 1) / (hither - yon);
  const float o = s * hither + 1.0f;
  Matrix44 D;
  D.m[2][2] = s;
  D.m[3][2] = o;
  cache_OT_CameraMTX = D * Matrix44(camera->GetAffineMatrix());
  ClearTable();
}

void OrderTable::AddDynamicSortObjects(const ZModel_DynamicSortObject* objects, uint32_t nObjects,
                                       const void* packetRef) {
  if (!tags || !objects) return;
  const Matrix44& M = cache_OT_CameraMTX;
  const uint32_t packetBase = Host::Mem::ToAddr(packetRef);
  for (uint32_t k = 0; k < nObjects; ++k) {
    const Vector3& p = objects[k].sortPoint;
    const float depth = M.m[0][2] * p.x + M.m[1][2] * p.y + M.m[2][2] * p.z + M.m[3][2];
    // Truncation toward zero, clamped to buckets 1 .. nTags - 1 (bucket 0 is
    // the RET). The clamp is made on the float, so a depth beyond the int
    // range (or not a number) still lands in a bucket.
    int b;
    if (!(depth >= 1.0f))
      b = 1;
    else if (depth >= static_cast<float>(nTags))
      b = nTags - 1;
    else
      b = static_cast<int>(depth);

    KyrDmaTag node[2];
    node[0].ID = cTagCALL;
    node[0].ADDR = packetBase + objects[k].tagOffset;
    node[1].ID = cTagNEXT;
    node[1].ADDR = tags[b].ADDR;
    // The writer refuses (and reports) a node that does not fit; the bucket
    // then keeps its old link and the part is not drawn.
    const uint8_t* at = imVDC->AddData(node, sizeof(node));
    if (!at) return;
    tags[b].ADDR = Host::Mem::ToAddr(at);
  }
}

void OrderTable::AddToRC(RenderContext* rc) {
  if (!tags) return;
  rc->GetConstructionVDC()->AddDmaCALL(&tags[nTags - 1], 0, 0);
}

}  // namespace KyrEngine
