#include "platform/gif/Gif.h"

#include <gtest/gtest.h>

#include "platform/dma/tests/HwTestKit.h"

using namespace HwTest;
using Reg = std::pair<uint32_t, uint64_t>;

namespace {

class GifTest : public HwFixture {
 protected:
  // Sends what w holds on PATH2.
  void Send(const Writer& w) { Host::Gif::Send(Host::Gif::kPath2, w.Base(), w.Bytes() / 16); }
};

TEST_F(GifTest, PackedDataIsConvertedToRegisterForm) {
  Writer w(arena.Alloc(512));
  // Descriptors: PRIM, ST, RGBAQ, UV, XYZF2, XYZF2 (ADC), XYZ2 (ADC), FOG, TEX0_1, A+D, A+D HWREG, A+D NOP,
  // NOP, XYZF3, XYZ3, CLAMP_1.
  w.Tag(MakeGifTag(1, true, 0, {0x0, 0x2, 0x1, 0x3, 0x4, 0x4, 0x5, 0xA, 0x6, 0xE, 0xE, 0xE, 0xF, 0xC, 0xD, 0x8}));
  w.W(0xFFFF8006).W(0).W(0).W(0);                                               // PRIM: 11 bits kept
  w.F(0.25f).F(0.75f).F(2.0f).W(0);                                             // ST with Q 2.0
  w.W(0x1FF).W(0x80).W(0x40).W(0x7F);                                           // RGBAQ: low bytes
  w.W(0x12345).W(0x3FFF).W(0).W(0);                                             // UV: 14 bits each
  w.W(0x18000).W(0x8010).W(0x123456F).W(0xAB5);                                 // XYZF2, ADC clear
  w.W(0x100).W(0x200).W(0x30).W(0x8FF0);                                        // XYZF2, ADC set
  w.W(0x10).W(0x20).W(0xCAFEBABE).W(0x8000);                                    // XYZ2, ADC set
  w.W(0).W(0).W(0).W(0x7F0);                                                    // FOG
  w.D(0x0123456789ABCDEFull).D(0);                                              // TEX0_1
  w.D(0x42).D(0x3F);                                                            // A+D TEXFLUSH
  w.D(0x1122334455667788ull).D(0x54);                                           // A+D HWREG
  w.D(0x99).D(0x7F);                                                            // A+D NOP
  w.D(0x55).D(0x55);                                                            // NOP descriptor
  w.W(1).W(2).W(0x30).W(0x40);                                                  // XYZF3
  w.W(3).W(4).W(5).W(0x8000);                                                   // XYZ3 (ADC not looked at)
  w.D(0x5).D(0);                                                                // CLAMP_1
  Send(w);

  const uint64_t q2 = uint64_t(FloatBits(2.0f)) << 32;
  std::vector<Reg> want = {
      {0x00, 0x006},
      {0x02, uint64_t(FloatBits(0.75f)) << 32 | FloatBits(0.25f)},
      {0x01, q2 | 0x7F4080FFull},
      {0x03, 0x3FFF2345},
      {0x04, uint64_t(0xAB) << 56 | uint64_t(0x123456) << 32 | 0x80108000ull},
      {0x0C, uint64_t(0xFF) << 56 | uint64_t(0x3) << 32 | 0x02000100ull},
      {0x0D, uint64_t(0xCAFEBABE) << 32 | 0x00200010ull},
      {0x0A, uint64_t(0x7F) << 56},
      {0x06, 0x0123456789ABCDEFull},
      {0x3F, 0x42},
      {0x0C, uint64_t(0x4) << 56 | uint64_t(0x3) << 32 | 0x00020001ull},
      {0x0D, uint64_t(5) << 32 | 0x00040003ull},
      {0x08, 0x5},
  };
  EXPECT_EQ(gs.Regs(), want);
  std::vector<uint8_t> hw = {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11};
  EXPECT_EQ(gs.Image(), hw);
}

TEST_F(GifTest, EveryTagStartsWithQOfOne) {
  Writer w(arena.Alloc(256));
  w.Tag(MakeGifTag(1, false, 0, {0x2, 0x1}));
  w.F(1).F(1).F(0.5f).W(0).W(1).W(2).W(3).W(4);
  w.Tag(MakeGifTag(1, true, 0, {0x1}));
  w.W(5).W(6).W(7).W(8);
  Send(w);
  auto r = gs.Regs();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[1].second >> 32, FloatBits(0.5f));
  EXPECT_EQ(r[2], Reg(0x01, uint64_t(FloatBits(1.0f)) << 32 | 0x08070605));
}

TEST_F(GifTest, ReglistWritesRawValuesAndSkipsTheOddPadding) {
  Writer w(arena.Alloc(256));
  // NLOOP 3 x NREG 1 = 3 words: two qwords, the last one's upper half padding.
  w.Tag(MakeGifTag(3, false, 1, {0x4}));
  w.D(0x1111).D(0x2222).D(0x3333).D(0xDEAD);
  // A+D and NOP write nothing in REGLIST; NREG 3 cycles RGBAQ, A+D, NOP.
  w.Tag(MakeGifTag(2, true, 1, {0x1, 0xE, 0xF}));
  w.D(1).D(2).D(3).D(4).D(5).D(6);
  Send(w);
  std::vector<Reg> want = {{0x04, 0x1111}, {0x04, 0x2222}, {0x04, 0x3333}, {0x01, 1}, {0x01, 4}};
  EXPECT_EQ(gs.Regs(), want);
}

TEST_F(GifTest, ImageDataGoesToTheImagePortInStreamOrder) {
  Writer w(arena.Alloc(256));
  w.Tag(MakeGifTag(1, false, 0, {0xE})).D(0x0000000000000000ull).D(0x53);  // TRXDIR
  w.Tag(MakeGifTag(2, true, 2, {}, /*pre=*/true, 6));                      // PRE ignored in IMAGE mode
  for (int k = 0; k < 32; ++k) w.B(uint8_t(k));
  Send(w);
  ASSERT_EQ(gs.events.size(), 2u);
  EXPECT_FALSE(gs.events[0].image);
  EXPECT_EQ(gs.events[0].reg, 0x53u);
  ASSERT_TRUE(gs.events[1].image);
  ASSERT_EQ(gs.events[1].data.size(), 32u);
  EXPECT_EQ(gs.events[1].data[31], 31);
}

TEST_F(GifTest, PrimFieldAndEmptyTags) {
  Writer w(arena.Alloc(256));
  w.Tag(MakeGifTag(0, false, 0, {}, true, 0x54));   // NLOOP 0 with PRE: PRIM only
  w.Tag(MakeGifTag(1, true, 0, {0x1}, true, 0x3));  // PRE then the data
  w.W(1).W(2).W(3).W(4);
  Send(w);
  auto r = gs.Regs();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0], Reg(0x00, 0x54));
  EXPECT_EQ(r[1], Reg(0x00, 0x3));
  EXPECT_EQ(r[2].first, 0x01u);
  EXPECT_FALSE(Host::Gif::PacketOpen(Host::Gif::kPath2));
}

TEST_F(GifTest, NregZeroMeansSixteenRegisters) {
  Writer w(arena.Alloc(512));
  GifTag t = MakeGifTag(1, true, 0, {});
  t.hi = 0x3333333333333333ull;  // UV sixteen times, NREG field 0
  w.Tag(t);
  for (int k = 0; k < 16; ++k) w.W(k).W(0).W(0).W(0);
  Send(w);
  auto r = gs.Regs();
  ASSERT_EQ(r.size(), 16u);
  EXPECT_EQ(r[15], Reg(0x03, 15));
}

TEST_F(GifTest, PacketsMaySpanSends) {
  Writer w(arena.Alloc(512));
  w.Tag(MakeGifTag(3, false, 0, {0x1, 0x5}));
  for (int k = 0; k < 6; ++k) w.W(k).W(k).W(k).W(0);
  w.Tag(MakeGifTag(1, true, 2, {}));
  w.D(7).D(8);
  const uint32_t n = w.Bytes() / 16;
  for (uint32_t k = 0; k < n; ++k) {  // one qword at a time
    Host::Gif::Send(Host::Gif::kPath3, w.Base() + 16 * k, 1);
    EXPECT_EQ(Host::Gif::PacketOpen(Host::Gif::kPath3), k + 1 < n);
  }
  RecordingGs whole;
  Host::Gif::SetGs(&whole);
  Host::Gif::Send(Host::Gif::kPath3, w.Base(), n);
  ASSERT_EQ(gs.events.size(), whole.events.size());
  EXPECT_EQ(gs.Regs(), whole.Regs());
  EXPECT_EQ(gs.Image(), whole.Image());
  Host::Gif::SetGs(&gs);
}

TEST_F(GifTest, Path1KickStopsAtTheEndOfPacketAndWrapsVuMemory) {
  alignas(16) uint8_t mem[8 * 16] = {};
  Writer w(mem + 6 * 16);  // tag at qword 6; its two data qwords wrap to 7 and 0
  w.Tag(MakeGifTag(1, false, 0, {0x3, 0x3}));
  w.W(1).W(0).W(0).W(0);
  Writer w0(mem);
  w0.W(2).W(0).W(0).W(0);
  w0.Tag(MakeGifTag(1, true, 0, {0x3})).W(3).W(0).W(0).W(0);
  w0.Tag(MakeGifTag(1, true, 0, {0x3})).W(99).W(0).W(0).W(0);  // a second packet: not sent
  EXPECT_TRUE(Host::Gif::Kick(mem, 8, 6));
  std::vector<Reg> want = {{0x03, 1}, {0x03, 2}, {0x03, 3}};
  EXPECT_EQ(gs.Regs(), want);

  // Without an end of packet in memory the kick is diagnosed and dropped.
  std::memset(mem, 0, sizeof mem);
  Writer loop(mem);
  for (int k = 0; k < 8; ++k) loop.Tag(MakeGifTag(0, false, 0, {}));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Host::Gif::Kick(mem, 8, 0));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("gif: PATH1"), std::string::npos);
  EXPECT_FALSE(Host::Gif::PacketOpen(Host::Gif::kPath1));
}

TEST_F(GifTest, StatusShowsTheLastActivePathOnceAndTheModeBits) {
  using namespace Host::Gif;
  EXPECT_EQ(ReadStat() & kStatApathMask, 0u);
  NoteActive(kPath3);
  WriteMode(kModeIMT);
  uint32_t s = ReadStat();
  EXPECT_EQ((s & kStatApathMask) >> kStatApathShift, uint32_t(kPath3));
  EXPECT_TRUE(s & kStatIMT);
  EXPECT_EQ(ReadStat() & kStatApathMask, 0u);  // done: idle
  SetVifPath3Mask(true);
  EXPECT_TRUE(ReadStat() & kStatM3P);
  WriteMode(0);
  EXPECT_FALSE(ReadStat() & kStatIMT);
}

}  // namespace
