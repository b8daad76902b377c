// The water demo's scene, shared by the demo command and the water
// benchmark: a course's water made with the water-file writer (6 x 6 patches
// of 30 m with swell and ripples; base, environment-map and foam layers;
// generated textures; eight foam animation frames as swizzled sets), its
// water domain, and a point that runs at 20 m/s on a circle across the
// gridlet borders, feeding its wake, its foam and a dynamic simulation
// region each frame, followed by a chase camera.
//
// Who calls it: tools/waterdemo/main.cpp (the program), bench/water. The
// caller boots the host devices and the render context; Build takes
// everything else from the heap it is given (console main memory).
//
// How it fails: Build returns false with the reason (a texture or the water
// file refused, a writer error); nothing else fails.
#pragma once

#include <cstdint>
#include <string>

#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/Camera.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "common/KyrEngine/VifDmaConstructor.h"
#include "common/KyrGame/ZGameTimeManager.h"
#include "common/Ondel/Ondel.h"

namespace WaterDemo {

constexpr int kPatchesPerSide = 6;
constexpr float kPatchSize = 30.0f;      // metres
constexpr float kSpeed = 20.0f;          // of the point, metres a second
constexpr float kCircleRadius = 45.0f;   // of its path
constexpr float kFrameTime = 1.0f / 30;  // the game clock's nominal frame
constexpr uint32_t kWaterWriterBytes = 0x180000;

class Scene {
 public:
  // lowRes: the two-player pools (cUseLowResWater).
  bool Build(KyrEngine::RenderContext* rc, KyrCore::ZStackAllocator* heap, bool lowRes, std::string* error);

  // One game frame: the point moves, finds the water under its hull and jet
  // points, asks for its simulation region, and the domain steps.
  void Step();
  // Aims the camera behind the point (call before the frame's set-up).
  void AimCamera();
  // The water's packets for the camera, into the frame's list (after the
  // application's frame set-up).
  void Draw();
  // Rewinds the water writer of the frame about to be built.
  void BeginFrame();

  // CRC-32 of the drawn heights and foam of every bound LOD 0 gridlet, in
  // the domain's order.
  uint32_t HeightsAndFoamCrc() const;

  KyrEngine::RenderContext* rc = nullptr;
  KyrEngine::TextureManager* txMan = nullptr;
  KyrEngine::EssentialCamera* cam = nullptr;
  KyrGame::ZGameTimeManager* clock = nullptr;
  OndelEngine::WaterFile* file = nullptr;
  OndelEngine::WaterDomain* domain = nullptr;
  KyrEngine::VifDmaConstructor* water = nullptr;  // two, one per frame parity
  OndelEngine::WakeEmitter* wake = nullptr;
  OndelEngine::CraftWakeSource source;
  KyrMath::Vector3 position{0.0f, 0.0f, 0.0f};
  KyrMath::Vector2 heading{1.0f, 0.0f};
  int frame = 0;
};

}  // namespace WaterDemo
