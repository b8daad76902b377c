// The players: the attribute tables applied to a craft, the craft resets
// over a real water domain, and the human player's frame of pad control.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "RaceTestKit.h"
#include "common/Ondel/WaterCraft.h"
#include "common/Ondel/tests/CraftRig.h"
#include "frontend/save/SaveRules.h"
#include "game/race/AnimatingRider.h"
#include "game/race/Players.h"
#include "game/race/Replay.h"

namespace {

using CC = HyGame::CraftController;
// One mile an hour is 0.44704 m/s, so a 62 mph entry becomes about 27.72 m/s and a 20 mph entry
// about 8.94 m/s.
constexpr float kMphToMps = 1.6093442f * 1000.0f / 3600.0f;
constexpr float kDegToRad = 3.14159265f / 180.0f;

// Sets the two names that InitRiderAndCraftAttr looks its rows up by, so it has to run before that
// call. Each copy stops one character short of the array and leaves the last byte as the player
// already had it.
void Keys(BasePlayer& p, const char* rider, const char* craft) {
  std::strncpy(p.playerInfo.name, rider, sizeof p.playerInfo.name - 1);
  std::strncpy(p.craftInfo.name, craft, sizeof p.craftInfo.name - 1);
}

// The tweakers a fresh craft starts with.
OndelEngine::CraftTweakers DefaultTweakers() {
  // Read from a throwaway craft rather than written out as constants, so a change to the craft's
  // own defaults does not break the comparison that uses them.
  OndelEngine::WaterCraft craft;
  return craft.twk;
}

// Follows one set of points from the player file to the craft. The rider and craft names pick the
// cell, each point is scaled by 0.008 (1/125), and the physics values come from the craft's row
// instead of the points.
TEST(Players, AHumanCraftTakesItsPointsFromThePlayerFileAndItsPhysicsRow) {
  RaceTest::Services app;
  HyPlayerFile& file = *TmpGetTempPlayerFile();
  // The file is a reference to an object that outlives this test, so its contents are copied here
  // and put back at the end. The checks between are all EXPECTs, which do not return early, so a
  // failed one still reaches the restore.
  const HyPlayerFile saved = file;
  file = HyPlayerFile{};
  // In the order handling, speediness, quickness, stability. The -128 is the lowest int8_t and
  // shows that the sign survives and nothing clamps at zero: -128 x 0.008 = -1.024.
  const int8_t points[4] = {-128, 50, 25, 100};
  std::memcpy(file.craftAttrPoints[3][9], points, 4);  // rider Spain, craft Japan
  file.craftAttrPoints[9 % 8][3][0] = 77;             // a swapped index would read this
  OndelEngine::WaterCraft craft;
  AnimatingRider rider;
  HumanPlayer h;
  Keys(h, "Spain", "Japan");
  h.SetWaterCraft(&craft);
  h.SetAnimatingRider(&rider);
  h.InitRiderAndCraftAttr();
  // The rider: Spain's row, the stability of the player's own points.
  EXPECT_FLOAT_EQ(rider.attr_balance, 0.9f);
  EXPECT_FLOAT_EQ(rider.attr_strength, 0.5f);
  EXPECT_FLOAT_EQ(rider.attr_trickAbility, 0.6f);
  // The player's fourth point, 100 x 0.008 = 0.8. A CPU rider on the same craft gets the table's
  // 0.9, so this value tells the two sources apart.
  EXPECT_NEAR(rider.attr_stability, 0.8f, 1e-6f);
  const OndelEngine::CraftTweakers& t = craft.twk;
  EXPECT_NEAR(t.handling, -1.024f, 1e-6f);
  // Speediness alone carries a further factor of 0.65: 50 x 0.008 = 0.4, then 0.4 x 0.65 = 0.26.
  EXPECT_NEAR(t.speediness, 50 * 0.008f * 0.65f, 1e-6f);
  EXPECT_NEAR(t.quickness, 0.2f, 1e-6f);
  EXPECT_NEAR(t.stability, 0.8f, 1e-6f);
  EXPECT_NEAR(t.riderWeightFactor, 0.223f, 1e-6f);  // Spain's weight 0.23
  EXPECT_NEAR(t.trickability, 0.6f, 1e-6f);
  // Japan's physics row, converted.
  EXPECT_NEAR(t.maxJetAngle, 12 * kDegToRad, 1e-6f);
  // The table holds speeds in miles an hour and the craft wants metres a second. The drag, thrust
  // and buoyancy values below are expected without any conversion.
  EXPECT_NEAR(t.topEndNominal, 62 * kMphToMps, 1e-4f);
  EXPECT_NEAR(t.topEndRange, 20 * kMphToMps, 1e-4f);
  EXPECT_FLOAT_EQ(t.waterViscousDrag, 240.0f);
  EXPECT_FLOAT_EQ(t.fullThrustNominal, 6000.0f);
  EXPECT_FLOAT_EQ(t.topEndHydroplaningBoost, 0.17f);
  EXPECT_FLOAT_EQ(t.buoyancyCoefficient, 6670.0f);
  EXPECT_FLOAT_EQ(t.subdiveNominalDownForce, -23000.0f);
  file = saved;
}

// A CPU player has no points of its own, so the fractions come straight from the rider and craft
// rows. Speediness still takes the 0.65 factor, and the physics part of the tweakers must stay as
// the craft was built with it.
TEST(Players, ACpuCraftTakesTheAbstractRowsAndKeepsItsPhysics) {
  struct {
    const char* rider;
    const char* craft;
    float handling, speediness, quickness, stability, weightFactor, trickability;
  } const cases[] = {
      {"Spain", "Japan", 0.6f, 0.8f * 0.65f, 0.2f, 0.9f, 0.223f, 0.6f},
      {"Russia", "Italy", 0.6f, 0.95f * 0.65f, 0.6f, 0.2f, 0.26f, 0.45f},
      {"nobody", "japan", 0.4f, 0.2f * 0.65f, 0.5f, 0.7f, 0.25f, 0.7f},  // no match: USA, Generic1
  };
  // Taken before any player touches a craft. It is the reference for the byte comparison of the
  // tail of the struct, which begins at maxJetAngle.
  const OndelEngine::CraftTweakers defaults = DefaultTweakers();
  for (const auto& c : cases) {
    OndelEngine::WaterCraft craft;
    AnimatingRider rider;
    CpuPlayer p;
    Keys(p, c.rider, c.craft);
    p.SetWaterCraft(&craft);
    p.SetAnimatingRider(&rider);
    p.InitRiderAndCraftAttr();
    EXPECT_FLOAT_EQ(rider.attr_stability, c.stability) << c.craft;  // the craft's stability
    EXPECT_FLOAT_EQ(rider.attr_trickAbility, c.trickability) << c.rider;
    OndelEngine::CraftTweakers t = craft.twk;
    EXPECT_NEAR(t.handling, c.handling, 1e-6f) << c.craft;
    EXPECT_NEAR(t.speediness, c.speediness, 1e-6f) << c.craft;
    EXPECT_NEAR(t.quickness, c.quickness, 1e-6f) << c.craft;
    EXPECT_NEAR(t.stability, c.stability, 1e-6f) << c.craft;
    EXPECT_NEAR(t.riderWeightFactor, c.weightFactor, 1e-6f) << c.rider;
    EXPECT_NEAR(t.trickability, c.trickability, 1e-6f) << c.rider;
    // Everything from maxJetAngle on is the craft's own.
    EXPECT_EQ(std::memcmp(&t.maxJetAngle, &defaults.maxJetAngle,
                          sizeof t - offsetof(OndelEngine::CraftTweakers, maxJetAngle)),
              0)
        << c.craft;
  }
}

// The name lookups give the indexes into craftAttrPoints, rider first and craft second. A name
// that is not found, a null, or one in the wrong case gives 0, which is also a valid index, so
// callers cannot tell a miss from the first entry.
TEST(Players, PlayerFileIndexesAndTheFreshFilesCraftPoints) {
  EXPECT_EQ(GetHumanRiderIndex("Spain"), 3);
  EXPECT_EQ(GetHumanRiderIndex("Japan"), 7);
  EXPECT_EQ(GetHumanRiderIndex("spain"), 0);
  EXPECT_EQ(GetHumanCraftIndex("Japan"), 9);
  EXPECT_EQ(GetHumanCraftIndex("Generic2"), 1);
  EXPECT_EQ(GetHumanCraftIndex(nullptr), 0);
  HyPlayerFile file{};
  InitCraftAttributes(&file);
  // Japan: 0.6, 0.8, 0.2, 0.9 of 125; the same for every rider.
  for (int r = 0; r < 8; ++r) {
    // Points are the table's fraction times 125 with the remainder dropped: 0.6 gives 75, while
    // 0.9 gives 112.5 and is stored as 112. Turned back with 0.008 that is 0.896, so a fresh human
    // craft can sit slightly under the CPU's value for the same row.
    EXPECT_EQ(file.craftAttrPoints[r][9][0], 75);
    EXPECT_EQ(file.craftAttrPoints[r][9][1], 100);
    EXPECT_EQ(file.craftAttrPoints[r][9][2], 25);
    EXPECT_EQ(file.craftAttrPoints[r][9][3], 112);
  }
  EXPECT_EQ(file.craftAttrPoints[0][7][1], 118);  // Italy's speediness 0.95
  // Generic1: 0.4, 0.2, 0.5, 0.7 of 125, truncated.
  const int8_t generic1[4] = {50, 25, 62, 87};
  EXPECT_EQ(std::memcmp(file.craftAttrPoints[3][0], generic1, 4), 0);
}

TEST(Players, SetInfoGivesTheRecordThePlayersId) {
  CpuPlayer p;
  p.id_player = 5;
  PlayerInfo info("Brazil");
  CraftInfo craft("USA");
  p.SetInfo(info, craft);
  // The caller's own record is changed, not just the player's copy, so SetInfo needs a record it
  // may write to.
  EXPECT_EQ(info.id, 5);
  EXPECT_EQ(p.playerInfo.id, 5);
  EXPECT_STREQ(p.playerInfo.name, "Brazil");
  EXPECT_STREQ(p.craftInfo.name, "USA");
  EXPECT_EQ(p.craftSwzIndex, -1);
  EXPECT_EQ(p.lastTriggerIndex, -1);
  EXPECT_EQ(p.color.r, 255);
  EXPECT_EQ(p.color.g, 0);
  EXPECT_EQ(p.color.b, 255);
}

// ---- resets over 6 x 6 flat patches of 20 m (water from 0 to 120 m) ----

struct ResetRig : OndelTest::CraftRig {
  void SetUp() override {
    // The base rig comes first because Add needs its water to be there. The craft starts at (60,
    // 60), the middle of the water. If the assertion fails, the test body is not run, so the tests
    // may use craft without checking it.
    CraftRig::SetUp();
    craft = Add(false, KyrMath::Vector3(60.0f, 60.0f, 0.0f));
    ASSERT_NE(craft, nullptr);
    services = std::make_unique<RaceTest::Services>(30, 77);
    player.SetWaterCraft(craft);
    player.SetRace(&mode);
    // This is the number the reset test later expects to find in the sound service's list of
    // resets.
    player.id_human = 1;
  }
  void TearDown() override { services.reset(); }
  std::unique_ptr<RaceTest::Services> services;
  OndelEngine::WaterCraft* craft = nullptr;
  RaceTest::TestMode mode;
  HumanPlayer player;
};

// Every field is first given a value other than its reset value, so a field the reset forgot would
// show up.
TEST_F(ResetRig, AResetPutsTheCraftAtRestAndClearsTheRacersResetState) {
  craft->SetLinearVelocity(KyrMath::Vector3(5.0f, 1.0f, 0.0f));
  craft->SetAngularVelocity(KyrMath::Vector3(0.0f, 0.0f, 1.0f), 0.5f);
  craft->SetStuckTravelTime(3.0f);
  craft->SetStuckOutOfWaterTime(2.0f);
  player.flags = 3;
  player.outOfBounds = true;
  player.outOfBoundsTimer = 4.0f;
  player.feedbackLevel = 9;
  player.lastTriggerIndex = 12;
  player.lastDynamicTriggerIndex = 3;
  player.boost.amount = 0.5f;
  AnimatingRider rider;
  rider.buttonPressIndex = 4;
  rider.animationState = AnimatingRider::cFallingState;
  player.SetAnimatingRider(&rider);
  // The qualified call skips HumanPlayer's own ResetCraft, which would ask the mode for a place,
  // and uses exactly the position and heading given here.
  player.BasePlayer::ResetCraft(KyrMath::Vector3(30.0f, 40.0f, 0.25f), 90.0f);
  EXPECT_EQ(rider.GetAnimState(), AnimatingRider::cRidingState);
  EXPECT_EQ(rider.buttonPressIndex, 0);
  // The rider is local to this test while the player belongs to the fixture, so the pointer is
  // dropped before the rider goes out of scope.
  player.SetAnimatingRider(nullptr);
  EXPECT_FLOAT_EQ(craft->position.x, 30.0f);
  EXPECT_FLOAT_EQ(craft->position.y, 40.0f);
  EXPECT_FLOAT_EQ(craft->position.z, 0.25f);
  EXPECT_FLOAT_EQ(craft->linearVelocity.x, 0.0f);
  EXPECT_FLOAT_EQ(craft->angularVelocity.z, 0.0f);
  // A quaternion holds the half angle: for 90 degrees about z, both z and w are sin 45 = cos 45 =
  // 0.7071.
  EXPECT_NEAR(craft->orientation.z, std::sqrt(0.5f), 1e-5f);  // 90 degrees about z
  EXPECT_NEAR(craft->orientation.w, std::sqrt(0.5f), 1e-5f);
  EXPECT_EQ(craft->GetStuckTravelTime(), 0.0f);
  EXPECT_EQ(craft->GetStuckOutOfWaterTime(), 0.0f);
  EXPECT_EQ(player.flags, 0);
  EXPECT_FALSE(player.outOfBounds);
  EXPECT_EQ(player.outOfBoundsTimer, 0.0f);
  EXPECT_EQ(player.feedbackLevel, 0);
  EXPECT_EQ(player.lastTriggerIndex, -1);
  EXPECT_EQ(player.lastDynamicTriggerIndex, -1);
  // The meter is not emptied: the 0.5 set above comes out as 0.2.
  EXPECT_NEAR(player.boost.amount, 0.2f, 1e-6f);
  EXPECT_FLOAT_EQ(player.resetOrientation, 90.0f);
}

TEST_F(ResetRig, AHumanResetGoesToTheModesPlaceOnTheWaterOrBack) {
  struct {
    const char* what;
    bool givesPlace;
    float x, y;  // the mode's place
    float wantX, wantY, wantHeading;
  } const cases[] = {
      {"a place on the water", true, 50.0f, 70.0f, 50.0f, 70.0f, 90.0f},
      {"over land: back where it was", true, 500.0f, 500.0f, 10.0f, 20.0f, 45.0f},
      {"no place: back where it was", false, 50.0f, 50.0f, 10.0f, 20.0f, 45.0f},
  };
  for (const auto& c : cases) {
    // Stores the place and heading to fall back on, and does so afresh for each case so that the
    // place found by one case is not the fallback of the next. The recorded resets are cleared
    // after it, so only the human reset below is counted.
    player.BasePlayer::ResetCraft(KyrMath::Vector3(10.0f, 20.0f, 0.0f), 45.0f);
    services->sound.resets.clear();
    mode.craftResets = 0;
    mode.givesPlace = c.givesPlace;
    mode.place = KyrMath::Vector2(c.x, c.y);
    // Deliberately not of unit length: only the direction counts, and (0, 2) points along +y,
    // which is 90 degrees.
    mode.heading = KyrMath::Vector2(0.0f, 2.0f);
    player.ResetCraft();
    EXPECT_NEAR(craft->position.x, c.wantX, 1e-4f) << c.what;
    EXPECT_NEAR(craft->position.y, c.wantY, 1e-4f) << c.what;
    EXPECT_NEAR(player.resetOrientation, c.wantHeading, 1e-3f) << c.what;
    EXPECT_NEAR(craft->position.z, 0.0f, 1e-4f) << c.what;  // the surface, or the stored height
    // The mode and the sound service are told once whichever way the reset ends, including when
    // the mode offers no place.
    EXPECT_EQ(mode.craftResets, 1) << c.what;
    EXPECT_EQ(services->sound.resets, std::vector<int>{1}) << c.what;
  }
}

TEST_F(ResetRig, APlaceJustOffTheWaterTriesPointsHalfAMetreAround) {
  // 0.2 m past the water's edge at x = 120: only a point 0.5 m back in
  // (x 119.7) finds water. Each seed's draws either find it within four
  // tries or give up and go back; some must find it.
  int found = 0;
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    // Puts the craft far from the edge before each seed, so giving up ends at x = 10 and a find at
    // x = 119.7. The test at x > 100 below separates the two.
    player.BasePlayer::ResetCraft(KyrMath::Vector3(10.0f, 20.0f, 0.0f), 45.0f);
    // Fixed seeds make the draws the same on every run, so the count of finds does not vary
    // between runs.
    services->random.IFast_Seed(seed, seed * 7919u + 13u);
    mode.givesPlace = true;
    mode.place = KyrMath::Vector2(120.2f, 60.0f);
    player.ResetCraft();
    const KyrMath::Vector3 p = craft->position;
    if (p.x > 100.0f) {
      ++found;
      EXPECT_NEAR(p.x, 119.7f, 1e-4f) << seed;
      // The y offset is drawn apart from x, so a find may lie at y 59.5, 60 or 60.5.
      const float dy = p.y - 60.0f;
      EXPECT_TRUE(std::fabs(dy) < 1e-4f || std::fabs(std::fabs(dy) - 0.5f) < 1e-4f) << seed << ": " << p.y;
    } else {
      EXPECT_FLOAT_EQ(p.x, 10.0f) << seed;
      EXPECT_FLOAT_EQ(p.y, 20.0f) << seed;
    }
  }
  EXPECT_GE(found, 6);  // (2/3)^4 of the seeds, about 2 in 12, give up
}

// ---- the human player's frame ----

// A human player with a controller on a pad of its own, a bare craft and a
// mode whose start and finish a case sets.
struct HumanRig {
  // The controller takes the addresses of the clock and the pad manager, so app and pad must stay
  // declared ahead of cc. The player is declared last and is therefore destroyed first, while the
  // craft, mode and controller it points to still exist.
  HumanRig() : cc(&app.clock, &pad.mgr, 0) {
    player.craftController = &cc;
    player.SetWaterCraft(&craft);
    player.SetRace(&mode);
    mode.raceStarted = true;
  }
  // One call is one frame. The buttons must be set before the player reads them, and a tap is a
  // button that was up in the frame before, so a button passed in consecutive frames counts as
  // held.
  void Frame(ButtonState buttons) {
    pad.Set(buttons);
    player.ProcessController();
  }
  RaceTest::Services app;
  RaceTest::Pad pad;
  CC cc;
  OndelEngine::WaterCraft craft;
  RaceTest::TestMode mode;
  HumanPlayer player;
};

// A tap earns 0.3, 0.2 or 0.1 by the frame it falls in, and separate taps add up: the first and
// third frames give 0.3 + 0.1 = 0.4. Holding the button earns only the first frame's share.
TEST(HumanPlayer, StartBoostTapsInTheFirstThreeRaceFramesGiveThreeTwoOne) {
  struct {
    const char* what;
    std::vector<ButtonState> frames;
    float meter;
  } const cases[] = {
      {"first frame", {CC::kCross}, 0.3f},
      {"second frame", {0, CC::kSquare}, 0.2f},
      {"third frame", {0, 0, CC::kCross}, 0.1f},
      {"fourth frame: too late", {0, 0, 0, CC::kCross}, 0.0f},
      {"first and third", {CC::kCross, 0, CC::kCross}, 0.4f},
      {"held from the first counts once", {CC::kCross, CC::kCross, CC::kCross}, 0.3f},
  };
  for (const auto& c : cases) {
    HumanRig rig;
    rig.player.ResetController(CC::cModePad);
    // In the second case Square earns 0.2 and may spend 0.1 / 30, about 0.0033, in the same frame,
    // which stays inside the tolerance of 0.01.
    for (ButtonState b : c.frames) rig.Frame(b);
    // Square also spends: allow a frame's worth.
    EXPECT_NEAR(rig.player.boost.amount, c.meter, 0.01f) << c.what;
  }
}

// A reset needs a started race that neither this player nor the mode has finished. The camera tap
// has no such condition. The rig attaches no camera, so the view change is observed through the
// sound it plays.
TEST(HumanPlayer, ResetAndCameraTapsByControlMode) {
  struct {
    const char* what;
    bool started, crossedFinish, raceFinished;
    ButtonState tap;
    int resets, plays;
  } const cases[] = {
      {"reset in the race", true, false, false, CC::kSelect, 1, 0},
      {"reset before the start: nothing", false, false, false, CC::kSelect, 0, 0},
      {"reset after this player finished: nothing", true, true, false, CC::kSelect, 0, 0},
      {"reset after the race finished: nothing", true, false, true, CC::kSelect, 0, 0},
      {"camera view in the race", true, false, false, CC::kTriangle, 0, 1},
      {"camera view before the start", false, false, false, CC::kTriangle, 0, 1},
      {"camera view after the finish", true, true, true, CC::kTriangle, 0, 1},
  };
  for (const auto& c : cases) {
    HumanRig rig;
    rig.mode.raceStarted = c.started;
    rig.mode.raceFinished = c.raceFinished;
    // Crossing the line belongs to this player, while raceFinished belongs to the mode. Either one
    // alone is enough to block the reset.
    if (c.crossedFinish) rig.player.SetCrossedFinishLine();
    rig.Frame(c.tap);
    EXPECT_EQ(rig.mode.craftResets, c.resets) << c.what;
    EXPECT_EQ(rig.app.sound.played.size(), size_t(c.plays)) << c.what;
    if (c.plays) {
      EXPECT_EQ(rig.app.sound.played[0], 22) << c.what;
    }
  }
}

TEST(HumanPlayer, HoldingBoostSpendsTheMeterAndBoostsTheCraftOnlyInTheRace) {
  for (bool started : {false, true}) {
    HumanRig rig;
    rig.mode.raceStarted = started;
    rig.player.testBoostCnt = 0;  // past the start boost
    rig.player.boost.amount = 0.5f;
    rig.Frame(CC::kSquare);
    EXPECT_EQ(rig.craft.IsBoosting(), started);
    // Boosting drains 0.1 a second, so one frame at 30 a second takes 0.5 to about 0.49667 and a
    // full meter would last ten seconds. Before the start the meter must not move at all.
    EXPECT_NEAR(rig.player.boost.amount, started ? 0.5f - 0.1f / 30.0f : 0.5f, 1e-6f);
  }
  // A fresh player's meter holds nothing, so the button alone does not boost even though the rig's
  // race has started.
  HumanRig empty;
  empty.player.testBoostCnt = 0;
  empty.Frame(CC::kSquare);
  EXPECT_FALSE(empty.craft.IsBoosting());
}

// Square serves both the boost and the trick chords. Up to the trick height it spends the meter;
// above it the press goes to the chord alone. The chord is recorded at both heights, so only the
// boost depends on the height.
TEST(HumanPlayer, ARiderHighEnoughForTricksKeepsTheBoostAndTakesTheChord) {
  struct {
    float height;  // the rider over the water; tricks from 1 m up
    bool boosting;
  } const cases[] = {{0.5f, true}, {1.5f, false}};
  for (const auto& c : cases) {
    HumanRig rig;
    AnimatingRider rider;
    rider.heightAboveWater = c.height;
    rig.player.SetAnimatingRider(&rider);
    rig.player.testBoostCnt = 0;
    rig.player.boost.amount = 1.0f;
    // The chord has to be held for two frames before it registers, hence the same buttons twice.
    rig.Frame(CC::kSquare | CC::kR1);
    rig.Frame(CC::kSquare | CC::kR1);
    EXPECT_EQ(rig.craft.IsBoosting(), c.boosting) << c.height;
    EXPECT_EQ(rig.player.boost.amount < 1.0f, c.boosting) << c.height;
    EXPECT_EQ(rider.buttonPressIndex, 8 | 16) << c.height;  // R1 and Square, held two frames at 30/s
  }
}

}  // namespace
