// The craft controller: the chord debounce, the stick's cells and flicks,
// the D-pad over the stick, the input modes and the craft tricks it asks of
// a real watercraft.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RaceTestKit.h"
#include "common/Ondel/WaterCraft.h"
#include "game/race/CraftController.h"
#include "game/race/Replay.h"

namespace {

using HyGame::CraftController;
using RaceTest::Stick;
using CC = CraftController;

// A controller on pad 0 of its own pad manager, at the services' frame rate.
struct Rig {
  explicit Rig(unsigned fps = 30) : app(fps), cc(&app.clock, &pad.mgr, 0) {}
  // One call is one controller frame: the pad must be set before Process samples it. The null
  // argument means that no recording is written or read.
  void Frame(ButtonState buttons, Stick left = Stick::C) {
    pad.Set(buttons, left);
    cc.Process(nullptr);
  }
  // Members are built in the order of declaration, and the controller takes pointers to the clock
  // and the pad manager, so it has to stay last. Its sample count already depends on the frame
  // rate before the first Process.
  RaceTest::Services app;
  RaceTest::Pad pad;
  CraftController cc;
};

struct ChordCase {
  const char* what;
  unsigned fps;
  std::vector<ButtonState> frames;
  // The debounced chord, not the buttons held in that frame. It keeps its old value until a new
  // chord has lasted, so a release lags just as a press does.
  std::vector<int> trickIndex;  // after each frame
};

// At 30 a second a chord is taken on its second frame, at 60 on its third. L1 reads as 4, R2 as 2
// and Square as 16, so Square with R2 gives 18. In the last case Cross gives way to Triangle
// between the frames and the chord still counts as held, so the comparison must ignore buttons
// that are not part of a chord.
TEST(CraftController, ChordsAreTakenOnceHeldLongEnoughForTheFrameRate) {
  const ChordCase cases[] = {
      {"60/s: the third frame of L1", 60, {CC::kL1, CC::kL1, CC::kL1}, {0, 0, 4}},
      {"60/s: released, 0 on the third frame", 60, {CC::kL1, CC::kL1, CC::kL1, 0, 0, 0}, {0, 0, 4, 4, 4, 0}},
      {"60/s: a one-frame blip changes nothing", 60, {CC::kR2, CC::kR2, CC::kR2, CC::kL2, CC::kR2}, {0, 0, 2, 2, 2}},
      {"60/s: a two-frame chord changes nothing", 60, {CC::kL2, CC::kL2, 0, 0}, {0, 0, 0, 0}},
      {"30/s: two frames suffice", 30, {CC::kL1, CC::kL1, 0, 0}, {0, 4, 4, 0}},
      {"31/s counts as fast", 31, {CC::kL1, CC::kL1, CC::kL1}, {0, 0, 4}},
      {"Square counts 16, other buttons nothing", 30,
       {CC::kSquare | CC::kR2 | CC::kCross, CC::kSquare | CC::kR2 | CC::kTriangle}, {0, 18}},
  };
  for (const ChordCase& c : cases) {
    Rig rig(c.fps);
    // The switch lies between 30 and 31 frames a second. It is checked before any frame is run, as
    // the count is already set at construction.
    EXPECT_EQ(rig.cc.nRawTrickSamples, c.fps < 31 ? 2 : 4) << c.what;
    std::vector<int> got;
    for (ButtonState b : c.frames) {
      rig.Frame(b);
      got.push_back(rig.cc.trickIndex);
    }
    EXPECT_EQ(got, c.trickIndex) << c.what;
  }
}

TEST(CraftController, ButtonEdgesThrottleBoostAndTheDPadOverTheStick) {
  Rig rig;
  rig.Frame(CC::kCross, Stick::R);
  EXPECT_EQ(rig.cc.buttonTap, CC::kCross);
  EXPECT_FLOAT_EQ(rig.cc.throttle, 1.0f);
  EXPECT_FALSE(rig.cc.isBoosting);
  EXPECT_FLOAT_EQ(rig.cc.steeringAmount, 1.0f);
  // D-pad Left with the stick pushed right steers fully left; Up shifts forward.
  rig.Frame(CC::kSquare | CC::kLeft | CC::kUp, Stick::R);
  // Taps are the buttons down now that were up in the frame before, and releases are the reverse.
  // Cross is therefore a release here, while all three new buttons are taps.
  EXPECT_EQ(rig.cc.buttonTap, CC::kSquare | CC::kLeft | CC::kUp);
  EXPECT_EQ(rig.cc.buttonRelease, CC::kCross);
  EXPECT_EQ(rig.cc.prevButtonState, CC::kCross);
  EXPECT_TRUE(rig.cc.isBoosting);
  // Cross is up in this frame, so the full throttle comes from Square, which boosts and
  // accelerates at once.
  EXPECT_FLOAT_EQ(rig.cc.throttle, 1.0f);
  EXPECT_FLOAT_EQ(rig.cc.steeringAmount, -1.0f);
  EXPECT_FLOAT_EQ(rig.cc.riderShiftX, -1.0f);
  // The D-pad overrides the combined stick that steers, not the raw reading, which still shows the
  // stick pushed right.
  EXPECT_FLOAT_EQ(rig.cc.leftJoyRaw.x, 1.0f);
  rig.Frame(0, Stick::C);
  EXPECT_FLOAT_EQ(rig.cc.throttle, 0.0f);
  // Once the stick has been moved, its centre is expected near zero, not exactly on it, hence the
  // tolerance.
  EXPECT_NEAR(rig.cc.steeringAmount, 0.0f, 0.004f);
}

TEST(CraftController, AStickAtTheVeryCentrePointsAlongX) {
  Rig rig;  // nothing has moved the combined stick yet: it is exactly 0
  rig.Frame(0, Stick::C);
  // A zero-length stick has no direction of its own, so the controller must supply a unit vector
  // without dividing by the radius. The cell is still the centre, because the radius is below
  // 0.75.
  EXPECT_EQ(rig.cc.leftJoyPolarRadius, 0.0f);
  EXPECT_EQ(rig.cc.leftJoyPolarTheta.x, 1.0f);
  EXPECT_EQ(rig.cc.leftJoyPolarTheta.y, 0.0f);
  EXPECT_EQ(rig.cc.leftJoyTGC, CC::cTG_Center);
}

// The radius decides first: 0.74 is the centre and 0.75 already an outer cell. Negative y is up.
// The diagonals are narrow: (0.8, -0.6), about 37 degrees off the axis, is still Right, while
// (0.7, -0.71), about 45 degrees, is RightUp.
TEST(CraftController, CellsOfTheStick) {
  struct {
    float radius, x, y;
    CC::TrickGridCellID cell;
  } const cases[] = {
      {0.74f, 1.0f, 0.0f, CC::cTG_Center},      {0.75f, 1.0f, 0.0f, CC::cTG_Right},
      {1.0f, 0.8f, -0.6f, CC::cTG_Right},       {1.0f, 0.7f, -0.71f, CC::cTG_RightUp},
      {1.0f, 0.7f, 0.71f, CC::cTG_RightDown},   {1.0f, 0.0f, -1.0f, CC::cTG_Up},
      {1.0f, 0.6f, 0.8f, CC::cTG_Down},         {1.0f, -0.7f, -0.71f, CC::cTG_LeftUp},
      {1.0f, -0.7f, 0.71f, CC::cTG_LeftDown},   {1.0f, -0.8f, 0.6f, CC::cTG_Left},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CC::CalculateJoyTrickGridCoordinate(c.radius, KyrMath::Vector2(c.x, c.y)), c.cell)
        << c.radius << " (" << c.x << ", " << c.y << ")";
}

struct FlickCase {
  const char* what;
  std::vector<Stick> frames;  // the left stick, frame by frame (30 a second)
  CC::FlickID flick;
  CC::FlickState state;
};

// A throw must land in the cell opposite the windup, and passing through the centre on the way
// does not spoil it. Starting a flick is stricter than keeping one: right-up after left starts
// nothing, but once Right has been reached, right-down and right-up both sustain it.
TEST(CraftController, FlicksAreAWindupAndAThrowWithinAQuarterSecond) {
  // Twelve frames at 30 a second hold the windup for 0.4 s, beyond the quarter second, so the
  // throw to the right that follows must not count.
  const std::vector<Stick> hold12(12, Stick::L);
  std::vector<Stick> late = {Stick::C, Stick::C, Stick::C};
  late.insert(late.end(), hold12.begin(), hold12.end());
  late.insert(late.end(), {Stick::R, Stick::R});
  const FlickCase cases[] = {
      {"left then right: a right flick", {Stick::C, Stick::C, Stick::C, Stick::L, Stick::R, Stick::R},
       CC::cFlickRight, CC::cFS_Flick},
      {"down then up: an up flick", {Stick::C, Stick::C, Stick::C, Stick::D, Stick::U, Stick::U}, CC::cFlickUp,
       CC::cFS_Flick},
      {"right, through the centre, left: a left flick",
       {Stick::C, Stick::C, Stick::C, Stick::R, Stick::C, Stick::L, Stick::L}, CC::cFlickLeft, CC::cFS_Flick},
      {"a stop on right-up instead: no flick", {Stick::C, Stick::C, Stick::C, Stick::L, Stick::RU, Stick::RU},
       CC::cFlickNone, CC::cFS_Neutral},
      {"the windup held too long: no flick", late, CC::cFlickNone, CC::cFS_Neutral},
      {"a flick stays while the stick is in its throw cells",
       {Stick::C, Stick::C, Stick::C, Stick::L, Stick::R, Stick::RD, Stick::RU, Stick::RU}, CC::cFlickRight,
       CC::cFS_Flick},
      {"and ends elsewhere (its id cleared a frame later)",
       {Stick::C, Stick::C, Stick::C, Stick::L, Stick::R, Stick::D, Stick::D, Stick::D}, CC::cFlickNone,
       CC::cFS_Neutral},
  };
  for (const FlickCase& c : cases) {
    Rig rig(30);
    for (Stick s : c.frames) rig.Frame(0, s);
    // Checked after the last frame, so a case that ends a flick needs enough trailing frames for
    // the id to be cleared after the state.
    EXPECT_EQ(rig.cc.leftJoyFlickID, c.flick) << c.what;
    EXPECT_EQ(rig.cc.leftJoyFlickState, c.state) << c.what;
  }
}

// Each live Process with a recording adds one sample, so two calls make a count of 2 in an array
// with room for 3. The second controller then reads them back from the first one on, and its
// buttons and stick are derived from the samples as they would be from a pad.
TEST(CraftController, ReplayReadsTheRecordingAndNetworkKeepsTheLastSample) {
  RaceTest::Services app;
  RaceTest::Pad pad;
  HyGame::PackedPadData samples[3] = {};
  HyGame::Replay recording(samples, 3);
  CraftController live(&app.clock, &pad.mgr, 0);
  pad.Set(CC::kCross, Stick::L);
  live.Process(&recording);
  pad.Set(CC::kSquare, Stick::R);
  live.Process(&recording);
  EXPECT_EQ(recording.count, 2);

  CraftController replayed(&app.clock, &pad.mgr, 0);
  replayed.Reset(CC::cModeReplay);
  pad.Set(0, Stick::C);  // the pad is not read
  replayed.Process(&recording);
  EXPECT_EQ(replayed.buttonState, CC::kCross);
  EXPECT_FLOAT_EQ(replayed.leftJoyRaw.x, -1.0f);
  replayed.Process(&recording);
  EXPECT_EQ(replayed.buttonState, CC::kSquare);
  EXPECT_TRUE(replayed.isBoosting);

  // The mode is assigned directly, without Reset, so the controller enters it with Square still
  // held. Network mode reads no new sample: the state repeats, and since Square was down in the
  // frame before too, there is no tap.
  replayed.streamingMode = CC::cModeNetwork;
  replayed.Process(&recording);
  EXPECT_EQ(replayed.buttonState, CC::kSquare);
  EXPECT_EQ(replayed.buttonTap, 0);
}

// ---- craft tricks on a real craft whose state a case sets ----

struct CraftState {
  bool foundWater;
  float waterRelativeZ;  // the hull key point's height over the water
  float cleanAirZ;
  bool pitchLimit;
  OndelEngine::CraftStateRelativeToWater vsWater;
};
constexpr CraftState kOnWater{true, 0.0f, 0.0f, false, OndelEngine::cWS_PartiallySubmerged};
// With no water found the height is a huge positive number, so it cannot pass for a craft near or
// below the surface. This state differs from kLowOverLand in the clean air height alone: 3.0 is
// enough for a flip, 0.5 is not.
constexpr CraftState kHighInAir{false, 1000000.0f, 3.0f, false, OndelEngine::cWS_FarOverWaterOrOverLand};
constexpr CraftState kLowOverLand{false, 1000000.0f, 0.5f, false, OndelEngine::cWS_FarOverWaterOrOverLand};
// Compared with kShallowUnder, this decides whether a lift-off goes on: at -1.0 it continues, at
// -0.2 it ends.
constexpr CraftState kDeepUnder{true, -1.0f, 0.0f, false, OndelEngine::cWS_FullySubmerged};
constexpr CraftState kShallowUnder{true, -0.2f, 0.0f, false, OndelEngine::cWS_PartiallySubmerged};
constexpr CraftState kTippedInAir{false, 1000000.0f, 3.0f, true, OndelEngine::cWS_FarOverWaterOrOverLand};
constexpr CraftState kTippedInWater{true, 0.0f, 0.0f, true, OndelEngine::cWS_PartiallySubmerged};

// Sets the fields directly and runs no physics step, so ControlCraft sees exactly the situation of
// the case. Everything else keeps the value of a newly built craft.
void Apply(OndelEngine::WaterCraft& craft, const CraftState& s) {
  craft.pf_hkp_FoundWater = s.foundWater;
  craft.pf_hkp_WaterRelativeZ = s.waterRelativeZ;
  craft.clean_air_Z = s.cleanAirZ;
  craft.catsFeetPitchLimitExceeded = s.pitchLimit;
  craft.craftVsWater = s.vsWater;
}

struct TrickCase {
  const char* what;
  CC::CraftTrickState before;
  CC::FlickID flick;
  CraftState craft;
  float elapsed;  // seconds already in the state before
  CC::CraftTrickState after;
  uint32_t flags;  // the craft's trick flags afterwards
  // True when ControlCraft itself clears a flick that was set before the call; cases that start
  // without a flick expect false.
  bool flickCancelled;
};

constexpr uint32_t kCats = OndelEngine::cPhysicsEnableCatsFeetDragForces;
constexpr uint32_t kDive = OndelEngine::cPhysicsIsSubDiving;
constexpr uint32_t kFlip = OndelEngine::cPhysicsIsFlipping;
constexpr uint32_t kRoll = OndelEngine::cPhysicsIsRolling;
constexpr uint32_t kRight = OndelEngine::cPhysicsIsRightingCraft;
// Masks the craft's flags before they are compared, so bits unrelated to tricks cannot fail a
// case. The cat's-feet flag is on in the none, sub-dive and lift-off states and off during flips,
// rolls and recovery.
constexpr uint32_t kTrickFlags = kCats | kDive | kFlip | kRoll | kRight;

// Each case runs a single ControlCraft call from a given state, so it checks one transition. A
// sub-dive held to 1.5 s stays a sub-dive in that call and merely loses its flick; the lift-off
// comes in a later call, which finds no flick.
TEST(CraftController, CraftTricksFollowTheFlickAndTheCraftsState) {
  const TrickCase cases[] = {
      {"up on the water: sub-dive", CC::cTrickID_None, CC::cFlickUp, kOnWater, 0, CC::cTrickID_SubDive, kCats | kDive,
       false},
      {"up high in the air: forward flip", CC::cTrickID_None, CC::cFlickUp, kHighInAir, 0, CC::cTrickID_ForwardFlip,
       kFlip, false},
      {"up, neither possible: nothing", CC::cTrickID_None, CC::cFlickUp, kLowOverLand, 0, CC::cTrickID_None, kCats,
       false},
      {"right in the air: roll right", CC::cTrickID_None, CC::cFlickRight, kHighInAir, 0, CC::cTrickID_RollRight,
       kRoll, false},
      {"left in the air: roll left", CC::cTrickID_None, CC::cFlickLeft, kHighInAir, 0, CC::cTrickID_RollLeft, kRoll,
       false},
      {"down in the air: back flip", CC::cTrickID_None, CC::cFlickDown, kHighInAir, 0, CC::cTrickID_BackFlip, kFlip,
       false},
      {"down on the water: nothing", CC::cTrickID_None, CC::cFlickDown, kOnWater, 0, CC::cTrickID_None, kCats, false},
      {"a diagonal: nothing", CC::cTrickID_None, CC::cFlickRightUp, kHighInAir, 0, CC::cTrickID_None, kCats, false},
      {"a sub-dive let go: lift-off", CC::cTrickID_SubDive, CC::cFlickNone, kDeepUnder, 0.5f, CC::cTrickID_LiftOff,
       kCats | kDive, false},
      {"a lift-off goes on deep under", CC::cTrickID_LiftOff, CC::cFlickNone, kDeepUnder, 0.5f,
       CC::cTrickID_LiftOff, kCats | kDive, false},
      {"a lift-off ends near the surface", CC::cTrickID_LiftOff, CC::cFlickNone, kShallowUnder, 0.5f,
       CC::cTrickID_None, kCats, false},
      {"a lift-off ends after 2 s", CC::cTrickID_LiftOff, CC::cFlickNone, kDeepUnder, 2.0f, CC::cTrickID_None, kCats,
       false},
      {"a tipped craft in the air: recovery, no righting", CC::cTrickID_RollRight, CC::cFlickNone, kTippedInAir, 0.5f,
       CC::cTrickID_Recovery, 0, false},
      {"a tipped craft in the water: righting", CC::cTrickID_Recovery, CC::cFlickNone, kTippedInWater, 0.5f,
       CC::cTrickID_Recovery, kRight, false},
      {"a flip held into the water ends the flick", CC::cTrickID_ForwardFlip, CC::cFlickUp, kTippedInWater, 0.5f,
       CC::cTrickID_ForwardFlip, kFlip, true},
      {"a sub-dive held past 1.5 s ends the flick", CC::cTrickID_SubDive, CC::cFlickUp, kOnWater, 1.5f,
       CC::cTrickID_SubDive, kCats | kDive, true},
  };
  for (const TrickCase& c : cases) {
    RaceTest::Services app(30);
    // An arbitrary non-zero time, so that the trigger time can be recognised as a copy of the game
    // clock.
    app.clock.gameEllapsedTime = 12.5f;
    RaceTest::Pad pad;
    CraftController cc(&app.clock, &pad.mgr, 0);
    OndelEngine::WaterCraft craft;
    Apply(craft, c.craft);
    cc.craftTrickState = c.before;
    cc.trickEllapsedTime = c.elapsed;
    // The flick is planted without running Process, which keeps these cases independent of the
    // flick detection. Its id and state have to agree, as they do after a real flick.
    cc.leftJoyFlickID = c.flick;
    cc.leftJoyFlickState = c.flick ? CC::cFS_Flick : CC::cFS_Neutral;
    cc.ControlCraft(&craft, CC::cCCM_Race);
    EXPECT_EQ(cc.craftTrickState, c.after) << c.what;
    EXPECT_EQ(craft.physicsFlags & kTrickFlags, c.flags) << c.what;
    EXPECT_EQ(cc.leftJoyFlickID == CC::cFlickNone && c.flick != CC::cFlickNone, c.flickCancelled) << c.what;
    // A change of state stamps the clock and restarts the timer at 0, without adding the current
    // frame. An unchanged state adds one frame: 0.5 becomes 0.5 + 1/30, about 0.533.
    if (c.after != c.before) {
      EXPECT_FLOAT_EQ(cc.trickTriggerTime, 12.5f) << c.what;
      EXPECT_EQ(cc.trickEllapsedTime, 0.0f) << c.what;
    } else {
      EXPECT_NEAR(cc.trickEllapsedTime, c.elapsed + 1.0f / 30.0f, 1e-6f) << c.what;
    }
  }
}

// Joins flick detection and craft tricks. The sub-dive runs 1.5 s, about 45 frames, so 50 leave
// room for the lift-off and its end. The stick stays up throughout, which also shows that a
// cancelled flick does not start again without a new windup.
TEST(CraftController, AHeldSubDiveEndsInALiftOff) {
  Rig rig(30);
  OndelEngine::WaterCraft craft;
  Apply(craft, kOnWater);
  for (Stick s : {Stick::C, Stick::C, Stick::C, Stick::D, Stick::U}) rig.Frame(0, s);
  std::vector<int> states;
  for (int frame = 0; frame < 50; ++frame) {
    rig.Frame(0, Stick::U);
    rig.cc.ControlCraft(&craft, CC::cCCM_Race);
    // Records changes only, so the list gives the order of the states and not their length.
    if (states.empty() || states.back() != rig.cc.craftTrickState) states.push_back(rig.cc.craftTrickState);
  }
  // The lift-off lasts one frame: the craft stays at the surface.
  EXPECT_EQ(states, (std::vector<int>{CC::cTrickID_SubDive, CC::cTrickID_LiftOff, CC::cTrickID_None}));
}

// Before and during the race full throttle and steering reach the craft as 1.0; after the finish
// both targets remain 0 under the same input. Frame must come before ControlCraft, which passes on
// what Process has stored.
TEST(CraftController, AfterTheFinishTheCraftIsToldNothing) {
  for (CC::CraftControlMode mode : {CC::cCCM_PreRace, CC::cCCM_Race, CC::cCCM_PostRace}) {
    Rig rig;
    OndelEngine::WaterCraft craft;
    rig.Frame(CC::kCross, Stick::R);
    rig.cc.ControlCraft(&craft, mode);
    const float expected = mode == CC::cCCM_PostRace ? 0.0f : 1.0f;
    EXPECT_FLOAT_EQ(craft.throttleTarget, expected) << mode;
    EXPECT_FLOAT_EQ(craft.steeringAmountTarget, expected) << mode;
  }
}

}  // namespace
