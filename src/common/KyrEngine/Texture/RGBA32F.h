// Floating-point colours and their conversions to RGBA8.
#pragma once

#include "common/KyrEngine/Hw/RGBA8.h"

namespace KyrEngine {

struct RGBA32F {
  float r, g, b, a;
};
static_assert(sizeof(RGBA32F) == 16);

// Each channel floor(c x 255 + 0.5), clamped to 0 .. 255.
RGBA8 ToRGBA8(const RGBA32F& c);
// Undoes premultiplied alpha: a below 4 clears all four channels; otherwise
// r, g, b = min(c x 255 / a, 255) and a stays.
void ConvertToNormalAlpha(RGBA8& c);

}  // namespace KyrEngine
