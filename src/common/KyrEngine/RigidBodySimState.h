// The state of one rigid body (position and linear motion, orientation and
// angular motion, mass and inertia) and a small ballistics calculator.
//
// Who calls it: every watercraft is a RigidBodySimState (the craft's own
// step integrates and collides it, keeping these fields consistent through
// SetOrient, SetBodyInertiaTensor and SetAngularVelocity); the craft asks
// RocketScience::EstimatedTimeToTouchdown for its time until landing while
// it is in the air.
//
// What it owns: its fields. Invariants kept by every operation here:
// orientationMTX is the matrix of orientation (its rows are the body axes in
// world space); the world tensors are R * I * R^T and R * I^-1 * R^T with R
// = orientationMTX; SetAngularVelocity keeps angularMomentum = the world
// tensor applied to angularVelocity.
//
// How it fails: it does not. A singular body tensor keeps itself as its
// "inverse" (Matrix33::Inverse), a zero spin axis gives no spin, and a
// landing that can never come answers 0.
#pragma once

#include "common/Math/La.h"
#include "common/Math/Matrix.h"
#include "common/Math/Quaternion.h"

namespace KyrEngine {

class RigidBodySimState {
 public:
  // Position and velocities 0, the identity orientation, mass 1. Force,
  // torque and the body tensors stay as they are.
  void Initialize();
  // Stores q, its matrix and both world tensors.
  void SetOrient(const KyrMath::Quaternion& q);
  // Stores the body tensor and its inverse, then both world tensors.
  void SetBodyInertiaTensor(const KyrMath::Matrix33& bodyInertiaTensor);
  // angularVelocity = w, angularMomentum = worldInertiaTensor * w.
  void SetAngularVelocity(const KyrMath::Vector3& w);
  // w = spinAxis normalised (a zero axis stays zero) * RPS * 2 pi.
  void SetAngularVelocity(const KyrMath::Vector3& spinAxis, float RPS);

  void SetMass(float m) {
    mass = m;
    reciprocalMass = m != 0.0f ? 1.0f / m : 0.0f;
  }
  // Velocity of a body point given relative to the position, world space.
  KyrMath::Vector3 ParticleVelocity(const KyrMath::Vector3& r) const { return linearVelocity + angularVelocity % r; }
  void UpdateAngularMomentum() { angularMomentum = worldInertiaTensor * angularVelocity; }
  void UpdateAngularVelocity() { angularVelocity = inverseWorldInertiaTensor * angularMomentum; }
  // Both world tensors from orientationMTX and the body tensors.
  void UpdateWorldInertiaTensor();

  KyrMath::Vector3 position{0.0f, 0.0f, 0.0f};
  KyrMath::Vector3 linearVelocity{0.0f, 0.0f, 0.0f};
  KyrMath::Vector3 force{0.0f, 0.0f, 0.0f};
  KyrMath::Quaternion orientation;  // body to world
  KyrMath::Matrix33 orientationMTX;
  KyrMath::Vector3 angularVelocity{0.0f, 0.0f, 0.0f};  // radians per second, world space
  KyrMath::Vector3 angularMomentum{0.0f, 0.0f, 0.0f};
  KyrMath::Vector3 torque{0.0f, 0.0f, 0.0f};
  float mass = 1.0f;
  float reciprocalMass = 1.0f;
  KyrMath::Matrix33 bodyInertiaTensor;
  KyrMath::Matrix33 inverseBodyInertiaTensor;
  KyrMath::Matrix33 worldInertiaTensor;
  KyrMath::Matrix33 inverseWorldInertiaTensor;
};

// Ballistics under constant gravity.
class RocketScience {
 public:
  // Time until a body at height H over the ground, moving up at V under
  // gravity G (positive, downwards), reaches the ground: the later root of
  // H + V t - G t^2 / 2 = 0; 0 when there is none (V^2 + 2 G H < 0) or G is
  // not positive.
  static float EstimatedTimeToTouchdown(float V, float H, float G);
};

}  // namespace KyrEngine
