// The console's DMA, VIF and GIF registers by name.
//
// Code writes a register through its accessor, as it would store to the
// hardware address: Host::Hw::D0_CHCR = 0x145; uint32_t m = Host::Hw::VIF1_MARK;
// A write that starts work carries it out before it returns: Dn_CHCR with STR
// runs the channel's transfer, VIFn_FBRST resets or resumes the VIF,
// GIF_CTRL resets the GIF. Registers without an effect here keep what is
// written; reads of write-only or unknown registers give 0.
#pragma once

#include <cstdint>

namespace Host::Hw {

uint32_t Read32(uint32_t addr);
void Write32(uint32_t addr, uint32_t value);

struct Reg32 {
  uint32_t addr;
  operator uint32_t() const { return Read32(addr); }
  const Reg32& operator=(uint32_t value) const {
    Write32(addr, value);
    return *this;
  }
  const Reg32& operator|=(uint32_t value) const { return *this = Read32(addr) | value; }
  const Reg32& operator&=(uint32_t value) const { return *this = Read32(addr) & value; }
};

// DMA channels 0 (VIF0), 1 (VIF1), 2 (GIF).
inline constexpr Reg32 D0_CHCR{0x10008000}, D0_MADR{0x10008010}, D0_QWC{0x10008020}, D0_TADR{0x10008030},
    D0_ASR0{0x10008040}, D0_ASR1{0x10008050};
inline constexpr Reg32 D1_CHCR{0x10009000}, D1_MADR{0x10009010}, D1_QWC{0x10009020}, D1_TADR{0x10009030},
    D1_ASR0{0x10009040}, D1_ASR1{0x10009050};
inline constexpr Reg32 D2_CHCR{0x1000A000}, D2_MADR{0x1000A010}, D2_QWC{0x1000A020}, D2_TADR{0x1000A030},
    D2_ASR0{0x1000A040}, D2_ASR1{0x1000A050};
// DMA channels 3 (from the IPU) and 4 (to the IPU). Channel 4 is paced by the
// IPU: a start moves nothing until the decoder reads (platform/mpeg).
inline constexpr Reg32 D3_CHCR{0x1000B000}, D3_MADR{0x1000B010}, D3_QWC{0x1000B020};
inline constexpr Reg32 D4_CHCR{0x1000B400}, D4_MADR{0x1000B410}, D4_QWC{0x1000B420}, D4_TADR{0x1000B430};
inline constexpr Reg32 D_CTRL{0x1000E000}, D_STAT{0x1000E010}, D_PCR{0x1000E020};

// VIF0 and VIF1.
inline constexpr Reg32 VIF0_STAT{0x10003800}, VIF0_FBRST{0x10003810}, VIF0_ERR{0x10003820}, VIF0_MARK{0x10003830},
    VIF0_CYCLE{0x10003840}, VIF0_MODE{0x10003850}, VIF0_NUM{0x10003860}, VIF0_MASK{0x10003870},
    VIF0_CODE{0x10003880}, VIF0_ITOPS{0x10003890}, VIF0_ITOP{0x100038D0};
inline constexpr Reg32 VIF1_STAT{0x10003C00}, VIF1_FBRST{0x10003C10}, VIF1_ERR{0x10003C20}, VIF1_MARK{0x10003C30},
    VIF1_CYCLE{0x10003C40}, VIF1_MODE{0x10003C50}, VIF1_NUM{0x10003C60}, VIF1_MASK{0x10003C70},
    VIF1_CODE{0x10003C80}, VIF1_ITOPS{0x10003C90}, VIF1_BASE{0x10003CA0}, VIF1_OFST{0x10003CB0},
    VIF1_TOPS{0x10003CC0}, VIF1_ITOP{0x10003CD0}, VIF1_TOP{0x10003CE0};

// GIF.
inline constexpr Reg32 GIF_CTRL{0x10003000}, GIF_MODE{0x10003010}, GIF_STAT{0x10003020};

// IPU. The host IPU keeps its state inside the decoder (platform/mpeg): these
// registers keep what is written and start nothing.
inline constexpr Reg32 IPU_CMD{0x10002000}, IPU_CTRL{0x10002010}, IPU_BP{0x10002020}, IPU_TOP{0x10002030};

}  // namespace Host::Hw
