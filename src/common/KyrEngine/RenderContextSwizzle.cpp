// Swizzled-set uploads inside the display list (PATH2).
#include <bit>

#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/Texture/Swizzle.h"
#include "platform/mem/Memory.h"

namespace KyrEngine {

void RenderContext::AddSwizzle(const SwzHeader* swz) {
  constexpr uint32_t kVifFLUSH = 0x11000000u;
  constexpr uint32_t kVifDIRECT = 0x50000000u;
  if (!swz || !swz->dmaSwizzledData || swz->dmaSwizzledDataQWs == 0 || swz->dmaSwizzledDataQWs > 0xFFFF) {
    KyrCore::zprintf("<< err: AddSwizzle: no transfer to add (set 0x%08x)\n", swz ? Host::Mem::ToAddr(swz) : 0u);
    return;
  }
  // A REF to the set's transfer; VIF1 waits for the paths, then hands the
  // transfer to the GIF as one DIRECT block.
  ZRefPacket p{};
  p.dmaTag.ID = cTagREF;
  p.dmaTag.QWC = swz->dmaSwizzledDataQWs;
  p.dmaTag.ADDR = SwzDmaAddress(swz->dmaSwizzledData.addr);
  p.op = std::bit_cast<KyrVifCodeSpecial>(kVifFLUSH);
  p.flags = std::bit_cast<KyrVifCodeSpecial>(kVifDIRECT | swz->dmaSwizzledDataQWs);
  AddTag(p);
}

}  // namespace KyrEngine
