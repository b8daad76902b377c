/*
 * Tests how one computer racer decides and drives, tick by tick, against radar contacts that each
 * test writes by hand. The fixture puts the racer on a straight path and hands its script a
 * location record and an input target, which the tests change and read back between calls.
 * Decisions flow one way: radar frames lead to pacing, passing, braking or boosting, these rewrite
 * the path target, and the follow-path unit turns that target into motion. Many tests call a
 * single stage directly, so they first set up by hand the state that an earlier stage would have
 * left.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <vector>

#include "AiTestKit.h"
#include "game/ai/AI.h"

namespace {

using AI::DeltaFrame;
using AI::PathTarget;
using AI::PrimTarget;
using AI::ScriptPrim;

// ---------------------------------------------------------------------------
// Records

TEST(RacerRecordsTest, CruiseSpeedsClampsDecisionsAndProgress) {
  AI::CruiseAttrs abs;
  abs.speedAbsolute = true;
  abs.speedFactor = 0.5f;
  // An absolute factor is taken of a fixed speed, 0.5 * 36 = 18, so the guy is not needed and may
  // be null.
  EXPECT_FLOAT_EQ(abs.maxSpeed(nullptr, 0.3f), 18.0f);  // whatever the guy's own top speed

  // A side limits u only when it has the expected sign, left above 0 and right below 0; otherwise
  // 9 or -9 passes through unchanged. The two limits differ at equality: u = 5 on the left reports
  // a clamp, u = -5 on the right does not.
  struct Case {
    float left, right, u, result;
    bool clamped;
  } cases[] = {
      {5.0f, -5.0f, 6.0f, 5.0f, true},    {5.0f, -5.0f, 5.0f, 5.0f, true},   {5.0f, -5.0f, -6.0f, -5.0f, true},
      {5.0f, -5.0f, -5.0f, -5.0f, false}, {0.0f, -5.0f, 9.0f, 9.0f, false},  {-1.0f, -5.0f, 9.0f, 9.0f, false},
      {5.0f, 0.0f, -9.0f, -9.0f, false},  {5.0f, 2.0f, -9.0f, -9.0f, false}, {5.0f, -5.0f, 1.0f, 1.0f, false},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected flag, so a call that leaves the flag unwritten fails
    // in either direction.
    bool clamped = !c.clamped;
    EXPECT_FLOAT_EQ(AI::clampUBoundaries(c.left, c.right, c.u, clamped), c.result) << c.left << " " << c.right << " " << c.u;
    EXPECT_EQ(clamped, c.clamped) << c.left << " " << c.right << " " << c.u;
  }

  // The decision is a plain threshold: exactly 0.5 is a no and anything above it a yes, so the
  // result can be tested without a seed.
  EXPECT_FALSE(AI::randDecide(0.5f));
  EXPECT_TRUE(AI::randDecide(0.51f));

  AI::Progress p;
  p.init(10.0f);
  // The result is the change since init, 10.3 - 10 = 0.3, and the call also counts one tick.
  EXPECT_NEAR(p.eval(10.3f), 0.3f, 1e-5f);
  EXPECT_EQ(p.tick, 1);
  // Ticks convert to seconds at 30 a second, the rate behind the tick counts used further down.
  EXPECT_FLOAT_EQ(AI::secs(30), 1.0f);
}

// ---------------------------------------------------------------------------
// A computer racer `me` on a straight path along +x with a primitive script,
// another computer racer and a human whose radar frames the tests set.

class FakeBoat : public AI::BoatController {
 public:
  explicit FakeBoat(AI::BoatInfo* b) : BoatController(b) {}
  bool hasCollided() override { return collided; }
  bool inAir() override { return air; }
  bool isSinking() override { return sinking; }
  float getImpulse() override { return impulse; }
  // The overrides read these fields at the time of the call, so a test can change what the craft
  // reports between two ticks.
  bool collided = false, air = false, sinking = false;
  float impulse = 0.0f;
};

// Builds the along-path and across-path parts of a frame from signed offsets to the other guy.
// Extrapolated speed equals current speed, and targetGuy is not set here, so tests that depend on
// it assign it afterwards.
DeltaFrame Frame(float sdelta, float sv, float udelta) {
  DeltaFrame f;
  f.inRange = true;
  f.sdelta = sdelta;
  f.sdist = std::fabs(sdelta);
  f.sdir = sdelta >= 0.0f ? 1.0f : -1.0f;
  f.sv = f.svExtrapolated = sv;
  // Positive means the gap is shrinking on either side: a guy 25 ahead with sv -5 closes at 5,
  // while a guy 1 behind with sv -2 gives -2 and drops back.
  f.svClosing = -f.sdir * sv;
  f.udelta = udelta;
  f.udist = std::fabs(udelta);
  f.udir = udelta >= 0.0f ? 1.0f : -1.0f;
  return f;
}

// Holds the racer under test, its rivals and the script, tuned with round numbers so that expected
// results can be worked out by hand. Trackers and location are members that the racer's side
// refers to, so writing to them between calls changes what the next call sees.
class PrimKit : public aitest::AiPools {
 protected:
  void SetUp() override {
    AiPools::SetUp();
    path = StraightPath(0.0f, 20.0f);
    db = NewGuyInfoDb();
    AI::Personality* per = db->lookupPersonality("USAMedium");
    arena = new (alloc) AI::Arena(alloc, nullptr);
    // Ids 0 and 1 become computer racers and id 2 the human; the radar slots set at the end of
    // this method use the same ids.
    for (int i = 0; i < 3; ++i) {
      PlayerInfo p(i == 2 ? "France" : "USA");
      p.id = i;
      AI::GuyInfo info(p, &boatInfo, i == 2, per, 0);
      info.id = i;
      if (i < 2) {
        // Created with plain new rather than from the pool, so TearDown has to delete these.
        boats[i] = new FakeBoat(&boatInfo);
        ai[i] = new (alloc) AI::AIGuy(alloc, info, boats[i], nullptr);
      } else {
        human = new (alloc) AI::HumanGuy(info, nullptr);
      }
    }
    me = ai[0];
    other = ai[1];
    Tune(me->guyInfo.personality);
    AI::AiParams& ap = arena->params;
    ap.pass.enable = true;
    ap.pass.diameter = 2.0f;
    ap.pass.cutInDist = 5.0f;
    ap.pass.minLaneLength = 20.0f;
    ap.pass.passLanePadd = 1.0f;
    ap.pass.sDistStartPass = 4.0f;
    ap.pass.bailOutDistS = 30.0f;
    ap.pass.bailOutDistU = 10.0f;
    ap.pass.passSpeedFactor = 1.0f;
    ap.pass.giveUpTime = 1.0f;
    ap.avoid.enable = true;
    ap.avoid.humanOnly = false;
    ap.avoid.frontCollisionDist = 2.0f;
    ap.avoid.rearCollisionDist = 2.0f;
    ap.blockPacingDist = 10.0f;
    ap.positionHysteresis = 0.6f;
    ap.cosPathStraight = 0.99f;
    ap.cosPathMaxCurve = 0.7f;
    ap.curveSpeedFactor = 1.0f;

    me->maxSpeed = 30.0f;
    me->pc.init(path, 0.0f, 50.0f, 0.0f, 0.0f);
    me->pc.setMaxSpeed(30.0f, 10.0f);
    me->pc.setMaxAcceleration(10.0f, 10.0f);
    // Index 0 is the plus side and index 1 the minus side. Equal values on both sides leave
    // neither favoured until a test changes one.
    me->boundaryScan.focus[0] = me->boundaryScan.focus[1] = 10.0f;
    me->boundaryScan.focusDist[0] = me->boundaryScan.focusDist[1] = 40.0f;
    me->dir = {1.0f, 0.0f};
    boats[0]->dir = {1.0f, 0.0f};

    loc.path = path;
    loc.s0 = 50.0f;
    loc.curveSpeedFactor = 1.0f;
    input.command = PrimTarget::cCruise;
    // Left unset so that the script has to choose a lane itself; the centre is expected when
    // nothing is ahead.
    input.cruise.u = AI::unset;
    prim = new ScriptPrim(me, arena, loc, input);
    ASSERT_NE(prim, nullptr);
    ASSERT_NE(prim->followPath, nullptr);
    prim->plan();

    // Each tracker runs from the racer to one rival, and it must be active for the racer to pace
    // that rival.
    tOther.guys[0] = me;
    tOther.guys[1] = other;
    tOther.active = true;
    tHuman.guys[0] = me;
    tHuman.guys[1] = human;
    tHuman.active = true;
    me->radar.setById(&tOther, 1);
    me->radar.setById(&tHuman, 2);
  }
  void TearDown() override {
    for (FakeBoat* b : boats) delete b;
    AiPools::TearDown();
  }
  static void Tune(AI::Personality& p) {
    // Sets the thresholds that the expected values below are derived from. Changing one means
    // reworking the numbers in the tests, for example the 3 across and 20 along in
    // separationParams that decide which guys ahead are kept.
    p.enableLookAhead = true;
    p.separationParams = {3.0f, 20.0f, 4.0f, 0.0f, 8.0f, 12.0f};
    p.pass.diameterFactor = 1.0f;
    p.pass.cutInDistFactor = 1.0f;
    p.pass.boundaryModifier = 0.0f;
    p.pass.defaultMaxTime = 5.0f;
    p.pass.giveUpSpeedFactor = 0.5f;
    p.avoid.enable = true;
    p.avoid.collisionDiameter = 2.0f;
    p.avoid.maxCollisionTime = 2.0f;
    p.avoid.maxCollisionDist = 20.0f;
    // The same values go to each direction, so a test that expects front or side checks how the
    // direction is picked, not how it is tuned.
    for (auto& c : p.avoid.collision) c = {true, 5.0f, 3.0f, 0.0f, 1.0f, 1.0f, 0.0f};
    p.avoid.cutoff = {true, false, 15.0f, 0.5f, 3.0f, 0.0f};
    p.avoid.tooNear = {3.0f, 2.0f, 0.8f, 4.0f, 6.0f};
    p.brake.minSpeedFactor = 0.25f;
  }
  // Puts `f` (towards `other`, or the human) in front, behind or closest.
  void Ahead(const DeltaFrame& f, bool isHuman = false) {
    AI::Tracker& t = isHuman ? tHuman : tOther;
    t.frame = f;
    // Appends to the list, so a test that reuses a kit resets the count first. The list holds the
    // tracker's address, so a later write to its frame moves the guy without another call.
    me->radar.trackersInFront[me->radar.numberTrackersInFront++] = &t;
  }
  void Behind(const DeltaFrame& f) {
    tOther.frame = f;
    me->radar.trackersInBack[me->radar.numberTrackersInBack++] = &tOther;
  }
  void Closest(const DeltaFrame& f, bool isHuman) {
    AI::Tracker& t = isHuman ? tHuman : tOther;
    t.frame = f;
    me->radar.trackersClosest[me->radar.numberTrackersClosest++] = &t;
  }
  // A frame whose relative plane frame is active at (x, y) moving at (vx, vy).
  static DeltaFrame Planar(float x, float y, float vx, float vy) {
    // The same numbers feed the path frame and the plane frame, so x is also the distance along
    // the path and y the distance across it. The offset must not be (0, 0), because the direction
    // is divided by its length.
    DeltaFrame f = Frame(x, vx, y);
    ZAI::Frame2& f2 = f.frame2;
    f2.active = true;
    f2.pos = {x, y};
    f2.dist = std::sqrt(x * x + y * y);
    f2.dir = {x / f2.dist, y / f2.dist};
    f2.v = f2.vExtrapolated = {vx, vy};
    f2.speed = std::sqrt(vx * vx + vy * vy);
    // A guy at rest has no heading, so the direction stays zero instead of dividing by a zero
    // speed.
    f2.vdir = f2.speed > 0.0f ? KyrMath::Vector2{vx / f2.speed, vy / f2.speed} : KyrMath::Vector2{0.0f, 0.0f};
    f2.age = 5;
    return f;
  }

  AI::DynamicPath* path = nullptr;
  AI::GuyInfoDb* db = nullptr;
  AI::BoatInfo boatInfo;
  AI::Arena* arena = nullptr;
  FakeBoat* boats[2] = {};
  AI::AIGuy* ai[2] = {};
  AI::AIGuy* me = nullptr;
  AI::AIGuy* other = nullptr;
  AI::HumanGuy* human = nullptr;
  AI::Tracker tOther, tHuman;
  AI::Loc loc;
  PrimTarget input;
  ScriptPrim* prim = nullptr;
};

// ---------------------------------------------------------------------------
// Lanes, blocking and passing

TEST_F(PrimKit, AheadFramesKeepClosingAndNearGuys) {
  // nominalSeparationS 20, maxCollisionTime 2 (window 6 s), nominalSeparationU 3.
  struct Case {
    // Traced against those limits: 25 / 5 = 5 s is inside the window and 28 / 4 = 7 s is not. 15 /
    // 1 = 15 s is too slow, but 15 is under the separation of 20. A guy who is not closing counts
    // only under 20 / 2 = 10, so 12 is dropped and 8 kept, and 3.5 across exceeds 3.
    const char* what;
    float sdelta, sv, udelta;
    int kept;
  } cases[] = {
      {"closing, 5 s away", 25.0f, -5.0f, 0.0f, 1},
      {"closing, 7 s away beyond nominal separation", 28.0f, -4.0f, 0.0f, 0},
      {"closing slowly but within nominal separation", 15.0f, -1.0f, 0.0f, 1},
      {"not closing beyond half the separation", 12.0f, 1.0f, 0.0f, 0},
      {"not closing within half the separation", 8.0f, 1.0f, 0.0f, 1},
      {"too far across", 5.0f, -1.0f, 3.5f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    me->radar.numberTrackersInFront = 0;
    Ahead(Frame(c.sdelta, c.sv, c.udelta));
    EXPECT_EQ(prim->getAheadFrames(), c.kept);
  }
  // A guy we are told to pace from behind ends the walk.
  me->radar.numberTrackersInFront = 0;
  Ahead(Frame(8.0f, 1.0f, 0.0f));
  prim->primTarget.command = PrimTarget::cPace;
  prim->primTarget.pace.guy = other;
  // A negative sdelta asks to stay behind him. The same frame was kept a moment ago as the case 8
  // ahead; now he is the goal and not an obstacle.
  prim->primTarget.pace.sdelta = -4.0f;
  prim->pathTarget.command = PathTarget::cPace;
  prim->pathTarget.pace.guy = other;
  EXPECT_EQ(prim->getAheadFrames(), 0);
}

TEST_F(PrimKit, ClearLaneNarrowGapAndHysteresis) {
  float u = 0.0f, width = 0.0f;
  // Boundaries at +-3: narrower than minPathWidth2 (8).
  me->boundaryScan.focus[0] = me->boundaryScan.focus[1] = 3.0f;
  // The path is 6 wide and a guy at 1 leaves gaps of 2 and 4, so no lane is found.
  EXPECT_FALSE(prim->computeClearLane(1.0f, 0.0f, u, width));
  // A guy at 5 is outside the boundary and takes no room, so the lane is the whole path: centre 0,
  // width 6.
  ASSERT_TRUE(prim->computeClearLane(5.0f, 0.0f, u, width));
  EXPECT_FLOAT_EQ(u, 0.0f);
  EXPECT_FLOAT_EQ(width, 6.0f);

  // Boundaries at +-10, straight (curvature 0.5); other at 2: plus score
  // (8 / 20 + 0.5) / 2 = 0.45, minus 0.55, hysteresis 0.6.
  me->boundaryScan.focus[0] = me->boundaryScan.focus[1] = 10.0f;
  ASSERT_TRUE(prim->computeClearLane(2.0f, 5.0f, u, width));  // we were on his plus side: stay
  // The lane point lies 3 to the side of the other guy, 2 + 3 = 5 here and 2 - 3 = -1 below, and
  // not in the middle of the gap, which would be 6 or -4. Minus scores higher at 0.55 but stays
  // under the hysteresis of 0.6, so the racer does not switch sides.
  EXPECT_FLOAT_EQ(u, 5.0f);
  EXPECT_FLOAT_EQ(width, 8.0f);
  ASSERT_TRUE(prim->computeClearLane(2.0f, -5.0f, u, width));  // we were on his minus side: stay
  EXPECT_FLOAT_EQ(u, -1.0f);
  EXPECT_FLOAT_EQ(width, 12.0f);
}

TEST_F(PrimKit, BlockingFramesAndBlockedResponses) {
  // A guy who is near blocks even while pulling away, and one farther off blocks when he is
  // closing. The frame is built in the script's own slot.
  EXPECT_TRUE(prim->isBlockingFrame(new (&prim->aheadFrames[0]) DeltaFrame(Frame(4.0f, 1.0f, 0.0f))));
  EXPECT_TRUE(prim->isBlockingFrame(new (&prim->aheadFrames[0]) DeltaFrame(Frame(8.0f, -1.0f, 0.0f))));
  DeltaFrame far = Frame(8.0f, 1.0f, 0.0f);
  // The later check compares this with the guy being paced, so it has to be set by hand.
  far.targetGuy = other;
  EXPECT_FALSE(prim->isBlockingFrame(&far));
  prim->primTarget.command = PrimTarget::cPace;
  prim->primTarget.pace.guy = other;
  // The frame that did not block above now does, because a positive sdelta puts the racer's goal
  // beyond him.
  prim->primTarget.pace.sdelta = 3.0f;  // asked to get ahead of him
  EXPECT_TRUE(prim->isBlockingFrame(&far));

  // No lane (boundaries too close to the blocker): pace straight behind him.
  prim->primTarget = PrimTarget{};
  me->boundaryScan.focus[0] = me->boundaryScan.focus[1] = 2.0f;
  Ahead(Frame(3.0f, -1.0f, 0.0f));
  prim->numberAheadFrames = prim->getAheadFrames();
  // Does by hand the step evalBlocked relies on. The pointer refers to slot 0, so overwriting that
  // slot further down also changes the blocking guy.
  prim->blockingFrame = &prim->aheadFrames[0];
  // False means that no pass began; the target has still been rewritten to pace him.
  EXPECT_EQ(prim->evalBlocked(), ZAI::_false_);
  EXPECT_EQ(prim->primTarget.command, PrimTarget::cPace);
  EXPECT_EQ(prim->primTarget.pace.guy, other);
  EXPECT_FLOAT_EQ(prim->primTarget.pace.sdelta, -4.0f);
  EXPECT_FLOAT_EQ(prim->primTarget.pace.u, 0.0f);
  EXPECT_FALSE(prim->pass.lane);

  // A lane on the plus side (longer focus there) but not beside him yet:
  // line up behind and to the plus side by the pass diameter.
  me->boundaryScan.focus[0] = me->boundaryScan.focus[1] = 10.0f;
  // Leaves 40 of clear distance on the plus side against 30 on the minus side, so side 0 is chosen
  // and the offset becomes 0 + 2 = 2.
  me->boundaryScan.focusDist[1] = 30.0f;
  EXPECT_EQ(prim->evalBlocked(), ZAI::_false_);
  EXPECT_TRUE(prim->pass.lane);
  EXPECT_EQ(prim->pass.side, 0);
  EXPECT_FLOAT_EQ(prim->primTarget.pace.u, 2.0f);
  EXPECT_TRUE(prim->primStats.blocked);
  EXPECT_TRUE(prim->primStats.pass.lane);

  // Beside him on the plus side, within the start distance: an explicit pass.
  me->pc.uacc.state.x = 3.0f;
  // Agrees with the frame below: the racer is at 3 and the other guy at 0, which makes udelta -3.
  me->pc.u = 3.0f;
  prim->aheadFrames[0] = Frame(-0.5f, -1.0f, -3.0f);
  // Assigning a fresh frame cleared the guy, and the pass needs to know whom it is passing.
  prim->aheadFrames[0].targetGuy = other;
  tOther.frame = prim->aheadFrames[0];
  EXPECT_EQ(prim->evalBlocked(), ZAI::_true_);
  EXPECT_TRUE(prim->pass.passing);
  EXPECT_TRUE(prim->primStats.pass.explicitPass);
  EXPECT_EQ(prim->pass.guy, other);
}

TEST_F(PrimKit, PassEndsOnBailOutOrCompletion) {
  // Starts in the middle of a pass and skips the code that would begin one. The three results of
  // passing() are none while it goes on, true when it completes and false when it is dropped.
  prim->pass.passing = true;
  prim->pass.guy = other;
  prim->pass.maxTime = 5.0f;
  prim->primTarget.pass = AI::PassAttrs{};
  Ahead(Frame(-1.0f, -2.0f, 2.0f));
  // relTargetDist = -1 + 5 = 4: still passing, cruising beside him.
  EXPECT_EQ(prim->passing(), ZAI::_none_);
  EXPECT_EQ(prim->pathTarget.command, PathTarget::cCruise);
  EXPECT_FLOAT_EQ(prim->pass.relTargetDist, 4.0f);
  EXPECT_FALSE(prim->pass.cuttingIn);
  // 4 still to gain at a relative speed of 2 gives 2 s.
  EXPECT_FLOAT_EQ(prim->pass.estTime, 2.0f);
  // At rest the lane time is unbounded, not a division by zero.
  EXPECT_FLOAT_EQ(prim->pass.estTimeBoundary, AI::AiParams::infinity);
  // relTargetDist below 2 completes the pass.
  tOther.frame = Frame(-3.5f, -2.0f, 2.0f);
  // -3.5 + 5 = 1.5, which is under the completion distance of 2.
  EXPECT_EQ(prim->passing(), ZAI::_true_);
  EXPECT_FALSE(prim->pass.passing);
  // He gets ahead again, or falls beyond the bail-out distance: silent end.
  for (DeltaFrame f : {Frame(1.0f, 1.0f, 2.0f), Frame(-31.0f, -2.0f, 2.0f), Frame(-1.0f, -2.0f, 11.0f)}) {
    // Each frame breaks one limit: 1 is ahead again, -31 is past the 30 allowed along the path,
    // and 11 is past the 10 allowed across it. The flag is set again because the previous round
    // cleared it.
    prim->pass.passing = true;
    tOther.frame = f;
    EXPECT_EQ(prim->passing(), ZAI::_false_);
    EXPECT_FALSE(prim->pass.passing);
  }
}

TEST_F(PrimKit, StalledPassGivesUpForElevenTicks) {
  prim->pass.passing = true;
  prim->pass.guy = other;
  prim->pass.maxTime = 0.0f;
  prim->pass.time = 1;  // past its time
  me->pc.sacc.state.v = 20.0f;
  me->boundaryScan.focusDist[0] = 200.0f;  // a long lane: no give-up once resumed
  Ahead(Frame(-1.0f, -2.0f, 2.0f));
  int ticks = 0;
  // The limit of 30 turns a pass that never resumes into a wrong count instead of an endless loop.
  for (; ticks < 30; ++ticks) {
    if (ticks == 3) tOther.frame = Frame(-1.6f, -2.0f, 2.0f);  // moved 0.6 early on
    // The break comes before the increment, so ten ticks of giving up followed by a resumed pass
    // leave the counter at 10.
    if (prim->passing() != ZAI::_none_ || !prim->pass.givingUp) break;
    EXPECT_TRUE(prim->primTarget.cruise.speedAbsolute);
    // Slowing down uses giveUpSpeedFactor, 0.5, marked as absolute so that it does not scale with
    // the racer's own top speed.
    EXPECT_FLOAT_EQ(prim->primTarget.cruise.speedFactor, 0.5f);
  }
  EXPECT_EQ(ticks, 10);  // the 11th evaluation resumes the pass
  EXPECT_FALSE(prim->pass.givingUp);
  EXPECT_EQ(prim->pass.time, 0);
}

TEST_F(PrimKit, EvalStartsAPassOnAGuyJustBehind) {
  // He is at +1 across, so the racer is on his minus side, which is side 1.
  Behind(Frame(-1.0f, -2.0f, 1.0f));
  EXPECT_EQ(prim->eval(), ZAI::_none_);
  EXPECT_TRUE(prim->pass.passing);
  EXPECT_EQ(prim->pass.side, 1);
  EXPECT_EQ(prim->pass.guy, other);
  // Passing off: no pass; with nothing ahead the lane is set to the centre.
  arena->params.pass.enable = false;
  prim->pass.passing = false;
  // Restores the unset lane; without this the value left by the pass would hide whether eval picks
  // the centre.
  prim->primTarget = input;
  EXPECT_EQ(prim->eval(), ZAI::_none_);
  EXPECT_FALSE(prim->pass.passing);
  EXPECT_FLOAT_EQ(prim->primTarget.cruise.u, 0.0f);
}

// ---------------------------------------------------------------------------
// Avoidance, braking and boosting

TEST_F(PrimKit, NonHumansAreOnlyCollisionTested) {
  // A computer racer crossing close ahead: no cut-off, but a collision.
  Closest(Planar(3.0f, 1.0f, -3.0f, 0.0f), false);
  // He is 3 ahead and closing at 3, so they meet in 1 s, inside the 2 s limit, and 1 across is
  // within the collision diameter of 2.
  ASSERT_TRUE(prim->evalAvoid());
  EXPECT_FALSE(prim->avoid.cutOffByHuman);
  EXPECT_FALSE(prim->avoid.avoidingHuman);
  EXPECT_EQ(prim->avoid.dirIndex, AI::Personality::Avoid::cFront);
  EXPECT_TRUE(prim->brake.braking);
  // Human only: the computer racer is not tested at all.
  prim->brake.braking = false;
  // The braking flag is cleared just before this, since the first evaluation set it and the last
  // check would otherwise see the old value.
  arena->params.avoid.humanOnly = true;
  EXPECT_FALSE(prim->evalAvoid());
  EXPECT_FALSE(prim->brake.braking);
}

TEST_F(PrimKit, HumanBesideAlongsideOrCrossing) {
  // Beside us (|s| < sside 2), moving along our direction: side avoidance.
  Closest(Planar(0.5f, 1.0f, 1.0f, 0.0f), true);
  // His velocity lies fully along the racer's heading, a component of 1 against the minimum of
  // 0.8, and 1 across is inside the 3 allowed.
  ASSERT_TRUE(prim->evalAvoid());
  EXPECT_TRUE(prim->avoid.tooNearHuman);
  EXPECT_EQ(prim->avoid.dirIndex, AI::Personality::Avoid::cSide);
  // Beside us but crossing (along-component 0.0 below minCos 0.8), and
  // moving away so no collision either: no avoidance.
  prim->brake.braking = false;
  tHuman.frame = Planar(0.5f, 2.5f, 0.0f, 1.0f);
  EXPECT_FALSE(prim->evalAvoid());
  EXPECT_FALSE(prim->avoid.avoiding);
}

TEST_F(PrimKit, CollisionPenaltyBrakingTimes) {
  struct Case {
    float speed, brakeTime;
  } cases[] = {{4.0f, 1.0f}, {5.0f, 1.0f}, {6.0f, 3.0f}};  // penaltyCollisionSpeed 5, factor 3
  // The penalty applies only above 5, so 5 itself still gives 1 s and 6 gives 1 * 3 = 3 s. Brake
  // state and contact list are reset each round so that no time or guy carries over.
  for (const Case& c : cases) {
    prim->brake = {};
    me->radar.numberTrackersClosest = 0;
    Closest(Planar(4.0f, 0.0f, -c.speed, 0.0f), false);
    ASSERT_TRUE(prim->evalAvoid()) << c.speed;
    // One tick of braking has already run.
    EXPECT_NEAR(prim->brake.brakingTime, c.brakeTime - AI::DT, 1e-5f) << c.speed;
    // A quarter of the fixed 36, and not of the racer's own 30, which would be 7.5.
    EXPECT_FLOAT_EQ(prim->brake.minSpeed, 9.0f);
  }
  // Boosting when the personality prefers it.
  me->guyInfo.personality.avoid.collision[AI::Personality::Avoid::cFront].boostBrake = 0.9f;
  // The contact from the last round, closing at 6, is still listed, so only the changed preference
  // turns braking into boosting.
  prim->brake = {};
  EXPECT_TRUE(prim->evalAvoid());
  EXPECT_TRUE(prim->boost.boosting);
  EXPECT_FLOAT_EQ(prim->pathTarget.cruise.speedFactor, me->maxSpeed);
}

TEST_F(PrimKit, BrakingHoldsTheLaneAndStopsWhenAirborne) {
  prim->brake.braking = true;
  prim->brake.brakingTime = 1.0f;
  prim->brake.minSpeed = 9.0f;
  // Well above the minimum of 9, so braking has a reason to go on; the lateral position set next
  // is the lane it should hold.
  me->pc.sacc.state.v = 20.0f;
  me->pc.uacc.state.x = 1.5f;
  EXPECT_EQ(prim->braking(), ZAI::_none_);
  EXPECT_FLOAT_EQ(prim->pathTarget.cruise.speedFactor, 0.0f);
  EXPECT_FLOAT_EQ(prim->pathTarget.cruise.u, 1.5f);
  // The script sees this change through the location it was given. Leaving the water ends both
  // braking and boosting with false, even with a full second left.
  loc.inAir = true;
  EXPECT_EQ(prim->braking(), ZAI::_false_);
  EXPECT_FALSE(prim->brake.braking);
  prim->boost.boosting = true;
  prim->boost.boostingTime = 1.0f;
  EXPECT_EQ(prim->boosting(), ZAI::_false_);
  EXPECT_FALSE(prim->boost.boosting);
  // Time running out ends with true.
  loc.inAir = false;
  prim->brake.braking = true;
  // Less than one tick of 1/30 s, so a single call uses it up.
  prim->brake.brakingTime = 0.01f;
  EXPECT_EQ(prim->braking(), ZAI::_true_);
}

// ---------------------------------------------------------------------------
// Follow-path unit

TEST_F(PrimKit, CollisionSlowsOnlyAboveTen) {
  AI::UnitFollowPath& fp = *prim->followPath;
  fp.init();
  loc.collided = true;
  boats[0]->impulse = 60.0f;
  prim->pathTarget.cruise.u = 0.0f;
  struct Case {
    // 10 itself is left alone, while 20 under the same impulse drops to 10.
    float v, after;
  } cases[] = {{10.0f, 10.0f}, {20.0f, 10.0f}};
  for (const Case& c : cases) {
    me->pc.sacc.state.v = c.v;
    fp.eval();
    EXPECT_FLOAT_EQ(me->pc.sacc.state.v, c.after) << c.v;
  }
  EXPECT_EQ(fp.state, AI::UnitFollowPath::cColliding);
}

TEST_F(PrimKit, NominalSpeedFactorAndPacingOffRadar) {
  AI::UnitFollowPath& fp = *prim->followPath;
  fp.init();
  PathTarget& t = prim->pathTarget;
  t.command = PathTarget::cCruise;
  t.cruise.speedFactor = 0.9f;
  t.cruise.u = 0.0f;
  // A path factor above 0 takes over from the target's own: 36 * 0.5 = 18, where 0.9 would have
  // given 32.4.
  loc.pathSpeedFactor = 0.5f;
  fp.eval();
  EXPECT_FLOAT_EQ(fp.targetSpeed, 18.0f);
  loc.pathSpeedFactor = 0.0f;
  t.cruise.speedAbsolute = true;
  fp.eval();
  // With the path factor back at 0 the target's own factor counts again. The result of 32.4 is
  // above the racer's top speed of 30, so the target speed is not capped at that.
  EXPECT_FLOAT_EQ(fp.targetSpeed, 36.0f * 0.9f);

  // Pacing a guy not on the radar cruises for the tick.
  t.command = PathTarget::cPace;
  t.pace.guy = other;
  tOther.active = false;
  fp.eval();
  EXPECT_EQ(fp.state, AI::UnitFollowPath::cCruising);
  EXPECT_EQ(t.command, PathTarget::cCruise);
  // On the radar, far ahead: catching up.
  tOther.active = true;
  tOther.frame = Frame(20.0f, 0.0f, 0.0f);
  // Has to be set again, because the evaluation without a radar contact changed the command to
  // cruise.
  t.command = PathTarget::cPace;
  fp.eval();
  EXPECT_EQ(fp.state, AI::UnitFollowPath::cPacing);
  EXPECT_EQ(fp.fastPace, AI::UnitFollowPath::cCatchUp);
  EXPECT_STREQ(fp.fastPaceStr(), "++");
}

TEST_F(PrimKit, NoPathsCompletesTrue) {
  prim->reinit(true);
  prim->followPath->init();
  me->pc.init(path, 0.0f, 199.0f, 0.0f, 0.0f);
  // At 30 a tick covers about 1 unit, enough to run from 199 off the end of a path that nothing
  // follows.
  me->pc.sacc.state.v = 30.0f;
  prim->pathTarget.command = PathTarget::cCruise;
  prim->pathTarget.cruise.u = 0.0f;
  EXPECT_EQ(prim->followPath->process(), ZAI::_true_);
  EXPECT_TRUE(loc.noPaths);
}

TEST_F(PrimKit, TreeDrivesTheCraftAlongThePath) {
  prim->reinit(true);
  const float x0 = me->pc.pos.x;
  // One second from rest. With an acceleration of 10 the racer could cover about 5, so asking for
  // more than 1 leaves room for the start.
  for (int i = 0; i < 30; ++i) prim->run();
  EXPECT_GT(me->pc.pos.x, x0 + 1.0f);
  EXPECT_EQ(prim->pathTarget.command, PathTarget::cCruise);
  EXPECT_FLOAT_EQ(prim->pathTarget.cruise.u, 0.0f);
  EXPECT_GT(loc.sTotal, 0.0f);
}

}  // namespace
