// The water's drawing: its VU1 program fed through VIF1 as the display list
// feeds it, and the packets WaterDomain::Display writes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/Microcode/tests/Vu1TestKit.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "common/Ondel/OndelVU1_Water.h"
#include "common/Ondel/WaterDomain.h"
#include "ktiwriter/KtiWriter.h"
#include "platform/gs/Gs.h"
#include "platform/mem/Memory.h"

namespace {

using namespace Vu1Test;
using namespace OndelEngine;

// ---- the VU1 program ----

class WaterProgram : public Vu1Fixture {
 protected:
  void SetUp() override {
    Vu1Fixture::SetUp();
    GetOndelVu1MicroCode();
    ASSERT_TRUE(RegisterOndelVu1MicroCode());
    Load(GetOndelVu1MicroCode());
  }

  // The per-view constants with identity matrices (a point at w = 1 lands
  // where it is), the camera at `eye`, the strip tag, then the layer header
  // and a constant colour value.
  void Constants(Stream& s, uint32_t entry, uint32_t verts, const float eye[3], const float uvia[4]) {
    s.DoubleBuffer(kWaterKickBase, 1);
    std::vector<float> m;
    for (int k = 0; k < 3; ++k)
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.push_back(r == c ? 1.0f : 0.0f);
    m.insert(m.end(), {eye[0], eye[1], eye[2], 1.0f, 0, 0, -1, 0});
    s.Qwords(kWaterScreenMtx, m);
    const GifTag t = MakeGifTag(0, true, 0, {ST, RGBAQ, XYZF2}, true, 4 | 8 | 0x10 | 0x40);
    s.QwordsI(kWaterGifTag, {uint32_t(t.lo), uint32_t(t.lo >> 32), uint32_t(t.hi), uint32_t(t.hi >> 32)});
    s.QwordsI(kWaterHeader, {entry, 0, verts, FloatBits(64.0f)});
    s.Qwords(kWaterUvia, {uvia[0], uvia[1], uvia[2], uvia[3], 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  }
  // Row `row` of a flat grid at height 0 (x = column, y = row), w = `w`.
  void Row(Stream& s, int row, uint32_t verts, float w) {
    std::vector<float> v;
    for (uint32_t c = 0; c <= verts; ++c) v.insert(v.end(), {float(c), float(row), 0.0f, w});
    static const uint32_t kSlots[3] = {kWaterRowSlot0, kWaterRowSlot1, kWaterRowSlot2};
    s.Qwords(kSlots[row % 3], v);
  }
  void Kick(Stream& s, int row, uint32_t verts) {
    static const uint32_t kSlots[3] = {kWaterRowSlot0, kWaterRowSlot1, kWaterRowSlot2};
    const uint32_t loop = row == 1 ? 0x8000u : (verts * 2u) | 0x8000u;
    s.Unpack(V4_32, 1, 0, true).W(loop).W(kSlots[(row - 1) % 3]).W(kSlots[row % 3]);
    s.W((row & 1) ? kWaterOutOdd : kWaterOutEven);
    s.Mscal(row == 1 ? cWaterPipe_GRID_MUX_ROW_1 : cWaterPipe_GRID_MUX_ROW_N);
  }
  // Draws rows 0..2 of the grid (one strip) and returns the alpha of each
  // vertex sent.
  std::vector<uint32_t> StripAlphas(uint32_t entry, const float eye[3], const float uvia[4], float w) {
    const uint32_t verts = 3;
    Stream s(arena);
    Constants(s, entry, verts, eye, uvia);
    for (int r = 0; r < 3; ++r) {
      Row(s, r, verts, w);
      if (r >= 1) Kick(s, r, verts);
    }
    SendVif1(s.Finish());
    std::vector<uint32_t> a;
    for (const auto& e : Only({RGBAQ})) a.push_back(uint32_t(e.second >> 24) & 0xFF);
    return a;
  }
};

TEST_F(WaterProgram, ImageHasItsSizeAndTheFirstRowOfALayerSendsNothing) {
  uint64_t tag;
  std::memcpy(&tag, GetOndelVu1MicroCode(), 8);
  EXPECT_EQ(tag & 0xFFFF, 474u);
  EXPECT_EQ((tag >> 28) & 7, uint64_t(kCnt));

  const float eye[3] = {0, 0, 10}, uvia[4] = {0.5f, 0.5f, 128, 100};
  Stream s(arena);
  Constants(s, cWaterPipe_GRID_BASE_ROW_1, 2, eye, uvia);
  Row(s, 0, 2, 1.0f);
  Row(s, 1, 2, 1.0f);
  Kick(s, 1, 2);
  SendVif1(s.Finish());
  EXPECT_TRUE(gs.Regs().empty());
  EXPECT_EQ(Host::Diag::Count(), 0u);
}

// The strip of two rows: each column's vertex of the row before, then this
// row's; base colour (i, i, i, a), perspective ST.
TEST_F(WaterProgram, BaseStripPairsTheRowsColumnByColumn) {
  const float eye[3] = {0, 0, 10}, uvia[4] = {0.25f, 0.75f, 96, 100};
  EXPECT_EQ(StripAlphas(cWaterPipe_GRID_BASE_ROW_1, eye, uvia, 1.0f), std::vector<uint32_t>(6, 100u));
  auto xyz = Only({XYZF2});
  ASSERT_EQ(xyz.size(), 6u);
  const uint32_t expectX[6] = {0, 0, 1, 1, 2, 2}, expectY[6] = {0, 1, 0, 1, 0, 1};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(X(xyz[k].second), expectX[k] * 16) << k;
    EXPECT_EQ(Y(xyz[k].second), expectY[k] * 16) << k;
  }
  auto st = Only({ST});
  EXPECT_FLOAT_EQ(Lo(st[0].second), 0.25f);
  EXPECT_FLOAT_EQ(Hi(st[0].second), 0.75f);
  auto col = Only({RGBAQ});
  EXPECT_EQ(col[0].second & 0xFFFFFF, 0x606060u);
  EXPECT_EQ(Host::Diag::Count(), 0u);
}

// Foam alpha is a x min(foam, 1), foam coming in the vertex's w.
TEST_F(WaterProgram, FoamAlphaScalesByTheFoamValueUpToOne) {
  const float eye[3] = {0, 0, 10}, uvia[4] = {0, 0, 128, 80};
  const struct {
    float foam;
    uint32_t alpha;
  } cases[] = {{0.0f, 0}, {0.5f, 40}, {1.0f, 80}, {3.0f, 80}};
  for (const auto& c : cases) {
    gs.events.clear();
    EXPECT_EQ(StripAlphas(cWaterPipe_GRID_FOAM_ROW_1, eye, uvia, c.foam), std::vector<uint32_t>(6, c.alpha))
        << c.foam;
  }
}

// Environment map: A = a x min(128, 160 - 128 |d.n| / |d|): a x 32 seen head
// on, a x 128 at a grazing angle. The second vertex sent is column 0 of row 1.
TEST_F(WaterProgram, EnvmapAlphaIs32HeadOnAnd128Grazing) {
  const float uvia[4] = {128, 128, 128, 0.5f};
  const float above[3] = {0, 1, 25};
  EXPECT_EQ(StripAlphas(cWaterPipe_GRID_ENVMAP_ROW_1, above, uvia, 1.0f).at(1), 16u);  // 0.5 x 32
  gs.events.clear();
  const float far[3] = {-100000, 1, 0.001f};
  EXPECT_EQ(StripAlphas(cWaterPipe_GRID_ENVMAP_ROW_1, far, uvia, 1.0f).at(1), 64u);  // 0.5 x 128
  // RGB = max(64, (u, v, i) x n.z) with n.z = 1.
  EXPECT_EQ(Only({RGBAQ}).at(1).second & 0xFFFFFF, 0x808080u);
}

// A kick naming something that is no row slot draws nothing and says so.
TEST_F(WaterProgram, AKickOutsideTheSlotsIsDiagnosed) {
  const float eye[3] = {0, 0, 10}, uvia[4] = {0, 0, 128, 128};
  Stream s(arena);
  Constants(s, cWaterPipe_GRID_BASE_ROW_1, 2, eye, uvia);
  s.Unpack(V4_32, 1, 0, true).W(0x8004).W(5).W(kWaterRowSlot1).W(kWaterOutOdd);
  s.Mscal(cWaterPipe_GRID_MUX_ROW_1);
  SendVif1(s.Finish());
  EXPECT_TRUE(gs.Regs().empty());
  EXPECT_EQ(Host::Diag::Count(), 1u);
}

// ---- the material packet ----

class WaterMaterial : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Gs::Instance().Memory().Clear();
    heap.SetHeap(Host::Mem::MainMemory() + 0x400000, 0x1000000);
    alloc.Init(&heap);
  }
  KyrCore::StackHeap heap;
  KyrCore::ZStackAllocator alloc;
};

TEST_F(WaterMaterial, PacketIsWrittenByteForByte) {
  using namespace KyrEngine;
  TextureManager tm(8, 0x800, &alloc, 0);
  KtiTool::KtiWriter w;
  KtiTool::TextureOptions o;
  o.maxMip = 2;
  KtiTool::Image img;
  img.width = img.height = 32;
  img.texels.assign(32 * 32, KtiTool::Rgba{10, 90, 200, 255});
  ASSERT_TRUE(w.AddTexture("sea", cTexPSMCT32, img, o, nullptr));
  const std::vector<uint8_t> kti = w.Build();
  auto* file = static_cast<KtiHeader*>(alloc.zmallocAligned(unsigned(kti.size()), 6));
  std::memcpy(file, kti.data(), kti.size());
  ASSERT_TRUE(file->Relocate(uint32_t(kti.size())));
  ASSERT_GE(tm.LoadTextureFile(file, nullptr, nullptr, false), 0);

  // A file with one texture reference, resolved.
  alignas(16) static WaterFile wf;
  alignas(16) static ZTextureRef ref;
  std::memset(&wf, 0, sizeof wf);
  std::strcpy(ref.name, "sea");
  ref.ResolveAndCacheTextureReference(&tm, nullptr);
  ASSERT_EQ(ref.textureEntryIndex, 0);
  wf.nTextureRefs = 1;
  wf.textureRefList = &ref;
  WaterSurfaceLayer layer{};
  layer.type = cTypeEnvmap;
  layer.trin = 0;

  WaterDomain domain;
  domain.waterFile = &wf;
  domain.txMan = &tm;
  domain.CacheMaterialData(&layer, &alloc);
  const WaterSurfaceLayerRuntimeData* rt = layer.runtimeData.get();
  ASSERT_NE(rt, nullptr);
  EXPECT_EQ(rt->waterpipe_address, uint32_t(cWaterPipe_GRID_ENVMAP_ROW_1));
  const uint8_t* packet = Host::Mem::FromAddr<uint8_t>(rt->dmaMaterialPacketCache);
  ASSERT_NE(packet, nullptr);

  KyrGsTex0 tex0;
  KyrGsTex1 tex1;
  KyrGsMiptbp1 m1;
  KyrGsMiptbp2 m2;
  tm.WriteFullTextureContext(&tex0, &tex1, &m1, &m2, 0, 0.0f);
  tex0.TCC = 1;
  EXPECT_EQ(std::memcmp(&rt->tex1, &tex1, 8), 0);
  uint64_t v[4];
  std::memcpy(&v[0], &m1, 8);
  std::memcpy(&v[1], &m2, 8);
  std::memcpy(&v[2], &tex0, 8);
  ASSERT_NE(v[2], 0u);

  const uint32_t expect[40] = {
      0x10000008, 0, 0x11000000, 0x01000404,                 // CNT 8; FLUSH; STCYCL 4/4
      0x03000014, 0x02000001, 0, 0x50000007,                 // BASE 20; OFFSET 1; NOP; DIRECT 7
      0x00008006, 0x10000000, 0xE, 0,                        // GIF tag: 6 loops, EOP, NREG 1, A+D
      uint32_t(v[0]), uint32_t(v[0] >> 32), 0x34, 0,         // MIPTBP1_1
      uint32_t(v[1]), uint32_t(v[1] >> 32), 0x36, 0,         // MIPTBP2_1
      0x44, 0, 0x42, 0,                                      // ALPHA_1
      0x80, 0x81, 0x3B, 0,                                   // TEXA
      uint32_t(v[2]), uint32_t(v[2] >> 32), 0x06, 0,         // TEX0_1
      0, 0, 0x08, 0,                                         // CLAMP_1: repeat
      0x60000000, 0, 0, 0,                                   // RET
  };
  for (int k = 0; k < 40; ++k) {
    uint32_t got;
    std::memcpy(&got, packet + 4 * k, 4);
    EXPECT_EQ(got, expect[k]) << "word " << k;
  }
}

}  // namespace
