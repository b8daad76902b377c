/*
 * Checks how racers perceive each other: first the arithmetic of a single DeltaFrame, then the
 * trackers and radars that use it. Hand-made frames test collide() and cutoff(). The RadarKit
 * fixture puts three computer racers and a human on a straight path; tests move them with Place,
 * call update() on the tracker manager, and read the radars' front, back and by-id lists. A racer
 * is listed from the second update on, so tests that read the lists update at least twice. Sorting
 * is tested on bare trackers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <vector>

#include "AiTestKit.h"
#include "game/ai/AI.h"

namespace {

// Derives the other fields from the signed ones, so a case cannot contradict itself. A closing
// speed is positive when the gap shrinks: sdelta 10 with sv -5 gives sdir 1 and svClosing 5. A
// delta of 0 counts as positive.
AI::DeltaFrame Frame(float sdelta, float sv, float udelta, float uv) {
  AI::DeltaFrame f;
  f.inRange = true;
  f.sdelta = sdelta;
  f.sdist = std::fabs(sdelta);
  f.sdir = sdelta >= 0.0f ? 1.0f : -1.0f;
  f.sv = f.svExtrapolated = sv;
  f.svClosing = -f.sdir * sv;
  f.udelta = udelta;
  f.udist = std::fabs(udelta);
  f.udir = udelta >= 0.0f ? 1.0f : -1.0f;
  f.uv = f.uvExtrapolated = uv;
  f.uvClosing = -f.udir * uv;
  return f;
}

TEST(DeltaFrameTest, CollideAndCutoff) {
  // The times are gap over closing speed: 10 / 5 = 2 along the path, 6 / 3 = 2 across it, 40 / 5 =
  // 8. The 8 is beyond the 3.0 passed to collide(), so the answer is no, yet time and speed are
  // still written. A time of 0 in the table means that the outputs must stay as they were.
  struct Case {
    const char* what;
    AI::DeltaFrame f;
    bool collide;
    float time;
  } cases[] = {
      {"closing from ahead in line", Frame(10.0f, -5.0f, 0.5f, 0.0f), true, 2.0f},
      {"closing along but passing wide", Frame(10.0f, -5.0f, 4.0f, 0.0f), false, 0.0f},
      {"crossing from the side", Frame(0.5f, 0.0f, 6.0f, -3.0f), true, 2.0f},
      {"too late", Frame(40.0f, -5.0f, 0.0f, 0.0f), false, 8.0f},
      {"opening", Frame(10.0f, 5.0f, 3.0f, 1.0f), false, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No case produces -7, so a write to an output that should be left alone shows up.
    float time = -7.0f, speed = -7.0f;
    KyrMath::Vector2 dir{-7.0f, -7.0f};
    EXPECT_EQ(c.f.collide(2.0f, 3.0f, time, dir, speed, false), c.collide);
    if (c.time > 0.0f) {
      EXPECT_FLOAT_EQ(time, c.time);
      // The speed is the length of the relative velocity over both axes: 5 for the first case, 3
      // for the crossing one.
      EXPECT_FLOAT_EQ(speed, std::sqrt(c.f.sv * c.f.sv + c.f.uv * c.f.uv));
    } else {
      EXPECT_EQ(time, -7.0f);  // outputs untouched when nothing closes
    }
  }
  // Cut-off: the other crosses our line ahead of us, mostly sideways.
  float time = 0.0f, speed = 0.0f;
  KyrMath::Vector2 dir{0.0f, 0.0f};
  EXPECT_TRUE(Frame(1.0f, 0.0f, 6.0f, -3.0f).cutoff(2.0f, 0.5f, 3.0f, time, dir, speed, false));
  EXPECT_FLOAT_EQ(time, 2.0f);
  EXPECT_FALSE(Frame(-1.0f, 0.0f, 6.0f, -3.0f).cutoff(2.0f, 0.5f, 3.0f, time, dir, speed, false));  // behind
  EXPECT_FALSE(Frame(1.0f, 0.4f, 6.0f, -3.0f).cutoff(2.0f, 0.1f, 3.0f, time, dir, speed, false));   // not sideways
}

// Trackers on a straight 200-unit path along +x, 20 units of water each side.
class RadarKit : public aitest::AiPools {
 protected:
  void SetUp() override {
    AiPools::SetUp();
    path = StraightPath(0.0f, 60.0f);
    db = NewGuyInfoDb();
    AI::Personality* per = db->lookupPersonality("USAMedium");
    // Ids 0 to 2 are computer racers and id 3 is the human; the tests rely on this for getById and
    // trackersById.
    for (int i = 0; i < 4; ++i) {
      PlayerInfo p(i == 3 ? "France" : "USA");
      p.id = i;
      AI::GuyInfo info(p, &boat, i == 3, per, 0);
      info.id = i;
      if (i < 3) {
        controllers[i] = new AI::BoatController(&boat);
        ai[i] = new (alloc) AI::AIGuy(alloc, info, controllers[i], nullptr);
        // The cursors all stand at s 50. Tests afterwards move pos alone, so the deltas they
        // measure come from pos.
        ai[i]->pc.init(path, 0.0f, 50.0f, 0.0f, 0.0f);
        ai[i]->pos = ai[i]->pc.pos;
        mgr.aiGuys[mgr.numberAiGuys++] = ai[i];
      } else {
        human = new (alloc) AI::HumanGuy(info, nullptr);
        mgr.humanGuys[mgr.numberHumanGuys++] = human;
      }
    }
    mgr.trackerParams.useBoatControllerDist = false;
    // Comes after the racers and the human are entered in the manager, since this is where they
    // are paired up.
    mgr.init();
    mgr.activeAll(true);
  }
  void TearDown() override {
    for (AI::BoatController* c : controllers) delete c;
    AiPools::TearDown();
  }
  void Place(AI::Guy* g, float x, float y) { g->pos = {x, y}; }

  AI::DynamicPath* path = nullptr;
  AI::GuyInfoDb* db = nullptr;
  AI::BoatInfo boat;
  AI::BoatController* controllers[3] = {};
  AI::AIGuy* ai[3] = {};
  AI::HumanGuy* human = nullptr;
  AI::TrackerMgr mgr{ZAI::Log::none};
};

// Three computer racers make 3 x 2 / 2 = 3 pairs. The two racers of a pair share one tracker, each
// finding it under the other's id. Human trackers are kept apart, by computer racer and then by
// human.
TEST_F(RadarKit, TrackersPairEveryComputerRacerAndEachHuman) {
  EXPECT_EQ(mgr.numberAiTrackers, 3);
  EXPECT_EQ(ai[0]->radar.trackersById[1], &mgr.aiTrackers[0]);
  EXPECT_EQ(ai[1]->radar.trackersById[0], &mgr.aiTrackers[0]);
  EXPECT_EQ(ai[2]->radar.trackersById[3], &mgr.humanTrackers[2][0]);
}

TEST_F(RadarKit, ListedFromTheSecondTickWithAccelerationZero) {
  Place(ai[1], 60.0f, 0.0f);  // 10 ahead of racer 0 (all cursors at s 50)
  Place(ai[2], 150.0f, 0.0f); // far ahead: beyond the locate range
  Place(human, 45.0f, 2.0f);
  mgr.update(AI::AiParams::defaultDT, 1);
  // One update has no earlier position to measure a speed from, so nobody is listed yet.
  EXPECT_EQ(ai[0]->radar.numberTrackers, 0);
  Place(ai[1], 61.0f, 0.0f);
  mgr.update(AI::AiParams::defaultDT, 2);
  AI::Radar& r0 = ai[0]->radar;
  // Racer 2 is 100 ahead and left out, so the front list holds racer 1 alone.
  ASSERT_EQ(r0.numberInFront(), 1);
  AI::DeltaFrame* f = r0.getInFront(0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->targetGuy, ai[1]);
  EXPECT_NEAR(f->sdelta, 11.0f, 1e-3f);
  // The gap went from 10 to 11 in one tick, which at 30 ticks a second is a speed of 30. It is
  // growing, hence the closing speed of -30. An acceleration would need two speeds, so it is still
  // 0.
  EXPECT_NEAR(f->sv, 30.0f, 1e-2f);
  EXPECT_EQ(f->sa, 0.0f);
  EXPECT_NEAR(f->svClosing, -30.0f, 1e-2f);
  ASSERT_EQ(r0.numberInBack(), 1);
  AI::DeltaFrame* h = r0.getInBack(0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->targetGuy, human);
  EXPECT_EQ(r0.numberHumanTrackers, 1);
}

TEST_F(RadarKit, HumanTrackersComputeClosingSpeeds) {
  Place(human, 60.0f, 10.0f);
  mgr.update(AI::AiParams::defaultDT, 1);
  // One unit nearer both along and across in a single tick makes both closing speeds 30.
  Place(human, 59.0f, 9.0f);
  mgr.update(AI::AiParams::defaultDT, 2);
  AI::DeltaFrame* f = ai[0]->radar.getById(3);
  ASSERT_NE(f, nullptr);
  EXPECT_NEAR(f->svClosing, 30.0f, 1e-2f);
  EXPECT_NEAR(f->uvClosing, 30.0f, 1e-2f);
}

TEST_F(RadarKit, FortyAndAHalfAcrossIsOutOfRange) {
  // The two values lie on either side of a limit across the path. The second update is needed for
  // a tracker to be listed at all, so a count of 0 comes from the distance and not from a first
  // tick.
  for (float across : {40.5f, 39.5f}) {
    Place(human, 52.0f, across);
    mgr.update(AI::AiParams::defaultDT, 1);
    mgr.update(AI::AiParams::defaultDT, 2);
    EXPECT_EQ(ai[0]->radar.numberHumanTrackers, across < 40.0f ? 1 : 0) << across;
  }
}

TEST_F(RadarKit, SideBySideAndReversedFrames) {
  Place(ai[0], 50.0f, 3.0f);
  Place(ai[1], 50.0f, -3.0f);
  // Racer 2 and the human are put far down the path, out of reach, so the lists hold the pair
  // alone.
  Place(ai[2], 190.0f, 0.0f);
  Place(human, 195.0f, 0.0f);
  for (int t = 1; t <= 3; ++t) {
    // A drift of 0.1 a tick is a speed of 3 across, so the sign checks on uv below do not compare
    // zeros.
    Place(ai[1], 50.0f, -3.0f + 0.1f * static_cast<float>(t));
    mgr.update(AI::AiParams::defaultDT, t);
  }
  // sdelta 0: the first racer sees the second in front, the second the first behind.
  ASSERT_EQ(ai[0]->radar.numberInFront(), 1);
  ASSERT_EQ(ai[1]->radar.numberInBack(), 1);
  AI::DeltaFrame* mine = ai[0]->radar.getInFront(0);
  AI::DeltaFrame* theirs = ai[1]->radar.getInBack(0);
  ASSERT_TRUE(mine && theirs);
  EXPECT_EQ(theirs->targetGuy, ai[0]);
  // The pair is seen from opposite ends, so deltas and speeds change sign while distances do not.
  // The closing speed is made from direction times speed; both signs flip and it stays equal.
  EXPECT_FLOAT_EQ(theirs->udelta, -mine->udelta);
  EXPECT_FLOAT_EQ(theirs->uv, -mine->uv);
  EXPECT_FLOAT_EQ(theirs->udist, mine->udist);
  EXPECT_FLOAT_EQ(theirs->uvClosing, mine->uvClosing);
  ASSERT_TRUE(mine->frame2.active);
  EXPECT_FLOAT_EQ(theirs->frame2.pos.y, -mine->frame2.pos.y);
  EXPECT_FLOAT_EQ(theirs->frame2.dist, mine->frame2.dist);
}

// The sort has to be stable: keys 5, 5, 2, 5 give the trackers in the order 2, 0, 1, 3, with the
// three equal ones as they stood.
TEST(RadarSortTest, EqualKeysKeepListOrder) {
  AI::Tracker t[4];
  const float keys[4] = {5.0f, 5.0f, 2.0f, 5.0f};
  AI::Radar radar;
  for (int i = 0; i < 4; ++i) {
    t[i].frame.sdist = keys[i];
    radar.trackersInFront[i] = &t[i];
  }
  for (int n : {2, 4}) {
    // Refilled for each round, because sort() reorders the array in place. With a count of 2, the
    // check covers just the first two entries, whose keys are equal.
    for (int i = 0; i < 4; ++i) radar.trackersInFront[i] = &t[i];
    radar.numberTrackersInFront = n;
    radar.sort();
    if (n == 2) {
      EXPECT_EQ(radar.trackersInFront[0], &t[0]);
      EXPECT_EQ(radar.trackersInFront[1], &t[1]);
    } else {
      AI::Tracker* expected[4] = {&t[2], &t[0], &t[1], &t[3]};
      for (int i = 0; i < 4; ++i) EXPECT_EQ(radar.trackersInFront[i], expected[i]) << i;
    }
  }
}

}  // namespace
