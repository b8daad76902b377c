// The race's per-tick costs beside the racers' trees: the tracker update
// (every pair of six computer racers and each of them against two humans,
// all within radar range, as on a crowded start) and one path-cursor step of
// a racer on a winding path at an offset from its centre line.
#include <benchmark/benchmark.h>

#include <cmath>
#include <new>
#include <vector>

#include "common/KyrCore/Allocators.h"
#include "game/ai/AI.h"
#include "platform/mem/Memory.h"

namespace {

// A fresh block of main memory with the loader's pools, for each benchmark.
KyrCore::ZStackAllocator& FreshHeap() {
  static KyrCore::StackHeap heap;
  static KyrCore::ZStackAllocator alloc;
  heap = KyrCore::StackHeap();
  heap.SetHeap(Host::Mem::MainMemory() + 0xC00000, 8 << 20);
  alloc.Init(&heap);
  ZAI::AIHeapParams params = ZAI::kLoaderHeapParams;
  ZAI::aiHeapsInit(alloc, params);
  return alloc;
}

// A path of `n` points: legs of 5 units turning `turnDegrees` left and right
// by turns, or straight along +x when 0.
AI::DynamicPath* MakePath(KyrCore::ZStackAllocator& alloc, int n, float turnDegrees) {
  auto* p = new (alloc.zmallocAligned(sizeof(AI::DynamicPath), 4)) AI::DynamicPath(alloc, n, nullptr);
  std::vector<KyrMath::Vector2> pts;
  KyrMath::Vector2 at{0.0f, 0.0f};
  float heading = 0.0f;
  for (int i = 0; i < n; ++i) {
    pts.push_back(at);
    heading = (i / 4) % 2 == 0 ? turnDegrees * 3.14159265f / 180.0f : -turnDegrees * 3.14159265f / 180.0f;
    at = {at.x + 5.0f * std::cos(heading), at.y + 5.0f * std::sin(heading)};
  }
  p->init(pts.data(), n, 20.0f, 20.0f);
  return p;
}

void BM_TrackerUpdate(benchmark::State& state) {
  KyrCore::ZStackAllocator& alloc = FreshHeap();
  AI::DynamicPath* path = MakePath(alloc, 101, 0.0f);
  auto* db = new (alloc.zmallocAligned(sizeof(AI::GuyInfoDb), 4)) AI::GuyInfoDb(alloc);
  db->CreatePersonality(0);
  AI::BoatInfo boat;
  std::vector<AI::BoatController*> controllers;
  AI::TrackerMgr mgr(ZAI::Log::none);
  AI::Guy* guys[8];
  for (int i = 0; i < 8; ++i) {
    PlayerInfo p("USA");
    AI::GuyInfo info(p, &boat, i >= 6, db->lookupPersonality("USAMedium"), 0);
    info.id = i;
    if (i < 6) {
      controllers.push_back(new AI::BoatController(&boat));
      auto* g = new (alloc) AI::AIGuy(alloc, info, controllers.back(), nullptr);
      g->pc.init(path, 0.0f, 100.0f + 3.0f * static_cast<float>(i), 0.0f, 0.0f);
      mgr.aiGuys[mgr.numberAiGuys++] = g;
      guys[i] = g;
    } else {
      auto* g = new (alloc) AI::HumanGuy(info, nullptr);
      mgr.humanGuys[mgr.numberHumanGuys++] = g;
      guys[i] = g;
    }
  }
  mgr.init();
  mgr.activeAll(true);
  int tick = 0;
  int64_t listed = 0;
  for (auto _ : state) {
    ++tick;
    for (int i = 0; i < 8; ++i) {
      float s = 100.0f + 3.0f * static_cast<float>(i) + 0.8f * static_cast<float>(tick % 20) * (1.0f + 0.1f * i);
      guys[i]->pos = {s, static_cast<float>(i % 3) * 2.0f - 2.0f};
    }
    mgr.update(AI::AiParams::defaultDT, tick);
    for (int i = 0; i < mgr.numberAiGuys; ++i) listed += mgr.aiGuys[i]->radar.numberTrackers;
  }
  // Trackers in range per racer and tick (7 when every other racer is seen).
  state.counters["inRange"] = static_cast<double>(listed) / (6.0 * static_cast<double>(state.iterations()));
  for (AI::BoatController* c : controllers) delete c;
}
BENCHMARK(BM_TrackerUpdate);

void BM_CursorStep(benchmark::State& state) {
  AI::DynamicPath* path = MakePath(FreshHeap(), 400, 20.0f);
  AI::PathCursor cursor;
  cursor.init(path, 2.0f, 0.0f);
  for (auto _ : state) {
    if (!cursor.advance(1.0f, 0.0f)) cursor.init(path, 2.0f, 0.0f);
    benchmark::DoNotOptimize(cursor.pos);
  }
}
BENCHMARK(BM_CursorStep);

}  // namespace
