// A race frame of the combo race on LAKE as the program loads it from the
// sample disc: one human (idle at the start) and five computer racers driving
// their paths after "GO!". Timed: the AI race's frame (with the computer
// racers' craft and trick adapters it calls) and the mode's own steps (the
// HUD's values and the finish detection); the world's frame pass that moves
// the craft runs between the timed parts, untimed, and a second benchmark
// times the mode's whole Process with it (the water simulation included).
// The race starts again every 60 s of race time, so the racers are always
// under way. Figures: docs/RACE.md.
#include <benchmark/benchmark.h>

#include "LakeRace.h"

#include <cstdio>

#include "app/AppProcs.h"
#include "app/core/HyApp.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/VifDmaConstructor.h"
#include "frontend/FeDB.h"
#include "game/ai/Race.h"
#include "game/modes/Modes.h"
#include "game/world/World.h"
#include "platform/cdvd/Cdvd.h"
#include "platform/console/devices/Devices.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/FileIo.h"
#include "platform/mem/Memory.h"
#include "platform/sif/Sif.h"

namespace {

constexpr int kFramesPerRace = 1800;

HyRace* LakeRace() {
  static HyRace* race = [] {
    auto* r = dynamic_cast<HyRace*>(StartLakeRace("modes_bench"));
    return r && r->aiRace ? r : nullptr;
  }();
  return race;
}

// The world's frame: the craft move.
void WorldFrame(HyWorld* world) {
  world->ProcessControllers();
  world->Process();
}

void StartAgainEvery(HyRace* race, int& frames) {
  if (++frames < kFramesPerRace) return;
  frames = 0;
  race->Reset();
  race->StartRace();
}

void BM_RaceFrameModeAndAi(benchmark::State& state) {
  HyRace* race = LakeRace();
  if (!race) {
    state.SkipWithError("the lake race did not load");
    return;
  }
  int frames = 0;
  for (auto _ : state) {
    race->aiRace->run();
    race->ProcessOSD();
    race->DetectFinish();
    state.PauseTiming();
    WorldFrame(race->world);
    StartAgainEvery(race, frames);
    state.ResumeTiming();
  }
  state.counters["racers"] = race->world->numberAllPlayers;
  state.counters["cpu"] = race->world->numberCpuPlayers;
}
BENCHMARK(BM_RaceFrameModeAndAi)->Unit(benchmark::kMicrosecond);

void BM_RaceFrameWholeProcess(benchmark::State& state) {
  HyRace* race = LakeRace();
  if (!race) {
    state.SkipWithError("the lake race did not load");
    return;
  }
  int frames = 0;
  for (auto _ : state) {
    race->Process();
    state.PauseTiming();
    StartAgainEvery(race, frames);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RaceFrameWholeProcess)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
