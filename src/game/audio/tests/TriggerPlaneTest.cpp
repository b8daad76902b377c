// Trigger planes: segments crossing inside and outside the quadrilateral's
// box, parallel and far segments, corners that span no plane.

#include <gtest/gtest.h>

#include "game/audio/TriggerPlane.h"

namespace audio_test {

using KyrMath::Vector3;

TEST(TriggerPlanes, ASegmentCrossesOnlyInsideTheBoxAndBetweenItsEnds) {
  TriggerPlane t;
  EXPECT_STREQ(t.PlaneName, "");
  EXPECT_EQ(t.high.x, -999999.875f);
  t.InitPlane(Vector3(0, -5, 0), Vector3(0, 5, 0), Vector3(0, 5, 8), Vector3(0, -5, 8));
  EXPECT_TRUE(t.Spans());
  EXPECT_FLOAT_EQ(t.low.y, -5.001f);
  EXPECT_FLOAT_EQ(t.high.z, 8.001f);
  struct Case {
    Vector3 a, b;
    bool infinite, inside;
  };
  const Case cases[] = {
      {Vector3(-1, 0, 1), Vector3(1, 0, 1), true, true},
      {Vector3(1, 0, 1), Vector3(-1, 0, 1), true, true},    // either way
      {Vector3(-1, 20, 1), Vector3(1, 20, 1), true, false},  // beside the square
      {Vector3(1, 0, 1), Vector3(3, 0, 1), false, false},    // short of the plane
      {Vector3(-1, 0, 1), Vector3(-1, 3, 1), false, false},  // parallel
      {Vector3(-500, 0, 1), Vector3(-400, 0, 1), false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(t.CrossesInfinitePlane(c.a, c.b), c.infinite) << c.a.x << "," << c.a.y << " -> " << c.b.x;
    EXPECT_EQ(t.CrossesPlane(c.a, c.b), c.inside) << c.a.x << "," << c.a.y << " -> " << c.b.x;
  }

  TriggerPlane flat;
  flat.InitPlane(Vector3(0, 0, 0), Vector3(1, 1, 1), Vector3(2, 2, 2), Vector3(0, 0, 5));
  EXPECT_FALSE(flat.Spans());
  EXPECT_FALSE(flat.CrossesPlane(Vector3(-1, 0, 0), Vector3(1, 0, 0)));
}

}  // namespace audio_test
