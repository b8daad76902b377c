#include "animwriter/AnimWriter.h"

#include <cstring>

namespace AnimTool {
namespace {

template <class T>
void Put(std::vector<uint8_t>* out, const T& v) {
  const auto* p = reinterpret_cast<const uint8_t*>(&v);
  out->insert(out->end(), p, p + sizeof v);
}

void PutVector3(std::vector<uint8_t>* out, const KyrMath::Vector3& v) {
  Put(out, v.x);
  Put(out, v.y);
  Put(out, v.z);
}

// Each component times 32767, truncated toward zero (as the engine's own
// WriteFrame stores it).
void PutPack16Truncated(std::vector<uint8_t>* out, const KyrMath::Quaternion& q) {
  for (int k = 0; k < 4; ++k) Put(out, static_cast<int16_t>(q[k] * 32767.0f));
}

}  // namespace

bool WriteLinearAnimation(const LinearTrack& track, std::vector<uint8_t>* out, std::string* error) {
  if (track.channels == 0 || track.channels > 7) {
    *error = "channel mask " + std::to_string(track.channels) + " is not 1 to 7";
    return false;
  }
  if (track.keys.empty() || !(track.frameHZ > 0.0f)) {
    *error = "a linear animation needs keys and a positive rate";
    return false;
  }
  out->clear();
  const uint32_t n = static_cast<uint32_t>(track.keys.size());
  const uint32_t frameSize = (track.channels & 4 ? 4u : 0u) + (track.channels & 2 ? 8u : 0u) +
                             (track.channels & 1 ? 12u : 0u);
  Put(out, uint32_t(32 + n * frameSize));
  Put(out, track.version);
  Put(out, track.channels);
  Put(out, int32_t(n));
  Put(out, 1.0f / track.frameHZ);
  Put(out, track.frameHZ);
  Put(out, static_cast<float>(n) / track.frameHZ);
  Put(out, uint32_t(track.looped ? 1 : 0));
  for (const SrtKey& k : track.keys) {
    if (track.channels & 4) Put(out, k.S);
    if (track.channels & 2) PutPack16Truncated(out, k.R);
    if (track.channels & 1) PutVector3(out, k.T);
  }
  return true;
}

bool WriteClip(const std::vector<ClipFrame>& frames, bool pack16, std::vector<uint8_t>* out, std::string* error) {
  if (frames.empty()) {
    *error = "a clip needs frames";
    return false;
  }
  const size_t nb = frames[0].bones.size();
  for (const ClipFrame& f : frames)
    if (f.bones.size() != nb) {
      *error = "the frames of a clip differ in bone count";
      return false;
    }
  const size_t maxFrames = pack16 ? 0xFFFF - 0x1000 : 0x1000;
  if (frames.size() > maxFrames || nb > 0xFFFF) {
    *error = "too many frames or bones for a clip header";
    return false;
  }
  out->clear();
  Put(out, uint16_t(pack16 ? frames.size() + 0x1000 : frames.size()));
  Put(out, uint16_t(nb));
  for (const ClipFrame& f : frames) {
    PutVector3(out, f.rootOffset);
    PutVector3(out, f.marker);
    if (pack16) {
      const KyrMath::Pack16Quaternion m(f.markerRotation);
      Put(out, m);
      Put(out, uint64_t{0});  // further header data: none
      for (const auto& q : f.bones) Put(out, KyrMath::Pack16Quaternion(q));
    } else {
      // The marker rotation of the 8-bit packing is four signed bytes.
      Put(out, KyrMath::Pack8Quaternion(f.markerRotation));
      for (const auto& q : f.bones) Put(out, KyrMath::Pack8Quaternion(q));
    }
  }
  return true;
}

}  // namespace AnimTool
