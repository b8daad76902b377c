// DMA controller stand-in: channels 0 (VIF0), 1 (VIF1), 2 (GIF) and 4 (to
// the IPU, paced by the decoder's reads: Pull), and the DMA library calls the
// game uses.
//
// A transfer runs to its end, synchronously, when it is started: by a write
// of Dn_CHCR with STR set (Host::Hw::D1_CHCR = ...) or by sceDmaSend /
// sceDmaSendN. The wait calls therefore return at once. Both normal mode
// (QWC qwords from MADR) and source chain mode are carried out; a chain's tags
// (QWC bits 0-15, ID bits 28-30, IRQ bit 31, ADDR bits 32-62, SPR bit 63) are
// refe, cnt, next, ref, refs, call, ret and end, with the two-entry address
// stack (ASR0/ASR1, CHCR.ASP). With CHCR.TTE the upper 64 bits of each tag go
// to the VIF before the tag's data (on channel 2 the whole tag qword goes to
// the GIF). A tag with IRQ ends the transfer when CHCR.TIE is set.
//
// Addresses are DMA addresses: physical (the low 28 bits of a main-memory
// address; static data by its own address), or the scratchpad when bit 31 is
// set. A malformed chain (an address outside memory or not on a qword, a
// stack overflow, more than kMaxTags tags) and a device that stops its stream
// end the transfer with a "dma:" diagnostic; nothing crashes.
#pragma once

#include <cstdint>

namespace Host::Dma {

constexpr int kChannels = 10;
constexpr uint32_t kMaxTags = 1u << 22;  // longest chain walked before it counts as a loop

// Dn_CHCR fields.
struct Chcr {
  uint32_t DIR : 1;  // 1: from memory
  uint32_t : 1;
  uint32_t MOD : 2;  // 0 normal, 1 chain, 2 interleave
  uint32_t ASP : 2;  // address stack pointer
  uint32_t TTE : 1;  // tag transfer
  uint32_t TIE : 1;  // tag interrupt enable
  uint32_t STR : 1;  // start / busy
  uint32_t : 7;
  uint32_t TAG : 16;  // bits 16-31 of the last tag read
};
static_assert(sizeof(Chcr) == 4);

constexpr uint32_t kChcrDir = 1u << 0;
constexpr uint32_t kChcrModChain = 1u << 2;
constexpr uint32_t kChcrTte = 1u << 6;
constexpr uint32_t kChcrTie = 1u << 7;
constexpr uint32_t kChcrStr = 1u << 8;

}  // namespace Host::Dma

// One channel's registers, laid out as the hardware's register block
// (0x10 bytes apart). Writing the fields starts nothing: transfers are started
// through sceDmaSend/sceDmaSendN or the Host::Hw register accessors.
struct sceDmaChan {
  Host::Dma::Chcr chcr;
  uint32_t pad0[3];
  uint32_t madr;
  uint32_t pad1[3];
  uint32_t qwc;
  uint32_t pad2[3];
  uint32_t tadr;
  uint32_t pad3[3];
  uint32_t asr0;
  uint32_t pad4[3];
  uint32_t asr1;
  uint32_t pad5[3];
  uint32_t pad6[8];
  uint32_t sadr;
  uint32_t pad7[3];
};
static_assert(sizeof(sceDmaChan) == 0x90);

// Resets the DMA controller (every channel's registers, D_STAT) and enables
// it; returns 0.
int sceDmaReset(int mode);
// The register block of channel id (0-9), or null.
sceDmaChan* sceDmaGetChan(int id);
// Source chain mode from the tag at addr (a pointer into main memory, an alias
// of it, the scratchpad or static data), keeping the channel's TTE, TIE and
// ASP; 0, or -1 when it could not start (diagnosed).
int sceDmaSend(sceDmaChan* chan, const void* addr);
// Normal mode: qwc qwords from addr; 0 or -1.
int sceDmaSendN(sceDmaChan* chan, const void* addr, int qwc);
// 0 when the channel is idle (always, transfers being synchronous); -1 if it
// is not.
int sceDmaSync(sceDmaChan* chan, int mode, int timeout);

namespace Host::Dma {

sceDmaChan& Channel(int ch);
// The DMA address of a pointer: physical for main memory and its aliases,
// bit 31 + offset for the scratchpad, the address itself for static data.
// False when p has no console address.
bool DmaAddress(const void* p, uint32_t& out);

// Starts channel ch as its CHCR says (STR is set by the call); returns false
// when the transfer stopped early (diagnosed). Channel 4 (to the IPU) is
// paced by its reader: a start only sets STR, and Pull moves the data.
bool Start(int ch);

constexpr int kIpuIn = 4;
// Reads up to maxBytes (whole qwords) from the running channel 4 into out, as
// the IPU would: the rest of MADR/QWC first, then the chain at TADR (source
// chain mode; normal mode ends when QWC is done). The registers follow what
// is read. The channel ends, as a transfer does (STR clear, D_STAT bit, end
// hook), after a refe or end tag's data, a ret with an empty address stack,
// or a tag with IRQ while TIE is set; a malformed chain ends it diagnosed.
// Returns the bytes read: 0 when the channel is not running.
uint32_t Pull(int ch, uint8_t* out, uint32_t maxBytes);

// Register access used by Host::Hw.
uint32_t ReadStat();
void WriteStat(uint32_t value);  // CIS/SIS/MEIS/BEIS bits clear, CIM/SIM/MEIM bits toggle
uint32_t ReadCtrl();
void WriteCtrl(uint32_t value);
uint32_t ReadPcr();
void WritePcr(uint32_t value);

// Called after every transfer of a channel ends; null for none. (The end is
// then raised to the kernel's DMA-end handlers: Host::Intc::RaiseDmac.)
using EndHook = void (*)(int channel);
void SetEndHook(EndHook hook);

// Resets the DMA controller, both VIFs, both VUs and the GIF (not the
// microprogram registry or the attached GS).
void ResetAll();

}  // namespace Host::Dma
