// Stand-in of the race gameplay's camera, craft controller modes and replay
// clock, as far as the application uses them. The chase camera owns an
// engine camera once initialised; the rest of its set-up does nothing yet.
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
  void SetMode(CameraMode) {}
  void SetHither(float) {}
  void SetDisplayRatioAndViewport(float, const KyrMath::IVector2&, const KyrMath::IVector2&) {}
  void ProcessCamera() {}

  KyrEngine::EssentialCamera* eCam = nullptr;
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
