/*
 * Fills craft records with a bounded name and neutral factors, and holds the class-wide nominal
 * speeds.
 */
#include "game/ai/BoatInfo.h"

#include <cstring>

CraftInfo::CraftInfo(const char* name) {
  std::memset(this->name, 0, sizeof this->name);
  // The last byte stays 0 from the memset, which terminates a cut name.
  if (name) std::strncpy(this->name, name, sizeof this->name - 1);
}

namespace AI {

// Constant-initialised, so they hold their values before any code runs.
float BoatInfo::nominalMaxSpeed = 36.0f;
// 36 / 2.5 = 14.4. It is computed once and does not follow later changes to nominalMaxSpeed.
float BoatInfo::nominalMaxAcceleration = 36.0f / timeToNominalMaxSpeed;
float BoatInfo::nominalMaxSpeedU = 20.0f;
float BoatInfo::nominalMaxAccelerationU = 20.0f;

BoatInfo::BoatInfo(const char* name) : CraftInfo(name) { initDefaults(); }

void BoatInfo::initDefaults() {
  speedFactors = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  stability = 1.0f;
  airResistance = 0.028f;
}

}  // namespace AI
