// Rigid-body state and the touchdown estimate.
#include "common/KyrEngine/RigidBodySimState.h"

#include <cmath>

namespace KyrEngine {

using KyrMath::Matrix33;
using KyrMath::Quaternion;
using KyrMath::Vector3;

namespace {
constexpr float kTwoPi = 6.2831855f;
}

void RigidBodySimState::Initialize() {
  position = Vector3(0.0f, 0.0f, 0.0f);
  linearVelocity = Vector3(0.0f, 0.0f, 0.0f);
  SetOrient(Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
  angularVelocity = Vector3(0.0f, 0.0f, 0.0f);
  angularMomentum = Vector3(0.0f, 0.0f, 0.0f);
  mass = 1.0f;
  reciprocalMass = 1.0f;
}

void RigidBodySimState::UpdateWorldInertiaTensor() {
  const Matrix33& r = orientationMTX;
  const Matrix33 rt = r.Transpose();
  inverseWorldInertiaTensor = (r * inverseBodyInertiaTensor) * rt;
  worldInertiaTensor = (r * bodyInertiaTensor) * rt;
}

void RigidBodySimState::SetOrient(const Quaternion& q) {
  orientation = q;
  orientationMTX = Matrix33(q);
  UpdateWorldInertiaTensor();
}

void RigidBodySimState::SetBodyInertiaTensor(const Matrix33& tensor) {
  bodyInertiaTensor = tensor;
  inverseBodyInertiaTensor = tensor.Inverse();
  UpdateWorldInertiaTensor();
}

void RigidBodySimState::SetAngularVelocity(const Vector3& w) {
  angularVelocity = w;
  UpdateAngularMomentum();
}

void RigidBodySimState::SetAngularVelocity(const Vector3& spinAxis, float RPS) {
  Vector3 axis = spinAxis;
  const float len = axis.Mag();
  if (len > 0.0f) axis = axis * (1.0f / len);
  SetAngularVelocity(axis * (RPS * kTwoPi));
}

float RocketScience::EstimatedTimeToTouchdown(float V, float H, float G) {
  if (!(G > 0.0f)) return 0.0f;
  const float d = V * V + 2.0f * G * H;
  if (d < 0.0f) return 0.0f;
  const float s = std::sqrt(d);
  const float t0 = (V + s) / G;
  const float t1 = (V - s) / G;
  return t0 > t1 ? t0 : t1;
}

}  // namespace KyrEngine
