/*
 * Uploads VU0 programs over DMA channel 0 and remembers the last chain started, so a repeated
 * request costs nothing. Each new transfer first waits for the channel to go idle.
 */
#include "common/Ondel/OndelVU0/VU0_MPG_Manager.h"

#include <cstdint>

#include "common/KyrCore/ZLog.h"
#include "platform/dma/HwRegs.h"
#include "platform/mem/Memory.h"

namespace KyrEngine {

const void* VU0_MPG_Manager::currentlyLoadedMPG = nullptr;

namespace {
constexpr uint32_t kChcrStart = 0x100;
}

void VU0_MPG_Manager::Kick_VU0_MPG_XFer(const void* chain) {
  // A match means the chain was started, not that it has arrived; after an asynchronous request,
  // sync before running the program.
  if (chain == currentlyLoadedMPG) return;
  Sync_VU0_MPG_XFer();
  Host::Hw::D0_QWC = 0;
  Host::Hw::D0_TADR = Host::Mem::ToAddr(chain) & 0x0FFFFFFFu;
  Host::Hw::D_STAT = 2;
  Host::Hw::D0_CHCR = 0x45;   // from memory, chain, tag transfer
  Host::Hw::D0_CHCR = 0x145;  // ... and start
  currentlyLoadedMPG = chain;
}

void VU0_MPG_Manager::Sync_VU0_MPG_XFer() {
  // Bounds the wait: on timeout the start bit is cleared and the caller continues.
  int32_t polls = 0xFFFFFF;
  while (Host::Hw::D0_CHCR & kChcrStart) {
    if (--polls < 0) {
      KyrCore::zprintf("VU0_MPG_Manager: VIF0 sync timeout\n");
      Host::Hw::D0_CHCR &= ~kChcrStart;
      break;
    }
  }
}

void VU0_MPG_Manager::Download_MPG(const void* chain) {
  Kick_VU0_MPG_XFer(chain);
  Sync_VU0_MPG_XFer();
}

void VU0_MPG_Manager::Download_MPG_ASYNC(const void* chain) { Kick_VU0_MPG_XFer(chain); }

void VU0_MPG_Manager::ForceInvalidate() { currentlyLoadedMPG = nullptr; }

}  // namespace KyrEngine
