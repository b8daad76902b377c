// The chase camera's frame (HyCamera::ProcessCamera in follow mode) over
// the craft sandbox's course: the targets from the craft's samples, the
// terrain window moved round the camera, eight sub-steps of springs each
// with a water search and a terrain query, the look-at step and the engine
// camera's matrices. The craft runs along the course's east bank, so the
// terrain query finds cells under every camera position. Its states are
// recorded once (the physics is not timed) and replayed frame by frame.
// Figures and the command: docs/RACE.md.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/Camera.h"
#include "common/KyrEngine/RenderContext.h"
#include "craftsandbox/CraftSandbox.h"
#include "game/race/HyCamera.h"
#include "platform/mem/Memory.h"

namespace {

struct CraftState {
  KyrMath::Vector3 position, velocity;
  KyrMath::Matrix33 orientation;
  float airZ;
};

struct CameraScene {
  KyrCore::StackHeap heap;
  KyrCore::ZStackAllocator alloc;
  KyrEngine::RenderContext rc;
  CraftSandbox::Course course;
  HyGame::HyCamera camera;
  std::vector<CraftState> run;
};

CameraScene* Scene() {
  static CameraScene* scene = [] {
    Host::Mem::Init();
    auto* s = new CameraScene();
    s->heap.SetHeap(Host::Mem::MainMemory() + 0x01000000u, 0x04000000);
    s->heap.SetName("camera bench heap");
    s->alloc.Init(&s->heap);
    s->rc.iFrame = 0;
    s->rc.screenW = 640;
    s->rc.screenH = 448;
    std::string error;
    if (!s->course.Build(&s->rc, &s->alloc, 0, &error)) {
      std::fprintf(stderr, "race_bench: %s\n", error.c_str());
      return static_cast<CameraScene*>(nullptr);
    }
    // Ten seconds up the east bank, weaving.
    s->course.Place(KyrMath::Vector3(186.0f, 15.0f, 0.1f), 15.0f);
    s->course.human->SetOrient(KyrMath::Quaternion(KyrMath::Vector3(0.0f, 0.0f, 1.0f), 1.5707964f));
    for (int f = 0; f < 10 * CraftSandbox::kFps; ++f) {
      s->course.human->SetControllerData(0.7f, (f / 20) % 2 ? 0.3f : -0.3f, 0.0f);
      s->course.Step();
      const OndelEngine::WaterCraft& c = *s->course.human;
      s->run.push_back({c.position, c.linearVelocity, c.orientationMTX, c.air_Z});
    }
    s->camera.Initialize(&s->alloc, &s->rc, &s->course.clock, nullptr, nullptr, nullptr);
    s->camera.SetWaterDomain(s->course.domain);
    s->camera.SetMode(HyGame::HyCamera::cModeFollowCraft);
    s->camera.SetCraft(s->course.human);
    return s;
  }();
  return scene;
}

void BM_ChaseCameraOverWaterAndTerrain(benchmark::State& state) {
  CameraScene* s = Scene();
  if (s == nullptr) {
    state.SkipWithError("the course was not built");
    return;
  }
  OndelEngine::WaterCraft& craft = *s->course.human;
  size_t i = 0;
  int terrainFrames = 0;
  for (auto _ : state) {
    const CraftState& c = s->run[i];
    craft.position = c.position;
    craft.linearVelocity = c.velocity;
    craft.orientationMTX = c.orientation;
    craft.air_Z = c.airZ;
    s->camera.ProcessCamera();
    float h = 0.0f;
    KyrMath::Vector3 n;
    terrainFrames += s->camera.collisionGridClient.GetHeightAtPos(s->camera.GetPosition(), h, n) ? 1 : 0;
    if (++i == s->run.size()) {
      i = 0;
      s->camera.WarpToCraft();
    }
  }
  state.counters["overTerrain"] = benchmark::Counter(double(terrainFrames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ChaseCameraOverWaterAndTerrain)->Unit(benchmark::kMicrosecond);

}  // namespace
