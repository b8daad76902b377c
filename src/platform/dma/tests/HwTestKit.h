// Test helpers for the DMA/VIF/VU/GIF stand-ins: packets written word by word
// from the hardware layouts, a bump arena in console main memory, and a GS
// that records what reaches it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/diag/Diag.h"
#include "platform/dma/Dma.h"
#include "platform/gif/Gif.h"
#include "platform/gif/GsPort.h"
#include "platform/kernel/Intc.h"
#include "platform/mem/Memory.h"
#include "platform/vu/Vu.h"

namespace HwTest {

// ---- encodings ----
enum TagId : uint32_t { kRefe = 0, kCnt = 1, kNext = 2, kRef = 3, kRefs = 4, kCall = 5, kRet = 6, kEnd = 7 };

inline uint64_t DmaTag(TagId id, uint32_t qwc, uint32_t addr = 0, bool irq = false) {
  return uint64_t(qwc & 0xFFFF) | uint64_t(id) << 28 | uint64_t(irq) << 31 | uint64_t(addr) << 32;
}
inline uint32_t Vif(uint32_t cmd, uint32_t num = 0, uint32_t imm = 0, bool irq = false) {
  return (cmd & 0x7F) << 24 | (num & 0xFF) << 16 | (imm & 0xFFFF) | (irq ? 0x80000000u : 0);
}
// UNPACK: fmt = vn * 4 + vl (0 S-32 ... 15 V4-5).
inline uint32_t Unpack(uint32_t fmt, uint32_t num, uint32_t addr, bool flg = false, bool usn = false,
                       bool masked = false) {
  return Vif(0x60 | (masked ? 0x10 : 0) | fmt, num, (addr & 0x3FF) | (usn ? 0x4000 : 0) | (flg ? 0x8000 : 0));
}
enum VifCmd : uint32_t {
  kNop = 0x00, kStcycl = 0x01, kOffset = 0x02, kBase = 0x03, kItop = 0x04, kStmod = 0x05, kMskpath3 = 0x06,
  kMark = 0x07, kFlushe = 0x10, kFlush = 0x11, kFlusha = 0x13, kMscal = 0x14, kMscalf = 0x15, kMscnt = 0x17,
  kStmask = 0x20, kStrow = 0x30, kStcol = 0x31, kMpg = 0x4A, kDirect = 0x50, kDirectHl = 0x51
};

struct GifTag {
  uint64_t lo, hi;
};
// regs: descriptors in order (first in bits 64-67).
inline GifTag MakeGifTag(uint32_t nloop, bool eop, uint32_t flg, std::vector<uint32_t> regs, bool pre = false,
                         uint32_t prim = 0) {
  GifTag t;
  t.lo = uint64_t(nloop & 0x7FFF) | uint64_t(eop) << 15 | uint64_t(pre) << 46 | uint64_t(prim & 0x7FF) << 47 |
         uint64_t(flg & 3) << 58 | uint64_t(regs.size() & 0xF) << 60;
  t.hi = 0;
  for (size_t k = 0; k < regs.size(); ++k) t.hi |= uint64_t(regs[k] & 0xF) << (4 * k);
  return t;
}

// ---- memory ----
// A bump arena in console main memory (cleared by Reset).
class Arena {
 public:
  explicit Arena(uint32_t offset = 0x00100000u, uint32_t size = 0x00400000u)
      : base_(Host::Mem::MainMemory() + offset), size_(size) {}
  uint8_t* Alloc(uint32_t bytes) {
    used_ = (used_ + 15u) & ~15u;
    uint8_t* p = base_ + used_;
    used_ += bytes;
    EXPECT_LE(used_, size_);
    std::memset(p, 0, bytes);
    return p;
  }
  void Reset() { used_ = 0; }

 private:
  uint8_t* base_;
  uint32_t size_;
  uint32_t used_ = 0;
};

// The DMA address of a pointer.
inline uint32_t Dma(const void* p) {
  uint32_t a = 0;
  EXPECT_TRUE(Host::Dma::DmaAddress(p, a));
  return a;
}

// Appends 32-bit words, 64-bit words and qwords to a buffer in console memory.
class Writer {
 public:
  explicit Writer(uint8_t* at) : base_(at), cur_(at) {}
  Writer& W(uint32_t v) { return Put(&v, 4); }
  Writer& D(uint64_t v) { return Put(&v, 8); }
  Writer& F(float v) { return Put(&v, 4); }
  Writer& H(uint16_t v) { return Put(&v, 2); }
  Writer& B(uint8_t v) { return Put(&v, 1); }
  Writer& Tag(const GifTag& t) { return D(t.lo).D(t.hi); }
  // A DMA tag followed by its two VIF words.
  Writer& DTag(TagId id, uint32_t qwc, uint32_t addr = 0, uint32_t vif0 = 0, uint32_t vif1 = 0, bool irq = false) {
    return D(DmaTag(id, qwc, addr, irq)).W(vif0).W(vif1);
  }
  Writer& Put(const void* p, size_t n) {
    std::memcpy(cur_, p, n);
    cur_ += n;
    return *this;
  }
  // Zero words up to the next multiple of `align` bytes.
  Writer& Pad(uint32_t align = 16) {
    while ((cur_ - base_) % align) *cur_++ = 0;
    return *this;
  }
  uint8_t* Here() const { return cur_; }
  uint8_t* Base() const { return base_; }
  uint32_t Bytes() const { return uint32_t(cur_ - base_); }

 private:
  uint8_t* base_;
  uint8_t* cur_;
};

// ---- the recording GS ----
struct GsEvent {
  bool image;
  uint32_t reg;
  uint64_t value;
  std::vector<uint8_t> data;
};

class RecordingGs : public Host::GsPort {
 public:
  void WriteRegister(uint32_t reg, uint64_t value) override { events.push_back({false, reg, value, {}}); }
  void WriteImage(const void* data, size_t bytes) override {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    events.push_back({true, 0, 0, std::vector<uint8_t>(p, p + bytes)});
  }
  // Register writes only, as (reg, value) pairs.
  std::vector<std::pair<uint32_t, uint64_t>> Regs() const {
    std::vector<std::pair<uint32_t, uint64_t>> r;
    for (const auto& e : events)
      if (!e.image) r.emplace_back(e.reg, e.value);
    return r;
  }
  std::vector<uint8_t> Image() const {
    std::vector<uint8_t> r;
    for (const auto& e : events)
      if (e.image) r.insert(r.end(), e.data.begin(), e.data.end());
    return r;
  }
  std::vector<GsEvent> events;
};

// Resets the devices, the interrupt controller, the registry and the
// diagnostics, and attaches a recording GS.
class HwFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Dma::ResetAll();
    Host::Intc::Reset();
    Host::Vu::ClearPrograms();
    Host::Diag::Clear();
    Host::Gif::SetGs(&gs);
  }
  void TearDown() override {
    Host::Gif::SetGs(nullptr);
    Host::Intc::Reset();
  }
  RecordingGs gs;
  Arena arena;
};

inline uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

}  // namespace HwTest
