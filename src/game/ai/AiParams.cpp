/*
 * Fills the race-wide tuning record with its defaults.
 */
#include "game/ai/AiParams.h"

namespace AI {

// avoid.enable copies the static switch enableAvoid here, so flipping the switch later does not
// change a record already built. The guyNames entries start as null.
AiParams::AiParams()
    : numberTicksStarting(125),
      squiggle(false),
      sDeltaPaceBlocking(-15.0f),
      endOfPathApproachingDist(10.0f),
      endOfNodeApproachPathDist(15.0f),
      nodeBoundarySlowdownFactor(1.0f),
      positionHysteresis(0.7f),
      blockPacingDist(10.0f),
      cosPathMaxCurve(0.939f),
      cosPathStraight(0.997f),
      curveSpeedFactor(1.0f),
      pace{1.3f, 0.5f, 2.0f},
      pass{false, 3.0f, 8.0f, 75.0f, 1.5f, 10.0f, 20.0f, 8.0f, 1.2f, 1.0f},
      avoid{enableAvoid, false, 2.0f, 4.0f, 1.5f, 0.8f},
      debug{0, {}, 0, 0, false, false} {}

}  // namespace AI
