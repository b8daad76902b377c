// The pose stack: poses sampled from animation clips are pushed, blended
// pairwise (Interpolate folds the top into the one below and pops it) and the
// remaining pose goes to the skinned skeleton. The stack works on storage its
// owner provides and never allocates.
//
// Clip frame blocks (little-endian): a 4-byte ZAniHeader, then numFrames
// frames of equal size. A frame is a ZAniFrameHeader (root offset, marker,
// marker rotation) and numBones packed bone rotations: Pack8Quaternion (each
// component / 127) in the 8-bit packing, Pack16Quaternion (/ 32767) in the
// 16-bit packing, which a numFrame above 0x1000 selects.
#pragma once

#include <cstdint>

#include "common/Math/La.h"
#include "common/Math/Quaternion.h"
#include "platform/mem/Ptr32.h"

namespace KyrEngine {

struct ZAniHeader {
  uint16_t numFrame;  // above 0x1000: 16-bit packing, numFrame - 0x1000 frames
  uint16_t numBones;

  static constexpr uint16_t c16BitPacking = 0x1000;
  bool Is16Bit() const { return numFrame > c16BitPacking; }
  int NumFrames() const { return Is16Bit() ? numFrame - c16BitPacking : numFrame; }
  uint32_t FrameHeaderSize() const { return Is16Bit() ? 40u : 28u; }
  uint32_t FrameSize() const { return Is16Bit() ? 40u + 8u * numBones : 28u + 4u * numBones; }
  // Bytes of the whole block.
  uint32_t BlockSize() const { return 4u + uint32_t(NumFrames()) * FrameSize(); }
  const uint8_t* Frame(int i) const {
    return reinterpret_cast<const uint8_t*>(this) + 4 + uint32_t(i) * FrameSize();
  }
};
static_assert(sizeof(ZAniHeader) == 4);

struct ZAniFrameHeader {
  KyrMath::Vector3 rootOffset;
  KyrMath::Vector3 marker;
  int16_t markerRotation[4];  // the 8-bit packing uses only the first 4 bytes
  uint32_t extra[2];          // further header data of the 16-bit packing
};
static_assert(sizeof(ZAniFrameHeader) == 40);

}  // namespace KyrEngine

// The head shared by the rider animation's clip records: the clip's frame
// block is `data`.
struct Ani {
  int32_t uniqueId;
  Ptr32<char> name;
  float frameSpeed;
  Ptr32<KyrEngine::ZAniHeader> data;
};
static_assert(sizeof(Ani) == 16);

class AnimStackElement {
 public:
  static constexpr int cMaxBones = 85;
  static constexpr int cMaxMarkers = 1;

  KyrMath::Quaternion m_BoneQuats[cMaxBones];
  KyrMath::Vector3 m_Markers[cMaxMarkers];
  KyrMath::Vector3 m_RootOffset;
  int32_t m_NumMarkers;
  int32_t m_NumBones;

  KyrMath::Quaternion* GetRotations() { return m_BoneQuats; }
  KyrMath::Vector3* GetMarkers() { return m_Markers; }
  KyrMath::Vector3& RootOffset() { return m_RootOffset; }
};

class AnimStack {
 public:
  AnimStack(void* pStorage, int maxElements)
      : m_Elements(static_cast<AnimStackElement*>(pStorage)), m_Count(0),
        m_MaxElements(maxElements > 0 ? maxElements : 0) {}
  void Init() { m_Count = 0; }

  // The pose at fraction fInterpolant of the way from fromFrame to toFrame
  // (negative: the first and the last frame). Null, with a diagnostic, when
  // the stack is full, the clip is missing, has no frames, has more bones
  // than a pose holds, or a frame lies outside the clip.
  AnimStackElement* PushFramePair(Ani* ani, float fInterpolant, int fromFrame, int toFrame);
  // The blend of two explicit poses. Null when full or the counts exceed a pose.
  AnimStackElement* PushRotationPair(KyrMath::Quaternion* boneQuats1, KyrMath::Quaternion* boneQuats2, int numBones,
                                     KyrMath::Vector3* markers1, KyrMath::Vector3* markers2, int numMarkers,
                                     KyrMath::Vector3& rootOffset1, KyrMath::Vector3& rootOffset2,
                                     float fInterpolant);
  // Pushes a copy; returns the new count, or -1 when the stack is full.
  int PushStackElement(AnimStackElement& animStackElmnt);
  // Blends the top into the element below (t = 0 keeps the top, 1 the lower)
  // and pops; returns the new top, or null when fewer than two are pushed.
  AnimStackElement* Interpolate(float fInterpolant);

  bool Top(AnimStackElement*& top);
  bool Pop(AnimStackElement*& top);
  bool GetAt(int index, AnimStackElement*& elt);

  int Count() const { return m_Count; }
  int MaxElements() const { return m_MaxElements; }

  AnimStackElement* m_Elements;
  int32_t m_Count;
  int32_t m_MaxElements;

 private:
  bool Full(const char* op) const;
};
