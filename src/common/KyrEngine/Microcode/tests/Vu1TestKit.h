// Test helpers for the VU1 programs: VIF1 streams written word by word from
// the packet layouts, sent through DMA channel 1 to VIF1 and VU1, whose GIF
// output reaches a recording GS.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "common/KyrEngine/Microcode/KyrMicrocode.h"
#include "platform/dma/tests/HwTestKit.h"

namespace Vu1Test {

using namespace HwTest;

constexpr uint32_t kFloat1 = 0x3F800000u;
// STMASK values (the same for all four cycles).
constexpr uint32_t kMaskXYDataZWRow = 0x50505050u;
constexpr uint32_t kMaskXYZDataWRow = 0x40404040u;
constexpr uint32_t kMaskXYDataZRowWProtect = 0xD0D0D0D0u;
// UNPACK formats (vn * 4 + vl).
enum Fmt : uint32_t { S32 = 0, S16 = 1, S8 = 2, V2_32 = 4, V2_16 = 5, V3_32 = 8, V3_16 = 9, V4_32 = 12, V4_8 = 14 };
// GS registers.
enum GsReg : uint32_t { PRIM = 0, RGBAQ = 1, ST = 2, UV = 3, XYZF2 = 4, XYZ2 = 5, XYZF3 = 0xC, XYZ3 = 0xD };

// A VIF1 stream: one CNT tag (VIF words NOP, NOP) over the words, then END.
class Stream {
 public:
  explicit Stream(Arena& arena, uint32_t bytes = 64 * 1024) : w_(arena.Alloc(bytes)) { w_.D(0).W(0).W(0); }
  Stream& W(uint32_t v) { w_.W(v); return *this; }
  Stream& F(float v) { w_.F(v); return *this; }
  Stream& D(uint64_t v) { w_.D(v); return *this; }
  Stream& H(uint16_t v) { w_.H(v); return *this; }
  Stream& B(uint8_t v) { w_.B(v); return *this; }
  Stream& Tag(const GifTag& t) { w_.Tag(t); return *this; }
  // Zero (VIF NOP) words up to a 4-byte or 16-byte boundary.
  Stream& Pad(uint32_t align = 4) { w_.Pad(align); return *this; }
  Stream& Code(uint32_t cmd, uint32_t num = 0, uint32_t imm = 0) { return W(Vif(cmd, num, imm)); }
  Stream& Unpack(uint32_t fmt, uint32_t num, uint32_t addr, bool tops, bool usn = false, bool masked = false) {
    return W(HwTest::Unpack(fmt, num, addr, tops, usn, masked));
  }
  Stream& Strow(float x, float y, float z, float w) { return Code(kStrow).F(x).F(y).F(z).F(w); }
  Stream& Strow(uint32_t x, uint32_t y, uint32_t z, uint32_t w) { return Code(kStrow).W(x).W(y).W(z).W(w); }
  Stream& Stmask(uint32_t m) { return Code(kStmask).W(m); }
  Stream& Mscal(uint32_t entry) { return Code(kMscal, 0, entry); }
  Stream& DoubleBuffer(uint32_t base, uint32_t offset) {
    return Code(HwTest::kBase, 0, base).Code(HwTest::kOffset, 0, offset);
  }
  // STCYCL 4/4, FLUSHE, UNPACK V4_32 of the qwords to an absolute address.
  Stream& Qwords(uint32_t addr, const std::vector<float>& f) {
    Code(kStcycl, 0, 0x0404).Code(kFlushe).Unpack(V4_32, uint32_t(f.size() / 4), addr, false);
    for (float v : f) F(v);
    return *this;
  }
  Stream& QwordsI(uint32_t addr, const std::vector<uint32_t>& u) {
    Code(kStcycl, 0, 0x0404).Code(kFlushe).Unpack(V4_32, uint32_t(u.size() / 4), addr, false);
    for (uint32_t v : u) W(v);
    return *this;
  }
  // Ends the stream and returns its chain.
  const void* Finish() {
    w_.Pad(16);
    const uint32_t qwc = (w_.Bytes() - 16) / 16;
    uint64_t tag = DmaTag(kCnt, qwc);
    std::memcpy(w_.Base(), &tag, 8);
    w_.DTag(kEnd, 0);
    return w_.Base();
  }

 private:
  Writer w_;
};

inline void SendVif1(const void* chain) {
  sceDmaChan* ch = sceDmaGetChan(1);
  ch->chcr.TTE = 1;
  ASSERT_EQ(sceDmaSend(ch, chain), 0);
}

class Vu1Fixture : public HwFixture {
 protected:
  void SetUp() override {
    HwFixture::SetUp();
    KyrEngine::GetKyrVu1MicroCode();
    ASSERT_TRUE(KyrEngine::RegisterKyrVu1MicroCode());
  }
  void Load(const void* program) { SendVif1(program); }
  Host::Vu::Qword& Mem(uint32_t qw) { return Host::Vu::Vu1().Mem(qw); }
  // The GS register writes with the given register numbers, in order.
  std::vector<std::pair<uint32_t, uint64_t>> Only(std::initializer_list<uint32_t> regs) const {
    std::vector<std::pair<uint32_t, uint64_t>> r;
    for (auto& e : gs.Regs())
      for (uint32_t g : regs)
        if (e.first == g) r.push_back(e);
    return r;
  }
};

// Fields of XYZF2/XYZF3 register values.
inline uint32_t X(uint64_t v) { return uint32_t(v & 0xFFFF); }
inline uint32_t Y(uint64_t v) { return uint32_t((v >> 16) & 0xFFFF); }
inline uint32_t Z(uint64_t v) { return uint32_t((v >> 32) & 0xFFFFFF); }
inline uint32_t Fog(uint64_t v) { return uint32_t(v >> 56); }
inline float Lo(uint64_t v) { float f; uint32_t u = uint32_t(v); std::memcpy(&f, &u, 4); return f; }
inline float Hi(uint64_t v) { float f; uint32_t u = uint32_t(v >> 32); std::memcpy(&f, &u, 4); return f; }

// An identity draw matrix through entry 38 (a DrawMatrixUpload packet) with
// translation (tx, ty).
inline void AddDrawMatrix(Stream& s, float sx = 1, float sy = 1, float tx = 0, float ty = 0) {
  s.Code(kStcycl, 0, 0x0404).Unpack(V4_32, 5, 0, true);
  s.Tag(MakeGifTag(0, true, 0, {}));
  const float m[16] = {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, tx, ty, 0, 1};
  for (float v : m) s.F(v);
  s.Mscal(KyrEngine::cMpgPipeDrawMatrixUpload);
}

}  // namespace Vu1Test
