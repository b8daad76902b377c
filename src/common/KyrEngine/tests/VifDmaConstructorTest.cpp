#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "common/KyrEngine/VifDmaConstructor.h"
#include "platform/mem/Memory.h"
#include "PacketBytes.h"

using namespace KyrEngine;
using namespace KyrEngineTest;

namespace {

alignas(16) uint8_t gBuf[8192];
alignas(16) uint8_t gTarget[64];  // something for tags to point at

struct Encoding {
  const char* name;
  std::function<void(VifDmaConstructor&)> write;
  Bytes expected;
};

Bytes B(std::initializer_list<uint8_t> bytes) { return Bytes(bytes); }

TEST(VifDmaConstructor, EncodingsTable) {
  const uint32_t one = 0x3F800000u, two = 0x40000000u, three = 0x40400000u, four = 0x40800000u;
  const uint32_t target = Addr(gTarget);
  KyrGsTex0 tex0;
  tex0.TBP0 = 0x1000;
  tex0.TBW = 4;
  tex0.PSM = 19;
  tex0.TW = 8;
  tex0.TH = 7;
  tex0.TCC = 1;
  tex0.TFX = 1;
  KyrMath::Matrix44 m;
  for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = static_cast<float>(i);
  Bytes matrixBytes;
  for (int i = 0; i < 16; ++i) matrixBytes = Cat({matrixBytes, W({F(static_cast<float>(i))})});

  const Encoding table[] = {
      // Data.
      {"AddS8", [](auto& w) { w.AddS8(-2); }, B({0xFE})},
      {"AddColorA", [](auto& w) { w.AddColorA(RGBA8{1, 2, 3, 4}); }, B({4})},
      {"AddColorRGB", [](auto& w) { w.AddColorRGB(RGBA8{1, 2, 3, 4}); }, B({1, 2, 3})},
      {"AddColor", [](auto& w) { w.AddColor(RGBA8{1, 2, 3, 4}); }, B({1, 2, 3, 4})},
      {"AddSVector2", [](auto& w) { w.AddSVector2(KyrMath::SVector2(-1, 2)); }, B({0xFF, 0xFF, 2, 0})},
      {"AddSVector3", [](auto& w) { w.AddSVector3(KyrMath::SVector3(1, -2, 3)); }, B({1, 0, 0xFE, 0xFF, 3, 0})},
      {"AddVector2", [](auto& w) { w.AddVector2(KyrMath::Vector2(1, 2)); }, W({one, two})},
      {"AddVector3", [](auto& w) { w.AddVector3(KyrMath::Vector3(1, 2, 3)); }, W({one, two, three})},
      {"AddVector4", [](auto& w) { w.AddVector4(KyrMath::Vector4(1, 2, 3, 4)); }, W({one, two, three, four})},
      {"AddIVector4", [](auto& w) { w.AddIVector4(KyrMath::IVector4(1, -1, 2, 3)); },
       W({1, 0xFFFFFFFF, 2, 3})},
      {"AddMatrix44 row by row", [&](auto& w) { w.AddMatrix44(m); }, matrixBytes},
      {"AddData", [](auto& w) { w.AddData("abc", 3); }, B({'a', 'b', 'c'})},
      {"AddAD TEX0_1", [&](auto& w) { w.AddAD(&tex0, GifRegAddr::TEX0_1); },
       // TBP0 0x1000, TBW 4 <<14, PSM 19 <<20, TW 8 <<26 | TH 7: bits 30-33, TCC bit 34, TFX 35-36
       W({0x1000u | 4u << 14 | 19u << 20 | 8u << 26 | (7u & 3) << 30, (7u >> 2) | 1u << 2 | 1u << 3, 0x06, 0})},
      // VIF codes.
      {"AddNOP", [](auto& w) { w.AddNOP(5); }, W({0x00000005})},
      {"AddNOP irq", [](auto& w) { w.AddNOP(0x15, true); }, W({0x80000015})},
      {"AddSTCYCL", [](auto& w) { w.AddSTCYCL(4, 4); }, W({0x01000404})},
      {"AddSTCYCL 1/2", [](auto& w) { w.AddSTCYCL(1, 2); }, W({0x01000201})},
      {"AddOFFSET", [](auto& w) { w.AddOFFSET(498); }, W({0x020001F2})},
      {"AddBASE", [](auto& w) { w.AddBASE(28); }, W({0x0300001C})},
      {"AddSTMOD keeps two bits", [](auto& w) { w.AddSTMOD(5); }, W({0x05000001})},
      {"AddMARK", [](auto& w) { w.AddMARK(0xBABE); }, W({0x0700BABE})},
      {"AddFLUSHE", [](auto& w) { w.AddFLUSHE(); }, W({0x10000000})},
      {"AddFLUSH", [](auto& w) { w.AddFLUSH(); }, W({0x11000000})},
      {"AddFLUSHA", [](auto& w) { w.AddFLUSHA(); }, W({0x13000000})},
      {"AddMSCAL", [](auto& w) { w.AddMSCAL(42); }, W({0x1400002A})},
      {"AddMSCALF", [](auto& w) { w.AddMSCALF(8); }, W({0x15000008})},
      {"AddSTMASK", [](auto& w) { w.AddSTMASK(0x12345678); }, W({0x20000000, 0x12345678})},
      {"AddSTMASK_AllCycles x only",
       [](auto& w) { w.AddSTMASK_AllCycles(cNOP, cNoWrite, cNoWrite, cNoWrite); }, W({0x20000000, 0xFCFCFCFC})},
      {"AddSTMASK_AllCycles z row",
       [](auto& w) { w.AddSTMASK_AllCycles(cNOP, cNOP, cUseSTROW, cNoWrite); }, W({0x20000000, 0xD0D0D0D0})},
      {"AddSTMASK_AllCycles z, w column",
       [](auto& w) { w.AddSTMASK_AllCycles(cNOP, cNOP, cUseSTCOL, cUseSTCOL); }, W({0x20000000, 0xA0A0A0A0})},
      {"AddSTROW", [](auto& w) { w.AddSTROW(1, 2, 3, 4); }, W({0x30000000, 1, 2, 3, 4})},
      {"AddSTROW_Vector4", [](auto& w) { w.AddSTROW_Vector4(KyrMath::Vector4(0, 0, 0, 1)); },
       W({0x30000000, 0, 0, 0, one})},
      {"AddSTROW_IVector4", [](auto& w) { w.AddSTROW_IVector4(KyrMath::IVector4(5, 6, 7, 8)); },
       W({0x30000000, 5, 6, 7, 8})},
      {"AddSTCOL", [](auto& w) { w.AddSTCOL(1, 2, 3, 4); }, W({0x31000000, 1, 2, 3, 4})},
      {"AddSTCOL_Vector4", [](auto& w) { w.AddSTCOL_Vector4(KyrMath::Vector4(1, 2, 0, 0)); },
       W({0x31000000, one, two, 0, 0})},
      {"AddSTCOL_IVector4", [](auto& w) { w.AddSTCOL_IVector4(KyrMath::IVector4(-1, 2, 3, 4)); },
       W({0x31000000, 0xFFFFFFFF, 2, 3, 4})},
      {"AddDIRECT", [](auto& w) { w.AddDIRECT(34); }, W({0x50000022})},
      {"AddUnpack V4_32", [](auto& w) { w.AddUnpack(cVifUNPACK_V4_32, 12, 4, false, false); }, W({0x6C04000C})},
      {"AddUnpack V4_8 usn flg", [](auto& w) { w.AddUnpack(cVifUNPACK_V4_8, 13, 4, true, true); },
       W({0x6E04C00D})},
      {"AddUnpack masked S_32", [](auto& w) { w.AddUnpack(cVifUNPACK_MSK_S_32, 27, 1, false, false); },
       W({0x7001001B})},
      {"AddUnpack NUM 256 is 0", [](auto& w) { w.AddUnpack(cVifUNPACK_V4_32, 0, 256, true, false); },
       W({0x6C008000})},
      // GS image-transfer registers.
      {"AddBITBLTBUF_128", [](auto& w) { w.AddBITBLTBUF_128(0x1234, 10); }, W({0, 0x000A1234, 0x50, 0})},
      {"AddTRXPOS_128", [](auto& w) { w.AddTRXPOS_128(100, 200); }, W({0, 0x00C80064, 0x51, 0})},
      {"AddTRXREG_128", [](auto& w) { w.AddTRXREG_128(640, 448); }, W({0x280, 0x1C0, 0x52, 0})},
      {"AddTRXDIR_128", [](auto& w) { w.AddTRXDIR_128(); }, W({0, 0, 0x53, 0})},
      // DMA tags.
      {"OpenDmaREF", [](auto& w) { w.OpenDmaREF(gTarget, 20, 1); }, W({0x30000000, target, 20, 1})},
      {"OpenDmaREF null", [](auto& w) { w.OpenDmaREF(nullptr, 21, 1); }, W({0x30000000, 0, 21, 1})},
      {"OpenDmaREFE", [](auto& w) { w.OpenDmaREFE(gTarget, 0, 0); }, W({0x00000000, target, 0, 0})},
      {"AddDmaCALL", [](auto& w) { w.AddDmaCALL(gTarget, 1, 2); }, W({0x50000000, target, 1, 2})},
      {"AddDmaRET", [](auto& w) { w.AddDmaRET(3, 4); }, W({0x60000000, 0, 3, 4})},
      {"AddDmaREFE ends a list", [](auto& w) { w.AddDmaREFE(9, 7); }, W({0x00000000, 0, 0x0700BABE, 7})},
      {"AddDmaEND", [](auto& w) { w.AddDmaEND(); }, W({0x70000000, 0, 0, 0})},
      {"OpenShortDmaCNT", [](auto& w) { w.OpenShortDmaCNT(); }, W({0x10000000, 0})},
      {"OpenShortDmaCNT then CloseDmaREF",
       [](auto& w) {
         w.OpenShortDmaCNT();
         w.AddFLUSHE();
         w.AddDIRECT(2);
         w.CloseDmaREF(2);
       },
       W({0x10000002, 0, 0x10000000, 0x50000002})},
      {"AddDoubleBufferedVIFSetup(28)", [](auto& w) { w.AddDoubleBufferedVIFSetup(28); },
       W({0x10000001, 0, 0x13000000, 0x0300001C, 0x020001F2, 0, 0, 0})},
      {"AddDoubleBufferedVIFSetup(40, 492)", [](auto& w) { w.AddDoubleBufferedVIFSetup(40, 492); },
       W({0x10000001, 0, 0x13000000, 0x03000028, 0x020001EC, 0, 0, 0})},
  };

  for (const Encoding& e : table) {
    SCOPED_TRACE(e.name);
    std::memset(gBuf, 0xAA, sizeof gBuf);
    VifDmaConstructor w;
    w.SetDMA(gBuf, 256);
    e.write(w);
    EXPECT_FALSE(w.Overflowed());
    ASSERT_EQ(w.GetDmaSize(), e.expected.size());
    EXPECT_EQ(Hex(Read(gBuf, e.expected.size())), Hex(e.expected));
    EXPECT_EQ(gBuf[e.expected.size()], 0xAA) << "wrote past its size";
  }
}

TEST(VifDmaConstructor, CopiesTagsAndCntPackets) {
  alignas(16) static ZRefPacket refs[2];
  refs[0].Imprint(cOpZG4, cPacketDoubleBuffered);
  refs[1].Imprint(cOpTextureContext, cPacketDoubleBuffered);
  alignas(16) static uint32_t cnt[12] = {0x10000002, 0, 0x10000000, 0x50000002, 1, 2, 3, 4, 5, 6, 7, 8};
  VifDmaConstructor w;
  w.SetDMA(gBuf, 256);
  w.AddTags(refs, 2);
  w.AddDmaCNT(*reinterpret_cast<const KyrDmaTag*>(cnt));
  EXPECT_EQ(Hex(Read(gBuf, 80)), Hex(Cat({W({0x30000000, 0, 3, 1, 0x30000000, 0, 0x15, 1}),
                                         W({0x10000002, 0, 0x10000000, 0x50000002, 1, 2, 3, 4, 5, 6, 7, 8})})));
  EXPECT_EQ(w.GetDmaSize(), 80u);
}

// NUM from the bytes after the UNPACK once they are zero-filled to 4 bytes
// (the fill counts: 6 bytes of V4_5 close as 4 elements).
TEST(VifDmaConstructor, CloseUnpackCountsElements) {
  struct Case {
    VifCodeCMD cmd;
    uint32_t dataBytes;
    uint32_t num;      // expected NUM field
    uint32_t padding;  // zero bytes added
  } cases[] = {
      {cVifUNPACK_V4_32, 4096, 0, 0},  // 256 elements
      {cVifUNPACK_V4_32, 32, 2, 0},    {cVifUNPACK_V3_32, 36, 3, 0},     {cVifUNPACK_V3_8, 5, 2, 3},
      {cVifUNPACK_V3_16, 18, 3, 2},    {cVifUNPACK_V2_32, 16, 2, 0},     {cVifUNPACK_V2_16, 12, 3, 0},
      {cVifUNPACK_V4_8, 16, 4, 0},     {cVifUNPACK_V4_5, 6, 4, 2},       {cVifUNPACK_MSK_V3_32, 24, 2, 0},
      {cVifUNPACK_MSK_V2_32, 8, 1, 0}, {cVifUNPACK_MSK_V3_16, 12, 2, 0}, {cVifUNPACK_S_32, 8, 2, 0},
      {cVifUNPACK_S_16, 6, 4, 2},      {cVifUNPACK_S_8, 4, 4, 0},        {cVifUNPACK_V2_8, 6, 4, 2},
      {cVifUNPACK_V4_16, 16, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cmd " << c.cmd << " bytes " << c.dataBytes);
    std::memset(gBuf, 0xAA, sizeof gBuf);
    VifDmaConstructor w;
    w.SetDMA(gBuf, sizeof gBuf);
    w.AddUnpack(c.cmd, 7, 0, true, false);
    std::vector<uint8_t> data(c.dataBytes, 0x11);
    w.AddData(data.data(), c.dataBytes);
    w.CloseUnpack();
    ASSERT_EQ(w.GetDmaSize(), 4 + c.dataBytes + c.padding);
    uint32_t code;
    std::memcpy(&code, gBuf, 4);
    EXPECT_EQ(code, (uint32_t{c.cmd} << 24) | (c.num << 16) | 0x8000u | 7u);
    for (uint32_t i = 0; i < c.padding; ++i) EXPECT_EQ(gBuf[4 + c.dataBytes + i], 0) << "pad byte " << i;
  }
}

TEST(VifDmaConstructor, CloseDmaPadsAndCountsQwords) {
  std::memset(gBuf, 0xAA, sizeof gBuf);
  VifDmaConstructor w;
  w.SetDMA(gBuf, 256);
  w.OpenShortDmaCNT();
  w.AddNOP();
  w.AddNOP();
  w.AddData("0123456789abcdefghij", 20);
  w.CloseDma();
  EXPECT_EQ(w.GetDmaSize(), 48u);
  EXPECT_EQ(Hex(Read(gBuf, 8)), Hex(W({0x10000002, 0})));
  EXPECT_EQ(Hex(Read(gBuf + 36, 12)), Hex(W({0, 0, 0})));

  // A REF opened in a list and closed with the size of what it refers to.
  w.Reset();
  w.OpenDmaREF(gTarget, 0, 0);
  w.CloseDmaREF(7);
  EXPECT_EQ(Hex(Read(gBuf, 8)), Hex(W({0x30000007, Addr(gTarget)})));
}

TEST(VifDmaConstructor, OperationsReturnWhereTheyWrote) {
  VifDmaConstructor w;
  w.SetDMA(gBuf, 256);
  w.AddNOP();
  EXPECT_EQ(reinterpret_cast<uint8_t*>(w.AddMSCAL(2)), gBuf + 4);
  KyrVifCodeUNPACK* u = w.AddUnpack(cVifUNPACK_V4_32, 0, 0, false, false);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(u), gBuf + 8);
  EXPECT_EQ(w.unpack, u);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(w.AddVector4(KyrMath::Vector4(0, 0, 0, 0))), gBuf + 12);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(w.AddMatrix44(KyrMath::Matrix44())), gBuf + 28);
  w.OpenDmaREF(nullptr, 0, 0);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(w.dmaTag), gBuf + 92);
}

TEST(VifDmaConstructor, SetDmaAndReset) {
  VifDmaConstructor w;
  EXPECT_EQ(w.dmaBase, nullptr);
  EXPECT_EQ(w.dmaTop, nullptr);
  EXPECT_EQ(w.dmaSizeInBytes, 0u);
  w.SetDMA(gBuf, 1000);
  EXPECT_EQ(w.dmaEnd, gBuf + 1000);
  EXPECT_EQ(w.dmaSanity16, gBuf + 984);
  EXPECT_EQ(w.dmaSanity8, gBuf + 992);
  EXPECT_EQ(w.dmaSanity4, gBuf + 996);
  w.OpenShortDmaCNT();
  w.AddUnpack(cVifUNPACK_V4_32, 0, 0, false, false);
  w.Advance(12);
  EXPECT_EQ(w.GetDmaSize(), 24u);
  w.Reset();
  EXPECT_EQ(w.dmaTop, gBuf);
  EXPECT_EQ(w.dmaTag, nullptr);
  EXPECT_EQ(w.unpack, nullptr);
}

// The guards are compared: an append that does not fit writes nothing.
TEST(VifDmaConstructor, AppendPastTheEndIsDroppedAndReported) {
  std::memset(gBuf, 0xAA, sizeof gBuf);
  VifDmaConstructor w;
  w.SetDMA(gBuf, 40);
  w.AddVector4(KyrMath::Vector4(1, 2, 3, 4));
  EXPECT_EQ(w.AddMatrix44(KyrMath::Matrix44()), nullptr);
  EXPECT_TRUE(w.Overflowed());
  EXPECT_EQ(w.GetDmaSize(), 16u);
  EXPECT_EQ(gBuf[16], 0xAA);
  // What still fits is written, up to the last byte; the flag stays up until Reset.
  EXPECT_NE(w.AddSTROW(1, 2, 3, 4), nullptr);
  EXPECT_NE(w.AddNOP(), nullptr);
  EXPECT_EQ(w.GetDmaSize(), 40u);
  EXPECT_EQ(w.AddNOP(), nullptr);
  w.AddDmaEND();
  w.Advance(100);
  w.AddS8(1);
  w.CloseDma();     // no open tag: diagnosed, nothing written
  w.CloseUnpack();  // no open UNPACK: the same
  EXPECT_EQ(w.GetDmaSize(), 40u);
  for (size_t i = 40; i < 256; ++i) ASSERT_EQ(gBuf[i], 0xAA) << "byte " << i << " past the end";
  EXPECT_TRUE(w.Overflowed());
  w.Reset();
  EXPECT_FALSE(w.Overflowed());

  // A writer without a buffer refuses everything without crashing.
  VifDmaConstructor empty;
  EXPECT_EQ(empty.AddNOP(), nullptr);
  empty.OpenDmaREF(nullptr, 0, 0);
  empty.AddDoubleBufferedVIFSetup(28);
  EXPECT_TRUE(empty.Overflowed());
  EXPECT_EQ(empty.GetDmaSize(), 0u);
}

TEST(VifDmaConstructor, CloseDmaPaddingStopsAtTheEnd) {
  std::memset(gBuf, 0xAA, sizeof gBuf);
  VifDmaConstructor w;
  w.SetDMA(gBuf, 20);  // a caller's odd-sized buffer
  w.OpenShortDmaCNT();
  w.AddData("0123456789ab", 12);
  w.CloseDma();  // the 12 pad bytes do not fit
  EXPECT_TRUE(w.Overflowed());
  EXPECT_EQ(gBuf[20], 0xAA);
}

TEST(VifDmaConstructor, UncachedAliasReachesTheSameBytes) {
  uint8_t* base = Host::Mem::MainMemory() + 0x10000;
  std::memset(base, 0, 64);
  VifDmaConstructor w;
  w.SetDMA(base, 64);
  w.OpenShortDmaCNT();
  w.AddNOP(1);
  w.SetMipsCacheMode(cCmUnCached);
  const uintptr_t b = reinterpret_cast<uintptr_t>(base);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(w.dmaBase), b | 0x20000000u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(w.dmaTop), (b + 12) | 0x20000000u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(w.dmaTag), b | 0x20000000u);
  EXPECT_EQ(w.unpack, nullptr);  // nothing open stays nothing
  EXPECT_EQ(reinterpret_cast<uintptr_t>(w.dmaEnd), (b + 64) | 0x20000000u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(w.dmaSanity16), (b + 48) | 0x20000000u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(w.dmaSanity8), (b + 56) | 0x20000000u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(w.dmaSanity4), (b + 60) | 0x20000000u);
  w.AddMSCAL(2);
  w.AddS8(7);
  w.CloseDma();
  // Written through the alias, read through the cached address.
  EXPECT_EQ(Hex(Read(base, 32)), Hex(W({0x10000001, 0, 1, 0x14000002, 7, 0, 0, 0})));
  EXPECT_EQ(w.GetDmaSize(), 32u);

  w.SetMipsCacheMode(cCmUnCachedAccelerated);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(w.dmaBase), b | 0x30000000u);
  w.SetMipsCacheMode(cCmCached);
  EXPECT_EQ(w.dmaBase, base);
  EXPECT_EQ(w.dmaTop, base + 32);
  EXPECT_EQ(w.dmaEnd, base + 64);
  EXPECT_EQ(w.cacheMode, cCmCached);

  // A buffer outside main memory has no alias on the host: it keeps its addresses.
  VifDmaConstructor s;
  s.SetDMA(gBuf, 64);
  s.SetMipsCacheMode(cCmUnCached);
  EXPECT_EQ(s.dmaBase, gBuf);
  EXPECT_EQ(s.cacheMode, cCmUnCached);
  EXPECT_NE(s.AddNOP(), nullptr);
}

class RecordingAllocator : public KyrCore::ZAllocator {
 public:
  void* zmalloc(unsigned int size) override { return zmallocAligned(size, 4); }
  void* zmallocAligned(unsigned int size, unsigned int alignLog2) override {
    lastSize = size;
    lastAlign = alignLog2;
    std::memset(Host::Mem::MainMemory() + 0x20000, 0x5A, size);
    return Host::Mem::MainMemory() + 0x20000;
  }
  void zfree(void* p) override { freed = p; }
  void* zrealloc(void*, unsigned int) override { return nullptr; }
  unsigned lastSize = 0, lastAlign = 0;
  void* freed = nullptr;
};

TEST(VifDmaConstructor, AllocateDmaGivesBuffersBackWhereTheyCameFrom) {
  RecordingAllocator a;
  {
    VifDmaConstructor w;
    w.AllocateDMA(&a, 100);
    EXPECT_EQ(a.lastSize, 116u);
    EXPECT_EQ(a.lastAlign, 4u);
    EXPECT_EQ(w.dmaBase, Host::Mem::MainMemory() + 0x20000);
    EXPECT_EQ(w.dmaSizeInBytes, 116u);
    EXPECT_EQ(w.dmaBase[115], 0);  // zeroed
    w.AllocateDMA(64);             // the allocator's block goes back to it
    EXPECT_EQ(a.freed, Host::Mem::MainMemory() + 0x20000);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(w.dmaBase) & 15, 0u);
    EXPECT_LE(w.dmaSizeInBytes, 64u);
    EXPECT_GE(w.dmaSizeInBytes, 49u);
    a.freed = nullptr;
    w.AllocateDMA(&a, 16);  // the array-new block is deleted (ASan checks)
  }
  EXPECT_EQ(a.freed, Host::Mem::MainMemory() + 0x20000);
}

}  // namespace
