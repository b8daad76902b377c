#include "common/Ondel/OndelVU0/OndelVU0_MicroCode.h"

#include <cstring>

#include "platform/vu/Vu.h"

namespace OndelEngine {
namespace {

constexpr const char* kProgramName = "OndelVU0_MicroCode";

// Image with its END tag: 16 + 185 * 16 + 16 bytes.
alignas(16) uint8_t gImage[16 + 185 * 16 + 16];

// Clip flags of (x, y, z) against |w| as the VU's CLIP instruction sets them:
// 1 +x, 2 -x, 4 +y, 8 -y, 16 +z, 32 -z (a NaN compares inside).
inline uint32_t ClipFlags(float x, float y, float z, float w) {
  const float aw = w < 0.0f ? -w : w;
  uint32_t f = 0;
  if (x > aw) f |= 1;
  if (x < -aw) f |= 2;
  if (y > aw) f |= 4;
  if (y < -aw) f |= 8;
  if (z > aw) f |= 16;
  if (z < -aw) f |= 32;
  return f;
}

}  // namespace

void BoxCullTest(Host::Vu::Unit& vu) {
  const float* r0 = vu.vf[1].f;
  const float* r1 = vu.vf[2].f;
  const float* r2 = vu.vf[3].f;
  const float* r3 = vu.vf[4].f;
  const float* mn = vu.vf[5].f;  // (min, 1)
  const float* mx = vu.vf[6].f;  // (max, 1); corners take w = 1
  // Corner order of the original routine; the results do not depend on it.
  // Bit k of a corner: the max along axis k.
  static constexpr uint8_t kCorners[8] = {0, 7, 1, 2, 3, 4, 5, 6};
  uint32_t andFlags = 63, orFlags = 0;
  float minW = 0.0f;
  for (int c = 0; c < 8; ++c) {
    const uint8_t sel = kCorners[c];
    const float px = (sel & 1) ? mx[0] : mn[0];
    const float py = (sel & 2) ? mx[1] : mn[1];
    const float pz = (sel & 4) ? mx[2] : mn[2];
    float t[4];
    for (int k = 0; k < 4; ++k) t[k] = r0[k] * px + r1[k] * py + r2[k] * pz + r3[k];
    const uint32_t f = ClipFlags(t[0], t[1], t[2], t[3]);
    andFlags &= f;
    orFlags |= f;
    if (c == 0 || t[3] < minW) minW = t[3];
  }
  vu.vi[1] = uint16_t(andFlags);
  vu.vi[2] = uint16_t(orFlags & 63);
  vu.vf[25].f[3] = minW;
}

bool RegisterOndelVu0MicroCode() {
  return Host::Vu::RegisterProgram(kProgramName, cOndelVu0Instructions, {{cWaterPipeVU0_BoxCullTest, &BoxCullTest}});
}

const void* GetOndelVu0MicroCode() {
  static const bool ready = [] {
    static_assert(sizeof gImage == 16 + 185 * 16 + 16);
    Host::Vu::WriteImage(gImage, kProgramName, cOndelVu0Instructions, true);
    return RegisterOndelVu0MicroCode();
  }();
  (void)ready;
  return gImage;
}

}  // namespace OndelEngine
