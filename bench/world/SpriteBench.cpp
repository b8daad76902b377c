// One camera view of 400 visible animated sprites: half of them in the
// static part (drawn straight into the display list), half in the dynamic
// part (each chained into the order table), every one textured, scrolling,
// animated and turned towards the camera, some in their fade bands. The
// writers and the table are emptied before each view. Figures and the
// command: docs/WORLD.md.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/OrderTable.h"
#include "common/KyrEngine/PacketTemplates.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "common/KyrEngine/VifDmaConstructor.h"
#include "game/world/AnimatedSprites.h"
#include "platform/mem/Memory.h"

namespace {

using Info = HyGobs::AnimatedSpriteInfo;

// The heap gets its memory first, then the allocator is set on it, and the writers' buffers, the
// order table and the sprites draw from that allocator. The scene is never deleted, so those
// pointers stay good for the whole run.
struct SpriteScene {
  KyrCore::StackHeap heap;
  KyrCore::ZStackAllocator alloc;
  std::unique_ptr<KyrEngine::RenderContext> rc = std::make_unique<KyrEngine::RenderContext>();
  std::unique_ptr<KyrEngine::TextureManager> txMan;
  KyrEngine::VifDmaConstructor data, otNodes;
  KyrEngine::OrderTable ot;
  AnimatedSpriteManager sprites;
  KyrMath::Matrix44 clip;
};

SpriteScene* Scene() {
  static SpriteScene* scene = [] {
    Host::Mem::Init();
    KyrEngine::InitializeTemplatePackets();
    KyrEngine::ImprintStaticReferences();
    auto* s = new SpriteScene();
    s->heap.SetHeap(Host::Mem::MainMemory() + 0x01000000u, 0x01000000);
    s->heap.SetName("sprite bench heap");
    s->alloc.Init(&s->heap);
    s->rc->iFrame = 0;
    // The size handed to each writer repeats the size allocated for it; the two must be changed
    // together.
    s->rc->GetConstructionVDC()->SetDMA(s->alloc.zmallocAligned(0x40000, 6), 0x40000);
    s->data.SetDMA(s->alloc.zmallocAligned(0x80000, 6), 0x80000);
    s->otNodes.SetDMA(s->alloc.zmallocAligned(0x1000, 6), 0x1000);
    s->ot.Initialize(&s->alloc, 256, &s->otNodes);
    s->ot.cache_OT_CameraMTX = KyrMath::Matrix44();  // depth = z
    s->txMan = std::make_unique<KyrEngine::TextureManager>(8, 0, &s->alloc, 0);
    // The sprites' frames refer to these entries by the indices 0 to 3, so this count and the
    // frame loop below belong together.
    for (int t = 0; t < 4; ++t) {
      KyrEngine::TextureManager::TextureEntry* e = s->txMan->AddTextureEntry("flame", "level");
      e->tw = e->th = 6;
    }
    s->sprites.Init(400, &s->alloc);
    HyGobs::AnimatedSpriteParams* recs[400];
    for (int i = 0; i < 400; ++i) {
      auto* r = static_cast<HyGobs::AnimatedSpriteParams*>(s->alloc.zmallocAligned(sizeof(HyGobs::AnimatedSpriteParams), 4));
      // Fields not set below are left at zero by this.
      std::memset(r, 0, sizeof *r);
      // Twenty columns 4 apart and twenty rows 10 apart. Sprite 45 is in column 5 of row 2, so x =
      // 20 - 40 = -20 and z = 10 + 20 = 30.
      const float x = float(i % 20) * 4.0f - 40.0f, z = 10.0f + float(i / 20) * 10.0f;
      const float dx[4] = {-1, 1, -1, 1}, dy[4] = {-1, -1, 1, 1};
      for (int c = 0; c < 4; ++c) {
        r->info.v[c][0] = x + dx[c];
        r->info.v[c][1] = 20.0f;
        r->info.v[c][2] = z + dy[c];
        r->info.uv[c][0] = dx[c] > 0 ? 1.0f : 0.0f;
        r->info.uv[c][1] = dy[c] > 0 ? 1.0f : 0.0f;
      }
      r->info.frameRate = 15;
      r->info.uVel = 0.1f;
      r->info.vVel = 0.3f;
      // The grid reaches into both fade bands as seen from the origin: sprite 10, at (0, 20, 10),
      // is about 22.4 away, between 5 and 25, and the last row at z = 200 is over 200 away,
      // between 150 and 400.
      r->info.nearFadeOutDist = 5.0f;
      r->info.nearFadeInDist = 25.0f;
      r->info.farFadeInDist = 150.0f;
      r->info.farFadeOutDist = 400.0f;
      r->info.numFrames = 4;
      // Odd sprites are sorted dynamically. A row has an even length, so whole columns alternate
      // and each row holds ten of either kind.
      r->info.flags = Info::cLoopPong | Info::cFaceCamera | Info::cLimitAxisZ | (i % 2 ? Info::cDynamicSort : 0);
      for (int f = 0; f < 4; ++f) r->frameTextures[f].textureEntryIndex = f;
      recs[i] = r;
    }
    s->sprites.AddSprites(recs, 400, &s->alloc);
    // This takes the texture manager and works on the sprites, so it follows the set-up of both.
    s->sprites.CalculateKValues(s->txMan.get());
    // The farthest corner has z = 201, which scales to about 0.79, below 1; a grid reaching past
    // 256 would no longer fit.
    s->clip.m[0][0] = s->clip.m[1][1] = s->clip.m[2][2] = 1.0f / 256;  // everything in view
    return s;
  }();
  return scene;
}

void BM_AnimatedSpritesOneView(benchmark::State& state) {
  SpriteScene* s = Scene();
  int t = 0;
  for (auto _ : state) {
    s->rc->GetConstructionVDC()->Reset();
    s->data.Reset();
    // The order table was set up on this writer, so its nodes and the table are emptied together,
    // before Display chains the dynamic sprites again.
    s->otNodes.Reset();
    s->ot.ClearTable();
    // The time moves on before each view, so the first one is drawn at 160 and the scrolling and
    // frame animation have new work each time.
    s->sprites.Process(t += 160);
    s->sprites.Display(s->clip, KyrMath::Vector3(0.0f, 0.0f, 0.0f), s->rc.get(), &s->data, s->txMan.get(), &s->ot);
    benchmark::DoNotOptimize(s->data.dmaTop);
  }
  // The writers still hold the last view here. If one ran out of room, an error is reported in
  // place of a time for a view that did not fit.
  if (s->data.Overflowed() || s->rc->GetConstructionVDC()->Overflowed()) state.SkipWithError("a writer overflowed");
}
BENCHMARK(BM_AnimatedSpritesOneView)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
