#include "common/KyrEngine/ZRefPacket.h"

#include "common/KyrEngine/VifDmaConstructor.h"

namespace KyrEngine {

void ZRefPacket::Imprint(KmiPacketType type, KmiPacketFlags packetFlags) {
  VifDmaConstructor w;
  w.SetDMA_NonAligned(this, sizeof(ZRefPacket));
  w.OpenDmaREF(nullptr, type, packetFlags);
  w.CloseDmaREF(0);
}

}  // namespace KyrEngine
