#include "platform/vif/Vif.h"

#include <gtest/gtest.h>

#include <array>

#include "platform/dma/HwRegs.h"
#include "platform/dma/tests/HwTestKit.h"

using namespace HwTest;
namespace Vu = Host::Vu;
using Host::Vif::Vif1;
using Lanes = std::array<uint32_t, 4>;

namespace {

Lanes Q(const Vu::Qword& q) { return {q.u[0], q.u[1], q.u[2], q.u[3]}; }

class VifTest : public HwFixture {
 protected:
  // Feeds the words written so far, all at once or one word at a time.
  bool Feed(Host::Vif::Vif& vif, const Writer& w, bool wordByWord = false) {
    EXPECT_EQ(w.Bytes() % 4, 0u);
    if (!wordByWord) return vif.Feed(w.Base(), w.Bytes() / 4, 0);
    for (uint32_t k = 0; k < w.Bytes() / 4; ++k) {
      if (!vif.Feed(w.Base() + 4 * k, 1, k & 3)) return false;
    }
    return true;
  }
  // Puts a registered program's image into the unit's micro memory through its VIF.
  void Upload(Host::Vif::Vif& vif, const char* name, uint32_t n) {
    uint8_t* img = arena.Alloc(uint32_t(Vu::ImageBytes(n)));
    Vu::WriteImage(img, name, n);
    uint64_t tag;
    std::memcpy(&tag, img, 8);
    ASSERT_TRUE(vif.Feed(img + 8, 2, 2));
    ASSERT_TRUE(vif.Feed(img + 16, (tag & 0xFFFF) * 4, 0));
  }
};

struct UnpackCase {
  uint32_t fmt;
  bool usn;
  std::vector<uint8_t> data;  // two elements
  Lanes q0, q1;
};

TEST_F(VifTest, UnpackFormats) {
  auto le32 = [](std::initializer_list<uint32_t> ws) {
    std::vector<uint8_t> b;
    for (uint32_t w : ws)
      for (int k = 0; k < 4; ++k) b.push_back(uint8_t(w >> (8 * k)));
    return b;
  };
  const uint32_t m1 = 0xFFFFFFFFu;
  const UnpackCase cases[] = {
      {0, false, le32({0x11111111, 0xFFFFFFFE}), {0x11111111, 0x11111111, 0x11111111, 0x11111111},
       {0xFFFFFFFE, 0xFFFFFFFE, 0xFFFFFFFE, 0xFFFFFFFE}},
      {1, false, {0x01, 0x80, 0xFF, 0x7F}, {0xFFFF8001, 0xFFFF8001, 0xFFFF8001, 0xFFFF8001},
       {0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF}},
      {1, true, {0x01, 0x80, 0xFF, 0x7F}, {0x8001, 0x8001, 0x8001, 0x8001}, {0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF}},
      {2, false, {0x80, 0x7F}, {0xFFFFFF80, 0xFFFFFF80, 0xFFFFFF80, 0xFFFFFF80}, {0x7F, 0x7F, 0x7F, 0x7F}},
      {2, true, {0x80, 0x7F}, {0x80, 0x80, 0x80, 0x80}, {0x7F, 0x7F, 0x7F, 0x7F}},
      {4, false, le32({1, 2, 3, 4}), {1, 2, 0, 0}, {3, 4, 0, 0}},
      {5, false, {0xFF, 0xFF, 2, 0, 3, 0, 0x00, 0x80}, {m1, 2, 0, 0}, {3, 0xFFFF8000, 0, 0}},
      {5, true, {0xFF, 0xFF, 2, 0, 3, 0, 0x00, 0x80}, {0xFFFF, 2, 0, 0}, {3, 0x8000, 0, 0}},
      {6, false, {0xFF, 1, 2, 0x80}, {m1, 1, 0, 0}, {2, 0xFFFFFF80, 0, 0}},
      {6, true, {0xFF, 1, 2, 0x80}, {0xFF, 1, 0, 0}, {2, 0x80, 0, 0}},
      {8, false, le32({1, 2, 3, 4, 5, 6}), {1, 2, 3, 0}, {4, 5, 6, 0}},
      {9, false, {0xFF, 0xFF, 1, 0, 2, 0, 3, 0, 4, 0, 0, 0x80}, {m1, 1, 2, 0}, {3, 4, 0xFFFF8000, 0}},
      {10, false, {0xFF, 1, 2, 3, 4, 0x80}, {m1, 1, 2, 0}, {3, 4, 0xFFFFFF80, 0}},
      {10, true, {0xFF, 1, 2, 3, 4, 0x80}, {0xFF, 1, 2, 0}, {3, 4, 0x80, 0}},
      {12, false, le32({1, 2, 3, 4, 5, 6, 7, 8}), {1, 2, 3, 4}, {5, 6, 7, 8}},
      {13, false, {0xFF, 0xFF, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 0, 0x80}, {m1, 1, 2, 3}, {4, 5, 6, 0xFFFF8000}},
      {13, true, {0xFF, 0xFF, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 0, 0x80}, {0xFFFF, 1, 2, 3}, {4, 5, 6, 0x8000}},
      {14, false, {0xFF, 1, 2, 3, 4, 5, 6, 0x80}, {m1, 1, 2, 3}, {4, 5, 6, 0xFFFFFF80}},
      {14, true, {0xFF, 1, 2, 3, 4, 5, 6, 0x80}, {0xFF, 1, 2, 3}, {4, 5, 6, 0x80}},
      {15, false, {0x1F, 0x80, 0xE0, 0x7F}, {0xF8, 0, 0, 0x80}, {0, 0xF8, 0xF8, 0}},
  };
  for (const UnpackCase& c : cases) {
    for (bool split : {false, true}) {
      Vu::Vu1().Reset();
      Vif1().Reset();
      arena.Reset();
      Writer w(arena.Alloc(128));
      w.W(Unpack(c.fmt, 2, 10, false, c.usn)).Put(c.data.data(), c.data.size()).Pad(4);
      w.W(Vif(kMark, 0, 0x1234));  // found right after the padding
      ASSERT_TRUE(Feed(Vif1(), w, split));
      SCOPED_TRACE(testing::Message() << "format " << c.fmt << " usn " << c.usn << " split " << split);
      EXPECT_EQ(Q(Vu::Vu1().Mem(10)), c.q0);
      EXPECT_EQ(Q(Vu::Vu1().Mem(11)), c.q1);
      EXPECT_EQ(Vif1().Mark(), 0x1234u);
      EXPECT_FALSE(Vif1().Busy());
    }
  }
}

TEST_F(VifTest, WriteMaskSelectsDataRowColumnOrProtectionPerCycle) {
  for (uint32_t k = 0; k < 5; ++k)
    for (int l = 0; l < 4; ++l) Vu::Vu1().Mem(k).u[l] = 0xEEEEEEEE;
  Writer w(arena.Alloc(256));
  w.W(Vif(kStcycl, 0, 0x0404));
  w.W(Vif(kStrow)).W(100).W(101).W(102).W(103);
  w.W(Vif(kStcol)).W(200).W(201).W(202).W(203);
  // Cycle 0: data, row, column, protect; cycle 1: protect, column, row, data; cycle 2: data; cycle 3: row.
  w.W(Vif(kStmask)).W(0x55001BE4);
  w.W(Unpack(12, 5, 0, false, false, true));
  for (uint32_t k = 1; k <= 20; ++k) w.W(k);
  ASSERT_TRUE(Feed(Vif1(), w));
  const uint32_t E = 0xEEEEEEEE;
  EXPECT_EQ(Q(Vu::Vu1().Mem(0)), (Lanes{1, 101, 200, E}));
  EXPECT_EQ(Q(Vu::Vu1().Mem(1)), (Lanes{E, 201, 102, 8}));
  EXPECT_EQ(Q(Vu::Vu1().Mem(2)), (Lanes{9, 10, 11, 12}));
  EXPECT_EQ(Q(Vu::Vu1().Mem(3)), (Lanes{100, 101, 102, 103}));
  EXPECT_EQ(Q(Vu::Vu1().Mem(4)), (Lanes{17, 101, 200, E}));  // the fifth write is cycle 0 again
  // The mask applies only to the masked form of UNPACK.
  Writer u(arena.Alloc(64));
  u.W(Unpack(12, 1, 3)).W(1).W(2).W(3).W(4);
  ASSERT_TRUE(Feed(Vif1(), u));
  EXPECT_EQ(Q(Vu::Vu1().Mem(3)), (Lanes{1, 2, 3, 4}));
}

TEST_F(VifTest, AdditionModes) {
  Writer w(arena.Alloc(256));
  w.W(Vif(kStrow)).W(10).W(20).W(30).W(40);
  w.W(Vif(kStmod, 0, 1)).W(Unpack(12, 1, 0)).W(1).W(2).W(3).W(4);   // offset: data + row
  w.W(Vif(kStmod, 0, 2)).W(Unpack(12, 2, 1)).W(1).W(1).W(1).W(1).W(2).W(2).W(2).W(2);  // difference
  w.W(Vif(kStmod, 0, 0));
  ASSERT_TRUE(Feed(Vif1(), w));
  EXPECT_EQ(Q(Vu::Vu1().Mem(0)), (Lanes{11, 22, 33, 44}));
  EXPECT_EQ(Q(Vu::Vu1().Mem(1)), (Lanes{11, 21, 31, 41}));
  EXPECT_EQ(Q(Vu::Vu1().Mem(2)), (Lanes{13, 23, 33, 43}));
  EXPECT_EQ(Host::Hw::VIF1_MODE, 0u);
  EXPECT_EQ(Vif1().Read(Host::Vif::kR0), 13u);
}

TEST_F(VifTest, WriteCyclesSkipAndFill) {
  for (uint32_t k = 0; k < 8; ++k) Vu::Vu1().Mem(k).u[0] = 0xEEEE;
  // Skipping: CL 4, WL 2 writes qwords 0, 1, 4, 5.
  Writer w(arena.Alloc(256));
  w.W(Vif(kStcycl, 0, 0x0204)).W(Unpack(0, 4, 0)).W(1).W(2).W(3).W(4).W(Vif(kMark, 0, 1));
  ASSERT_TRUE(Feed(Vif1(), w));
  uint32_t got[8];
  for (uint32_t k = 0; k < 8; ++k) got[k] = Vu::Vu1().Mem(k).u[0];
  EXPECT_EQ(std::vector<uint32_t>(got, got + 8), (std::vector<uint32_t>{1, 2, 0xEEEE, 0xEEEE, 3, 4, 0xEEEE, 0xEEEE}));
  EXPECT_EQ(Vif1().Mark(), 1u);
  // Filling: CL 1, WL 3 takes data for every third write and the row for the others.
  Writer f(arena.Alloc(256));
  f.W(Vif(kStrow)).W(7).W(7).W(7).W(7);
  f.W(Vif(kStcycl, 0, 0x0301)).W(Unpack(0, 6, 0)).W(50).W(60).W(Vif(kMark, 0, 2));
  ASSERT_TRUE(Feed(Vif1(), f, true));
  for (uint32_t k = 0; k < 6; ++k) got[k] = Vu::Vu1().Mem(k).u[1];
  EXPECT_EQ(std::vector<uint32_t>(got, got + 6), (std::vector<uint32_t>{50, 7, 7, 60, 7, 7}));
  EXPECT_EQ(Vif1().Mark(), 2u);
}

uint32_t g_seenVi1[4], g_seenTop[4], g_seenItop[4], g_seenData[4];
int g_nCalls;
void Record(Vu::Unit& vu) {
  g_seenVi1[g_nCalls] = vu.vi[1];
  g_seenTop[g_nCalls] = vu.Top();
  g_seenItop[g_nCalls] = vu.Itop();
  g_seenData[g_nCalls] = vu.Mem(vu.vi[1] + 2).u[0];
  ++g_nCalls;
}

TEST_F(VifTest, DoubleBufferAlternatesAcrossMscal) {
  ASSERT_TRUE(Vu::RegisterProgram("db.vu1", 8, {{4, Record}}));
  Upload(Vif1(), "db.vu1", 8);
  g_nCalls = 0;
  Writer w(arena.Alloc(256));
  w.W(Vif(kBase, 0, 28)).W(Vif(kOffset, 0, 498));
  w.W(Vif(kItop, 0, 5)).W(Unpack(0, 1, 2, true)).W(111).W(Vif(kMscal, 0, 4));
  w.W(Unpack(0, 1, 2, true)).W(222).W(Vif(kMscal, 0, 4));
  w.W(Unpack(0, 1, 2, true)).W(333).W(Vif(kMscalf, 0, 4));
  ASSERT_TRUE(Feed(Vif1(), w));
  ASSERT_EQ(g_nCalls, 3);
  EXPECT_EQ(std::vector<uint32_t>(g_seenVi1, g_seenVi1 + 3), (std::vector<uint32_t>{28, 526, 28}));
  EXPECT_EQ(std::vector<uint32_t>(g_seenTop, g_seenTop + 3), (std::vector<uint32_t>{28, 526, 28}));
  EXPECT_EQ(std::vector<uint32_t>(g_seenData, g_seenData + 3), (std::vector<uint32_t>{111, 222, 333}));
  EXPECT_EQ(g_seenItop[0], 5u);
  EXPECT_EQ(Host::Hw::VIF1_TOPS, 526u);
  EXPECT_TRUE(Host::Hw::VIF1_STAT & Host::Vif::kStatDbf);
  // OFFSET starts again from BASE.
  Writer o(arena.Alloc(16));
  o.W(Vif(kOffset, 0, 498));
  ASSERT_TRUE(Feed(Vif1(), o));
  EXPECT_EQ(Host::Hw::VIF1_TOPS, 28u);
  EXPECT_FALSE(Host::Hw::VIF1_STAT & Host::Vif::kStatDbf);
}

int ResumeHandler(int) {
  g_seenData[g_nCalls++] = Host::Hw::VIF1_MARK;
  Host::Hw::VIF1_FBRST = Host::Vif::kFbrstStc;
  return -1;
}
int SilentHandler(int) {
  ++g_nCalls;
  return 0;
}

TEST_F(VifTest, InterruptBitStallsUntilAHandlerResumes) {
  AddIntcHandler(INTC_VIF1, ResumeHandler, 0);
  EnableIntc(INTC_VIF1);
  g_nCalls = 0;
  Writer w(arena.Alloc(64));
  w.W(Vif(kMark, 0, 0x8001)).W(Vif(kNop, 0, 0, true)).W(Vif(kMark, 0, 0x8FFF)).W(Vif(kNop, 0, 0, true));
  w.W(Unpack(0, 1, 0, false, false, false) | 0x80000000u).W(42).W(Vif(kMark, 0, 3));  // interrupt after the data
  ASSERT_TRUE(Feed(Vif1(), w));
  ASSERT_EQ(g_nCalls, 3);
  EXPECT_EQ(g_seenData[0], 0x8001u);
  EXPECT_EQ(g_seenData[1], 0x8FFFu);
  EXPECT_EQ(g_seenData[2], 0x8FFFu);
  EXPECT_EQ(Vu::Vu1().Mem(0).u[0], 42u);
  EXPECT_EQ(Vif1().Mark(), 3u);

  // VIF1_ERR.MII turns the interrupt bit off.
  Host::Hw::VIF1_ERR = Host::Vif::kErrMii;
  g_nCalls = 0;
  Writer m(arena.Alloc(16));
  m.W(Vif(kNop, 0, 0, true));
  ASSERT_TRUE(Feed(Vif1(), m));
  EXPECT_EQ(g_nCalls, 0);
}

TEST_F(VifTest, UnansweredInterruptStopsTheStream) {
  Writer w(arena.Alloc(64));
  w.W(Vif(kMark, 0, 0x8002)).W(Vif(kNop, 0, 0, true)).W(Vif(kMark, 0, 5));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Feed(Vif1(), w));  // no handler enabled
  AddIntcHandler(INTC_VIF1, SilentHandler, 0);
  EnableIntc(INTC_VIF1);
  g_nCalls = 0;
  EXPECT_FALSE(Feed(Vif1(), w));  // a handler that does not resume
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_nCalls, 1);
  EXPECT_EQ(Vif1().Mark(), 0x8002u);  // the MARK after the stall was not reached
  EXPECT_NE(err.find("vif1: interrupt"), std::string::npos) << err;
  EXPECT_EQ(Host::Diag::Count(), 2u);
  // The VIF takes new work afterwards.
  Writer n(arena.Alloc(16));
  n.W(Vif(kMark, 0, 6));
  EXPECT_TRUE(Feed(Vif1(), n));
  EXPECT_EQ(Vif1().Mark(), 6u);
  EXPECT_FALSE(Host::Hw::VIF1_STAT & Host::Vif::kStatVis);
}

TEST_F(VifTest, MalformedStreamsAreDiagnosed) {
  struct Bad {
    std::vector<uint32_t> words;
    bool vif0;
    const char* text;
  } cases[] = {
      {{Vif(0x08)}, false, "vif1: invalid VIF code 0x08000000"},
      {{Vif(0x60 | 3, 1, 0)}, false, "invalid VIF code 0x63010000"},  // S-5 does not exist
      {{0, 0, 0, Vif(kDirect, 0, 1)}, true, "vif0: invalid VIF code 0x50000001"},
      {{0, Vif(kDirect, 0, 1)}, false, "DIRECT at word 1"},
      {{Vif(kMpg, 1, 0)}, false, "MPG at word 0"},
      {{Vif(kMscal, 0, 0)}, false, "vu1: MSCAL 0: no microprogram image"},
      {{Vif(kMscnt)}, false, "vu1: MSCNT: the last routine left no place to continue"},
  };
  for (const Bad& b : cases) {
    Writer w(arena.Alloc(64));
    for (uint32_t v : b.words) w.W(v);
    w.W(Vif(kMark, 0, 0x77));
    Host::Vif::Vif& vif = b.vif0 ? Host::Vif::Vif0() : Vif1();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Feed(vif, w)) << b.text;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(b.text), std::string::npos) << err;
    EXPECT_NE(vif.Mark(), 0x77u) << b.text;
    EXPECT_FALSE(vif.Busy());
  }
  // With VIF1_ERR.ME1 an invalid code is passed over.
  Host::Hw::VIF1_ERR = Host::Vif::kErrMe1;
  Writer w(arena.Alloc(16));
  w.W(Vif(0x08)).W(Vif(kMark, 0, 0x78));
  EXPECT_TRUE(Feed(Vif1(), w));
  EXPECT_EQ(Vif1().Mark(), 0x78u);
}

TEST_F(VifTest, DirectFeedsPath2AndAStreamMaySplitAnywhere) {
  ASSERT_TRUE(Vu::RegisterProgram("kick.vu1", 4, {{2, [](Vu::Unit& vu) { vu.Xgkick(vu.vi[1]); }}}));
  uint8_t* img = arena.Alloc(uint32_t(Vu::ImageBytes(4)));
  Vu::WriteImage(img, "kick.vu1", 4, false);
  auto build = [&](Writer& w) {
    w.W(Vif(kStcycl, 0, 0x0404)).W(Vif(kBase, 0, 28)).W(Vif(kOffset, 0, 498)).W(Vif(kNop));
    w.Put(img + 8, Vu::ImageBytes(4, false) - 8);                  // NOP, MPG and the instructions
    w.Pad(16).W(Vif(kNop)).W(Vif(kNop)).W(Vif(kNop)).W(Vif(kDirect, 0, 2));  // a PATH2 packet
    w.Tag(MakeGifTag(1, true, 0, {0xE})).D(0x1).D(0x3F);
    w.W(Vif(kStrow)).W(0).W(0).W(FloatBits(1.0f)).W(0);
    w.W(Vif(kStmask)).W(0x50505050);                                 // z, w from the row
    w.W(Unpack(12, 1, 0, true)).Tag(MakeGifTag(3, true, 0, {0x3}));  // tag at TOPS
    w.W(Unpack(9, 3, 1, true, false, true));                        // V3-16 masked UVs
    for (int k = 0; k < 3; ++k) w.H(uint16_t(k + 1)).H(uint16_t(-k)).H(0x7777);
    w.Pad(4).W(Vif(kMscal, 0, 2));
    w.Pad(16).W(Vif(kNop)).W(Vif(kNop)).W(Vif(kNop)).W(Vif(kDirect, 0, 2));
    w.Tag(MakeGifTag(1, true, 0, {0xE})).D(0x2).D(0x3F);
  };
  Writer w(arena.Alloc(256));
  build(w);
  ASSERT_TRUE(Feed(Vif1(), w));
  std::vector<std::pair<uint32_t, uint64_t>> want = {
      {0x3F, 1}, {0x03, 1}, {0x03, 2 | uint64_t(0x3FFF) << 16}, {0x03, 3 | uint64_t(0x3FFE) << 16}, {0x3F, 2}};
  EXPECT_EQ(gs.Regs(), want);
  Vu::Qword mem[1024];
  std::memcpy(static_cast<void*>(mem), Vu::Vu1().Data(), sizeof mem);
  EXPECT_EQ(Vu::Vu1().Mem(29).u[2], FloatBits(1.0f));

  // The same stream fed one word at a time gives the same result.
  Host::Dma::ResetAll();
  RecordingGs again;
  Host::Gif::SetGs(&again);
  ASSERT_TRUE(Feed(Vif1(), w, true));
  EXPECT_EQ(again.Regs(), want);
  EXPECT_EQ(std::memcmp(mem, Vu::Vu1().Data(), sizeof mem), 0);
  Host::Gif::SetGs(&gs);
}

}  // namespace
