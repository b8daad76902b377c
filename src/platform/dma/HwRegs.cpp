/*
 * Routes 32-bit reads and writes at register addresses to the state behind them: DMA channel
 * blocks first, then the VIF ranges, the IPU words and single registers. Channel registers are the
 * very words of the sceDmaChan that the DMA code works on, so each side sees the other's stores at
 * once. Setting STR calls Dma::Start inside the write, so MADR, QWC and TADR must be in place
 * before CHCR.
 */
#include "platform/dma/HwRegs.h"

#include "platform/dma/Dma.h"
#include "platform/gif/Gif.h"
#include "platform/vif/Vif.h"

namespace Host::Hw {
namespace {

constexpr uint32_t kVif0Base = 0x10003800, kVif1Base = 0x10003C00, kVifSize = 0x400;
constexpr uint32_t kGifCtrl = 0x10003000, kGifMode = 0x10003010, kGifStat = 0x10003020;
constexpr uint32_t kDCtrl = 0x1000E000, kDStat = 0x1000E010, kDPcr = 0x1000E020;
constexpr uint32_t kIpuBase = 0x10002000, kIpuRegs = 4;  // IPU_CMD, IPU_CTRL, IPU_BP, IPU_TOP

// Plain storage that only Write32 changes; Dma::ResetAll leaves it alone.
uint32_t g_ipu[kIpuRegs];

// Register block bases of DMA channels 0-9.
constexpr uint32_t kChannelBase[Host::Dma::kChannels] = {0x10008000, 0x10009000, 0x1000A000, 0x1000B000,
                                                         0x1000B400, 0x1000C000, 0x1000C400, 0x1000C800,
                                                         0x1000D000, 0x1000D400};

// The channel register addr belongs to, and the register's word in the block.
bool ChannelReg(uint32_t addr, int& ch, uint32_t*& reg) {
  for (int c = 0; c < Host::Dma::kChannels; ++c) {
    // Unsigned, so an address below the base wraps to a huge offset and fails the one range test.
    // 0x10009010 gives channel 1, offset 0x10, word 4: madr.
    uint32_t off = addr - kChannelBase[c];
    if (off < sizeof(sceDmaChan) && (off & 15u) == 0) {
      ch = c;
      reg = reinterpret_cast<uint32_t*>(&Host::Dma::Channel(c)) + off / 4;
      return true;
    }
  }
  return false;
}

}  // namespace

uint32_t Read32(uint32_t addr) {
  int ch;
  uint32_t* reg;
  if (ChannelReg(addr, ch, reg)) return *reg;
  if (addr - kVif0Base < kVifSize) return Vif::Vif0().Read(addr - kVif0Base);
  if (addr - kVif1Base < kVifSize) return Vif::Vif1().Read(addr - kVif1Base);
  if (addr - kIpuBase < kIpuRegs * 16 && (addr & 15u) == 0) return g_ipu[(addr - kIpuBase) / 16];
  switch (addr) {
    case kGifStat: return Gif::ReadStat();
    case kGifMode: return Gif::ReadMode();
    case kDStat: return Dma::ReadStat();
    case kDCtrl: return Dma::ReadCtrl();
    case kDPcr: return Dma::ReadPcr();
    default: return 0;
  }
}

void Write32(uint32_t addr, uint32_t value) {
  int ch;
  uint32_t* reg;
  if (ChannelReg(addr, ch, reg)) {
    if (addr != kChannelBase[ch]) {  // MADR, QWC, TADR, ASR0/1, SADR
      *reg = value;
      return;
    }
    // Read before the store, which overwrites STR. A CHCR write during a transfer only changes the
    // fields; clearing STR there makes the chain walk stop after the current tag's data.
    const bool wasBusy = Dma::Channel(ch).chcr.STR;
    *reg = value;
    if ((value & Dma::kChcrStr) && !wasBusy) Dma::Start(ch);
    return;
  }
  if (addr - kVif0Base < kVifSize) return Vif::Vif0().Write(addr - kVif0Base, value);
  if (addr - kVif1Base < kVifSize) return Vif::Vif1().Write(addr - kVif1Base, value);
  if (addr - kIpuBase < kIpuRegs * 16 && (addr & 15u) == 0) {
    g_ipu[(addr - kIpuBase) / 16] = value;
    return;
  }
  switch (addr) {
    case kGifCtrl: Gif::WriteCtrl(value); break;
    case kGifMode: Gif::WriteMode(value); break;
    // Not a plain store: ones clear status bits and flip mask bits, so writing back a value just
    // read clears the status bits set in it.
    case kDStat: Dma::WriteStat(value); break;
    case kDCtrl: Dma::WriteCtrl(value); break;
    case kDPcr: Dma::WritePcr(value); break;
    default: break;
  }
}

}  // namespace Host::Hw
