#include "common/KyrEngine/Texture/RGBA32F.h"

#include <cmath>
#include <cstdint>

namespace KyrEngine {

namespace {

uint8_t Channel(float c) {
  const float v = std::floor(c * 255.0f + 0.5f);
  if (!(v > 0.0f)) return 0;  // NaN too
  if (v > 255.0f) return 255;
  return static_cast<uint8_t>(v);
}

uint8_t Unpremultiply(uint8_t c, uint8_t a) {
  const unsigned v = c * 255u / a;
  return static_cast<uint8_t>(v > 255 ? 255 : v);
}

}  // namespace

RGBA8 ToRGBA8(const RGBA32F& c) { return RGBA8{Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }

void ConvertToNormalAlpha(RGBA8& c) {
  if (c.a < 4) {
    c = RGBA8{0, 0, 0, 0};
    return;
  }
  c.r = Unpremultiply(c.r, c.a);
  c.g = Unpremultiply(c.g, c.a);
  c.b = Unpremultiply(c.b, c.a);
}

}  // namespace KyrEngine
