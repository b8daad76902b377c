// The water's drawing: its VU1 program fed through VIF1 as the display list
// feeds it, and the packets WaterDomain::Display writes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/Microcode/tests/Vu1TestKit.h"
#include "common/KyrEngine/tests/ModelTestUtil.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "common/Ondel/OndelVU1_Water.h"
#include "common/Ondel/WaterDomain.h"
#include "h2owriter/H2oWriter.h"
#include "ktiwriter/KtiWriter.h"
#include "platform/gs/Gs.h"
#include "platform/host/png/Png.h"
#include "platform/mem/Memory.h"
#include "support/TestPaths.h"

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

// ---- the domain's drawing ----

// A water of nu x nv flat patches bound to gridlets, drawn through a booted
// render context. The water packets go to writers of their own, so that
// only they are read back.
class WaterScene : public ::testing::Test {
 protected:
  enum Layers { kBase = 1, kEnvmap = 2, kFoam = 4 };

  void TearDown() override { EXPECT_EQ(Host::Diag::Count(), 0u); }

  void Build(int nu, int nv, float size, unsigned layers, float x0 = 0.0f, float y0 = 0.0f) {
    GetOndelVu1MicroCode();
    ASSERT_TRUE(RegisterOndelVu1MicroCode());  // the rig cleared the registry
    rig.AddTexture("sea", {30, 90, 160, 255}, {60, 140, 200, 255});
    H2oWriter::WaterDesc desc;
    desc.textures = {"sea"};
    H2oWriter::PatchDesc proto;
    auto use = [&](int type, int trin, float i, float a) {
      desc.layers.push_back({type, trin, {0.0f, 0.0f}, {0.0f, 0.0f}});
      H2oWriter::LayerRefDesc ref;
      ref.layer = int(desc.layers.size()) - 1;
      ref.uvFromWorld = 0.02f;
      for (auto& row : ref.uvia)
        for (auto& c : row) {
          c.i = i;
          c.a = a;
        }
      if (type == cTypeEnvmap)
        for (auto& row : ref.uvia)
          for (auto& c : row) c.uv = KyrMath::Vector2(128.0f, 128.0f);
      proto.layers.push_back(ref);
    };
    if (layers & kBase) use(cTypeBase, 0, 128.0f, 128.0f);
    if (layers & kEnvmap) use(cTypeEnvmap, -1, 128.0f, 0.5f);
    if (layers & kFoam) use(cTypeFoam, 0, 128.0f, 128.0f);
    H2oWriter::AddPatchGrid(desc, nu, nv, x0, y0, x0 + size * float(nu), y0 + size * float(nv),
                            [](float, float) { return 0.0f; }, proto);
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(H2oWriter::Write(desc, &image, &error)) << error;
    file = static_cast<WaterFile*>(rig.Place(image));
    ASSERT_TRUE(WaterFile::Validate(file, image.size(), "test"));
    file->Inflate();

    for (auto& w : water) w.SetDMA(rig.alloc.zmallocAligned(0x100000, 6), 0x100000);
    domain = new (rig.alloc.zmallocAligned(sizeof(WaterDomain), 4)) WaterDomain();
    domain->SetupWaterDomain(file, &rig.alloc, rig.rc, rig.txMan, nullptr, &water[0], &water[1], nullptr, 0, 0);
    domain->AddDynamicWaterSimulationRegion(
        KyrMath::Vector3(x0 + size * float(nu) / 2, y0 + size * float(nv) / 2, 0.0f), 10000.0f);
    domain->SetupGridletLODs();
  }

  // One frame with the water drawn; the water writer it used.
  KyrEngine::VifDmaConstructor& DrawFrame(const KyrMath::Vector3& eye, const KyrMath::Vector3& at) {
    rig.cam->SetShot(eye, at, KyrMath::Vector3(0, 0, 1));
    rig.BeginFrame();
    KyrEngine::VifDmaConstructor& w = water[rig.rc->iFrame & 1];
    w.Reset();
    domain->Display(rig.cam);
    rig.EndFrame();
    return w;
  }

  struct Header {
    uint32_t entry;
    bool clip;
    uint32_t verts;
  };
  // The layer headers in a water writer, walking its DMA chain.
  static std::vector<Header> Headers(const KyrEngine::VifDmaConstructor& w) {
    std::vector<Header> out;
    const uint8_t* p = w.dmaBase;
    const uint8_t* end = w.dmaTop;
    while (p < end) {
      uint32_t t[4];
      std::memcpy(t, p, 16);
      const uint32_t id = (t[0] >> 28) & 7, qwc = t[0] & 0xFFFF;
      if (id == KyrEngine::cTagCNT && t[3] == ((0x6Cu << 24) | (1u << 16) | kWaterHeader)) {
        uint32_t h[4];
        std::memcpy(h, p + 16, 16);
        out.push_back({h[0] & 0x7FFF, (h[0] & kWaterPipeClipFlag) != 0, h[2]});
      }
      p += 16 + (id == KyrEngine::cTagCNT ? 16 * qwc : 0);
    }
    return out;
  }

  ModelTest::Rig rig;
  KyrEngine::VifDmaConstructor water[2];
  WaterFile* file = nullptr;
  WaterDomain* domain = nullptr;
};

// A gridlet outside the view is not drawn and writes nothing beyond the
// per-view packet.
TEST_F(WaterScene, AGridletOutsideTheViewAddsNothing) {
  Build(2, 2, 100.0f, kBase | kEnvmap | kFoam, 1000.0f, -100.0f);
  ASSERT_EQ(domain->nGridlets, 4);
  const KyrMath::Vector3 eye(0, 0, 50);
  const uint32_t away = DrawFrame(eye, KyrMath::Vector3(-100, 0, 40)).GetDmaSize();
  EXPECT_EQ(domain->nVisibleGridlets, 0);
  const int bound = domain->nGridlets;
  domain->nGridlets = 0;
  const uint32_t none = DrawFrame(eye, KyrMath::Vector3(-100, 0, 40)).GetDmaSize();
  domain->nGridlets = bound;
  EXPECT_EQ(away, none);
  // Turned towards the water, all four draw their three layers whole.
  const auto headers = Headers(DrawFrame(KyrMath::Vector3(700, 0, 300), KyrMath::Vector3(1100, 0, 0)));
  EXPECT_EQ(domain->nVisibleGridlets, 4);
  EXPECT_GT(headers.size(), 0u);
}

// Over a large patch seen from just above the water, the gridlet crosses
// the view: the areas inside are drawn without clipping and only single
// cells are clipped (those crossing the GS clip volume: here the near plane
// under the eye), a small part of the whole.
TEST_F(WaterScene, OnlyCellsThatCrossTheViewAreClipped) {
  Build(1, 1, 1000.0f, kBase);
  ASSERT_EQ(domain->nGridlets, 1);
  std::vector<Header> headers;
  for (int f = 0; f < 3; ++f) headers = Headers(DrawFrame(KyrMath::Vector3(500, 300, 1.5f), KyrMath::Vector3(500, 500, -10)));
  ASSERT_EQ(domain->nVisibleGridlets, 1);
  EXPECT_TRUE(domain->gridlets[0]->frameFlags & Gridlet::cFF_CullingPipe);
  int clipped = 0, unclipped = 0;
  for (const Header& h : headers) {
    if (h.clip) {
      ++clipped;
      EXPECT_EQ(h.verts, 2u);  // one cell wide
    } else {
      ++unclipped;
    }
  }
  EXPECT_GT(clipped, 0);
  EXPECT_GT(unclipped, 0);
  EXPECT_LT(clipped, 56 * 56 / 16);
  EXPECT_GT(ModelTest::Rig::Drawn(ModelTest::Rig::Picture()), 10000u);
}

// A LOD 1 gridlet skips its foam layer; a LOD 0 one draws it.
TEST_F(WaterScene, Lod1GridletsDrawNoFoam) {
  Build(5, 5, 50.0f, kBase | kFoam);
  DrawFrame(KyrMath::Vector3(125, -200, 300), KyrMath::Vector3(125, 125, 0));
  Gridlet* lod[2] = {};
  for (int i = 0; i < domain->nGridlets; ++i) lod[domain->gridlets[i]->lod] = domain->gridlets[i];
  ASSERT_NE(lod[0], nullptr);
  ASSERT_NE(lod[1], nullptr);
  KyrEngine::VifDmaConstructor& w = water[rig.rc->iFrame & 1];
  for (int l = 0; l < 2; ++l) {
    const uint32_t before = w.GetDmaSize();
    lod[l]->cache_render_layer = int(1u | 1u << 28);  // layer 1 (foam), not started
    lod[l]->RenderLayer(nullptr, 0);
    if (l == 0)
      EXPECT_GT(w.GetDmaSize(), before);
    else
      EXPECT_EQ(w.GetDmaSize(), before);
  }
}

// A water writer too small for the view: the layers that do not fit are
// left out whole (the writer reports it), and what was written is a chain
// of complete blocks, each ending in its RET.
TEST_F(WaterScene, AFullWriterLeavesOutWholeLayers) {
  Build(2, 2, 50.0f, kBase | kFoam);
  for (auto& w : water) w.SetDMA(rig.alloc.zmallocAligned(0x3000, 6), 0x3000);
  KyrEngine::VifDmaConstructor& w = DrawFrame(KyrMath::Vector3(50, -60, 80), KyrMath::Vector3(50, 50, 0));
  EXPECT_TRUE(w.Overflowed());
  const uint8_t* p = w.dmaBase;
  uint32_t rets = 0, lastId = 0;
  while (p < w.dmaTop) {
    uint32_t t[4];
    std::memcpy(t, p, 16);
    const uint32_t id = (t[0] >> 28) & 7, qwc = t[0] & 0xFFFF;
    if (t[0] | t[1] | t[2] | t[3]) lastId = id;  // zero qwords: alignment
    rets += id == KyrEngine::cTagRET;
    p += 16 + (id == KyrEngine::cTagCNT ? 16 * qwc : 0);
  }
  EXPECT_EQ(p, w.dmaTop);
  EXPECT_EQ(lastId, uint32_t(KyrEngine::cTagRET));
  EXPECT_GE(rets, 1u);
  Host::Diag::Clear();  // the writer's overflow report
}

// A whole gridlet streams its rows from the grids through the row templates;
// an area writes its samples out one by one. Over the same gridlet (with
// same-LOD neighbours to borrow the carry samples from, and swell and foam
// in the grids) both reach the GS as the same register writes.
TEST_F(WaterScene, WholeGridletRowsDrawLikeTheirWrittenOutArea) {
  Build(2, 2, 50.0f, kBase | kFoam);
  for (int i = 0; i < domain->nGridlets; ++i) {
    Gridlet* g = domain->gridlets[i];
    for (int j = 0; j < g->ny; ++j)
      for (int c = 0; c < g->nx; ++c) {
        g->zGrid[domain->SimParity()][j * g->zRowSize + c] = 0.3f * std::sin(0.2f * float(c + 3 * i)) + 0.01f * j;
        g->foam[j * g->zRowSize + c] = 0.02f * float((c + j + i) % 60);
      }
  }
  DrawFrame(KyrMath::Vector3(50, -60, 80), KyrMath::Vector3(50, 50, 0));
  Gridlet* g = nullptr;  // the gridlet with a right, an up and a right-up neighbour
  for (int i = 0; i < domain->nGridlets; ++i)
    if (domain->gridlets[i]->Topo(Gridlet::cTCS_Right) == Gridlet::cTC_Equal &&
        domain->gridlets[i]->Topo(Gridlet::cTCS_Up) == Gridlet::cTC_Equal)
      g = domain->gridlets[i];
  ASSERT_NE(g, nullptr);

  HwTest::RecordingGs gs;
  Host::Gif::SetGs(&gs);
  sceDmaChan* ch = sceDmaGetChan(1);
  ch->chcr.TTE = 1;
  auto draw = [&](int layer, const KyrMath::IBox2* area) {
    KyrEngine::VifDmaConstructor& w = water[rig.rc->iFrame & 1];
    w.Reset();
    uint8_t* common = w.dmaTop;
    domain->AddCommonGridletDMA(rig.rc->GetConstructionVDC(), &w);
    uint8_t* block = w.dmaTop;
    g->cache_render_layer = int(uint32_t(layer) | 1u << 28);
    g->RenderLayer(area, 0);
    gs.events.clear();
    EXPECT_EQ(sceDmaSend(ch, GetOndelVu1MicroCode()), 0);
    EXPECT_EQ(sceDmaSend(ch, common), 0);
    EXPECT_EQ(sceDmaSend(ch, block), 0);
    return gs.Regs();
  };
  const KyrMath::IBox2 whole(0, 0, g->nx, g->ny);
  for (int layer : {0, 1}) {
    const auto streamed = draw(layer, nullptr);
    const auto written = draw(layer, &whole);
    EXPECT_GT(streamed.size(), size_t(3 * 2 * 57 * 56)) << layer;
    EXPECT_TRUE(streamed == written) << "layer " << layer;
  }
  Host::Gif::SetGs(&Host::Gs::Instance());
}

// A flat patch with a textured base layer seen at an angle, drawn by the
// VU1 program through the host GS: checked by eye once and kept as the
// golden picture (rounding may move a few edge pixels, nothing more).
TEST_F(WaterScene, FlatPatchMatchesTheGoldenPicture) {
  Build(1, 1, 100.0f, kBase | kEnvmap);
  for (int f = 0; f < 3; ++f) DrawFrame(KyrMath::Vector3(-40, -60, 45), KyrMath::Vector3(50, 50, 0));
  const std::vector<uint8_t> px = ModelTest::Rig::Picture();
  const std::string golden = (TestPaths::SourceDir() / "src/common/Ondel/tests/data/water-flat-patch.png").string();
  if (std::getenv("KYR_WRITE_GOLDEN")) Host::Png::Write(golden, px.data(), 640, 448, nullptr);
  std::vector<uint8_t> gold;
  int gw = 0, gh = 0;
  ASSERT_TRUE(Host::Png::Read(golden, &gold, &gw, &gh, nullptr)) << golden;
  ASSERT_EQ(gw, 640);
  ASSERT_EQ(gh, 448);
  ASSERT_EQ(px.size(), gold.size());
  size_t off = 0;
  double sum = 0;
  for (size_t i = 0; i < px.size(); i += 4) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) {
      const int d = std::abs(int(px[i + c]) - int(gold[i + c]));
      sum += d;
      worst = std::max(worst, d);
    }
    if (worst > 24) ++off;
  }
  const size_t pixels = px.size() / 4;
  EXPECT_LT(off, pixels / 200) << "pixels far from the golden picture";
  EXPECT_LT(sum / double(pixels * 3), 1.0) << "mean difference";
  EXPECT_GT(ModelTest::Rig::Drawn(px), 20000u);
}

}  // namespace
