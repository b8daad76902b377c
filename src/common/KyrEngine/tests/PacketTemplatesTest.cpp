#include <gtest/gtest.h>

#include <functional>

#include "common/KyrEngine/PacketTemplates.h"
#include "PacketBytes.h"

using namespace KyrEngine;
using namespace KyrEngineTest;

namespace {

alignas(16) uint8_t gData[4096];
alignas(16) uint8_t gList[1024];

const uint32_t kOne = 0x3F800000u;
// VIF header of every template: STCYCL 4/4, UNPACK V4_32 NUM n ADDR 0 FLG 1.
Bytes Header(uint32_t n) { return W({0x01000404, 0x6C008000u | n << 16}); }
// PACKED GIF tag, EOP, one A+D descriptor.
Bytes ADTag(uint32_t nloop) { return W({0x00008000u | nloop, 0x10000000, 0x0000000E, 0}); }
// The empty tag of the matrix uploads.
Bytes EmptyTag() { return W({0x00008000, 0, 0, 0}); }
Bytes AD(uint32_t lo, uint32_t hi, uint32_t reg) { return W({lo, hi, reg, 0}); }
Bytes Mscal(uint32_t entry) { return W({0x14000000u | entry, 0}); }  // with the one NOP that pads

class PacketTemplates : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitializeTemplatePackets();
    ImprintStaticReferences();
  }
  void SetUp() override {
    std::memset(gData, 0xAA, sizeof gData);
    std::memset(gList, 0xAA, sizeof gList);
    data.SetDMA(gData, sizeof gData);
    list.SetDMA(gList, sizeof gList);
  }
  VifDmaConstructor data, list;
};

struct TemplateCase {
  const char* name;
  const void* tmplt;
  size_t size;
  Bytes expected;
};

TEST_F(PacketTemplates, TemplateBytes) {
  const uint32_t test1 = 0x00050000;  // ZTE 1, ZTST GEQUAL
  const uint32_t alpha = 0x44;        // A 0, B 1, C 0, D 1: (Cs - Cd) * As + Cd
  const TemplateCase cases[] = {
      {"FrameBufferContext", &FrameBufferContext::tmplt, 48,
       Cat({Header(2), ADTag(1), AD(0, 0, 0x4E), Mscal(0)})},
      {"TestContext", &TestContext::tmplt, 48, Cat({Header(2), ADTag(1), AD(test1, 0, 0x47), Mscal(0)})},
      {"InitialContext", &InitialContext::tmplt, 112,
       Cat({Header(6), ADTag(5), AD(test1, 0, 0x47), AD(alpha, 0, 0x42), AD(0, 0, 0x49), AD(0, 0, 0x4A),
            AD(0x80, 0x81, 0x3B), Mscal(0)})},
      {"TextureContext", &TextureContext::tmplt, 144,
       Cat({Header(8), ADTag(7), AD(0, 0, 0x34), AD(0, 0, 0x36), AD(alpha, 0, 0x42), AD(0x80, 0x81, 0x3B),
            // TEX1: MMAG 1 (bit 5), MMIN 4 (bits 6-8), K 0xF74 (bits 32-43)
            AD(0x120, 0xF74, 0x14),
            // TEX0: TCC 1 (bit 34)
            AD(0, 0x4, 0x06),
            // CLAMP: WMS 1, WMT 1
            AD(0x5, 0, 0x08), Mscal(0)})},
      {"AlphaContext", &AlphaContext::tmplt, 96,
       Cat({Header(5), ADTag(4), AD(alpha, 0, 0x42), AD(0, 0, 0x49), AD(0x7F, 0x81, 0x3B), AD(0, 0, 0x4A),
            Mscal(0)})},
      {"FogColorContext", &FogColorContext::tmplt, 48,
       Cat({Header(2), ADTag(1), AD(0x606060, 0, 0x3D), Mscal(0)})},
      {"ViewportContext", &ViewportContext::tmplt, 64,
       Cat({Header(3), ADTag(2), AD(0, 0, 0x18), AD(0x07FF0000, 0x07FF0000, 0x40), Mscal(0)})},
      {"DrawMatrixUpload", &DrawMatrixUpload::tmplt, 96, Cat({Header(5), EmptyTag(), Identity(), Mscal(38)})},
      {"PrimaryMatrixUpload", &PrimaryMatrixUpload::tmplt, 160,
       Cat({Header(9), EmptyTag(), Identity(), Identity(), Mscal(28)})},
      {"ScreenAndClipMatrixUpload", &ScreenAndClipMatrixUpload::tmplt, 176,
       Cat({Header(10), EmptyTag(), Identity(), Identity(), W({0, 0, 0, 0}), Mscal(28)})},
  };
  for (const TemplateCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.expected.size(), c.size);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c.tmplt) & 15, 0u);
    EXPECT_EQ(Hex(Read(c.tmplt, c.size)), Hex(c.expected));
  }
}

TEST_F(PacketTemplates, StaticReferences) {
  const struct {
    const char* name;
    const ZRefPacket* ref;
    uint32_t type;
  } cases[] = {
      {"FrameBufferContext", &zref_FrameBufferContext, 14}, {"TestContext", &zref_TestContext, 15},
      {"InitialContext", &zref_InitialContext, 20},         {"TextureContext", &zref_TextureContext, 0x15},
      {"AlphaContext", &zref_AlphaContext, 16},             {"FogColorContext", &zref_FogColorContext, 32},
      {"ViewportContext", &zref_ViewportContext, 33},       {"DrawMatrix", &zref_DrawMatrix, 11},
      {"PrimaryMatrix", &zref_PrimaryMatrix, 12},           {"ScreenAndClipMatrix", &zref_ScreenAndClipMatrix, 13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Hex(Read(c.ref, 16)), Hex(W({0x30000000, 0, c.type, 1})));
  }
}

// Every emitter: a copy of the template in the data writer, one REF to it in
// the list with the template's size, the static reference left as it was.
TEST_F(PacketTemplates, EmittersCopyAndLink) {
  const struct {
    const char* name;
    std::function<void*(VifDmaConstructor*, VifDmaConstructor*)> add;
    const void* tmplt;
    uint32_t qwc;
    uint32_t type;
  } cases[] = {
      {"InitialContext", Packets::AddInitialContext, &InitialContext::tmplt, 7, 20},
      {"TextureContext", Packets::AddTextureContext, &TextureContext::tmplt, 9, 21},
      {"AlphaContext", Packets::AddAlphaContext, &AlphaContext::tmplt, 6, 16},
      {"FogColorContext", Packets::AddFogColorContext, &FogColorContext::tmplt, 3, 32},
      {"ViewportContext", Packets::AddViewportContext, &ViewportContext::tmplt, 4, 33},
      {"DrawMatrixUpload", Packets::AddDrawMatrixUpload, &DrawMatrixUpload::tmplt, 6, 11},
      {"PrimaryMatrixUpload", Packets::AddPrimaryMatrixUpload, &PrimaryMatrixUpload::tmplt, 10, 12},
      {"ScreenAndClipMatrixUpload", Packets::AddScreenAndClipMatrixUpload, &ScreenAndClipMatrixUpload::tmplt, 11,
       13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    data.Reset();
    list.Reset();
    data.AddData(gData, 32);  // the copy goes where the cursor is
    void* copy = c.add(&data, &list);
    ASSERT_EQ(copy, gData + 32);
    EXPECT_EQ(data.GetDmaSize(), 32 + 16 * c.qwc);
    EXPECT_EQ(list.GetDmaSize(), 16u);
    EXPECT_EQ(Hex(Read(gList, 16)), Hex(W({0x30000000u | c.qwc, Addr(copy), c.type, 1})));
    EXPECT_EQ(Hex(Read(copy, 16 * c.qwc)), Hex(Read(c.tmplt, 16 * c.qwc)));
  }
  EXPECT_EQ(Hex(Read(&zref_TextureContext, 16)), Hex(W({0x30000000, 0, 0x15, 1})));
}

TEST_F(PacketTemplates, TestAndFrameBufferContextsAreFilledByUse) {
  TestContext* off = Packets::AddTestContext(&data, &list, false);
  TestContext* on = Packets::AddTestContext(&data, &list, true);
  EXPECT_EQ(Hex(Read(&off->test1, 8)), Hex(W({0x00030000, 0})));  // ZTE 1, ZTST ALWAYS
  EXPECT_EQ(Hex(Read(&on->test1, 8)), Hex(W({0x00050000, 0})));   // ZTE 1, ZTST GEQUAL

  KyrGsZbuf zbuf;  // the draw environment's: page 280, PSMZ16S
  zbuf.ZBP = 280;
  zbuf.PSM = 58 & 0xF;
  FrameBufferContext* noWrite = Packets::AddFrameBufferContext(&data, &list, zbuf, false);
  FrameBufferContext* write = Packets::AddFrameBufferContext(&data, &list, zbuf, true);
  EXPECT_EQ(Hex(Read(noWrite, 48)), Hex(Cat({Header(2), ADTag(1), AD(0x0A000118, 1, 0x4E), Mscal(0)})));
  EXPECT_EQ(Hex(Read(&write->zbuf1, 8)), Hex(W({0x0A000118, 0})));
  EXPECT_EQ(Hex(Read(gList + 32, 16)), Hex(W({0x30000003, Addr(noWrite), 14, 1})));
}

TEST_F(PacketTemplates, MatrixCopiesTakeTheCallersMatrices) {
  KyrMath::Matrix44 m;
  Bytes mBytes;
  for (int i = 0; i < 16; ++i) {
    m.m[i / 4][i % 4] = static_cast<float>(i + 1);
    mBytes = Cat({mBytes, W({F(static_cast<float>(i + 1))})});
  }
  ScreenAndClipMatrixUpload* sc = Packets::AddScreenAndClipMatrixUpload(&data, &list);
  sc->SetClipMTX(m);
  sc->fogSettings = KyrMath::Vector3(1, 0, 0);
  sc->doFog = 1;
  EXPECT_EQ(Hex(Read(sc, 176)),
            Hex(Cat({Header(10), EmptyTag(), Identity(), mBytes, W({kOne, 0, 0, 1}), Mscal(28)})));
  DrawMatrixUpload* d = Packets::AddDrawMatrixUpload(&data, &list);
  d->SetMtx(m);
  EXPECT_EQ(Hex(Read(d, 96)), Hex(Cat({Header(5), EmptyTag(), mBytes, Mscal(38)})));
}

TEST_F(PacketTemplates, SharedStatePacketsAreReferencedInPlace) {
  KyrGsZbuf zbuf;
  zbuf.ZBP = 280;
  zbuf.PSM = 10;
  InitUsefulStaticPackets(zbuf);
  const struct {
    const char* name;
    void (*add)(VifDmaConstructor*);
    const void* packet;
    Bytes expected;
    uint32_t type;
  } cases[] = {
      {"ZWrite_OFF", Packets::Add_ZWrite_OFF, &comPck_ZWrite_OFF,
       Cat({Header(2), ADTag(1), AD(0x0A000118, 1, 0x4E), Mscal(0)}), 14},
      {"ZWrite_ON", Packets::Add_ZWrite_ON, &comPck_ZWrite_ON,
       Cat({Header(2), ADTag(1), AD(0x0A000118, 0, 0x4E), Mscal(0)}), 14},
      {"ZTE_OFF", Packets::Add_ZTE_OFF, &comPck_ZTE_OFF, Cat({Header(2), ADTag(1), AD(0x30000, 0, 0x47), Mscal(0)}),
       15},
      {"ZTE_ON", Packets::Add_ZTE_ON, &comPck_ZTE_ON, Cat({Header(2), ADTag(1), AD(0x50000, 0, 0x47), Mscal(0)}), 15},
      // ATE 1, ATST NEVER, AFAIL 2 (depth only), ZTE 1, ZTST GEQUAL
      {"NoDraw", Packets::Add_NoDraw, &comPck_NoDraw, Cat({Header(2), ADTag(1), AD(0x52001, 0, 0x47), Mscal(0)}),
       15},
      {"NormalAlpha", Packets::Add_NormalAlpha, &comPck_NormalAlpha,
       Cat({Header(5), ADTag(4), AD(0x44, 0, 0x42), AD(0, 0, 0x49), AD(0x7F, 0x81, 0x3B), AD(0, 0, 0x4A), Mscal(0)}),
       16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    list.Reset();
    c.add(&list);
    EXPECT_EQ(Hex(Read(c.packet, c.expected.size())), Hex(c.expected));
    EXPECT_EQ(Hex(Read(gList, 16)),
              Hex(W({0x30000000u | static_cast<uint32_t>(c.expected.size() / 16), Addr(c.packet), c.type, 1})));
    EXPECT_EQ(data.GetDmaSize(), 0u);  // nothing copied
  }
}

TEST_F(PacketTemplates, DrawContextUploads) {
  KyrMath::Matrix44 m;
  Bytes mBytes;
  for (int i = 0; i < 16; ++i) {
    m.m[i / 4][i % 4] = static_cast<float>(i + 1);
    mBytes = Cat({mBytes, W({F(static_cast<float>(i + 1))})});
  }
  const KyrMath::Vector4 s(1, 2, 3, 4), o(5, 6, 7, 8);
  const Bytes sBytes = W({F(1), F(2), F(3), F(4)}), oBytes = W({F(5), F(6), F(7), F(8)});

  // Into the data writer: STCYCL 4/4, FLUSHE, UNPACK at the address, data, a NOP.
  Packets::AddDrawContextUpload(&data, &list, 12, m);
  Packets::AddDrawContextUpload(&data, &list, 18, s);
  EXPECT_EQ(Hex(Read(gData, 112)), Hex(Cat({W({0x01000404, 0x10000000, 0x6C04000C}), mBytes, W({0}),
                                            W({0x01000404, 0x10000000, 0x6C010012}), sBytes, W({0})})));
  EXPECT_EQ(Hex(Read(gList, 32)),
            Hex(W({0x30000005, Addr(gData), 20, 20, 0x30000002, Addr(gData + 80), 20, 20})));
  EXPECT_EQ(data.GetDmaSize(), 112u);

  // Inline in the list.
  const struct {
    const char* name;
    std::function<void(VifDmaConstructor*)> add;
    Bytes expected;
  } inlineCases[] = {
      {"ModelMatrix", [&](VifDmaConstructor* l) { Packets::AddDrawContextModelMatrixUpload(l, m); },
       Cat({W({0x10000004, 0, 0x10000000, 0x6C04000C}), mBytes})},
      {"ScaleOffset", [&](VifDmaConstructor* l) { Packets::AddDrawContextScaleOffsetUpload(l, s, o); },
       Cat({W({0x10000003, 0, 0x10000000, 0x6C010010}), sBytes, W({0x6C010011}), oBytes, W({0, 0, 0})})},
      // STMASK x from the data, y, z, w untouched; UNPACK S_32 masked NUM 1 at 27.
      {"Upload_I value", [](VifDmaConstructor* l) { Packets::AddDrawContextUpload_I(l, 27, 1); },
       W({0x10000001, 0, 0x01000404, 0x10000000, 0x20000000, 0xFCFCFCFC, 0x7001001B, 1})},
      {"Upload_I qwords", [&](VifDmaConstructor* l) { Packets::AddDrawContextUpload_I(l, 19, &o, 1); },
       Cat({W({0x10000002, 0, 0x01000404, 0x10000000, 0x6C010013}), oBytes, W({0, 0, 0})})},
      {"TEXFLUSH", [](VifDmaConstructor* l) { Packets::Add_TEXFLUSH(l); },
       Cat({W({0x10000002, 0, 0, 0x50000002}), ADTag(1), AD(0, 0, 0x3F)})},
  };
  for (const auto& c : inlineCases) {
    SCOPED_TRACE(c.name);
    list.Reset();
    std::memset(gList, 0xAA, sizeof gList);
    c.add(&list);
    EXPECT_EQ(list.GetDmaSize(), c.expected.size());
    EXPECT_EQ(Hex(Read(gList, c.expected.size())), Hex(c.expected));
  }
}

TEST_F(PacketTemplates, FullWritersGetNothing) {
  // A data writer too small for the template: nothing copied, nothing linked.
  data.SetDMA(gData, 100);
  EXPECT_EQ(Packets::AddTextureContext(&data, &list), nullptr);
  EXPECT_EQ(data.GetDmaSize(), 0u);
  EXPECT_EQ(list.GetDmaSize(), 0u);
  EXPECT_TRUE(data.Overflowed());

  // A full list: the data writer is not touched either.
  data.SetDMA(gData, sizeof gData);
  list.SetDMA(gList, 8);
  EXPECT_EQ(Packets::AddInitialContext(&data, &list), nullptr);
  EXPECT_EQ(data.GetDmaSize(), 0u);
  Packets::AddDrawContextUpload(&data, &list, 12, KyrMath::Matrix44());
  EXPECT_EQ(data.GetDmaSize(), 0u);
  // Inline packets go in whole or not at all.
  list.SetDMA(gList, 64);
  Packets::AddDrawContextModelMatrixUpload(&list, KyrMath::Matrix44());
  Packets::Add_TEXFLUSH(&list);
  Packets::Add_TEXFLUSH(&list);
  EXPECT_EQ(list.GetDmaSize(), 48u);
  EXPECT_EQ(gList[48], 0xAA);
}

}  // namespace
