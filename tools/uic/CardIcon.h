// The memory card's save icon, generated: a small model in the console's
// icon format (a header, one shape of textured triangles, one animation
// frame and a 128 x 128 16-bit texture: a wave over the sea in a gold
// frame). The UI compiler stores it as a blob asset ("blob ID
// generate=cardicon"); the card manager writes it into the save folder.
// Deterministic; cannot fail.
#pragma once

#include <cstdint>
#include <vector>

namespace Uic {

// At most kCardIconMaxBytes, so a first save fits its 63 KiB.
constexpr uint32_t kCardIconMaxBytes = 33 * 1024;

std::vector<uint8_t> CardIcon();

}  // namespace Uic
