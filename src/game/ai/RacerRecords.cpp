/*
 * Converts between cruise factors and speeds, measures how far a value has moved, and limits a
 * lateral position.
 */
#include "game/ai/RacerRecords.h"

#include <cmath>

#include "game/ai/BoatInfo.h"
#include "game/ai/Guy.h"

namespace AI {

float CruiseAttrs::maxSpeed(const AIGuy* guy, float f) const {
  if (speedAbsolute) return BoatInfo::nominalMaxSpeed * speedFactor;
  return guy->maxSpeed * speedFactor * f;
}

bool CruiseAttrs::atMaxSpeed(const AIGuy* guy, float f) const {
  return maxSpeed(guy, f) - guy->pc.sacc.state.v < 0.2f;
}

void CruiseAttrs::createSpeedFactor(const AIGuy* guy, float speed, float f, bool clamp) {
  float m = guy->maxSpeed * f;
  // With m at 20, speed 25 gives 1.0 clamped and 1.25 unclamped. A zero m gives 1.0 instead of a
  // division by zero.
  if (clamp && speed > m)
    speedFactor = 1.0f;
  else
    speedFactor = m != 0.0f ? speed / m : 1.0f;
  speedAbsolute = false;
}

float Progress::eval(float v) {
  ++tick;
  x = v;
  // Measured from x0, not from the last value, so moving out and back reads as 0.
  return std::fabs(x - x0);
}

float clampUBoundaries(float left, float right, float u, bool& clamped) {
  clamped = false;
  if (left > 0.0f && u >= left) {
    clamped = true;
    return left;
  }
  if (right < 0.0f && u < right) {
    clamped = true;
    return right;
  }
  return u;
}

}  // namespace AI
