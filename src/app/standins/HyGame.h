// Stand-in of the race gameplay's camera, craft controller modes and replay
// clock, as far as the application uses them. The chase camera keeps what it
// is told and owns an engine camera once initialised.
#pragma once

#include <cstdint>

#include "common/Math/La.h"

namespace KyrCore {
class ZAllocator;
}
namespace KyrEngine {
class EssentialCamera;
class RenderContext;
class VifDmaConstructor;
}  // namespace KyrEngine
namespace KyrGame {
class ZGameTimeManager;
}
namespace KyrMath {
class PseudoRandomNumber;
}

namespace HyGame {

class CraftController {
 public:
  enum StreamingMode { cModePad = 0, cModeReplay = 1, cModeNetwork = 2 };
};

class HyCamera {
 public:
  enum CameraMode { cModeExplicit = 0 };

  // Builds its engine camera from the allocator when there is a render context.
  void Initialize(KyrCore::ZAllocator* allocator, KyrEngine::RenderContext* rc, KyrGame::ZGameTimeManager* clock,
                  KyrEngine::VifDmaConstructor* vdc0, KyrEngine::VifDmaConstructor* vdc1,
                  KyrMath::PseudoRandomNumber* rand);
  void SetMode(CameraMode m) { mode = m; }
  void SetHither(float h) { hither = h; }
  void SetDisplayRatioAndViewport(float aspect, const KyrMath::IVector2& origin, const KyrMath::IVector2& size);
  void ProcessCamera() { ++processCount; }

  KyrEngine::EssentialCamera* eCam = nullptr;
  KyrGame::ZGameTimeManager* clock = nullptr;
  int32_t mode = -1;
  float hither = 0.0f;
  float aspect = 0.0f;
  int32_t viewport[4] = {};
  uint32_t processCount = 0;
};

// The replay clock; the application never makes one.
class ReplayTimeManager {
 public:
  void GetCurrGameTime(int& t) { t = times[index]; }
  void StoreGameTime() {}
  void Reset() { index = 0; }
  int32_t times[1] = {};
  int32_t index = 0;
};

}  // namespace HyGame
