// The craft physics per frame on the craft sandbox's course
// (tools/craftsandbox): one human craft turning at part throttle and five
// CPU craft running round their circle. The whole frame: the domain's step
// (the water's gridlets around the human craft, then every craft: water
// searches, forces, eight sub-steps with collisions, the post pass) and the
// human craft's spray; and the craft's part of it alone. Figures and the
// command: docs/PHYSICS.md.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "common/KyrCore/Allocators.h"
#include "craftsandbox/CraftSandbox.h"
#include "platform/mem/Memory.h"

namespace {

CraftSandbox::Course* Course() {
  static CraftSandbox::Course* course = [] {
    Host::Mem::Init();
    static KyrCore::StackHeap heap;
    heap.SetHeap(Host::Mem::MainMemory() + 0x01000000u, 0x04000000);
    heap.SetName("physics bench heap");
    static KyrCore::ZStackAllocator alloc(&heap);
    static KyrEngine::RenderContext rc;
    rc.iFrame = 0;
    auto* c = new CraftSandbox::Course();
    std::string error;
    if (!c->Build(&rc, &alloc, 5, &error)) {
      std::fprintf(stderr, "physics_bench: %s\n", error.c_str());
      return static_cast<CraftSandbox::Course*>(nullptr);
    }
    c->Place(KyrMath::Vector3(100.0f, 40.0f, 0.0f), 10.0f);
    for (int f = 0; f < 30; ++f) {
      c->human->SetControllerData(0.8f, 0.6f, 0.0f);
      c->Step();
    }
    return c;
  }();
  return course;
}

void BM_Frame1Human5Cpu(benchmark::State& state) {
  CraftSandbox::Course* c = Course();
  if (c == nullptr) {
    state.SkipWithError("the course was not built");
    return;
  }
  for (auto _ : state) {
    c->human->SetControllerData(0.8f, 0.6f, 0.0f);
    c->Step();
  }
}
BENCHMARK(BM_Frame1Human5Cpu)->Unit(benchmark::kMicrosecond);

// The craft alone: the same frame without the water's gridlet step.
void BM_CraftStep1Human5Cpu(benchmark::State& state) {
  CraftSandbox::Course* c = Course();
  if (c == nullptr) {
    state.SkipWithError("the course was not built");
    return;
  }
  for (auto _ : state) {
    c->human->SetControllerData(0.8f, 0.6f, 0.0f);
    c->StepCraftOnly();
  }
}
BENCHMARK(BM_CraftStep1Human5Cpu)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
