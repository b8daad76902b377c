// The rider over the race's own database, written from assets/riders: every
// rider plays each of his tricks and comes back to riding, lands inside
// each of them and climbs back on, and is thrown off the way the falls from
// riding say.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/race/AnimatingRider.h"
#include "platform/mem/Memory.h"
#include "riderwriter/RiderWriter.h"
#include "support/TestPaths.h"

using KyrMath::Vector3;

namespace {

struct RaceDb {
  KyrCore::StackHeap heap;
  KyrCore::ZStackAllocator alloc;
  WrapDB* db = nullptr;
  RaceDb() {
    heap.SetHeap(Host::Mem::MainMemory() + 0x06000000u, 0x01000000);
    alloc.Init(&heap);
    RiderWriter::Sources s;
    RiderWriter::Content c;
    std::vector<uint8_t> image;
    std::string error;
    const std::string folder = (TestPaths::SourceDir() / "assets/riders").string();
    const RiderWriter::DatabaseDesc* d = nullptr;
    if (!RiderWriter::ReadSources(folder, &s, &error) || !RiderWriter::Parse(s, &c, &error) ||
        !(d = c.Database("HyAnimG")) || !RiderWriter::WriteDatabase(c, *d, &image, &error)) {
      ADD_FAILURE() << error;
      return;
    }
    void* file = alloc.zmallocAligned(unsigned(image.size()), 4);
    std::memcpy(file, image.data(), image.size());
    db = WrapDB::Relocate(file, uint32_t(image.size()), "HyAnimG.AS");
    EXPECT_NE(db, nullptr);
  }
};

struct Ride {
  AnimatingRider r;
  std::vector<int> states;
  Ride(RaceDb& race, int riderId) {
    r.riderId = riderId;
    r.InitAnimDB(race.db, &race.alloc);
    r.Reset();
  }
  // Frames at a height with a chord held (rider-specific tricks allowed),
  // the craft braking by `jolt` on the first of them.
  void Frames(int n, float height, int chord, Vector3 jolt = Vector3(0, 0, 0)) {
    for (int f = 0; f < n; ++f) {
      r.heightAboveWater = height;
      r.buttonPressIndex = chord;
      r.riderSpecTricksEnabled = true;
      Vector3 v = f == 0 ? jolt / 0.04f : Vector3(0, 0, 0);
      r.SetRiderExternalVel(v);
      r.Process(1.0f / 30.0f);
      if (states.empty() || states.back() != r.animationState) states.push_back(r.animationState);
    }
  }
  bool Visited(int s) const {
    for (int x : states)
      if (x == s) return true;
    return false;
  }
};

TEST(RiderOnContent, EveryTrickPlaysAndEndsOrThrowsTheRider) {
  RaceDb race;
  ASSERT_NE(race.db, nullptr);
  for (int rider = 0; rider < 8; ++rider) {
    Ride probe(race, rider);
    ASSERT_EQ(probe.r.GetNumPossibleTricks(), 9);
    for (int i = 0; i < probe.r.GetNumPossibleTricks(); ++i) {
      const HyTrickAni* t = probe.r.trickDB[i];
      SCOPED_TRACE(testing::Message() << "rider " << rider << " " << t->name.get());
      // Up, the trick, let go in the air, down.
      Ride clean(race, rider);
      clean.Frames(5, 0.5f, 0);
      clean.Frames(45, 3.0f, t->keyPressChord);
      EXPECT_EQ(clean.r.trickIndex, i);
      EXPECT_TRUE(clean.Visited(AnimatingRider::cTrickState));
      clean.Frames(60, 3.0f, 0);
      clean.Frames(30, 0.1f, 0);
      EXPECT_EQ(clean.r.animationState, AnimatingRider::cRidingState);
      EXPECT_FALSE(clean.Visited(AnimatingRider::cFallingState));
      // Down inside the trick: thrown off by the trick's fall, back on.
      Ride crash(race, rider);
      crash.Frames(5, 0.5f, 0);
      crash.Frames(30, 3.0f, t->keyPressChord);
      crash.Frames(200, 0.1f, 0);
      EXPECT_TRUE(crash.Visited(AnimatingRider::cTransitionTrickToFalling));
      EXPECT_EQ(crash.r.fallingAnim.fallType, t->fallOne);
      EXPECT_EQ(crash.r.animationState, AnimatingRider::cRidingState);
    }
  }
}

// Braking throws the rider over the bars, a push from the side throws him
// off that side; hard ones fly, and he climbs back on all the same.
TEST(RiderOnContent, FallsFromRidingByDirectionAndStrength) {
  RaceDb race;
  ASSERT_NE(race.db, nullptr);
  const struct {
    Vector3 jolt;
    const char* fall;
  } cases[] = {
      {{-0.7f, 0, 0}, "Over The Bars"},   {{-1.5f, 0, 0}, "Launched Over The Bars"},
      {{0, 0.7f, 0}, "Slip Off Right"},   {{0, 1.5f, 0}, "Thrown Off Right"},
      {{0.7f, 0, 0}, "Slide Off Back"},   {{1.5f, 0, 0}, "Bucked Off Back"},
      {{0, -0.7f, 0}, "Slip Off Left"},   {{0, -1.5f, 0}, "Thrown Off Left"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fall);
    Ride ride(race, 0);
    ride.Frames(5, 0.5f, 0);
    ride.Frames(1, 0.5f, 0, c.jolt);
    ASSERT_EQ(ride.r.animationState, AnimatingRider::cTransitionRidingToFalling);
    EXPECT_STREQ(ride.r.fallingAnim.animName, c.fall);
    ride.Frames(150, 0.5f, 0);
    EXPECT_EQ(ride.states.back(), AnimatingRider::cRidingState);
    EXPECT_TRUE(ride.Visited(AnimatingRider::cTransitionFallingToRiding));
  }
}

}  // namespace
