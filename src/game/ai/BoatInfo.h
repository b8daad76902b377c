// Boat records: what the AI knows of the craft a racer rides.
//
// CraftInfo is the key record of a craft (its name: "Generic1", "Generic2" or
// a nation), a member of the game's player definitions and players. The AI's
// BoatInfo adds the factors by which the craft scales the AI's nominal top
// speeds and accelerations; the racer profiles hold one per racer and every
// computer boat controller is made on its racer's record. The nominal values
// are class-wide: a speed factor of 1.0 means nominalMaxSpeed.
//
// A name is copied with at most 31 characters and always terminated; a null
// name leaves it empty. Nothing else can fail; nothing is owned.
#pragma once

struct CraftInfo {
  static constexpr int kNameSize = 32;

  CraftInfo(const char* name = nullptr);

  char name[kNameSize];
};

namespace AI {

// Seconds from rest to the nominal top speed.
constexpr float timeToNominalMaxSpeed = 2.5f;

class BoatInfo : public CraftInfo {
 public:
  struct SpeedFactors {
    float straights;      // top speed on straight path stretches
    float curves;         // top speed in curves
    float obstacles;      // top speed among obstacles
    float acceleration;   // acceleration along the path
    float u;              // top speed across the path
    float uacceleration;  // acceleration across the path
  };

  BoatInfo(const char* name = nullptr);

  // Every factor and stability 1.0, airResistance 0.028; the name stays.
  void initDefaults();

  SpeedFactors speedFactors;
  float stability;      // carried, read by no behaviour
  float airResistance;  // carried, read by no behaviour

  // World units per second (and per second squared), along the path (s) and
  // across it (u).
  static float nominalMaxSpeed;
  static float nominalMaxAcceleration;  // nominalMaxSpeed / timeToNominalMaxSpeed
  static float nominalMaxSpeedU;
  static float nominalMaxAccelerationU;
};

}  // namespace AI
