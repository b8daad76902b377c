// The world's trigger dispatch for a full field: eight racers (two human,
// six computer) against 300 static and 250 dynamic trigger regions, plane
// gates of 40 m spread over a 2 km square, the racers driving circuits at
// 20 m/s so that gates are crossed now and then. One iteration is one
// frame's ProcessTriggers; the craft positions of 600 frames are made once
// and replayed. Goal: under 20 microseconds a frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/CollisionRegion.h"
#include "common/Ondel/WaterCraft.h"
#include "game/race/HyBaseGame.h"
#include "game/race/Players.h"
#include "game/world/AnimatedObjects.h"
#include "game/world/HyWorld.h"
#include "platform/mem/Memory.h"

namespace {

using KyrMath::Vector3;

// Counts the crossings handed to it.
struct CountingMode : HyBaseGame {
  CountingMode() : HyBaseGame(nullptr, nullptr) {}
  void EnterStartingLine() override {}
  void StartRace() override {}
  void Reset() override {}
  void Process() override {}
  void Display() override {}
  void InitOSD() override {}
  void DrawOSD() override {}
  void ProcessTurboGate(BasePlayer*, CollisionRegion*) override { ++calls; }
  void ProcessStartLine(BasePlayer*) override { ++calls; }
  void ProcessFinishLine(BasePlayer*) override { ++calls; }
  void ProcessOutOfBounds(BasePlayer*) override { ++calls; }
  void ProcessTimedOutOfBounds(BasePlayer*, CollisionRegion*) override { ++calls; }
  void ProcessMultiplier(BasePlayer*, CollisionRegion*) override { ++calls; }
  long calls = 0;
};

constexpr int kPlayers = 8;
constexpr int kFrames = 600;
constexpr int kStatic = 300;
constexpr int kDynamic = 250;

struct TriggerScene {
  KyrCore::StackHeap heap;
  KyrCore::ZStackAllocator alloc;
  HyWorld world;
  std::unique_ptr<AnimatedObjects> objects = std::make_unique<AnimatedObjects>();
  CountingMode mode;
  std::vector<CollisionRegionParams> params = std::vector<CollisionRegionParams>(kStatic + kDynamic);
  std::vector<CollisionRegion*> statics;
  std::unique_ptr<OndelEngine::WaterCraft> crafts[kPlayers];
  std::unique_ptr<BasePlayer> players[kPlayers];
  std::vector<Vector3> track[kPlayers];  // position of each frame
};

// A 40 m plane gate across the x axis at (x, y), of object type `type`.
CollisionRegionParams Gate(float x, float y, int type) {
  CollisionRegionParams p{};
  p.tm = KyrMath::Matrix43(0, 40, 0, 0, 0, 10, 1, 0, 0, x - 0.5f, y - 20, -5);
  p.type = uint16_t(type | kCollisionPlane);
  return p;
}

TriggerScene* Scene() {
  static TriggerScene* scene = [] {
    Host::Mem::Init();
    auto* s = new TriggerScene();
    s->heap.SetHeap(Host::Mem::MainMemory() + 0x01000000u, 0x01000000);
    s->heap.SetName("trigger bench heap");
    s->alloc.Init(&s->heap);
    s->world.animObjs = s->objects.get();
    const int types[] = {0x100, 0x100, 0x400, 0x800, 0xA00, 0x200, 0x300};
    // Gates on a grid over 2 km.
    for (int i = 0; i < kStatic + kDynamic; ++i) {
      const float x = -1000.0f + 2000.0f * float(i % 25) / 25.0f;
      const float y = -1000.0f + 2000.0f * float(i / 25) / 22.0f;
      s->params[size_t(i)] = Gate(x, y, i < kStatic ? types[i % 7] : (i % 2 ? 0x700 : 0x800));
    }
    for (int i = 0; i < kStatic + kDynamic; ++i) {
      CollisionRegion* r = CollisionRegion::CreateCollisionRegion(&s->alloc, &s->params[size_t(i)]);
      if (i < kStatic) {
        s->statics.push_back(r);
      } else {
        s->world.AddDynamicTriggerRegions(&r, 1);
      }
    }
    s->world.AddTriggerRegions(s->statics.data(), kStatic);
    // Objects carrying the dynamic regions in tens.
    for (int k = 0; k < kDynamic / 10; ++k) {
      AnimatedObjects::AnimatedObject o;
      std::snprintf(o.animName, sizeof o.animName, "object%02d", k);
      std::snprintf(o.animGroup, sizeof o.animGroup, "none");
      o.worldDTCrgIndex = 10 * k;
      o.nTCrgs = 10;
      o.triggerable = true;
      s->objects->AddAnimatedObject(o);
    }
    s->objects->PostInit();
    for (int p = 0; p < kPlayers; ++p) {
      s->crafts[p] = std::make_unique<OndelEngine::WaterCraft>();
      if (p < 2) {
        s->players[p] = std::make_unique<HumanPlayer>();
      } else {
        s->players[p] = std::make_unique<CpuPlayer>();
      }
      s->players[p]->id_player = p;
      s->players[p]->SetWaterCraft(s->crafts[p].get());
      s->players[p]->SetRace(&s->mode);
      s->world.allPlayers[p] = s->players[p].get();
      // A circle of 400 m round a point of the grid, 20 m/s at 30 frames a second.
      const float cx = -600.0f + 150.0f * float(p), cy = -300.0f + 60.0f * float(p);
      for (int f = 0; f < kFrames + 1; ++f) {
        const float a = float(p) + float(f) * (20.0f / 30.0f) / 400.0f;
        s->track[p].push_back(Vector3(cx + 400.0f * std::cos(a), cy + 400.0f * std::sin(a), 0.0f));
      }
    }
    s->world.numberAllPlayers = kPlayers;
    return s;
  }();
  return scene;
}

void BM_ProcessTriggers(benchmark::State& state) {
  TriggerScene* s = Scene();
  int frame = 0;
  for (auto _ : state) {
    for (int p = 0; p < kPlayers; ++p) {
      s->crafts[p]->previousPosition = s->track[p][size_t(frame)];
      s->crafts[p]->position = s->track[p][size_t(frame + 1)];
    }
    s->world.ProcessTriggers();
    frame = (frame + 1) % kFrames;
  }
  state.counters["crossings/frame"] =
      benchmark::Counter(double(s->mode.calls) / double(state.iterations()), benchmark::Counter::kDefaults);
}
BENCHMARK(BM_ProcessTriggers)->Unit(benchmark::kMicrosecond);

}  // namespace

