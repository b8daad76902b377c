// Writers of the two animation data formats the engine reads in place:
// linear-animation records (one sampled rigid transform: a 32-byte header,
// then per frame the scale, rotation and translation its channel mask names)
// and clip frame blocks (a 4-byte header, then per frame the root offset,
// marker, marker rotation and one packed rotation per bone).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/Math/La.h"
#include "common/Math/Quaternion.h"

namespace AnimTool {

// --- linear animations ---
struct SrtKey {
  float S = 1.0f;
  KyrMath::Quaternion R;
  KyrMath::Vector3 T{0.0f, 0.0f, 0.0f};
};

struct LinearTrack {
  uint32_t channels = 7;  // 1 translation, 2 rotation, 4 scale
  float frameHZ = 30.0f;
  bool looped = true;
  uint32_t version = 1;
  std::vector<SrtKey> keys;
};

// The record; frameDuration = 1 / frameHZ and animationDuration = frames /
// frameHZ. False with a reason for a channel mask of 0 or above 7, no keys or
// a rate that is not positive.
bool WriteLinearAnimation(const LinearTrack& track, std::vector<uint8_t>* out, std::string* error);

// --- clip frame blocks ---
struct ClipFrame {
  KyrMath::Vector3 rootOffset{0.0f, 0.0f, 0.0f};
  KyrMath::Vector3 marker{0.0f, 0.0f, 0.0f};
  KyrMath::Quaternion markerRotation;
  std::vector<KyrMath::Quaternion> bones;  // model-space orientation per bone
};

// The block in the 8-bit (components x 127) or 16-bit (x 32767) packing.
// False with a reason when frames differ in bone count, there are no frames,
// or the counts do not fit the header (at most 0x1000 frames in the 8-bit
// packing, 0xEFFF in the 16-bit one; at most 65535 bones).
bool WriteClip(const std::vector<ClipFrame>& frames, bool pack16, std::vector<uint8_t>* out, std::string* error);

}  // namespace AnimTool
