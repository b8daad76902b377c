// One race frame on LAKE as the program loads it from the sample disc: one
// human and five computer racers waiting in their column (the first view
// sees the column ahead), the count-down over and the presentation stopped.
// Timed: the controllers, the world's frame pass without the water
// simulation (the water domain is taken away for the pass, so
// WaterDomain::Simulate does not run) and the world's drawing of the human
// view into the frame's display lists, which are emptied after each frame.
// Figures and the command: docs/WORLD.md.
#include <benchmark/benchmark.h>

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
  static HyWorld* world = [] () -> HyWorld* {
    Host::Mem::Init();
    Host::Clock::SetMode(Host::Clock::Mode::Virtual);
    Host::Clock::Set(0);
    Host::Console::ConnectDevices();
    Host::Sif::Reset();
    if (!Host::Disc::Mount(KYR_SAMPLE_DISC)) {
      std::fprintf(stderr, "world_bench: no sample disc at %s\n", KYR_SAMPLE_DISC);
      return nullptr;
    }
    Host::FileIo::SetDataRoot(KYR_SAMPLE_DISC);
    g_HyApp = new HyApp();
    g_HyAppFeDB.SetDefault();
    g_HyApp->Init();
    if (!g_HyApp->rc) return nullptr;
    DoInit(0);
    g_HyAppFeDB.SetDefault();
    g_HyAppFeDB.numPlayers = 1;
    auto& ai = g_HyApp->memStore.config.aiConfig;
    ai.aiEnabled = 1;
    ai.numCpuPlayers = 5;
    g_HyApp->LoadGame();
    HyBaseGame* game = g_HyApp->game;
    if (!game || !game->world) return nullptr;
    game->EnterStartingLine();
    g_HyApp->BeginCountDown();
    game->StartRace();
    return game->world;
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
