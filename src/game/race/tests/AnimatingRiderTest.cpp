#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "game/race/AnimatingRider.h"
#include "game/race/tests/RiderFixture.h"

using RiderTest::Db;
using RiderTest::Rider;
using KyrMath::Vector3;

namespace {

constexpr int L1 = HyTrickAni::kChordL1;
constexpr int R1 = HyTrickAni::kChordR1;
constexpr int S = AnimatingRider::cRidingState;

// The database of the state-machine cases: a looping trick on L1, a
// play-once trick on R1, falls of type 0 (riding) and 1 (the tricks'
// windows) from every direction.
Db& Standard(Db& db) {
  db.tricks = {db.Looping(L1), db.PlayOnce(R1)};
  db.falls = {db.Fall(0, 0, 360, 16), db.Fall(1, 0, 360, 16)};
  return db;
}

struct Change {
  int from, to;
  float secondsToEnd;  // of the playing trick when the state changed
};

void Trace(void* user, const AnimatingRider& r, int from, int to) {
  static_cast<std::vector<Change>*>(user)->push_back({from, to, r.SecondsToEndOfTrick()});
}

// Frames of one input: height above water, chord, and the craft's speed
// along x as a frame-to-frame distance (a change of it is a jolt).
struct Step {
  int frames;
  float height;
  int chord;
  float speed = 0.0f;
  int until = -1;  // stop the step early once in this state
};

std::vector<Change> Drive(Rider& rider, const std::vector<Step>& steps) {
  std::vector<Change> changes;
  SetRiderStateTrace(Trace, &changes);
  for (const Step& s : steps)
    for (int f = 0; f < s.frames && rider.r.animationState != s.until; ++f) {
      rider.r.heightAboveWater = s.height;
      rider.r.buttonPressIndex = s.chord;
      Vector3 v(s.speed / 0.04f, 0.0f, 0.0f);
      rider.r.SetRiderExternalVel(v);
      rider.r.Process(1.0f / 30.0f);
    }
  SetRiderStateTrace(nullptr, nullptr);
  return changes;
}

std::string Fmt(const std::vector<Change>& c) {
  std::string s;
  for (const Change& x : c) s += std::to_string(x.from) + ">" + std::to_string(x.to) + " ";
  return s;
}

TEST(AnimatingRider, Transitions) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<std::pair<int, int>> begins;  // the first changes, in order
    std::vector<std::pair<int, int>> never;
    int endState;  // -1: any
  } cases[] = {
      {"a chord 0.9 above the water never leaves riding", {{60, 0.9f, L1}}, {}, {{0, 3}}, S},
      {"at 1.1 the first frame of the chord starts the blend", {{1, 1.1f, L1}}, {{0, 3}}, {}, 3},
      {"released during the blend, back to riding", {{2, 3.0f, L1}, {40, 3.0f, 0}}, {{0, 3}, {3, 0}}, {{3, 1}}, S},
      {"a looping trick holds while its chord does",
       {{90, 3.0f, L1}},
       {{0, 3}, {3, 1}},
       {{1, 5}},
       AnimatingRider::cTrickState},
      {"and leaves through 5 when let go", {{60, 3.0f, L1}, {90, 3.0f, 0}}, {{0, 3}, {3, 1}, {1, 5}, {5, 0}}, {}, S},
      {"a different chord in 5 chains the trick",
       {{60, 3.0f, L1}, {10, 3.0f, 0, 0.0f, 5}, {60, 3.0f, R1}},
       {{0, 3}, {3, 1}, {1, 5}, {5, 4}, {4, 1}},
       {},
       -1},
      {"but not within 0.2 s of the old trick's end",
       {{150, 3.0f, R1, 0.0f, 5}, {60, 3.0f, L1}},
       {{0, 3}, {3, 1}, {1, 5}, {5, 0}, {0, 3}},
       {{5, 4}},
       -1},
      {"a jolt throws the rider off and he climbs back",
       {{5, 0.5f, 0}, {1, 0.5f, 0, 1.0f}, {80, 0.5f, 0, 1.0f}},
       {{0, 7}, {7, 2}, {2, 8}, {8, 0}},
       {},
       S},
      {"landing inside a trick's fall window",
       {{40, 3.0f, L1}, {60, 0.1f, L1}},
       {{0, 3}, {3, 1}, {1, 6}, {6, 2}, {2, 8}, {8, 0}},
       {},
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Db db;
    Rider rider(Standard(db));
    const std::vector<Change> changes = Drive(rider, c.steps);
    ASSERT_GE(changes.size(), c.begins.size()) << Fmt(changes);
    for (size_t i = 0; i < c.begins.size(); ++i)
      EXPECT_EQ(std::make_pair(changes[i].from, changes[i].to), c.begins[i]) << Fmt(changes);
    for (const Change& x : changes)
      for (const auto& n : c.never) EXPECT_NE(std::make_pair(x.from, x.to), n) << Fmt(changes);
    if (c.endState >= 0) {
      EXPECT_EQ(rider.r.animationState, c.endState) << Fmt(changes);
    }
  }
}

// A play-once trick goes into its exit blend within 0.2 s of its end while
// the chord is still held, not when the clip has run out.
TEST(AnimatingRider, PlayOnceTrickLeavesBeforeItsEnd) {
  Db db;
  Rider rider(Standard(db));
  const std::vector<Change> changes = Drive(rider, {{150, 3.0f, R1, 0.0f, AnimatingRider::cTransitionTrickToRiding}});
  ASSERT_EQ(changes.size(), 3u) << Fmt(changes);
  EXPECT_EQ(changes[2].to, AnimatingRider::cTransitionTrickToRiding);
  EXPECT_GT(changes[2].secondsToEnd, 0.0f);
  EXPECT_LT(changes[2].secondsToEnd, 0.2f);
  EXPECT_EQ(rider.r.lastTrickPlayed, 1);
}

TEST(AnimatingRider, FallThresholdByStability) {
  struct Case {
    float stability;
    float jolt;  // change of the frame-to-frame velocity
    bool clip;   // a riding fall exists
    bool falls;
  } cases[] = {
      {1.0f, 0.55f, true, false}, {0.5f, 0.55f, true, true},   {1.0f, 0.65f, true, true},
      {0.0f, 0.45f, true, true},  {0.0f, 0.35f, true, false}, {0.5f, 0.55f, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stability << " " << c.jolt << " " << c.clip);
    Db db;
    db.falls = {db.Fall(c.clip ? 0 : 1, 0, 360)};
    Rider rider(db);
    rider.r.SetStablity(c.stability);
    Drive(rider, {{5, 0.5f, 0}, {1, 0.5f, 0, c.jolt}});
    EXPECT_EQ(rider.r.animationState == AnimatingRider::cTransitionRidingToFalling, c.falls);
    EXPECT_EQ(rider.r.doFall, c.falls);
  }
}

// For three frames after a reset the motion is not trusted; a slam into the
// water always counts.
TEST(AnimatingRider, NoMotionFallsJustAfterAReset) {
  struct Case {
    int frame;  // of the jolt, counted from the reset
    bool external;
    bool falls;
  } cases[] = {{1, false, false}, {3, false, false}, {4, false, true}, {1, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frame << " " << c.external);
    Db db;
    Rider rider(Standard(db));
    Drive(rider, {{c.frame - 1, 0.5f, 0}});
    if (c.external) {
      rider.r.externalFall = true;
      rider.r.collision = Vector3(0.0f, 2.0f, 0.0f);
      Drive(rider, {{1, 0.5f, 0}});
    } else {
      Drive(rider, {{1, 0.5f, 0, 2.0f}});
    }
    EXPECT_EQ(rider.r.AreWeInAFallState(), c.falls);
    EXPECT_FALSE(rider.r.externalFall);
  }
}

// The impact direction picks the fall: A = 180 - the push's direction in
// the craft's plane, in degrees; a range whose min is above its max runs
// through 0.
TEST(AnimatingRider, FallSectors) {
  struct Case {
    float amin, amax;
    float angle;
    float strength;
    bool chosen;
  } cases[] = {
      {300, 60, 350, 1, true},    {300, 60, 10, 1, true},   {300, 60, 180, 1, false},
      {90, 180, 120, 1, true},    {90, 180, 95, 1, true},   {90, 180, 180, 1, false},
      {90, 180, 120, 0.3f, false},  // below minHitMag 0.5
      {90, 180, 120, 3.0f, false},  // not below maxHitMag 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.amin << "-" << c.amax << " at " << c.angle << " x" << c.strength);
    Db db;
    HyFallAni f = db.Fall(0, c.amin, c.amax);
    if (c.amin == 90) {
      f.minHitMag = 0.5f;
      f.maxHitMag = 2.0f;
    }
    db.falls = {db.Fall(1, 0, 360), f};
    Rider rider(db);
    const float t = (180.0f - c.angle) * 3.14159265f / 180.0f;
    rider.r.accThisFrame = Vector3(std::cos(t), std::sin(t), 0.0f) * c.strength;
    EXPECT_EQ(rider.r.SelectFallFromPhysicalState(0), c.chosen ? 1 : -1);
    EXPECT_EQ(rider.r.doFall, c.chosen);
    if (c.chosen) {
      EXPECT_EQ(rider.r.fallingAnim.animDBIndex, 1);
    }
  }
}

// The rider keeps every common trick and only his own special one; the
// special one answers its chord only under a mega boost.
TEST(AnimatingRider, TrickTableOfARider) {
  Db db;
  HyTrickAni mine = db.Looping(L1 | R1), theirs = db.Looping(L1 | R1);
  mine.riderSpecificTrickId = 2;
  theirs.riderSpecificTrickId = 5;
  db.tricks = {db.Looping(L1), theirs, mine, db.PlayOnce(R1)};
  Rider rider(db, 2);
  ASSERT_EQ(rider.r.GetNumPossibleTricks(), 3);
  EXPECT_EQ(rider.r.trickDB[1]->uniqueId, 2);
  EXPECT_EQ(rider.r.TrickIndexFromControllerPress(L1 | R1), -1);
  rider.r.riderSpecTricksEnabled = true;
  EXPECT_EQ(rider.r.TrickIndexFromControllerPress(L1 | R1), 1);
  EXPECT_TRUE(rider.r.ButtonPressIsValid(R1));
  EXPECT_FALSE(rider.r.ButtonPressIsValid(HyTrickAni::kChordSquare));
  const struct {
    int index;
    bool mega;
  } megaCases[] = {{1, true}, {0, false}, {4, true}, {-2, true}, {-1, false}, {-3, false}};
  for (const auto& m : megaCases) EXPECT_EQ(rider.r.DoesTrickIndexRequireMegaBoost(m.index), m.mega) << m.index;
  rider.r.CpuPlayTrick(2);
  EXPECT_EQ(rider.r.buttonPressIndex, R1);
  rider.r.CpuPlayTrick(3);
  EXPECT_EQ(rider.r.buttonPressIndex, 0);
  // Looping: (20 - 1) x 2 frames; play-once: 50 - 1 frames; at 30 a second, x 1.1.
  EXPECT_NEAR(rider.r.EstimateTotalTimeOfTrick(0), 38.0f / 30.0f * 1.1f, 1e-5f);
  EXPECT_NEAR(rider.r.EstimateTotalTimeOfTrick(2), 49.0f / 30.0f * 1.1f, 1e-5f);
  EXPECT_EQ(rider.r.EstimateTotalTimeOfTrick(3), -1.0f);

  Db empty(0x05800000u);
  Rider none(empty);
  EXPECT_EQ(none.r.GetNumPossibleTricks(), 0);
  EXPECT_FALSE(none.r.DoesTrickIndexRequireMegaBoost(-7));
  Drive(none, {{10, 3.0f, L1}});
  EXPECT_EQ(none.r.animationState, S);
}

// A change of request takes effect on its fourth frame; the first request
// at once.
TEST(AnimatingRider, TrickRequestDebounce) {
  Db db;
  Rider rider(Standard(db));
  const struct {
    int chord;
    int debounced;
  } frames[] = {{L1, 0}, {R1, 0}, {R1, 0}, {R1, 0}, {R1, 1}, {0, 1}, {0, 1}, {0, 1}, {0, -1}, {R1, 1}};
  int n = 0;
  for (const auto& f : frames) {
    rider.r.heightAboveWater = 0.5f;  // no tricks: only the request is watched
    rider.r.buttonPressIndex = f.chord;
    rider.r.Process(1.0f / 30.0f);
    EXPECT_EQ(rider.r.trickIndexStateJitMngr.currentState, f.debounced) << "frame " << n++;
  }
}

TEST(AnimatingRider, StateNames) {
  const char* names[] = {"cRidingState",
                         "cTrickState",
                         "cFallingState",
                         "cTransitionRidingToTrick",
                         "cTransitionTrickToTrick",
                         "cTransitionTrickToRiding",
                         "cTransitionTrickToFalling",
                         "cTransitionRidingToFalling",
                         "cTransitionFallingToRiding"};
  AnimatingRider r;
  char buf[64];
  for (int s = 0; s <= 8; ++s) {
    r.animationState = s;
    r.GetAnimStateBuf(buf);
    EXPECT_STREQ(buf, names[s]);
  }
}

}  // namespace
