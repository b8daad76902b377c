// Layouts, sizes, counts and references of the primitive, sprite and
// bone-matrix packet kinds, and their builders' refusals.
#include <gtest/gtest.h>

#include <functional>

#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/BonePackets.h"
#include "common/KyrEngine/PacketTemplates.h"
#include "common/KyrEngine/PrimitivePackets.h"
#include "common/KyrEngine/SpritePackets.h"
#include "PacketBytes.h"

using namespace KyrEngine;
using namespace KyrEngineTest;

namespace {

alignas(16) uint8_t gData[32768];
alignas(16) uint8_t gList[1024];

using Builder = std::function<void*(VifDmaConstructor*, VifDmaConstructor*, unsigned)>;

struct KindCase {
  const char* name;
  Builder build;
  const void* tmplt;
  unsigned (*allocSize)(unsigned);
  const PacketLayout::Kind* kind;
  uint32_t type;
  unsigned maxN;
};

template <class K, K* (*Add)(VifDmaConstructor*, VifDmaConstructor*, unsigned)>
KindCase Case(const char* name, uint32_t type, unsigned maxN) {
  return {name, [](VifDmaConstructor* d, VifDmaConstructor* l, unsigned n) -> void* { return Add(d, l, n); },
          &K::tmplt, &K::AllocSize, &K::kind, type, maxN};
}

// Every variable-length kind with its type code and the largest count whose
// input fits one 256-qword VU1 input buffer.
std::vector<KindCase> AllKinds() {
  using namespace Packets;
  return {
      Case<ZG2, AddZG2>("ZG2", cOpZG2, 127),
      Case<ZG3, AddZG3>("ZG3", cOpZG3, 127),
      Case<ZG4, AddZG4>("ZG4", cOpZG4, 31),
      Case<ZGT3, AddZGT3>("ZGT3", cOpZGT3, 83),
      Case<ZGT4, AddZGT4>("ZGT4", cOpZGT4, 20),
      Case<ZFTS, AddZFTS>("ZFTS", cOpZFTS, 62),
      Case<Z3DG, AddZ3DG>("Z3DG", cOpZ3DG, 127),
      Case<Z3DGT, AddZ3DGT>("Z3DGT", cOpSoup_RGBAQST, 85),
      Case<ZNC3DGT, AddZNC3DGT>("ZNC3DGT", cOpSoup_RGBAQST, 85),
      Case<ZS3DGT, AddZS3DGT>("ZS3DGT", cOpSoup_RGBAQST, 85),
      Case<Z3DGTV, AddZ3DGTV>("Z3DGTV", cOpSoup_RGBAQST, 85),
      Case<Z3DQuad, AddZ3DQuad>("Z3DQuad", cOpSoup_RGBAQST, 50),
      Case<ZSprites1Color1Size, AddZSprites1Color1Size>("ZSprites1Color1Size", cOpZSprites1Color1Size, 248),
      Case<ZSprites1Tex1Color1Size, AddZSprites1Tex1Color1Size>("ZSprites1Tex1Color1Size",
                                                                cOpZSprites1Tex1Color1Size, 243),
      Case<ZColorSprites, AddZColorSprites>("ZColorSprites", cOpZColorSprites, 127),
      Case<ZTextureSprites, AddZTextureSprites>("ZTextureSprites", cOpZTextureSprites, 81),
  };
}

uint32_t WordAt(const void* p, uint32_t offset) {
  uint32_t w;
  std::memcpy(&w, static_cast<const uint8_t*>(p) + offset, 4);
  return w;
}

struct Unpack {
  uint32_t addr, num, cmd;
  bool flg, usn;
};
Unpack UnpackAt(const void* p, uint32_t offset) {
  const uint32_t w = WordAt(p, offset);
  return {w & 0x3FF, (w >> 16) & 0xFF, (w >> 24) & 0x7F, ((w >> 15) & 1) != 0, ((w >> 14) & 1) != 0};
}

class PrimitivePackets : public testing::Test {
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
  // The list entry at index k.
  ZRefPacket Entry(int k) const {
    ZRefPacket r;
    std::memcpy(&r, gList + 16 * k, 16);
    return r;
  }
  // Runs f with diagnostics on and returns what they printed.
  static std::string Diagnostics(const std::function<void()>& f) {
    const bool was = KyrCore::DiagnosticsEnabled();
    KyrCore::SetDiagnosticsEnabled(true);
    testing::internal::CaptureStderr();
    f();
    std::string text = testing::internal::GetCapturedStderr();
    KyrCore::SetDiagnosticsEnabled(was);
    return text;
  }
  VifDmaConstructor data, list;
};

// Built for the template's own count, every kind reproduces its template
// byte for byte (so builder and template agree on the layout), links it
// with a REF of its size and type, and ends in its MSCAL and zeros.
TEST_F(PrimitivePackets, BuilderForTheTemplateCountReproducesTheTemplate) {
  int k = 0;
  for (const KindCase& c : AllKinds()) {
    SCOPED_TRACE(c.name);
    const unsigned n = c.kind->unitN;
    const uint8_t* before = data.dmaTop;
    void* p = c.build(&data, &list, n);
    ASSERT_EQ(p, before);
    const unsigned size = c.allocSize(n);
    EXPECT_EQ(data.dmaTop - before, size);
    // The builder leaves the element data to the caller: compare the rest.
    const PacketLayout::Where at = PacketLayout::Locate(*c.kind, n);
    Bytes built = Read(p, size), tmplt = Read(c.tmplt, size);
    for (uint32_t i = 0; i < c.kind->streamCount; ++i)
      for (uint32_t b = at.data[i]; b < at.data[i] + at.bytes[i]; ++b) built[b] = tmplt[b] = 0;
    EXPECT_EQ(built, tmplt) << Hex(built);
    EXPECT_EQ(PacketLayout::Nloop(p, c.kind->tagOffset), n);
    EXPECT_EQ(PacketLayout::Nloop(c.tmplt, c.kind->tagOffset), n);
    const ZRefPacket e = Entry(k++);
    EXPECT_EQ(e.dmaTag.ID, uint32_t(cTagREF));
    EXPECT_EQ(e.dmaTag.QWC, size / 16);
    EXPECT_EQ(e.dmaTag.ADDR, Addr(p));
    EXPECT_EQ(e.op.IMMEDIATE, c.type);
    EXPECT_EQ(e.flags.IMMEDIATE, uint32_t(cPacketDoubleBuffered));
    EXPECT_EQ(WordAt(p, at.mscal), 0x14000000u | c.kind->mscal);
    for (uint32_t b = at.end; b < size; ++b) EXPECT_EQ(static_cast<const uint8_t*>(p)[b], 0) << b;
  }
}

// Sizes and stream addresses of the kinds at a few counts.
TEST_F(PrimitivePackets, SizesAndStreamAddresses) {
  struct S {
    const char* kind;
    unsigned n, bytes;
    int stream;  // -1: none checked
    uint32_t qword, num;
  } cases[] = {
      {"ZG4", 1, 112, 0, 1, 4},       {"ZG4", 1, 112, 1, 5, 4},        {"ZG4", 2, 160, 1, 9, 8},
      {"ZGT4", 1, 208, 2, 13, 4},     {"ZGT4", 3, 336, 1, 17, 12},     {"ZG3", 1, 80, 1, 2, 1},
      {"ZG2", 2, 96, 1, 3, 2},        {"Z3DGT", 2, 128, 2, 5, 2},      {"Z3DGT", 3, 144, 2, 7, 3},
      {"ZFTS", 3, 224, 0, 6, 6},      {"ZFTS", 3, 224, 1, 12, 6},      {"ZGT3", 3, 192, 2, 11, 3},
      {"Z3DGTV", 1, 128, 2, 3, 1},    {"Z3DGTV", 1, 128, 3, 3, 1},     {"Z3DGTV", 2, 144, 3, 5, 2},
      {"ZS3DGT", 3, 192, 3, 7, 3},    {"ZNC3DGT", 3, 176, 2, 7, 3},    {"Z3DG", 4, 128, 1, 5, 4},
      {"Z3DQuad", 2, 176, 0, 5, 8},   {"Z3DQuad", 2, 176, 1, 13, 2},   {"Z3DQuad", 4, 224, 1, 21, 4},
      {"ZSprites1Color1Size", 2, 208, 0, 8, 2}, {"ZSprites1Tex1Color1Size", 1, 256, 0, 13, 1},
      {"ZColorSprites", 3, 128, 1, 5, 3},       {"ZTextureSprites", 2, 304, 1, 13, 4},
  };
  const auto kinds = AllKinds();
  for (const S& s : cases) {
    SCOPED_TRACE(std::string(s.kind) + " n=" + std::to_string(s.n));
    const KindCase* c = nullptr;
    for (const KindCase& k : kinds)
      if (std::string(k.name) == s.kind) c = &k;
    ASSERT_NE(c, nullptr);
    SetUp();
    void* p = c->build(&data, &list, s.n);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(c->allocSize(s.n), s.bytes);
    EXPECT_EQ(Entry(0).dmaTag.QWC, s.bytes / 16);
    const PacketLayout::Where at = PacketLayout::Locate(*c->kind, s.n);
    EXPECT_LE(at.end, s.bytes);
    const Unpack u = UnpackAt(p, at.unpack[s.stream]);
    EXPECT_EQ(u.addr, s.qword);
    EXPECT_EQ(u.num, s.num);
    EXPECT_TRUE(u.flg);  // relative to TOPS
  }
}

// ZGT4 for one quad, word by word.
TEST_F(PrimitivePackets, TexturedQuadBytes) {
  std::memset(gData, 0, sizeof gData);  // the element data stays as it was
  ZGT4* p = Packets::AddZGT4(&data, &list, 1);
  ASSERT_NE(p, nullptr);
  const uint32_t one = 0x3F800000u;
  const Bytes expected = Cat({
      W({0x01000404, 0x6C058000}),                     // STCYCL 4/4, UNPACK V4_32 NUM 5 ADDR 0 TOPS
      W({3, 0x10000000, 0xE, 0}),                       // context tag: NLOOP 3, NREG 1, A+D
      W({0x121, 0, 0x14, 0}),                           // TEX1_1: LCM 1, MMAG 1, MMIN 4
      W({0, 0x4, 0x06, 0}),                             // TEX0_1: TCC 1
      W({0x5, 0, 0x08, 0}),                             // CLAMP_1: clamp
      // primitive tag: NLOOP 1, EOP, PRE, strip | IIP TME ABE FST, PACKED, NREG 12, (UV RGBAQ XYZF2) x4
      W({0x00008001, 0xC0000000u | (0x15Cu << 15) | (1u << 14), 0x13413413, 0x00004134}),
      W({0x30000000, 0, 0, 0, one}),                    // STROW 0, 0, 0, 1.0
      W({0x20000000, 0x50505050}),                      // STMASK x y data, z w row
      W({0, 0, 0}),                                     // NOPs
      W({0x74048005}), Bytes(32, 0),                    // UNPACK V2_32 masked NUM 4 ADDR 5, positions
      W({0x65048009}), Bytes(16, 0),                    // UNPACK V2_16 NUM 4 ADDR 9, UVs
      W({0x6E04C00D}), Bytes(16, 0),                    // UNPACK V4_8 unsigned NUM 4 ADDR 13, colours
      W({0x1400002A}),                                  // MSCAL 42
  });
  EXPECT_EQ(Read(p, 208), expected) << Hex(Read(p, 208));
  EXPECT_EQ(p->N(), 1u);
  EXPECT_EQ(p->QuadSize(), 13u);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(p->V()), reinterpret_cast<uint8_t*>(p) + 132);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(p->UV()), reinterpret_cast<uint8_t*>(p) + 168);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(p->C()), reinterpret_cast<uint8_t*>(p) + 188);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(p->MsCal()), reinterpret_cast<uint8_t*>(p) + 204);
}

// ZS3DGT's size formula runs up to a qword past its laid-out packet: that
// qword goes to VIF1 too, so it holds zeros (NOPs), not what the data writer
// held before.
TEST_F(PrimitivePackets, StripSizeBeyondTheLayoutIsZeroed) {
  for (unsigned n : {3u, 19u}) {
    SetUp();
    ZS3DGT* p = Packets::AddZS3DGT(&data, &list, n);
    ASSERT_NE(p, nullptr);
    const uint32_t size = ZS3DGT::AllocSize(n);
    const uint32_t end = PacketLayout::Locate(ZS3DGT::kind, n).end;
    EXPECT_EQ(size - ((end + 15) & ~15u), 16u) << n;  // one whole qword more
    EXPECT_EQ(Entry(0).dmaTag.QWC, size / 16);
    for (uint32_t b = end; b < size; ++b) EXPECT_EQ(reinterpret_cast<uint8_t*>(p)[b], 0) << n << " " << b;
  }
}

// A count of 0 or one whose input does not fit one VU1 input buffer (or its
// 8-bit UNPACK counts) is refused with a diagnostic and writes nothing; the
// largest count that fits is built.
TEST_F(PrimitivePackets, CountsThatDoNotFitAreRefused) {
  for (const KindCase& c : AllKinds()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PacketLayout::MaxN(*c.kind), c.maxN);
    for (unsigned bad : {0u, c.maxN + 1, 256u, 1000u}) {
      SetUp();
      void* p = nullptr;
      const std::string text = Diagnostics([&] { p = c.build(&data, &list, bad); });
      EXPECT_EQ(p, nullptr) << bad;
      EXPECT_NE(text.find(c.name), std::string::npos) << text;
      EXPECT_EQ(data.GetDmaSize(), 0u);
      EXPECT_EQ(list.GetDmaSize(), 0u);
      EXPECT_FALSE(data.Overflowed());
    }
    SetUp();
    void* p = c.build(&data, &list, c.maxN);
    ASSERT_NE(p, nullptr);
    const PacketLayout::Where at = PacketLayout::Locate(*c.kind, c.maxN);
    EXPECT_LE(at.inputQwords, 256u);
    for (uint32_t i = 0; i < c.kind->streamCount; ++i) {
      const Unpack u = UnpackAt(p, at.unpack[i]);
      EXPECT_EQ(u.num, at.num[i]);  // no count lost to the 8-bit field
      EXPECT_LE(u.addr + u.num, 256u);
    }
  }
}

TEST_F(PrimitivePackets, FullWritersTakeNothing) {
  VifDmaConstructor small;
  alignas(16) static uint8_t buf[96];
  small.SetDMA(buf, sizeof buf);
  EXPECT_EQ(Packets::AddZG4(&small, &list, 1), nullptr);  // 112 bytes
  EXPECT_EQ(small.GetDmaSize(), 0u);
  EXPECT_EQ(list.GetDmaSize(), 0u);
  VifDmaConstructor noList;
  alignas(16) static uint8_t lbuf[8];
  noList.SetDMA(lbuf, sizeof lbuf);
  EXPECT_EQ(Packets::AddZG2(&data, &noList, 2), nullptr);
  EXPECT_EQ(data.GetDmaSize(), 0u);
}

// The font packet's colour and texture registers, and the antialiasing
// switches of the strip kinds.
TEST_F(PrimitivePackets, ColourTextureAndAntialiasSetters) {
  EXPECT_EQ(ZFTS::maxSprites, 60u);
  ZFTS* f = Packets::AddZFTS(&data, &list, 2);
  ASSERT_NE(f, nullptr);
  EXPECT_FLOAT_EQ(f->color.Q, 1.0f);
  f->SetColor({10, 20, 30, 40});
  EXPECT_EQ(WordAt(f, 72), 0x281E140Au);
  struct FakeManager {
    int seen = -1;
    const void* WriteSimpleTextureContext(KyrGsTex0* tex0, KyrGsTex1* tex1, int index) {
      seen = index;
      tex0->TBP0 = 0x123;
      tex1->MXL = 0;
      return nullptr;
    }
  } tm;
  f->SetTexture(&tm, 7);
  EXPECT_EQ(tm.seen, 7);
  EXPECT_EQ(f->tex01.TBP0, 0x123u);
  ZNC3DGT* nc = Packets::AddZNC3DGT(&data, &list, 3);
  ZS3DGT* s = Packets::AddZS3DGT(&data, &list, 3);
  nc->EdgeAntialias(true);
  s->SetEdgeAntialias(true);
  EXPECT_EQ(nc->gifTag.AA1, 1u);
  EXPECT_EQ(s->gifTag.AA1, 1u);
  s->SetEdgeAntialias(false);
  EXPECT_EQ(s->gifTag.AA1, 0u);
}

TEST_F(PrimitivePackets, SpriteCoordinates) {
  sprite_tag s{};
  s.center = 5;
  SetSpriteCoords(&s, 1.5f, 2.0f, 33.25f, 16.0f, 10, 20, 30, 40, 0);
  EXPECT_EQ(s.center, 5);  // untouched without centring
  EXPECT_EQ(s.u0, 24);
  EXPECT_EQ(s.v0, 32);
  EXPECT_EQ(s.u1, 532);
  EXPECT_EQ(s.v1, 256);
  EXPECT_EQ(s.x0, 27648 + 160);
  EXPECT_EQ(s.y0, 29184 + 320);
  EXPECT_EQ(s.x1, s.x0 + 480);
  EXPECT_EQ(s.y1, s.y0 + 640);
  EXPECT_EQ(s.w, 480);
  EXPECT_EQ(s.h, 640);
  EXPECT_EQ(s.x, 160);
  EXPECT_EQ(s.y, 320);
  EXPECT_EQ(s.r + s.g + s.b + s.a, 4 * 128);
  SetSpriteCoords(&s, 1.5f, 2.0f, 33.25f, 16.0f, 0, 0, 1, 1, 1);
  EXPECT_EQ(s.center, 1);
  EXPECT_EQ(s.u0, 32);
  EXPECT_EQ(s.v1, 264);
}

// ---------------------------------------------------------------------------
// Bone-matrix uploads.

Bytes BoneHeader(uint32_t qwords) { return W({0x01000404, 0, 0, 0x6C008000u | qwords << 16}); }
Bytes EmptyTag() { return W({0x00008000, 0, 0, 0}); }

TEST_F(PrimitivePackets, BoneUploadTemplates) {
  struct C {
    const char* name;
    const void* tmplt;
    size_t size;
    Bytes expected;
  } cases[] = {
      {"UploadBoneMatrixA", &UploadBoneMatrixA::tmplt, 112,
       Cat({BoneHeader(5), EmptyTag(), Identity(), W({0x14000020, 0, 0, 0})})},
      {"UploadBoneMatrixAB", &UploadBoneMatrixAB::tmplt, 176,
       Cat({BoneHeader(9), EmptyTag(), Identity(), Identity(), W({0x14000022, 0, 0, 0})})},
      {"UploadBoneMatrixABC", &UploadBoneMatrixABC::tmplt, 240,
       Cat({BoneHeader(13), EmptyTag(), Identity(), Identity(), Identity(), W({0x14000024, 0, 0, 0})})},
      // STCYCL, FLUSHE, NOP, UNPACK V4_32 NUM 4 ADDR 12 (absolute), the matrix, four NOPs
      {"UploadBoneMatrixDiffuse", &UploadBoneMatrixDiffuse::tmplt, 96,
       Cat({W({0x01000404, 0x10000000, 0, 0x6C04000C}), Identity(), W({0, 0, 0, 0})})},
      {"Upload_Preamble_XYZ_RGBA_UV_NOCULL_ENVMAP", &Upload_Preamble_XYZ_RGBA_UV_NOCULL_ENVMAP::tmplt, 176,
       Cat({W({0x01000404, 0x6C0A8000}), EmptyTag(), Identity(), Identity(), W({0, 0, 0, 0}),
            W({0x1400000A, 0})})},
  };
  for (const C& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.expected.size(), c.size);
    EXPECT_EQ(Read(c.tmplt, c.size), c.expected) << Hex(Read(c.tmplt, c.size));
  }
}

TEST_F(PrimitivePackets, BoneUploadsAlignTheWriterFirst) {
  data.Advance(8);
  UploadBoneMatrixA* a = Packets::AddUploadBoneMatrixA(&data, &list);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(a), gData + 16);
  EXPECT_EQ(Read(gData + 8, 8), Bytes(8, 0));
  EXPECT_EQ(Read(a, 112), Read(&UploadBoneMatrixA::tmplt, 112));
  EXPECT_EQ(data.GetDmaSize(), 128u);
  EXPECT_EQ(Entry(0).dmaTag.QWC, 7u);
  EXPECT_EQ(Entry(0).dmaTag.ADDR, Addr(a));
  EXPECT_EQ(Entry(0).op.IMMEDIATE, uint32_t(cOpUploadBoneMatrixA));
  // The preamble goes at the cursor as it is.
  data.Advance(4);
  auto* pre = Packets::AddUpload_Preamble_XYZ_RGBA_UV_NOCULL_ENVMAP(&data, &list);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(pre), gData + 132);
  EXPECT_EQ(Entry(1).dmaTag.QWC, 11u);
  data.Advance(12);
  auto* diffuse = Packets::AddUploadBoneMatrixDiffuse(&data, &list);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(diffuse), gData + 320);
  EXPECT_EQ(Entry(2).dmaTag.QWC, 6u);
  EXPECT_EQ(Entry(2).op.IMMEDIATE, uint32_t(cOpUploadBoneMatrixDiffuse));
}

TEST_F(PrimitivePackets, AllBonesMoveTheBuffersAndUploadInGroupsOf63) {
  struct C {
    unsigned n, base, offset, size;
  } cases[] = {{1, 32, 496, 144}, {3, 40, 492, 272}, {63, 280, 372, 4112}, {64, 284, 370, 4224}, {126, 532, 246, 8192}};
  for (const C& c : cases) {
    SCOPED_TRACE(c.n);
    SetUp();
    UploadBoneMatrixAll* p = Packets::AddUploadBoneMatrixAll(&data, &list, c.n);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(UploadBoneMatrixAll::Size(c.n), c.size);
    EXPECT_EQ(data.GetDmaSize(), c.size);
    EXPECT_EQ(Entry(0).dmaTag.QWC, c.size / 16);
    EXPECT_EQ(Entry(0).op.IMMEDIATE, uint32_t(cOpUploadBoneMatrixAll));
    const unsigned g1 = c.n < 63 ? c.n : 63;
    EXPECT_EQ(Read(p, 20), W({0x01000404, 0x13000000, 0x03000000u | c.base, 0x02000000u | c.offset, 0x6C028000}));
    EXPECT_EQ(Read(reinterpret_cast<uint8_t*>(p) + 36, 28),
              W({g1, 28, 0, 0, 0, 0, 0x6C00001C | (4 * g1 & 0xFF) << 16}));
    EXPECT_EQ(WordAt(p, 64 + 64 * g1), 0x14000002u);  // MSCAL 2
    EXPECT_EQ(Read(p->Bone(c.n, 0), 64), Identity());
    if (c.n > 63) {
      const uint32_t g = 68 + 64 * 63;
      EXPECT_EQ(WordAt(p, g), 0x6C028000u);
      EXPECT_EQ(Read(reinterpret_cast<uint8_t*>(p) + g + 20, 24),
                W({c.n - 63, 280, 0, 0, 0, 0x6C000118u | (4 * (c.n - 63)) << 16}));
      EXPECT_EQ(reinterpret_cast<uint8_t*>(p->Bone(c.n, 63)), reinterpret_cast<uint8_t*>(p) + g + 44);
      EXPECT_EQ(WordAt(p, g + 44 + 64 * (c.n - 63)), 0x14000002u);
    }
  }
  for (unsigned bad : {0u, 127u}) {
    SetUp();
    UploadBoneMatrixAll* p = nullptr;
    const std::string text = Diagnostics([&] { p = Packets::AddUploadBoneMatrixAll(&data, &list, bad); });
    EXPECT_EQ(p, nullptr);
    EXPECT_NE(text.find("bones"), std::string::npos);
    EXPECT_EQ(data.GetDmaSize(), 0u);
    EXPECT_EQ(list.GetDmaSize(), 0u);
  }
}

TEST_F(PrimitivePackets, BoneMatricesToAnAddress) {
  ASSERT_TRUE(UploadBoneMatrices::SetupTemplate(2, 100));
  const uint8_t* t = UploadBoneMatrices::tmplt.bytes;
  EXPECT_EQ(UploadBoneMatrices::Size(2), 192u);
  EXPECT_EQ(Read(t, 28), W({0x01000404, 0x13000000, 0x03000000u | 36, 0x02000000u | 494, 0, 0, 0x6C028000}));
  EXPECT_EQ(Read(t + 28, 36), Cat({EmptyTag(), W({2, 100, 0, 0, 0x6C080064})}));
  EXPECT_EQ(Read(UploadBoneMatrices::tmplt.Bone(1), 64), Identity());
  EXPECT_FALSE(UploadBoneMatrices::SetupTemplate(64, 28));
  EXPECT_FALSE(UploadBoneMatrices::SetupTemplate(0, 28));
  EXPECT_FALSE(UploadBoneMatrices::SetupTemplate(2, 1020));
}

}  // namespace
