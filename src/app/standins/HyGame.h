// Stand-in of the race gameplay's craft controller modes and replay clock,
// as far as the application uses them; the chase camera is the race
// library's (game/race).
#pragma once

#include <cstdint>

#include "common/Math/La.h"
#include "game/race/RaceGameplay.h"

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
