#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/OrderTable.h"
#include "common/KyrEngine/PacketTemplates.h"
#include "common/KyrEngine/PrimitivePackets.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "game/world/AnimatedSprites.h"
#include "game/world/tests/WorldTestKit.h"
#include "platform/mem/Memory.h"

using KyrMath::Matrix44;
using KyrMath::Vector3;
using Info = HyGobs::AnimatedSpriteInfo;

namespace {

struct SpriteFixture : testing::Test {
  KyrCore::StackHeap heap;
  KyrCore::ZStackAllocator alloc;
  AnimatedSpriteManager mgr;

  SpriteFixture() {
    heap.SetHeap(Host::Mem::MainMemory() + 0x03000000u, 0x00C00000);
    heap.SetName("sprite test heap");
    alloc.Init(&heap);
    mgr.Init(400, &alloc);
  }
  // A 2 x 2 square in the x-z plane centred on `at`, drawn from 0 to 1000
  // units, one frame whose texture is missing.
  HyGobs::AnimatedSpriteParams* Rec(const Vector3& at, uint8_t flags) {
    auto* r = static_cast<HyGobs::AnimatedSpriteParams*>(alloc.zmallocAligned(sizeof(HyGobs::AnimatedSpriteParams), 4));
    std::memset(r, 0, sizeof *r);
    const float dx[4] = {-1, 1, -1, 1}, dz[4] = {-1, -1, 1, 1};
    for (int c = 0; c < 4; ++c) {
      r->info.v[c][0] = at.x + dx[c];
      r->info.v[c][1] = at.y;
      r->info.v[c][2] = at.z + dz[c];
      r->info.uv[c][0] = dx[c] > 0 ? 1.0f : 0.0f;
      r->info.uv[c][1] = dz[c] > 0 ? 1.0f : 0.0f;
    }
    r->info.nearFadeOutDist = 0.0f;
    r->info.nearFadeInDist = 0.0f;
    r->info.farFadeInDist = 1000.0f;
    r->info.farFadeOutDist = 1000.0f;
    r->info.numFrames = 1;
    r->info.flags = flags;
    r->frameTextures[0].textureEntryIndex = -1;
    return r;
  }
};

TEST(AnimatedSprite, FrameSequences) {
  struct {
    const char* what;
    uint8_t flags, numFrames;
    int32_t frameRate;
    std::vector<int> frames;  // at ticks 0, 1200, 2400, ...
  } const cases[] = {
      {"pong", Info::cLoopPong, 4, 4, {0, 1, 2, 3, 3, 2, 1, 0, 0, 1}},
      {"restart", Info::cLoopRestart, 4, 4, {0, 1, 2, 3, 0, 1, 2}},
      {"one frame", Info::cLoopRestart | Info::cLoopPong, 1, 4, {0, 0, 0, 0}},
      {"no frames", Info::cLoopPong, 0, 4, {0, 0}},
      {"restart wins over pong", Info::cLoopRestart | Info::cLoopPong, 3, 4, {0, 1, 2, 0}},
      {"no loop plays once and holds", 0, 3, 4, {0, 1, 2, 2, 2, 2}},
      {"rounded down", Info::cLoopRestart, 4, 3, {0, 0, 1, 2, 3, 3, 0}},
  };
  for (const auto& c : cases) {
    AnimatedSprite s{};
    s.flags = c.flags;
    s.numFrames = c.numFrames;
    s.frameRate = c.frameRate;
    for (size_t k = 0; k < c.frames.size(); ++k)
      EXPECT_EQ(s.Frame(int(k) * 1200), c.frames[k]) << c.what << " step " << k;
  }
  AnimatedSprite late{};  // the clock's 64-bit product does not overflow
  late.flags = Info::cLoopRestart;
  late.numFrames = 7;
  late.frameRate = 30;
  EXPECT_EQ(late.Frame(2000000000), int((30LL * 2000000000 / 4800) % 7));
}

TEST(AnimatedSprite, FadeBands) {
  AnimatedSprite s{};
  s.nearFadeOutDist = 10;
  s.nearFadeInDist = 20;
  s.farFadeInDist = 100;
  s.farFadeOutDist = 200;
  struct {
    float d;
    int alpha;
  } const cases[] = {{0, -1},   {5, -1},   {10, -1},   {15, 64},  {19.99f, 127}, {20, 128},
                     {60, 128}, {100, 128}, {150, 64}, {199, 1}, {200, -1},     {300, -1}};
  for (const auto& c : cases) EXPECT_EQ(s.Alpha(c.d * c.d), c.alpha) << "distance " << c.d;
}

TEST_F(SpriteFixture, StaticPartComesFirst) {
  constexpr uint8_t S = 0, D = Info::cDynamicSort | Info::cFaceCamera;
  struct {
    const char* what;
    std::vector<uint8_t> flags;
    int nStatic, nDynamic;
  } const cases[] = {
      {"all static", {S, S, S}, 3, 0}, {"all dynamic", {D, D}, 0, 2}, {"one static", {S}, 1, 0},
      {"one dynamic", {D}, 0, 1},      {"mixed", {D, S, D, S, S}, 3, 2},
  };
  for (const auto& c : cases) {
    AnimatedSpriteManager m;
    m.Init(400, &alloc);
    std::vector<HyGobs::AnimatedSpriteParams*> recs;
    for (size_t i = 0; i < c.flags.size(); ++i) recs.push_back(Rec(Vector3(float(i), 2.0f, 3.0f), c.flags[i]));
    EXPECT_EQ(m.AddSprites(recs.data(), int(recs.size()), &alloc), int(recs.size())) << c.what;
    EXPECT_EQ(m.numSprites, int(recs.size())) << c.what;
    EXPECT_EQ(m.numNonDynamicSprites, c.nStatic) << c.what;
    EXPECT_EQ(m.numDynamicSprites, c.nDynamic) << c.what;
    EXPECT_EQ(m.dynamicSpriteTable, m.spriteTable + c.nStatic) << c.what;
    for (int i = 0; i < m.numSprites; ++i) {
      const auto& e = m.spriteTable[i];
      EXPECT_EQ((e.sprite->flags & Info::cDynamicSort) != 0, i >= c.nStatic) << c.what << " entry " << i;
      EXPECT_EQ(e.center, Vector3(e.sprite->v[0][0] + 1.0f, 2.0f, 3.0f)) << c.what << " entry " << i;
      EXPECT_EQ(e.sprite->frameTextureIds[0], AnimatedSprite::kNoTexture);
    }
  }
}

TEST_F(SpriteFixture, The401stSpriteIsRefused) {
  std::vector<HyGobs::AnimatedSpriteParams*> recs;
  for (int i = 0; i < 399; ++i) recs.push_back(Rec(Vector3(0, 0, 0), 0));
  EXPECT_EQ(mgr.AddSprites(recs.data(), 399, &alloc), 399);
  HyGobs::AnimatedSpriteParams* two[2] = {Rec(Vector3(0, 0, 0), Info::cDynamicSort), Rec(Vector3(5, 0, 0), 0)};
  WorldTest::Report report;
  EXPECT_EQ(mgr.AddSprites(two, 2, &alloc), 1);
  EXPECT_TRUE(report.Has("!! warning: 1 animated sprites refused")) << report.Text();
  EXPECT_EQ(mgr.numSprites, 400);
  EXPECT_EQ(mgr.numDynamicSprites, 1);
  for (int i = 0; i < 400; ++i) EXPECT_NE(mgr.spriteTable[i].center.x, 5.0f);
}

TEST(AnimatedSpriteBuckets, DepthIsClampedToTheTable) {
  KyrEngine::OrderTable ot;
  ot.nTags = 16;
  ot.cache_OT_CameraMTX = Matrix44();  // depth = z
  struct {
    float z;
    int bucket;
  } const cases[] = {{-5, 1}, {0, 1}, {0.5f, 1}, {1, 1}, {7.9f, 7}, {15, 15}, {16, 15}, {1e30f, 15}};
  for (const auto& c : cases)
    EXPECT_EQ(AnimatedSpriteManager::Bucket(ot, Vector3(3, 4, c.z)), c.bucket) << "depth " << c.z;
}

TEST(AnimatedSpriteFacing, ModelMatrixRows) {
  const Vector3 center(10, 20, 5);
  struct {
    const char* what;
    uint8_t flags;
    Vector3 camera;
    Vector3 r, d, u;
  } const cases[] = {
      {"not facing", 0, Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)},
      {"facing along y", Info::cFaceCamera, Vector3(10, 30, 5), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)},
      {"limit z flattens", Info::cFaceCamera | Info::cLimitAxisZ, Vector3(13, 20, 50), Vector3(0, -1, 0),
       Vector3(1, 0, 0), Vector3(0, 0, 1)},
      {"camera straight above collapses", Info::cFaceCamera | Info::cLimitAxisZ, Vector3(10, 20, 50),
       Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(0, 0, 1)},
      {"limit x clears y", Info::cFaceCamera | Info::cLimitAxisX, Vector3(10, 40, 8), Vector3(0, 0, 0),
       Vector3(0, 0, 1), Vector3(0, 0, 0)},
  };
  for (const auto& c : cases) {
    AnimatedSprite s{};
    s.flags = c.flags;
    const Matrix44 M = AnimatedSpriteManager::ModelMatrix(s, center, c.camera);
    auto row = [&](int i) { return Vector3(M.m[i][0], M.m[i][1], M.m[i][2]); };
    EXPECT_TRUE(row(0).Equals(c.r, 1e-6f)) << c.what;
    EXPECT_TRUE(row(1).Equals(c.d, 1e-6f)) << c.what;
    EXPECT_TRUE(row(2).Equals(c.u, 1e-6f)) << c.what;
    EXPECT_EQ(row(3), center) << c.what;
    EXPECT_EQ(M.m[3][3], 1.0f) << c.what;
  }
}

// The kinds of the DMA tags from `at` until `end` (C: CNT, R: REF, N: NEXT),
// with the addresses the REFs name.
std::string WalkChain(uint32_t at, uint32_t end, std::vector<uint32_t>* refs) {
  std::string kinds;
  for (int guard = 0; guard < 16 && at != end; ++guard) {
    KyrEngine::KyrDmaTag tag;
    std::memcpy(&tag, Host::Mem::FromAddr(at), sizeof tag);
    switch (tag.ID) {
      case KyrEngine::cTagCNT: kinds += "C"; at += 16 + 16 * tag.QWC; break;
      case KyrEngine::cTagREF: kinds += "R"; refs->push_back(tag.ADDR); at += 16; break;
      case KyrEngine::cTagNEXT: kinds += "N"; at = tag.ADDR; break;
      default: return kinds + "?";
    }
  }
  return kinds;
}

// Drawing into a display list and an order table in main memory.
struct SpriteDrawFixture : SpriteFixture {
  std::unique_ptr<KyrEngine::RenderContext> rc = std::make_unique<KyrEngine::RenderContext>();
  KyrEngine::VifDmaConstructor data;
  KyrEngine::OrderTable ot;
  KyrEngine::VifDmaConstructor otNodes;

  SpriteDrawFixture() {
    KyrEngine::InitializeTemplatePackets();
    KyrEngine::ImprintStaticReferences();
    rc->iFrame = 0;
    rc->GetConstructionVDC()->SetDMA(alloc.zmallocAligned(0x40000, 6), 0x40000);
    data.SetDMA(alloc.zmallocAligned(0x80000, 6), 0x80000);
    otNodes.SetDMA(alloc.zmallocAligned(0x1000, 6), 0x1000);
    ot.Initialize(&alloc, 16, &otNodes);
    ot.cache_OT_CameraMTX = Matrix44();  // depth = z
  }
  // Clip space = world space: visible inside the unit cube.
  static Matrix44 Clip() {
    Matrix44 m;
    m.m[0][0] = m.m[1][1] = m.m[2][2] = 1.0f / 64;  // a cube of 64 units
    return m;
  }
};

TEST_F(SpriteDrawFixture, AtMost400VisibleSpritesAreDrawn) {
  std::vector<HyGobs::AnimatedSpriteParams*> recs;
  for (int i = 0; i < 401; ++i) recs.push_back(Rec(Vector3(10, 0, 0), 0));
  ASSERT_EQ(mgr.AddSprites(recs.data(), 400, &alloc), 400);
  // 401 entries: the table holds 400, so draw them plus one more copy.
  std::vector<AnimatedSpriteManager::AnimatedSpriteEntry> entries(mgr.spriteTable, mgr.spriteTable + 400);
  entries.push_back(entries.back());
  const Vector3 camera(0, 0, 0);
  // The shared contexts (three references and the scale/offset upload) go
  // in once per call, whatever the count.
  KyrEngine::VifDmaConstructor* list = rc->GetConstructionVDC();
  uint8_t* start = list->dmaTop;
  EXPECT_EQ(mgr.Display(Clip(), camera, rc.get(), &data, nullptr, entries.data(), 0, nullptr), 0);
  EXPECT_EQ(list->dmaTop - start, 3 * 16 + 64);
  start = list->dmaTop;
  EXPECT_EQ(mgr.Display(Clip(), camera, rc.get(), &data, nullptr, entries.data(), 401, nullptr), 400);
  EXPECT_EQ(list->dmaTop - start, 3 * 16 + 64 + 400 * (80 + 16)) << "model matrix and strip reference each";
  EXPECT_EQ(mgr.Display(Clip(), camera, rc.get(), &data, nullptr, entries.data(), 400, nullptr), 400);
  // Outside the cube: nothing.
  entries[0].center = Vector3(65, 0, 0);
  EXPECT_EQ(mgr.Display(Clip(), camera, rc.get(), &data, nullptr, entries.data(), 1, nullptr), 0);
  entries[0].center = Vector3(64, 0, 0);  // on the face counts as inside
  EXPECT_EQ(mgr.Display(Clip(), camera, rc.get(), &data, nullptr, entries.data(), 1, nullptr), 1);
  entries[0].sprite->farFadeInDist = 50.0f;
  entries[0].sprite->farFadeOutDist = 64.0f;  // exactly at the far limit: not drawn
  EXPECT_EQ(mgr.Display(Clip(), camera, rc.get(), &data, nullptr, entries.data(), 1, nullptr), 0);
  entries[0].sprite->farFadeOutDist = 1000.0f;
  entries[0].sprite->numFrames = 0;  // no frames: not drawn
  EXPECT_EQ(mgr.Display(Clip(), camera, rc.get(), &data, nullptr, entries.data(), 1, nullptr), 0);
}

TEST_F(SpriteDrawFixture, DynamicSpriteIsChainedAtTheHeadOfItsBucket) {
  HyGobs::AnimatedSpriteParams* r = Rec(Vector3(2, 3, 7.5f), Info::cDynamicSort);
  r->info.uVel = 0.25f;
  r->info.vVel = -1.5f;
  r->info.nearFadeOutDist = 1.0f;
  r->info.nearFadeInDist = 100.0f;
  ASSERT_EQ(mgr.AddSprites(&r, 1, &alloc), 1);
  mgr.Process(3 * 4800);

  const uint32_t before = ot.tags[7].ADDR;
  EXPECT_EQ(mgr.Display(Clip(), Vector3(2, 3, 0), rc.get(), &data, nullptr, mgr.dynamicSpriteTable, 1, &ot), 1);
  ASSERT_NE(ot.tags[7].ADDR, before);

  // Walk the chain: model matrix, scale and offset, the strip, identity,
  // then on to where the bucket pointed before.
  std::vector<uint32_t> refs;
  EXPECT_EQ(WalkChain(ot.tags[7].ADDR, before, &refs), "CCNRCN");
  ASSERT_EQ(refs.size(), 1u);
  const KyrEngine::Z3DGT* strip = Host::Mem::FromAddr<KyrEngine::Z3DGT>(refs[0]);
  ASSERT_NE(strip, nullptr);
  auto* s = const_cast<KyrEngine::Z3DGT*>(strip);
  EXPECT_EQ(s->N(), 4u);
  // Alpha: 7.5 units into a band from 1 to 100.
  const int alpha = int((7.5f - 1.0f) / 99.0f * 128.0f);
  const int16_t u0 = int16_t(0.75f * 4096), v0 = int16_t(-0.5f * 4096);  // frac(0.75), frac(-4.5)
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(s->C()[c].a, alpha) << c;
    EXPECT_EQ(s->C()[c].r, 128) << c;
    EXPECT_EQ(s->V()[c].y, 0) << c;
    EXPECT_EQ(std::abs(s->V()[c].x), 32) << c;
    EXPECT_EQ(std::abs(s->V()[c].z), 32) << c;
  }
  EXPECT_EQ(s->UV()[0].x, u0);
  EXPECT_EQ(s->UV()[0].y, v0);
  EXPECT_EQ(s->UV()[3].x, int16_t(1.75f * 4096));
}

TEST_F(SpriteDrawFixture, KValueAndTextureContextOfTheFrameTexture) {
  KyrEngine::TextureManager txMan(4, 0, &alloc, 0);
  KyrEngine::TextureManager::TextureEntry* tex = txMan.AddTextureEntry("ripple", "level");
  ASSERT_NE(tex, nullptr);
  tex->tw = tex->th = 6;  // 64 x 64 texels over a 2 x 2 square: 32 texels a unit
  HyGobs::AnimatedSpriteParams* r[2] = {Rec(Vector3(0, 0, 10), Info::cDynamicSort), Rec(Vector3(0, 0, 10), 0)};
  r[0]->frameTextures[0].textureEntryIndex = 0;  // r[1]'s texture is missing
  ASSERT_EQ(mgr.AddSprites(r, 2, &alloc), 2);
  mgr.CalculateKValues(&txMan);
  EXPECT_FLOAT_EQ(mgr.dynamicSpriteTable[0].sprite->kValue, 5.0f);
  EXPECT_EQ(mgr.spriteTable[0].sprite->kValue, 0.0f);

  const uint32_t before = ot.tags[10].ADDR;
  ASSERT_EQ(mgr.Display(Clip(), Vector3(0, 5, 10), rc.get(), &data, &txMan, mgr.dynamicSpriteTable, 1, &ot), 1);
  std::vector<uint32_t> refs;
  EXPECT_EQ(WalkChain(ot.tags[10].ADDR, before, &refs), "RCCNRCN");
  ASSERT_EQ(refs.size(), 2u);
  const auto* tc = Host::Mem::FromAddr<KyrEngine::TextureContext>(refs[0]);
  EXPECT_EQ(uint32_t(tc->tex11.K), 0xFC0u);  // (5 - 9) x 16 in twelve bits
  EXPECT_EQ(tc->clamp1.WMS, 0u);
  EXPECT_EQ(tc->clamp1.WMT, 0u);
}

}  // namespace
