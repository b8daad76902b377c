// One race frame on LAKE as the program loads it from the sample disc: one
// human and five computer racers waiting in their column (the first view
// sees the column ahead), the count-down over and the presentation stopped.
// Timed: the controllers, the world's frame pass without the water
// simulation (the water domain is taken away for the pass, so
// WaterDomain::Simulate does not run) and the world's drawing of the human
// view into the frame's display lists, which are emptied after each frame.
// Figures and the command: docs/WORLD.md.
#include <benchmark/benchmark.h>

#include "LakeRace.h"

#include <cstdio>
#include <filesystem>

#include "app/core/HyApp.h"
#include "app/AppProcs.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/VifDmaConstructor.h"
#include "frontend/FeDB.h"
#include "game/race/HyBaseGame.h"
#include "game/world/World.h"
#include "platform/cdvd/Cdvd.h"
#include "platform/console/devices/Devices.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/FileIo.h"
#include "platform/mem/Memory.h"
#include "platform/sif/Sif.h"

namespace {

HyWorld* LakeWorld() {
  static HyWorld* world = [] {
    HyBaseGame* game = StartLakeRace("world_bench");
    return game ? game->world : nullptr;
  }();
  return world;
}

void EmptyLists(HyApp& app) {
  app.rc->GetConstructionVDC()->Reset();
  for (KyrEngine::VifDmaConstructor* vdc : app.doubleVDC)
    if (vdc) vdc->Reset();
}

uint32_t WorldData(const HyApp& app) {
  uint32_t n = 0;
  for (const KyrEngine::VifDmaConstructor* vdc : app.doubleVDC)
    if (vdc) n += vdc->GetDmaSize();
  return n;
}

void BM_LakeFrameSixRacers(benchmark::State& state) {
  HyWorld* world = LakeWorld();
  if (!world) {
    state.SkipWithError("the lake did not load");
    return;
  }
  HyApp& app = *g_HyApp;
  EmptyLists(app);
  uint32_t listBytes = 0, dataBytes = 0;
  for (auto _ : state) {
    world->ProcessControllers();
    OndelEngine::WaterDomain* water = world->water;
    world->water = nullptr;
    world->Process();
    world->water = water;
    world->DisplayWorld();
    state.PauseTiming();
    listBytes = app.rc->GetConstructionVDC()->GetDmaSize();
    dataBytes = WorldData(app);
    EmptyLists(app);
    state.ResumeTiming();
  }
  state.counters["racers"] = world->numberAllPlayers;
  state.counters["list_bytes"] = listBytes;
  state.counters["data_bytes"] = dataBytes;
}
BENCHMARK(BM_LakeFrameSixRacers)->Unit(benchmark::kMicrosecond);

}  // namespace
