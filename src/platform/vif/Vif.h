// VIF0 and VIF1 command interpreters.
//
// DMA channels 0 and 1 feed their VIF 32-bit words: the upper half of a DMA
// tag when tag transfer is on, then the tag's data. A VIF code (IMMEDIATE bits
// 0-15, NUM 16-23, CMD 24-30, interrupt bit 31) and its data may be split
// across any number of feeds; the VIF keeps its place between them, also
// between DMA transfers.
//
// Work started by a code happens at once: UNPACK writes VU data memory, MPG
// micro memory, MSCAL/MSCALF/MSCNT run the VU routine to its end, DIRECT
// hands its data to GIF PATH2; the FLUSH codes have nothing to wait for.
//
// A code with the interrupt bit (unless VIFn_ERR.MII is set) stalls the VIF
// once it has been carried out and raises its interrupt (INTC cause VIF0 or
// VIF1): the handlers run on the spot, and the stream goes on if one of them
// wrote STC to VIFn_FBRST. Otherwise, as for an unknown code, a misaligned
// MPG or DIRECT, or a microprogram call that cannot run, the VIF prints a
// diagnostic ("vif0:"/"vif1:"), forgets the command in hand and reports the
// stream as stopped.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Host::Vu {
class Unit;
union Qword;
}

namespace Host::Vif {

// Register offsets from VIF0 (0x10003800) or VIF1 (0x10003C00).
enum RegOffset : uint32_t {
  kStat = 0x00, kFbrst = 0x10, kErr = 0x20, kMark = 0x30, kCycle = 0x40, kMode = 0x50, kNum = 0x60, kMask = 0x70,
  kCode = 0x80, kItops = 0x90, kBase = 0xA0, kOfst = 0xB0, kTops = 0xC0, kItop = 0xD0, kTop = 0xE0,
  kR0 = 0x100, kR1 = 0x110, kR2 = 0x120, kR3 = 0x130, kC0 = 0x140, kC1 = 0x150, kC2 = 0x160, kC3 = 0x170
};

// VIFn_STAT bits.
constexpr uint32_t kStatVpsData = 1u << 0;  // a command waits for data
constexpr uint32_t kStatMrk = 1u << 6;
constexpr uint32_t kStatDbf = 1u << 7;
constexpr uint32_t kStatVss = 1u << 8;
constexpr uint32_t kStatVfs = 1u << 9;
constexpr uint32_t kStatVis = 1u << 10;
constexpr uint32_t kStatInt = 1u << 11;
constexpr uint32_t kStatEr1 = 1u << 13;
// VIFn_FBRST bits.
constexpr uint32_t kFbrstRst = 1u << 0, kFbrstFbk = 1u << 1, kFbrstStp = 1u << 2, kFbrstStc = 1u << 3;
// VIFn_ERR bits.
constexpr uint32_t kErrMii = 1u << 0, kErrMe0 = 1u << 1, kErrMe1 = 1u << 2;

class Vif {
 public:
  Vif(int index, Vu::Unit& vu);
  Vif(const Vif&) = delete;
  Vif& operator=(const Vif&) = delete;

  // Feeds nWords 32-bit words; startPos is the place of the first word in
  // its qword (0-3; a DMA tag's upper half starts at 2). False when the
  // stream stopped (diagnosed); the VIF then waits for a new command.
  bool Feed(const void* words, size_t nWords, unsigned startPos);

  uint32_t Read(uint32_t offset) const;
  void Write(uint32_t offset, uint32_t value);

  int Index() const { return index_; }
  uint32_t Mark() const { return mark_; }
  uint32_t Tops() const { return tops_; }
  uint32_t Top() const { return top_; }
  bool Dbf() const { return dbf_; }
  // A command has been read and waits for (more of) its data.
  bool Busy() const { return state_ != kIdle; }

  // Clears the registers and any command in hand (FBRST.RST).
  void Reset();

 private:
  enum State : uint8_t { kIdle, kOperands, kUnpack, kMpg, kDirect };
  using UnpackFn = size_t (Vif::*)(const uint8_t* p, size_t avail);
  template <unsigned kFmt, bool kMasked>
  size_t Unpack(const uint8_t* p, size_t avail);
  static const UnpackFn kUnpackFns[32];

  bool Command(uint32_t code, unsigned pos);
  bool StartUnpack(uint32_t code);
  bool RunProgram(uint32_t cmd, uint32_t imm);
  bool Complete();
  bool Fail();
  const char* Name() const { return index_ ? "vif1" : "vif0"; }

  int index_;
  Vu::Unit& vu_;

  // Registers.
  uint32_t stat_ = 0, err_ = 0, mark_ = 0, cycle_ = 0, mode_ = 0, mask_ = 0, code_ = 0;
  uint32_t itops_ = 0, itop_ = 0, base_ = 0, ofst_ = 0, tops_ = 0, top_ = 0;
  bool dbf_ = false;
  uint32_t row_[4] = {}, col_[4] = {};

  // The command in hand.
  State state_ = kIdle;
  bool irq_ = false;
  uint32_t cmd_ = 0;
  uint32_t opWords_ = 0, opGot_ = 0;
  uint32_t op_[4] = {};
  // UNPACK
  UnpackFn unpackFn_ = nullptr;
  uint32_t elemBytes_ = 0;
  uint32_t bytesLeft_ = 0;   // data bytes still to come, padding included
  uint32_t writesLeft_ = 0;
  uint32_t addr_ = 0, cyc_ = 0, cl_ = 0, wl_ = 0, skip_ = 1;
  bool usn_ = false;
  uint8_t carry_[16] = {};
  uint32_t carryLen_ = 0;
  // MPG: byte offset into micro memory; DIRECT: qwords left
  uint32_t microOff_ = 0;
  uint32_t directLeft_ = 0;
};

Vif& Vif0();
Vif& Vif1();

}  // namespace Host::Vif
