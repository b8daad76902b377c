#include <gtest/gtest.h>

#include <cmath>

#include "common/SndEngine/SndEngine.h"

namespace listener_test {

using KyrMath::Vector3;

TEST(Listener, DistanceVolume) {
  struct Case {
    float d, volume;
  };
  const float factor = 1.0f / 195.0f;
  for (const Case c : {Case{0, 1}, Case{5, 1}, Case{102.5f, 0.5f}, Case{200, 0}, Case{1000, 0}})
    EXPECT_FLOAT_EQ(SndListener::GetDistVolume(c.d, 5, 200, factor), c.volume) << c.d;
}

TEST(Listener, PanIsTheAngleFromTheFacingDirection) {
  SndListener l;
  l.Init();
  l.Process(Vector3(10, 10, 3), Vector3(0, 0, 0), Vector3(0, 2, 0));  // facing +y, not unit length
  struct Case {
    const char* what;
    Vector3 at;
    float pan;
  };
  const Case cases[] = {
      {"ahead", {10, 20, 3}, 0},         {"right", {15, 10, 3}, 90},      {"behind", {10, 0, 3}, 180},
      {"left", {5, 10, 3}, 270},         {"ahead right", {20, 20, 0}, 45}, {"above: height ignored", {10, 10, 50}, 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(l.GetPan(c.at), c.pan, 1e-3f) << c.what;
  l.SetFacingVec(Vector3(0, 0, 1));  // no horizontal facing
  EXPECT_EQ(l.GetPan(Vector3(20, 20, 0)), 0.0f);
}

TEST(Listener, PanStaysANumberWhenRoundingPushesTheCosinePastOne) {
  SndListener l;
  l.Init();
  for (int i = 1; i < 2000; ++i) {
    const float s = 0.001f * static_cast<float>(i);
    l.Process(Vector3(0.1f * s, 0.3f, 0), Vector3(0, 0, 0), Vector3(0.7f * s, 0.9f * s, 0));
    const Vector3 ahead = l.GetPosition() + l.GetFacingVec() * 3.3f;
    const Vector3 behind = l.GetPosition() - l.GetFacingVec() * 1.7f;
    const float a = l.GetPan(ahead), b = l.GetPan(behind);
    ASSERT_FALSE(std::isnan(a) || std::isnan(b)) << i;
    ASSERT_TRUE(a < 0.1f || a > 359.9f) << i << " " << a;
    ASSERT_NEAR(b, 180.0f, 0.1f) << i;
  }
}

TEST(Listener, NearestPointOfASegment) {
  SndListener l;
  l.Init();
  const Vector3 a(0, 0, 0), b(10, 0, 0);
  struct Case {
    const char* what;
    Vector3 listener, nearest;
  };
  const Case cases[] = {
      {"before a", {-5, 3, 0}, a},      {"beyond b", {12, -1, 0}, b},       {"over the middle", {4, 6, 2}, {4, 0, 0}},
      {"at right angles to a", {0, 5, 0}, a}, {"on a", {0, 0, 0}, a},
  };
  for (const Case& c : cases) {
    l.SetPosition(c.listener);
    EXPECT_TRUE(l.GetNearPt(a, b).Equals(c.nearest, 1e-4f)) << c.what;
  }
  l.SetPosition(Vector3(3, 3, 3));
  EXPECT_EQ(l.GetNearPt(a, a), a);  // no segment
  EXPECT_FLOAT_EQ(l.GetDistance(Vector3(3, 3, 3 + 4)), 4.0f);
}

}  // namespace listener_test
