// The rigid-body state's invariants and the touchdown estimate.
#include <gtest/gtest.h>

#include <cmath>

#include "common/KyrEngine/RigidBodySimState.h"

using KyrEngine::RigidBodySimState;
using KyrEngine::RocketScience;
using KyrMath::Matrix33;
using KyrMath::Quaternion;
using KyrMath::Vector3;

namespace {

constexpr float kPi = 3.14159265f;

void ExpectMatrixNear(const Matrix33& a, const Matrix33& b, float tol) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tol) << r << "," << c;
}

}  // namespace

TEST(RocketScience, TouchdownTimes) {
  struct Case {
    float v, h, g, t;
  } cases[] = {
      {0.0f, 4.9031f, 9.8062f, 1.0f},     // dropped from rest
      {9.8062f, 0.0f, 9.8062f, 2.0f},     // thrown up from the ground: up and back down
      {-9.8062f, 0.0f, 9.8062f, 0.0f},    // on the ground moving down: now
      {-10.0f, -10.0f, 9.8062f, 0.0f},    // v^2 + 2 g h < 0: never, answered 0
      {3.0f, 2.0f, 0.0f, 0.0f},           // no gravity: never, answered 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.v << " " << c.h << " " << c.g);
    EXPECT_NEAR(RocketScience::EstimatedTimeToTouchdown(c.v, c.h, c.g), c.t, 1e-5f);
  }
}

TEST(RigidBodySimState, InitializeKeepsTheBodyTensorAndGivesIdentity) {
  RigidBodySimState b;
  b.SetBodyInertiaTensor(Matrix33(2.0f, 0.0f, 0.0f, 0.0f, 4.0f, 0.0f, 0.0f, 0.0f, 8.0f));
  b.position = Vector3(1.0f, 2.0f, 3.0f);
  b.SetOrient(Quaternion(Vector3(0.0f, 0.0f, 1.0f), 1.0f));
  b.Initialize();
  EXPECT_EQ(b.position, Vector3(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(b.orientation, Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_TRUE(b.orientationMTX.IsIdentity(0.0f));
  EXPECT_FLOAT_EQ(b.worldInertiaTensor.m[1][1], 4.0f);
  EXPECT_FLOAT_EQ(b.inverseWorldInertiaTensor.m[2][2], 0.125f);
  EXPECT_EQ(b.mass, 1.0f);
  EXPECT_EQ(b.reciprocalMass, 1.0f);
}

// The world tensors follow the orientation: a quarter turn about z swaps the
// x and y moments, and the spin keeps momentum = world tensor * w.
TEST(RigidBodySimState, WorldTensorsFollowTheOrientation) {
  RigidBodySimState b;
  b.Initialize();
  const Matrix33 body(2.0f, 0.0f, 0.0f, 0.0f, 4.0f, 0.0f, 0.0f, 0.0f, 8.0f);
  b.SetBodyInertiaTensor(body);
  b.SetOrient(Quaternion(Vector3(0.0f, 0.0f, 1.0f), kPi / 2.0f));
  ExpectMatrixNear(b.worldInertiaTensor, Matrix33(4.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f, 0.0f, 8.0f), 1e-5f);
  ExpectMatrixNear(b.worldInertiaTensor * b.inverseWorldInertiaTensor, Matrix33(), 1e-5f);
  // The matrix's rows are the body axes: body x now points along world y.
  EXPECT_TRUE(b.orientationMTX.Row(0).Equals(Vector3(0.0f, 1.0f, 0.0f), 1e-6f));
  EXPECT_TRUE((b.orientation * Vector3(1.0f, 0.0f, 0.0f)).Equals(b.orientationMTX * Vector3(1.0f, 0.0f, 0.0f), 1e-6f));
  b.SetAngularVelocity(Vector3(1.0f, 0.0f, 0.0f));
  EXPECT_TRUE(b.angularMomentum.Equals(Vector3(4.0f, 0.0f, 0.0f), 1e-5f));
}

TEST(RigidBodySimState, SpinFromAxisAndRate) {
  struct Case {
    Vector3 axis;
    float rps;
    Vector3 w;
  } cases[] = {
      {{0.0f, 0.0f, 2.0f}, 0.5f, {0.0f, 0.0f, kPi}},
      {{3.0f, 0.0f, 0.0f}, -1.0f, {-2.0f * kPi, 0.0f, 0.0f}},
      {{0.0f, 0.0f, 0.0f}, 7.0f, {0.0f, 0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    RigidBodySimState b;
    b.Initialize();
    b.SetBodyInertiaTensor(Matrix33::Scale(3.0f));
    b.SetAngularVelocity(c.axis, c.rps);
    EXPECT_TRUE(b.angularVelocity.Equals(c.w, 1e-5f)) << b.angularVelocity.x << " " << b.angularVelocity.z;
    EXPECT_TRUE(b.angularMomentum.Equals(c.w * 3.0f, 1e-4f));
  }
}
