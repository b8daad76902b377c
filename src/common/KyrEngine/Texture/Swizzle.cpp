/*
 * Runs the PATH3 side of swizzled uploads. SetSwzTexInfo supplies the table of sets and
 * Vif1CallbackSetup installs the handler; at a mark the handler picks a set from the table, starts
 * its transfer on DMA channel 2 and then releases VIF1. The table is used by pointer from
 * interrupt context, so it must stay valid until ResetSwzTexInfo or Vif1CallbackRemove.
 */
#include "common/KyrEngine/Texture/Swizzle.h"

#include <atomic>
#include <cstdio>

#include "platform/dma/HwRegs.h"
#include "platform/kernel/Intc.h"
#include "platform/mem/Memory.h"

namespace KyrEngine {

int32_t SwzHeader::writeBufferIdx = 0;

namespace {
int32_t _handlerID = -1;
SwzHeader** _swzTex = nullptr;
int32_t _nSwzTex = 0;
TextureManager* _txMan = nullptr;

constexpr uint32_t kPolls = 0x1000000;
constexpr uint32_t kGifModeIMT = 1u << 2;
constexpr uint32_t kGsBlocks = 16384;  // 4 MiB of GS memory in 256-byte blocks
}  // namespace

bool SwzHeader::FitsAt(unsigned startBlockAddress) const {
  return uint64_t{startBlockAddress} + unpackedBlocksUsed <= kGsBlocks;
}

void SwzHeader::SetTransferBlock(unsigned blockAddress) {
  if (!dmaSwizzledData) return;
  SwzDMA* dma = Host::Mem::Uncached(dmaSwizzledData.get());
  // DBP is bits 32 to 45; the other BITBLTBUF fields are kept. The uncached alias puts the change
  // in memory, where DMA reads it.
  dma->bitbltbuf = (dma->bitbltbuf & ~(uint64_t{0x3FFF} << 32)) | (uint64_t{blockAddress & 0x3FFF} << 32);
  std::atomic_thread_fence(std::memory_order_seq_cst);
}

uint32_t SwzDmaAddress(uint32_t address) {
  uint32_t a = address & 0x0FFFFFFFu;
  // For example, 0x70001000 becomes 0x80001000.
  if (address & 0x40000000u) a |= 0x80000000u;
  return a;
}

void SendSwizzledData_INTERRUPT_SAFE(SwzHeader* swz) {
  if (!swz || !swz->dmaSwizzledData) return;
  uint32_t n = 0;
  while ((Host::Hw::D2_CHCR & 0x100u) && n < kPolls) ++n;
  if (Host::Hw::D2_CHCR & 0x100u) return;
  if (swz->startBlockAddress[1] != 0) {
    // With writeBufferIdx 0, w is 1; an entry of -1 there keeps w and selects
    // startBlockAddress[1].
    const int32_t w = 1 - (SwzHeader::writeBufferIdx & 1);
    const int32_t sel = swz->bufferIdx[w];
    swz->SetTransferBlock(swz->startBlockAddress[sel == 0 || sel == 1 ? sel : w]);
  }
  Host::Hw::D2_QWC = swz->dmaSwizzledDataQWs;
  Host::Hw::D2_MADR = SwzDmaAddress(swz->dmaSwizzledData.addr);
  Host::Hw::D2_CHCR = 0x101;
  // Waits, for a bounded number of polls, until GIF_STAT names PATH3 as the active path.
  for (n = 0; n < kPolls; ++n) {
    if (((Host::Hw::GIF_STAT >> 10) & 3u) == 3u) break;
  }
}

void SendSwizzledData_INTERRUPT_SAFE(SwzHeader* swz, unsigned blockAddress) {
  if (!swz || !swz->dmaSwizzledData) return;
  swz->SetTransferBlock(blockAddress);
  SendSwizzledData_INTERRUPT_SAFE(swz);
}

int Vif1CallbackHandler(int why) {
  if (why != INTC_VIF1) return _handlerID;
  const uint32_t mark = Host::Hw::VIF1_MARK;
  const uint32_t code = (mark >> 12) & 0xF, low = mark & 0xFFF;
  if (code == 0x8 && low == 0xFFF) {
    Host::Hw::GIF_MODE &= ~kGifModeIMT;
  } else if (code == 0x8 && static_cast<int32_t>(low) < _nSwzTex) {
    Host::Hw::GIF_MODE |= kGifModeIMT;
    SendSwizzledData_INTERRUPT_SAFE(_swzTex[low]);
  } else if (!(code == 0x8 || code >= 0xD)) {
    std::fprintf(stderr, "vif1: unexpected mark 0x%04x in the display list; resuming\n", mark);
  }
  // Cancels the stall; without it VIF1 would stay stopped at the mark.
  Host::Hw::VIF1_FBRST = 8;
  return -1;
}

void Vif1CallbackSetup() {
  DisableIntc(INTC_VIF1);
  if (_handlerID >= 0) {
    RemoveIntcHandler(INTC_VIF1, _handlerID);
    _handlerID = -1;
  }
  _handlerID = AddIntcHandler(INTC_VIF1, Vif1CallbackHandler, 0);
  EnableIntc(INTC_VIF1);
}

void Vif1CallbackRemove() {
  DisableIntc(INTC_VIF1);
  if (_handlerID >= 0) {
    RemoveIntcHandler(INTC_VIF1, _handlerID);
    _handlerID = -1;
  }
}

void SetSwzTexInfo(SwzHeader** swzTex, int nSwzTex, TextureManager* txMan) {
  _swzTex = swzTex;
  // A count of 0 makes the handler reject every set index.
  _nSwzTex = swzTex && nSwzTex > 0 ? nSwzTex : 0;
  _txMan = txMan;
}

void ResetSwzTexInfo() { SetSwzTexInfo(nullptr, 0, nullptr); }

}  // namespace KyrEngine
