// The craft sandbox: a small course built with the data writers and craft
// driven over it by a script, shared by the sandbox command and the physics
// benchmark.
//
// The course: 200 m x 200 m of flat calm water (10 x 10 patches), a terrain
// set whose floor lies 3 m under the water and rises into banks at the
// edges, a wall (cube), a buoy (sphere), a post (cylinder) and a mesh ramp.
// The craft share one 12-point contact hull; the first is driven by the
// script (or stands still), the others are CPU craft sent round a circle.
//
// Who calls it: tools/craftsandbox/main.cpp and bench/physics. The caller
// boots nothing: everything comes from the heap it hands to Build (console
// main memory), and the physics needs only VU0 (the water library's
// programs, registered and loaded by Build).
//
// How it fails: Build returns false with the reason (a writer or a loader
// refused its data); nothing else fails. A phase of the script that misses
// its mark is reported in its result, not as an error.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/Camera.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "common/KyrEngine/VifDmaConstructor.h"
#include "common/KyrEngine/ZGC.h"
#include "common/KyrEngine/ZModel.h"
#include "common/KyrGame/ZGameTimeManager.h"
#include "common/Ondel/CraftSpray.h"
#include "common/Ondel/Ondel.h"
#include "common/Ondel/WaterCraft.h"

namespace CraftSandbox {

constexpr int kFps = 30;
constexpr float kWaterSize = 200.0f;
// The CPU craft's circle.
constexpr float kCircleX = 100.0f, kCircleY = 100.0f, kCircleRadius = 40.0f, kCpuSpeed = 12.0f;

struct PhaseResult {
  std::string name;
  std::string text;  // what was measured
  bool passed = false;
};

class Course {
 public:
  // Builds the course and adds one human craft and nCpu CPU craft (at most
  // 7). Without drawing the render context gives the domain its frame
  // parity only, and Step moves it on; with drawing (a started render
  // context, which the caller's frame loop moves on) the water gets a
  // texture, its writers and a camera.
  bool Build(KyrEngine::RenderContext* rc, KyrCore::ZStackAllocator* heap, int nCpu, std::string* error,
             bool drawing = false);

  // Drawing: the camera behind the human craft; the water writer of the
  // frame about to be built emptied; the water, every craft's contact hull
  // and the human craft's spray lines into the frame's list.
  void AimCamera();
  void BeginFrame();
  void Draw(KyrEngine::ZGC* gc, KyrEngine::VifDmaConstructor* d);
  // Called at the end of every Step (the drawn run's frame).
  std::function<void()> onFrame;

  // One game frame: the CPU craft get their paths, the domain steps, the
  // human craft's spray is worked out, and the trajectory CRC takes every
  // craft's position and orientation.
  void Step();
  // The craft's part of a frame alone, in the domain's order (the water's
  // gridlets are not stepped): for the physics benchmark.
  void StepCraftOnly();

  // The scripted run from the start: rest, full throttle, a full-lock turn,
  // into the wall, over the ramp with a roll, the landing, and the spray
  // seen on the way.
  std::vector<PhaseResult> RunScript();

  // The CPU craft's paths for this frame.
  void SetCpuPaths();

  // Puts the human craft at p heading along +x at speed v.
  void Place(const KyrMath::Vector3& p, float v);

  OndelEngine::WaterCraft* human = nullptr;
  OndelEngine::WaterCraft* cpu[7] = {};
  int nCpu = 0;
  OndelEngine::WaterDomain* domain = nullptr;
  OndelEngine::WaterFile* water = nullptr;
  KyrEngine::RenderContext* rc = nullptr;
  KyrGame::ZGameTimeManager clock;
  KyrEngine::ZModel model;
  OndelEngine::CraftSprayConfig sprayConfig;
  OndelEngine::CraftSpray spray;
  bool drawing = false;
  KyrEngine::TextureManager* txMan = nullptr;
  KyrEngine::VifDmaConstructor* waterWriters = nullptr;  // two, one per frame parity
  KyrEngine::EssentialCamera* cam = nullptr;
  uint32_t crc = 0;
  int frame = 0;
  // Hull-spray frames and the largest total hull-spray rate seen.
  int sprayFrames = 0;
  float sprayPeak = 0.0f;
};

}  // namespace CraftSandbox
