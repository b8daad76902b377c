// The water's per-frame paths on the water demo's scene (tools/waterdemo):
// one wave step of the 18 bound LOD 0 gridlets (56 x 56), a surface query
// with a remembered patch and one from the root of the tree, and the water
// packets of the demo's view. Figures and the command: docs/WATER.md.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <new>

#include "common/KyrEngine/Microcode/KyrMicrocode.h"
#include "common/Ondel/OndelVU0/OndelVU0_MicroCode.h"
#include "common/Ondel/OndelVU0/OndelVU0_SimulateH2O.h"
#include "common/Ondel/OndelVU0/VU0_MPG_Manager.h"
#include "common/Ondel/OndelVU1_Water.h"
#include "platform/console/devices/Devices.h"
#include "platform/gs/Vsync.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Intc.h"
#include "platform/mem/Memory.h"
#include "waterdemo/WaterDemo.h"

namespace {

using namespace OndelEngine;

// The host console, a render context and the demo's scene after 30 frames.
WaterDemo::Scene* Scene() {
  // The lambda runs on the first call alone, and its result is kept for the life of the process. A
  // failed build is kept too: later calls return the same null, and each benchmark then skips
  // itself. The benchmarks share this one scene, so what one of them changes in it is what the
  // next one starts from.
  static WaterDemo::Scene* scene = [] {
    Host::Mem::Init();
    Host::Clock::SetMode(Host::Clock::Mode::Virtual);
    Host::Vsync::Reset();
    Host::Intc::Reset();
    Host::Console::ConnectDevices();
    KyrEngine::GetKyrVu1MicroCode();
    GetOndelVu1MicroCode();
    RegisterOndelVu0MicroCode();
    KyrEngine::VU0_MPG_Manager::Download_MPG(GetOndelVu0MicroCode());
    // The context, the display list pool, the heap record, its allocator and the heap are laid out
    // by hand at fixed offsets from this base. Nothing checks them for overlap, so a region that
    // grows needs the offsets behind it moved.
    uint8_t* mem = Host::Mem::MainMemory() + 0x1000000;
    auto* rc = new (mem) KyrEngine::RenderContext();
    rc->SetDisplayListPool(mem + 0x40000, 0x40000);
    auto* heapRecord = new (mem + 0x90000) KyrCore::StackHeap();
    auto* heap = new (mem + 0x90100) KyrCore::ZStackAllocator(heapRecord);
    heapRecord->SetHeap(mem + 0x100000, 0x2000000);
    rc->InitEngine(KyrEngine::RenderContext::c640x224, true, true, false, false);
    rc->SetupFrameBuffer(KyrEngine::RenderContext::c24Bit, KyrEngine::RenderContext::c16Bit, {0, 0, 0, 0});
    auto* s = new WaterDemo::Scene();
    std::string error;
    if (!s->Build(rc, heap, false, &error)) {
      std::fprintf(stderr, "water_bench: %s\n", error.c_str());
      // The cast gives both returns the same type. A bare nullptr would deduce a different one,
      // and the lambda would not compile.
      return static_cast<WaterDemo::Scene*>(nullptr);
    }
    for (int f = 0; f < 30; ++f) s->Step();
    s->AimCamera();
    return s;
  }();
  return scene;
}

void BM_WaveStep18Gridlets(benchmark::State& state) {
  WaterDemo::Scene* s = Scene();
  if (!s) return state.SkipWithError("no scene");
  WaterDomain* d = s->domain;
  int n = 0;
  // Each comparison adds 0 or 1, so n counts the gridlets that are both at LOD 0 and 56 wide. The
  // check below keeps the benchmark's name true if the demo's scene changes.
  for (int i = 0; i < d->nGridlets; ++i) n += d->gridlets[i]->lod == 0 && d->gridlets[i]->nx == 56;
  if (n != 18) return state.SkipWithError("not 18 bound LOD 0 gridlets");
  // The simulation's microcode replaces the general one before the loop, so the upload is not
  // timed. The early returns stand above this line; one added below it would have to put the
  // general microcode back first.
  KyrEngine::VU0_MPG_Manager::Download_MPG(GetOndelVu0_SimulateH2O_MicroCode());
  for (auto _ : state) {
    // The gridlets are stepped directly here, so the domain's frame number is advanced by hand,
    // once for each pass over them.
    ++d->iSimulationFrame;
    for (int i = 0; i < d->nGridlets; ++i) d->gridlets[i]->Simulate(WaterDemo::kFrameTime);
    benchmark::ClobberMemory();
  }
  // The scene was built with this microcode loaded, and the benchmarks that follow use the same
  // scene.
  KyrEngine::VU0_MPG_Manager::Download_MPG(GetOndelVu0MicroCode());
  state.counters["gridlets"] = n;
}
BENCHMARK(BM_WaveStep18Gridlets)->Unit(benchmark::kMillisecond);

void BM_QueryRememberedPatch(benchmark::State& state) {
  WaterDemo::Scene* s = Scene();
  if (!s) return state.SkipWithError("no scene");
  WaterTreeNode* root = s->file->waterTree.get();
  const KyrMath::Vector3 p(s->position.x + 0.3f, s->position.y - 0.2f, 5.0f);
  FindWaterSurface q;
  WaterSurfacePatch* cache = nullptr;
  // This untimed query rejects a point without water, and it lets the timed loop start with a q
  // and cache that have already been through one search.
  if (!q.ChainedWSP_FindSurfaceForPhysics(root, cache, p)) return state.SkipWithError("no water");
  for (auto _ : state) {
    benchmark::DoNotOptimize(q.ChainedWSP_FindSurfaceForPhysics(root, cache, p));
    // The height is a result of the query as well as the returned value, so both are kept from
    // being optimised away.
    benchmark::DoNotOptimize(q.z);
  }
}
BENCHMARK(BM_QueryRememberedPatch)->Unit(benchmark::kMicrosecond);

void BM_QueryFromRoot(benchmark::State& state) {
  WaterDemo::Scene* s = Scene();
  if (!s) return state.SkipWithError("no scene");
  WaterTreeNode* root = s->file->waterTree.get();
  // The same point as in the remembered-patch benchmark, so that the two times differ by the way
  // of searching and not by the place.
  const KyrMath::Vector3 p(s->position.x + 0.3f, s->position.y - 0.2f, 5.0f);
  FindWaterSurface q;
  for (auto _ : state) {
    benchmark::DoNotOptimize(q.FindSurface(root, p));
    benchmark::DoNotOptimize(q.z);
  }
}
BENCHMARK(BM_QueryFromRoot)->Unit(benchmark::kMicrosecond);

// Display for the demo's view: the render analysis, the row templates and
// every packet of the visible gridlets (the list itself is not sent).
void BM_DemoViewWaterPackets(benchmark::State& state) {
  WaterDemo::Scene* s = Scene();
  if (!s) return state.SkipWithError("no scene");
  uint32_t bytes = 0;
  for (auto _ : state) {
    // The list is built again in every iteration but not sent, so it has to be emptied first or
    // the frames would pile up in it.
    s->rc->ResetFrameDisplayList();
    s->BeginFrame();
    s->Draw();
    // The low bit of the frame number picks one of two packet writers. The size is overwritten
    // each time, so the counter shows the last frame's bytes, not a sum.
    bytes = s->water[s->rc->iFrame & 1].GetDmaSize();
  }
  state.counters["visible"] = s->domain->nVisibleGridlets;
  state.counters["KiB"] = bytes / 1024.0;
}
BENCHMARK(BM_DemoViewWaterPackets)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
