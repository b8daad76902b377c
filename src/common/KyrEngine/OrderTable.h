// The order table: depth buckets of display-list packets that must be drawn
// after the opaque scene and from back to front (the transparent parts of
// models). The display list CALLs the table's highest tag; the DMA controller
// then walks the buckets from the farthest down to tag 0, whose RET returns
// into the list. Each bucket is a NEXT chain of 32-byte nodes (a CALL of the
// packet, then a NEXT on to the rest of the bucket) written into the frame's
// data writer.
#pragma once

#include <cstdint>

#include "common/KyrCore/ZAllocator.h"
#include "common/KyrEngine/Hw/KyrHwRecords.h"
#include "common/KyrEngine/VifDmaConstructor.h"
#include "common/Math/La.h"
#include "common/Math/Matrix.h"
#include "platform/mem/Ptr32.h"

namespace KyrEngine {

class EssentialCamera;
class RenderContext;

// A depth-sorted part of a model: the byte offset of the element that draws
// it from the model's dynamic packet list, and the point, in model space,
// whose depth files it into a bucket.
struct ZModel_DynamicSortObject {
  uint32_t tagOffset;
  KyrMath::Vector3 sortPoint;
};
static_assert(sizeof(ZModel_DynamicSortObject) == 16);

class OrderTable {
 public:
  OrderTable() : tags(nullptr), nTags(0), imVDC(nullptr) {}

  // Allocates nTags 16-byte tags, 16-byte aligned, writes tag 0 as RET and
  // the others as NEXT, and empties every bucket. Nodes are written into
  // `nodeWriter`. A table needs at least two tags (bucket 1 is the nearest):
  // a smaller count, or a failed allocation, is reported and leaves a table
  // without tags, on which every operation does nothing.
  void Initialize(KyrCore::ZAllocator* allocator, int nTags, VifDmaConstructor* nodeWriter);
  // Every bucket empty: tag i points at tag i - 1.
  void ClearTable();
  // Builds the depth-to-bucket matrix from the camera's distances and affine
  // matrix, and empties every bucket.
  void SetupTableForFrame(const EssentialCamera* camera);

  // Files each dynamic object into the bucket of its sort point's depth and
  // chains packetRef + tagOffset into it. The sort points are taken as they
  // are, in the space the camera matrix expects.
  void AddDynamicSortObjects(const ZModel_DynamicSortObject* objects, uint32_t nObjects, const void* packetRef);
  // A model's depth-sorted parts (its dynamicObjects, nDynamicObjects and
  // dynamicPacketRef).
  template <class Model>
  void AddModelDynamicPackets(const Model* model) {
    AddDynamicSortObjects(AsPointer(model->dynamicObjects), model->nDynamicObjects,
                          AsPointer(model->dynamicPacketRef));
  }

  // Appends to the list under construction a CALL of the highest tag.
  void AddToRC(RenderContext* rc);

  // Fields, in order.
  KyrDmaTag* tags;
  int nTags;
  VifDmaConstructor* imVDC;
  KyrMath::Matrix44 cache_OT_CameraMTX;

 private:
  template <class T>
  static const T* AsPointer(const T* p) { return p; }
  template <class T>
  static const T* AsPointer(const Ptr32<T>& p) { return p.get(); }
};

}  // namespace KyrEngine
