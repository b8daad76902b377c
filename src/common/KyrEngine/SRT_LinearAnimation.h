// Linear animations: a sampled track of one rigid transform (a frame rate, a
// frame count, and per frame any combination of a uniform scale, a rotation
// and a translation), used where it was loaded. Sampling interpolates the two
// frames around a time: linearly for scale and translation, spherically for
// rotation; after the last frame comes frame 0.
//
// Record (little-endian): a 32-byte header, then nFrames frames of
// FrameSize(channels) bytes. Scale leads each frame, then the rotation
// (Pack16Quaternion, components x 32767), then the translation.
#pragma once

#include <cstdint>

#include "common/Math/La.h"
#include "common/Math/Matrix.h"
#include "common/Math/Quaternion.h"

namespace KyrEngine {

using ZTime = float;

class SRT_LinearAnimation {
 public:
  enum ChannelMask : uint32_t { cHasChannel_T = 1, cHasChannel_R = 2, cHasChannel_S = 4 };
  static constexpr uint32_t cVersion = 1;
  static constexpr uint32_t cHeaderSize = 32;

#pragma pack(push, 1)
  struct Frame_T { KyrMath::Vector3 T; };
  struct Frame_R { KyrMath::Pack16Quaternion R; };
  struct Frame_RT { KyrMath::Pack16Quaternion R; KyrMath::Vector3 T; };
  struct Frame_S { float S; };
  struct Frame_ST { float S; KyrMath::Vector3 T; };
  struct Frame_SR { float S; KyrMath::Pack16Quaternion R; };
  struct Frame_SRT { float S; KyrMath::Pack16Quaternion R; KyrMath::Vector3 T; };
#pragma pack(pop)

  static unsigned FrameSize(unsigned channels);

  // Checks a record of `bytes` bytes before use: the header fits, the frame
  // count and channels are sound and every frame lies inside both fileSize
  // and the buffer. False, with a diagnostic, when it does not.
  static bool Validate(const void* record, uint32_t bytes);

  void GetInterpolatedFrame(int iFrame_A, int iFrame_B, float t, KyrMath::Matrix43& M) const;
  // Samples at `time` seconds; a time outside one pass is wrapped into it.
  void GetWorldMatrixAtTime(float time, KyrMath::Matrix43& M) const;
  // Samples at `time`, then advances it by deltaTime and wraps it into
  // [0, animationDuration) (0 when the duration is not positive).
  void GetLoopedAndAdvance(float& time, float deltaTime, KyrMath::Matrix43& M) const;
  void WriteFrame(int iFrame, float S, const KyrMath::Quaternion& R, const KyrMath::Vector3& T);

  uint32_t GetFileSize() const { return fileSize; }
  uint32_t GetVersion() const { return version; }
  uint32_t GetChannels() const { return channels; }
  int GetNumFrames() const { return nFrames; }
  ZTime GetFrameDuration() const { return frameDuration; }
  ZTime GetAnimationDuration() const { return animationDuration; }
  float GetFrameHZ() const { return frameHZ; }
  const uint8_t* GetFrameBase() const { return reinterpret_cast<const uint8_t*>(this) + cHeaderSize; }
  uint8_t* GetFrameBase() { return reinterpret_cast<uint8_t*>(this) + cHeaderSize; }
  bool GetLooped() const { return looped != 0; }
  bool VersionCheck() const { return version == cVersion; }

  uint32_t fileSize;
  uint32_t version;
  uint32_t channels;
  int32_t nFrames;
  ZTime frameDuration;
  float frameHZ;
  ZTime animationDuration;
  uint32_t looped;
};
static_assert(sizeof(SRT_LinearAnimation) == 32);
static_assert(sizeof(SRT_LinearAnimation::Frame_RT) == 20 && sizeof(SRT_LinearAnimation::Frame_SR) == 12 &&
              sizeof(SRT_LinearAnimation::Frame_SRT) == 24 && sizeof(SRT_LinearAnimation::Frame_ST) == 16);

}  // namespace KyrEngine
