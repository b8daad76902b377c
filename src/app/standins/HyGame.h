// Stand-in of the race gameplay's chase camera, as far as the application
// uses it. The camera owns an engine camera once initialised; the rest of
// its set-up does nothing yet. The craft controller and the replay clock are
// the race gameplay's (game/race), included here for this header's readers.
#pragma once

#include <cstdint>

#include "common/Math/La.h"
#include "game/race/CraftController.h"
#include "game/race/Replay.h"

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

}  // namespace HyGame
