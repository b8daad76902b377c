#include "platform/dma/Dma.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/dma/HwRegs.h"
#include "platform/dma/tests/HwTestKit.h"
#include "platform/vif/Vif.h"

using namespace HwTest;
namespace Hw = Host::Hw;
namespace Vu = Host::Vu;

namespace {

class DmaTest : public HwFixture {
 protected:
  // Three qwords that send "A+D TEXFLUSH = value" through VIF1 DIRECT: the
  // data of a tag when tag transfer is off.
  void Block(Writer& w, uint64_t value) {
    w.W(0).W(0).W(0).W(Vif(kDirect, 0, 2)).Tag(MakeGifTag(1, true, 0, {0xE})).D(value).D(0x3F);
  }
  uint8_t* BlockAt(uint64_t value) {
    uint8_t* p = arena.Alloc(48);
    Writer w(p);
    Block(w, value);
    return p;
  }
  // The TEXFLUSH values that reached the GS, in order.
  std::vector<uint64_t> Values() const {
    std::vector<uint64_t> v;
    for (auto& r : gs.Regs())
      if (r.first == 0x3F) v.push_back(r.second);
    return v;
  }
  std::string Stopped(sceDmaChan* ch, const void* chain) {
    testing::internal::CaptureStderr();
    EXPECT_NE(sceDmaSend(ch, chain), 0);
    return testing::internal::GetCapturedStderr();
  }
};

TEST_F(DmaTest, ChainWalkFollowsEveryTagAndTheCallStack) {
  uint8_t* b3 = BlockAt(3);
  uint8_t* b4 = BlockAt(4);
  uint8_t* b6 = BlockAt(6);
  uint8_t* b8 = BlockAt(8);
  uint8_t* t2 = arena.Alloc(256);
  uint8_t* s1 = arena.Alloc(64);
  uint8_t* s2 = arena.Alloc(128);
  uint8_t* t0 = arena.Alloc(256);
  Writer w(t0);
  w.DTag(kCnt, 3);
  Block(w, 1);
  w.DTag(kNext, 3, Dma(t2));
  Block(w, 2);
  Writer x(t2);
  x.DTag(kRef, 3, Dma(b3)).DTag(kRefs, 3, Dma(b4)).DTag(kCall, 3, Dma(s1));
  Block(x, 5);
  uint8_t* t5 = x.Here();
  x.DTag(kRefe, 3, Dma(b8)).DTag(kCnt, 3);
  Block(x, 99);  // after the end: never sent
  Writer y(s1);
  y.DTag(kCall, 0, Dma(s2)).DTag(kRet, 0);
  Writer z(s2);
  z.DTag(kRef, 3, Dma(b6)).DTag(kRet, 3);
  Block(z, 7);

  sceDmaChan* ch = sceDmaGetChan(1);
  ASSERT_EQ(ch, &Host::Dma::Channel(1));
  EXPECT_EQ(sceDmaSend(ch, t0), 0);
  EXPECT_EQ(Values(), (std::vector<uint64_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(Host::Diag::Count(), 0u);
  EXPECT_EQ(ch->chcr.STR, 0u);
  EXPECT_EQ(ch->chcr.ASP, 0u);
  EXPECT_EQ(ch->chcr.TAG, uint32_t(DmaTag(kRefe, 3) >> 16) & 0xFFFF);
  EXPECT_EQ(ch->tadr, Dma(t5) + 16);
  EXPECT_EQ(ch->madr, Dma(b8) + 48);
  EXPECT_EQ(Hw::D1_QWC, 0u);
  EXPECT_EQ(sceDmaSync(ch, 0, 0), 0);
  EXPECT_TRUE(Hw::D_STAT & 2u);
}

TEST_F(DmaTest, EndRetAndTagInterruptEndTheTransfer) {
  struct Case {
    TagId last;
    bool irq, tie;
    size_t sent;
  } cases[] = {{kEnd, false, false, 2}, {kRet, false, false, 2}, {kCnt, true, true, 2}, {kCnt, true, false, 3}};
  for (const Case& c : cases) {
    gs.events.clear();
    Writer w(arena.Alloc(256));
    w.DTag(kCnt, 3);
    Block(w, 1);
    w.DTag(c.last, 3, 0, 0, 0, c.irq);
    Block(w, 2);
    w.DTag(kEnd, 3);
    Block(w, 3);
    sceDmaChan* ch = sceDmaGetChan(1);
    ch->chcr.TIE = c.tie;
    EXPECT_EQ(sceDmaSend(ch, w.Base()), 0);
    EXPECT_EQ(Values().size(), c.sent) << c.last << " irq " << c.irq << " tie " << c.tie;
  }
}

TEST_F(DmaTest, MalformedChainsStopWithADiagnostic) {
  uint8_t* loop = arena.Alloc(16);
  Writer(loop).DTag(kNext, 0, Dma(loop));
  uint8_t* calls = arena.Alloc(64);
  Writer(calls).DTag(kCall, 0, Dma(calls) + 16).DTag(kCall, 0, Dma(calls) + 32).DTag(kCall, 0, Dma(calls) + 48);
  uint8_t* far = arena.Alloc(16);
  Writer(far).DTag(kRef, 4, 0x00001000);
  uint8_t* crooked = arena.Alloc(16);
  Writer(crooked).DTag(kNext, 0, Dma(crooked) + 8);
  uint8_t* vifBad = arena.Alloc(64);
  Writer vb(vifBad);
  vb.DTag(kCnt, 1).W(Vif(0x08)).W(0).W(0).W(0);
  vb.DTag(kEnd, 3);
  Block(vb, 1);

  sceDmaChan* ch = sceDmaGetChan(1);
  struct Case {
    const uint8_t* chain;
    const char* text;
  } cases[] = {
      {loop, "chain still going after"},
      {calls, "call at"},
      {far, "lies outside memory"},
      {crooked, "not on a 16-byte boundary"},
      {vifBad, "vif1: invalid VIF code"},
  };
  for (const Case& c : cases) {
    std::string err = Stopped(ch, c.chain);
    EXPECT_NE(err.find(c.text), std::string::npos) << err;
    EXPECT_NE(err.find("dma: channel 1"), std::string::npos) << err;
    EXPECT_EQ(ch->chcr.STR, 0u);
  }
  EXPECT_TRUE(Values().empty());
  // A pointer outside console memory is refused before anything starts.
  static_assert(sizeof(void*) == 8);
  std::string host(64, '\0');
  testing::internal::CaptureStderr();
  EXPECT_EQ(sceDmaSend(ch, host.data()), -1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("not console memory"), std::string::npos);
}

TEST_F(DmaTest, TagTransferPutsTheTagsUpperHalfIntoTheVifStream) {
  // A REF whose VIF words are STCYCL and the UNPACK of its data, and one whose
  // VIF words are FLUSH and DIRECT (a PATH2 upload in place).
  uint8_t* data = arena.Alloc(32);
  Writer(data).W(1).W(2).W(3).W(4).W(5).W(6).W(7).W(8);
  uint8_t* gif = arena.Alloc(32);
  Writer(gif).Tag(MakeGifTag(1, true, 0, {0xE})).D(9).D(0x3F);
  Writer w(arena.Alloc(64));
  w.DTag(kRef, 2, Dma(data), Vif(kStcycl, 0, 0x0404), Unpack(12, 2, 100));
  w.DTag(kRef, 2, Dma(gif), Vif(kFlush), Vif(kDirect, 0, 2));
  w.DTag(kEnd, 0, 0, Vif(kMark, 0, 0xBABE), Vif(kNop));
  sceDmaChan* ch = sceDmaGetChan(1);
  ch->chcr.TTE = 1;
  ASSERT_EQ(sceDmaSend(ch, w.Base()), 0);
  EXPECT_EQ(Vu::Vu1().Mem(100).u[0], 1u);
  EXPECT_EQ(Vu::Vu1().Mem(101).u[3], 8u);
  EXPECT_EQ(Values(), std::vector<uint64_t>{9});
  EXPECT_EQ(Hw::VIF1_MARK, 0xBABEu);
}

TEST_F(DmaTest, ScratchpadAddressesAndAliases) {
  // A chain in the scratchpad (DMA bit 31): a CNT with its data there and a
  // REF back into main memory, sent through its CPU address.
  uint8_t* b2 = BlockAt(2);
  uint8_t* spr = Host::Mem::Scratchpad() + 0x100;
  Writer w(spr);
  w.DTag(kCnt, 3);
  Block(w, 1);
  w.DTag(kRef, 3, Dma(b2)).DTag(kRefe, 3, Host::Mem::kDmaScratchBit | 0x110);  // the first block again
  EXPECT_EQ(Dma(spr), 0x80000100u);
  ASSERT_EQ(sceDmaSend(sceDmaGetChan(1), spr), 0);
  EXPECT_EQ(Values(), (std::vector<uint64_t>{1, 2, 1}));
  // A chain sent through the uncached alias of its main-memory address.
  gs.events.clear();
  Writer m(arena.Alloc(64));
  m.DTag(kEnd, 3);
  Block(m, 5);
  ASSERT_EQ(sceDmaSend(sceDmaGetChan(1), Host::Mem::Uncached(m.Base())), 0);
  EXPECT_EQ(Values(), std::vector<uint64_t>{5});
}

TEST_F(DmaTest, RegisterWritesStartTheVu0Upload) {
  // The VU0 program manager's sequence: QWC 0, TADR, D_STAT 2, CHCR 0x45 then 0x145.
  ASSERT_TRUE(Vu::RegisterProgram("box.vu0", 369, {{12, [](Vu::Unit& vu) { vu.vi[1] = 0x41; }}}));
  uint8_t* img = arena.Alloc(uint32_t(Vu::ImageBytes(369)));
  Vu::WriteImage(img, "box.vu0", 369);
  Hw::D_STAT = 0;
  Hw::D0_QWC = 0;
  Hw::D0_TADR = Dma(img);
  Hw::D_STAT = 2;
  Hw::D0_CHCR = 0x45;
  EXPECT_FALSE(Hw::D_STAT & 1u);  // not started yet
  Hw::D0_CHCR = 0x145;
  EXPECT_EQ(Hw::D0_CHCR & Host::Dma::kChcrStr, 0u);
  EXPECT_TRUE(Hw::D_STAT & 1u);
  ASSERT_TRUE(Vu::VCallMs(12));
  EXPECT_EQ(Vu::Vu0().vi[1], 0x41);
  Hw::D_STAT = 1;  // write 1 clears
  EXPECT_FALSE(Hw::D_STAT & 1u);
  Hw::D_STAT = 1u << 16;  // mask bits toggle
  EXPECT_TRUE(Hw::D_STAT & (1u << 16));
}

TEST_F(DmaTest, NormalModeOnTheGifChannel) {
  uint8_t* spr = Host::Mem::Scratchpad();
  Writer w(spr);
  w.Tag(MakeGifTag(2, true, 0, {0xE})).D(1).D(0x45).D(0x0617).D(0x44);  // DTHE, DIMX
  ASSERT_EQ(sceDmaSendN(sceDmaGetChan(2), spr, 3), 0);
  EXPECT_EQ(gs.Regs(), (std::vector<std::pair<uint32_t, uint64_t>>{{0x45, 1}, {0x44, 0x0617}}));
  EXPECT_EQ(sceDmaGetChan(2)->madr, 0x80000030u);
}

// The swizzle upload of the VIF1 interrupt handler: a mark in the list starts
// a PATH3 transfer on channel 2, which reaches the GS before what follows the
// mark.
uint8_t* g_path3[2];
std::vector<uint32_t> g_marks;
int SwizzleHandler(int cause) {
  if (cause != INTC_VIF1) return 0;
  uint32_t mark = Hw::VIF1_MARK;
  g_marks.push_back(mark);
  if ((mark & 0xF000) == 0x8000 && (mark & 0xFFF) < 2) {
    Hw::GIF_MODE = Host::Gif::kModeIMT;
    Hw::D2_QWC = 2;
    Hw::D2_MADR = Dma(g_path3[mark & 0xFFF]);
    Hw::D2_CHCR = 0x101;
    int polls = 0;
    while (((Hw::GIF_STAT >> 10) & 3) != 3 && ++polls < 100) {
    }
    EXPECT_LT(polls, 100);
  }
  Hw::VIF1_FBRST = Host::Vif::kFbrstStc;
  return -1;
}

TEST_F(DmaTest, MarkInterruptsRunTheHandlerInListOrder) {
  for (int k = 0; k < 2; ++k) {
    g_path3[k] = arena.Alloc(32);
    Writer(g_path3[k]).Tag(MakeGifTag(1, true, 0, {0xE})).D(10 + k).D(0x3F);
  }
  g_marks.clear();
  AddIntcHandler(INTC_VIF1, SwizzleHandler, 0);
  EnableIntc(INTC_VIF1);
  auto mark = [](Writer& w, uint32_t m) {
    w.DTag(kCnt, 1, 0, Vif(kMark, 0, m), Vif(kNop, 0, 0, true)).W(0).W(0).W(0).W(0);
  };
  Writer w(arena.Alloc(512));
  w.DTag(kRef, 3, Dma(BlockAt(1)));
  mark(w, 0x8001);
  w.DTag(kRef, 3, Dma(BlockAt(2)));
  mark(w, 0x8000);
  mark(w, 0x8005);  // beyond the sets: only resumes
  w.DTag(kRef, 3, Dma(BlockAt(3)));
  mark(w, 0x8FFF);
  w.DTag(kEnd, 0);
  sceDmaChan* ch = sceDmaGetChan(1);
  ch->chcr.TTE = 1;
  ASSERT_EQ(sceDmaSend(ch, w.Base()), 0);
  EXPECT_EQ(g_marks, (std::vector<uint32_t>{0x8001, 0x8000, 0x8005, 0x8FFF}));
  EXPECT_EQ(Values(), (std::vector<uint64_t>{1, 11, 2, 10, 3}));
  EXPECT_EQ(Host::Diag::Count(), 0u);

  // A mark nobody answers stops the list there.
  g_marks.clear();
  gs.events.clear();
  Host::Intc::Reset();
  std::string err = Stopped(ch, w.Base());
  EXPECT_EQ(Values(), std::vector<uint64_t>{1});
  EXPECT_NE(err.find("vif1: interrupt"), std::string::npos) << err;
  EXPECT_NE(err.find("dma: channel 1"), std::string::npos) << err;
}

TEST_F(DmaTest, MicroprogramUploadXgkickAndDirectReachTheGsInOrder) {
  // The display-list form of a VU1 program upload: the image's first tag
  // copied as a REF to the rest of the image with FLUSHE in place of the NOP.
  ASSERT_TRUE(Vu::RegisterProgram("main.vu1", 1806, {{0, [](Vu::Unit& vu) { vu.Xgkick(vu.vi[1]); }}}));
  uint8_t* img = arena.Alloc(uint32_t(Vu::ImageBytes(1806)));
  Vu::WriteImage(img, "main.vu1", 1806);
  uint64_t imageTag;
  std::memcpy(&imageTag, img, 8);
  uint32_t mpgCode;
  std::memcpy(&mpgCode, img + 12, 4);
  // A context packet: STCYCL, UNPACK of a GIF tag and one A+D to TOPS, MSCAL 0.
  uint8_t* ctx = arena.Alloc(64);
  Writer c(ctx);
  c.W(Vif(kStcycl, 0, 0x0404)).W(Unpack(12, 2, 0, true)).Tag(MakeGifTag(1, true, 0, {0xE})).D(20).D(0x3F);
  c.W(Vif(kMscal, 0, 0)).Pad();

  Writer w(arena.Alloc(256));
  w.DTag(kRef, uint32_t(imageTag & 0xFFFF), Dma(img) + 16, Vif(kFlushe), mpgCode);
  w.DTag(kCnt, 1, 0, Vif(kFlusha), Vif(kBase, 0, 28)).W(Vif(kOffset, 0, 498)).W(0).W(0).W(0);
  w.DTag(kRef, c.Bytes() / 16, Dma(ctx));
  w.DTag(kRef, 3, Dma(BlockAt(21)));
  w.DTag(kRef, c.Bytes() / 16, Dma(ctx));  // the second buffer
  w.DTag(kEnd, 0);
  sceDmaChan* ch = sceDmaGetChan(1);
  ch->chcr.TTE = 1;
  ASSERT_EQ(sceDmaSend(ch, w.Base()), 0);
  EXPECT_EQ(Values(), (std::vector<uint64_t>{20, 21, 20}));
  EXPECT_EQ(Vu::Vu1().Mem(526 + 1).u[0], 20u);  // the second packet went to the other buffer
  EXPECT_EQ(Host::Diag::Count(), 0u);
}

std::string g_irqLog;
const void* g_gifChain = nullptr;
int StartGifInVblank(int) {
  g_irqLog += "V(";
  sceDmaSend(sceDmaGetChan(2), g_gifChain);  // ends at once: its handler waits for us
  g_irqLog += ")";
  return 0;
}
int NoteGifEnd(int channel) {
  g_irqLog += channel == DMAC_GIF ? "G" : "?";
  return 0;
}

TEST_F(DmaTest, AGifEndRaisedInTheVblankHandlerRunsAfterIt) {
  Writer w(arena.Alloc(64));
  w.DTag(kEnd, 0);
  g_gifChain = w.Base();
  g_irqLog.clear();
  AddIntcHandler(INTC_VBLANK_S, StartGifInVblank, 0);
  AddDmacHandler(DMAC_GIF, NoteGifEnd, 0);
  EnableIntc(INTC_VBLANK_S);
  EnableDmac(DMAC_GIF);
  Host::Intc::Raise(INTC_VBLANK_S);
  EXPECT_EQ(g_irqLog, "V()G");
  // Outside a handler the end runs at once.
  sceDmaSend(sceDmaGetChan(2), w.Base());
  EXPECT_EQ(g_irqLog, "V()GG");
}

int g_ends[3];
TEST_F(DmaTest, EndHookAndUnsupportedChannels) {
  Host::Dma::SetEndHook([](int channel) { ++g_ends[channel]; });
  Writer w(arena.Alloc(64));
  w.DTag(kEnd, 0);
  sceDmaSend(sceDmaGetChan(1), w.Base());
  sceDmaSend(sceDmaGetChan(0), w.Base());
  EXPECT_EQ(g_ends[1], 1);
  EXPECT_EQ(g_ends[0], 1);
  Host::Dma::SetEndHook(nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(sceDmaSend(sceDmaGetChan(5), w.Base()), -1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("channel 5 has no device"), std::string::npos);
  EXPECT_EQ(sceDmaGetChan(10), nullptr);
}

}  // namespace
