/*
 * Checks how motions are stored and read: a manager looks up a motion by index, the motion wraps
 * the frame number and returns its matrix, and lookups that miss give the identity. A separate
 * test follows the height a motion keeps from call to call as the water moves.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/KyrCore/Allocators.h"
#include "game/world/Motions.h"
#include "platform/mem/Memory.h"

namespace {

KyrMath::Matrix43 Translation(float x) {
  KyrMath::Matrix43 m;
  m.m[3][0] = x;
  return m;
}

struct MotionFixture : testing::Test {
  KyrCore::StackHeap heap;
  KyrCore::ZStackAllocator alloc;
  MotionFixture() {
    heap.SetHeap(Host::Mem::MainMemory() + 0x03000000u, 0x00100000);
    heap.SetName("motion test heap");
    alloc.Init(&heap);
  }
};

TEST_F(MotionFixture, EmptyManagerAndUnknownMotionsGiveTheIdentity) {
  MotManager mm(&alloc);
  for (int motion : {-1, 0, 1, 255, 256}) EXPECT_EQ(mm.GetMatrix43(motion, 0), KyrMath::Matrix43()) << motion;

  Mot four(4, &alloc);
  mm.Mots[0] = &four;
  mm.numMots = 1;
  four.SetMtx43(Translation(9.0f), 0);
  EXPECT_EQ(mm.GetMatrix43(0, 0), Translation(9.0f));
  EXPECT_EQ(mm.GetMatrix43(1, 0), KyrMath::Matrix43());
  EXPECT_EQ(mm.GetMatrix43(-1, 0), KyrMath::Matrix43());

  // Reset also empties the registered motions, not just the manager's list, so the caller's object
  // loses its matrices.
  mm.Reset();
  EXPECT_EQ(mm.numMots, 0);
  EXPECT_EQ(mm.Mots[0], nullptr);
  EXPECT_EQ(four.mtx, nullptr);
  EXPECT_EQ(four.numFrames, 0);
  EXPECT_EQ(mm.GetMatrix43(0, 0), KyrMath::Matrix43());
}

TEST_F(MotionFixture, FramesWrapAroundAndStoresPastTheEndAreIgnored) {
  Mot mot(4, &alloc);
  ASSERT_NE(mot.mtx, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(mot.mtx) % 16, 0u);
  EXPECT_EQ(mot.GetMtx43(3), KyrMath::Matrix43());  // frames start as the identity
  for (int f = 0; f < 4; ++f) mot.SetMtx43(Translation(float(f)), f);
  // If this were stored at frame 0 by wrapping, the reads of frames 0 and 4 would return 99.
  mot.SetMtx43(Translation(99.0f), 4);  // no such frame
  struct {
    // Reads wrap by the four frames: 6 gives 2, 9 gives 1, and 4003 = 4 x 1000 + 3 gives 3.
    int frame;
    float x;
  } const cases[] = {{0, 0}, {3, 3}, {4, 0}, {6, 2}, {9, 1}, {4003, 3}};
  for (const auto& c : cases) EXPECT_EQ(mot.GetMtx43(c.frame), Translation(c.x)) << c.frame;
}

TEST(Motion, BuoyantHeightFollowsTheWater) {
  struct Step {
    float water, expected;
  };
  struct {
    const char* what;
    float mass, bouyancy;
    std::vector<Step> steps;
  } const cases[] = {
      {"first call takes the water", 50, 0, {{3.0f, 3.0f}}},
      {"half lag", 50, 0, {{1.0f, 1.0f}, {2.0f, 1.5f}, {2.0f, 1.75f}}},
      {"jump over 5 snaps", 50, 0, {{1.0f, 1.0f}, {7.0f, 7.0f}}},
      {"jump of exactly 5 is smoothed", 50, 0, {{1.0f, 1.0f}, {6.0f, 3.5f}}},
      {"sits below the water", 0, 0.25f, {{1.0f, 1.0f}, {1.0f, 0.75f}}},
      {"a height of 0 counts as none", 50, 1.0f, {{1.0f, 1.0f}, {1.0f, 0.0f}, {4.0f, 4.0f}}},
  };
  for (const auto& c : cases) {
    // A new motion per case starts without a remembered height. At mass 50 each step covers half
    // the gap, from 1 towards 2 giving 1.5, and bouyancy is then subtracted.
    Mot mot(1, nullptr);
    mot.mass = c.mass;
    mot.bouyancy = c.bouyancy;
    for (const Step& s : c.steps) {
      EXPECT_FLOAT_EQ(mot.GetSimpleBouyantZ(s.water), s.expected) << c.what << " water " << s.water;
      EXPECT_FLOAT_EQ(mot.cachedZ, s.expected) << c.what;
    }
  }
}

}  // namespace
