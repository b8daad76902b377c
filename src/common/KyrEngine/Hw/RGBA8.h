// A colour of four 8-bit channels.
#pragma once

#include <cstdint>

namespace KyrEngine {

struct RGBA8 {
  uint8_t r, g, b, a;
};
static_assert(sizeof(RGBA8) == 4);

}  // namespace KyrEngine
