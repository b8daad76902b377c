/*
 * Checks the tuning record of a computer racer: its default values, the table of built-in records
 * and the update from a set of traits. The tests lean on the fact that a newly built record holds
 * the defaults whatever its name. A table record is therefore compared with a default copy that
 * has just the expected differences written into it, which also catches changes in fields nobody
 * meant to touch. ExpectSameTuning makes that comparison field by field and leaves out the name.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/ai/Personality.h"

namespace {

using AI::Personality;
using Dir = AI::Personality::Avoid::Direction;

// Every tuning field (all but the name) of two records is equal.
void ExpectSameTuning(const Personality& a, const Personality& b) {
// A macro lets one argument serve both as the member to compare and as the text printed on
// failure. EXPECT rather than ASSERT reports all differing fields in one run. A field added to the
// record must be added to this list too, or a difference in it goes unnoticed.
#define SAME(f) EXPECT_EQ(a.f, b.f) << #f
  SAME(enableLookAhead);
  SAME(speedFactors.straights); SAME(speedFactors.curves); SAME(speedFactors.obstacles);
  SAME(speedFactors.acceleration); SAME(speedFactors.minSpeed); SAME(speedFactors.u);
  SAME(speedFactors.uacceleration);
  SAME(intelligence); SAME(agressiveness); SAME(rammingFactor);
  SAME(cruise.speedFactor); SAME(cruise.uFactor); SAME(cruise.squiggleLength);
  SAME(cruise.squiggleAmp); SAME(cruise.squigglePhase);
  SAME(pace.closenessFactor); SAME(pace.guyIdDefault); SAME(pace.minSpeedFactor);
  SAME(pace.maxTimeNear); SAME(pace.nearPaceDist); SAME(pace.maxTimeFar); SAME(pace.farPaceDist);
  SAME(pace.allowCatchUpFrequency); SAME(pace.allowCatchupSpeedDelta); SAME(pace.giveUpDist);
  SAME(pace.minSpeed); SAME(pace.maxAheadPaceSpeedFactor);
  SAME(catchup.minSpeedFactor); SAME(catchup.maxSpeedFactor); SAME(catchup.maxCatchUpDist);
  SAME(catchup.maxAllowCatchUpDist); SAME(catchup.giveUpTimer);
  SAME(pass.diameterFactor); SAME(pass.cutInDistFactor); SAME(pass.finishDistFactor);
  SAME(pass.boundaryModifier); SAME(pass.cutoffTimeFactor); SAME(pass.maxSpeedFactor);
  SAME(pass.giveUpSpeedFactor); SAME(pass.defaultMaxTime);
  SAME(brake.timeFactor); SAME(brake.minSpeedFactor);
  SAME(avoid.enable); SAME(avoid.frontCos); SAME(avoid.collisionDiameter);
  SAME(avoid.maxCollisionTime); SAME(avoid.maxCollisionDist); SAME(avoid.direction);
  for (int i = 0; i < 4; ++i) {
    // The failure text holds the letter i and not its value, so the trace is what tells which of
    // the four records differs.
    SCOPED_TRACE(i);
    SAME(avoid.collision[i].enable); SAME(avoid.collision[i].penaltyCollisionSpeed);
    SAME(avoid.collision[i].penaltyFactor); SAME(avoid.collision[i].boostBrake);
    SAME(avoid.collision[i].brakeTime); SAME(avoid.collision[i].boostTime);
    SAME(avoid.collision[i].agressive);
  }
  SAME(avoid.cutoff.enable); SAME(avoid.cutoff.humanOnly); SAME(avoid.cutoff.cutOffDist);
  SAME(avoid.cutoff.minCutOffCos); SAME(avoid.cutoff.cutOffMaxTime); SAME(avoid.cutoff.agressive);
  SAME(avoid.tooNear.udist); SAME(avoid.tooNear.sside); SAME(avoid.tooNear.minCos);
  SAME(avoid.tooNear.sbehind); SAME(avoid.tooNear.sfront);
  SAME(separationParams.nominalSeparationU); SAME(separationParams.nominalSeparationS);
  SAME(separationParams.minGapU); SAME(separationParams.boundaryDelta);
  SAME(separationParams.minPathWidth2); SAME(separationParams.minPathWidth3);
  SAME(curves.minSpeedFactor); SAME(curves.minCos);
  SAME(trick.addedHoldTime); SAME(trick.airTimeBuffer);
  SAME(params.evalBoundaries); SAME(params.maxRangeBoundaryScan);
  SAME(lab.fixedPath); SAME(lab.fixedPathId); SAME(lab.pretendHuman); SAME(lab.logMoveInterval);
#undef SAME
}

TEST(Personality, Defaults) {
  Personality p;
  EXPECT_STREQ(p.name, "");
  EXPECT_TRUE(p.enableLookAhead);
  EXPECT_EQ(p.speedFactors.minSpeed, 0.5f);
  EXPECT_EQ(p.cruise.squiggleLength, 45.0f);
  EXPECT_EQ(p.pace.guyIdDefault, -1);
  EXPECT_EQ(p.pace.minSpeed, 18.0f);
  // The field is a factor on the nominal top speed, so the product is checked: the pace limit
  // comes to 42 in speed units.
  EXPECT_FLOAT_EQ(p.pace.maxAheadPaceSpeedFactor * AI::BoatInfo::nominalMaxSpeed, 42.0f);
  EXPECT_EQ(p.catchup.maxCatchUpDist, -200);
  EXPECT_EQ(p.catchup.maxAllowCatchUpDist, 250);
  EXPECT_EQ(p.catchup.giveUpTimer, 20);
  EXPECT_EQ(p.pass.defaultMaxTime, 2.5f);
  EXPECT_EQ(p.brake.minSpeedFactor, 0.2f);
  EXPECT_EQ(p.avoid.direction, Dir::cFront);
  EXPECT_EQ(p.avoid.cutoff.cutOffMaxTime, 0.35f);
  EXPECT_EQ(p.avoid.tooNear.sfront, 3.0f);
  EXPECT_EQ(p.separationParams.minPathWidth3, 12.0f);
  EXPECT_EQ(p.curves.minCos, 0.986f);
  EXPECT_EQ(p.trick.addedHoldTime, 30);
  EXPECT_EQ(p.params.maxRangeBoundaryScan, 30.0f);
  EXPECT_EQ(p.lab.logMoveInterval, 0);

  // The collision reactions by direction: enable, penalty speed, penalty
  // factor, boost/brake; brake and boost times are 12 ticks.
  struct Row { bool enable; float speed, factor, boostBrake, time; };
  // Rows follow the index of the collision array. The first reaction is switched off and has zeros
  // throughout. The times are 12 ticks at 30 ticks a second, which gives 0.4.
  const Row rows[4] = {{false, 0.0f, 0.0f, 0.0f, 0.0f},
                       {true, 10.0f, 1.5f, 0.5f, 0.4f},
                       {true, 6.0f, 1.5f, 1.0f, 0.4f},
                       {true, 6.0f, 1.5f, 0.0f, 0.4f}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const auto& c = p.avoid.collision[i];
    EXPECT_EQ(c.enable, rows[i].enable);
    EXPECT_EQ(c.penaltyCollisionSpeed, rows[i].speed);
    EXPECT_EQ(c.penaltyFactor, rows[i].factor);
    EXPECT_EQ(c.boostBrake, rows[i].boostBrake);
    EXPECT_FLOAT_EQ(c.brakeTime, rows[i].time);
    EXPECT_FLOAT_EQ(c.boostTime, rows[i].time);
    EXPECT_EQ(c.agressive, 0.0f);
  }

  Personality def("def");
  EXPECT_STREQ(def.name, "def");
  // The constructor that takes a name must set the same tuning as the one without.
  ExpectSameTuning(def, p);
}

TEST(Personality, LongNamesKeepThirtyOneCharactersAndTheirEnd) {
  // A name longer than the field is cut. Reading it back as a string also shows that the
  // terminating zero is there, since otherwise the text would run on past 31 characters.
  Personality p(std::string(45, 'n').c_str());
  EXPECT_EQ(std::string(p.name), std::string(31, 'n'));
}

// The 28 built-in records: name, the four speed factors, intelligence,
// pace guyIdDefault, trick addedHoldTime and airTimeBuffer.
struct BuiltIn {
  // The rows below fill these members by position. Neighbouring columns share a type, so two
  // swapped values would still compile.
  const char* name;
  float straights, curves, obstacles, acceleration, intelligence;
  int guyIdDefault, addedHoldTime;
  float airTimeBuffer;
};
// Four records named def come first, then three blocks of eight, for Easy, Medium and Difficult: 4
// + 3 * 8 = 28. Position matters, because the test compares row i with record i. Too many rows
// would not compile, but a missing one would leave a zeroed row with a null name.
constexpr BuiltIn kBuiltIn[Personality::kNumberBuiltIn] = {
    {"def", 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, -1, 30, 0.5f},
    {"defEasy", 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, -1, 30, 0.5f},
    {"defMedium", 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, -1, 30, 0.5f},
    {"defDifficult", 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, -1, 30, 0.5f},
    {"USAEasy", 0.85f, 0.81f, 0.88f, 1.0f, 0.5f, -1, 30, 0.5f},
    {"FranceEasy", 0.84f, 0.81f, 0.88f, 1.0f, 0.5f, -1, 30, 0.4f},
    {"SwedenEasy", 0.87f, 0.81f, 0.90f, 0.98f, 0.5f, -1, 40, 1.0f},
    {"SpainEasy", 0.84f, 0.80f, 0.88f, 0.95f, 0.5f, -1, 35, 0.5f},
    {"RussiaEasy", 0.83f, 0.89f, 0.88f, 0.95f, 0.5f, -1, 35, 0.5f},
    {"ItalyEasy", 0.87f, 0.86f, 0.90f, 1.0f, 0.5f, -1, 30, 0.5f},
    {"BrazilEasy", 0.83f, 0.88f, 0.89f, 1.0f, 0.5f, -1, 30, 0.5f},
    {"JapanEasy", 0.87f, 0.90f, 0.85f, 1.0f, 0.5f, -1, 30, 0.5f},
    {"USAMedium", 0.96f, 1.0f, 1.0f, 1.0f, 2.5f, -1, 30, 0.5f},
    {"FranceMedium", 0.95f, 0.95f, 0.97f, 1.15f, 2.5f, 0, 20, 0.4f},
    {"SwedenMedium", 0.97f, 0.95f, 0.94f, 1.2f, 2.5f, 0, 35, 1.0f},
    {"SpainMedium", 0.95f, 0.93f, 0.93f, 1.06f, 2.5f, 0, 30, 0.5f},
    {"RussiaMedium", 0.92f, 0.92f, 0.94f, 0.97f, 2.5f, -1, 30, 0.5f},
    {"ItalyMedium", 0.96f, 0.94f, 0.95f, 1.0f, 2.5f, -1, 30, 0.5f},
    {"BrazilMedium", 0.93f, 0.99f, 0.90f, 1.01f, 2.5f, -1, 30, 0.5f},
    {"JapanMedium", 0.95f, 0.94f, 0.94f, 1.0f, 2.5f, -1, 30, 0.5f},
    {"USADifficult", 1.11f, 1.0f, 1.02f, 1.15f, 5.0f, -1, 15, 0.5f},
    {"FranceDifficult", 1.09f, 1.0f, 1.03f, 1.15f, 5.0f, 0, 20, 0.2f},
    {"SwedenDifficult", 1.11f, 1.01f, 1.02f, 1.2f, 5.0f, 0, 25, 1.0f},
    {"SpainDifficult", 1.10f, 1.01f, 1.02f, 1.06f, 5.0f, 0, 20, 0.5f},
    {"RussiaDifficult", 1.09f, 1.02f, 1.01f, 1.07f, 5.0f, -1, 25, 0.5f},
    {"ItalyDifficult", 1.11f, 1.0f, 1.01f, 1.08f, 5.0f, -1, 15, 0.5f},
    {"BrazilDifficult", 1.09f, 1.0f, 1.01f, 1.08f, 5.0f, -1, 12, 0.5f},
    {"JapanDifficult", 1.10f, 1.03f, 1.02f, 1.08f, 5.0f, -1, 15, 0.5f},
};

TEST(Personality, BuiltInTable) {
  Personality table[32];
  // The table has four places more than there are records, so a write past the last one can be
  // seen at index 28. The count is asserted because the loop relies on that many filled records.
  ASSERT_EQ(Personality::CreatePersonalities(table, 32, 0), 28);
  const Personality def("def");
  for (int i = 0; i < Personality::kNumberBuiltIn; ++i) {
    const BuiltIn& e = kBuiltIn[i];
    SCOPED_TRACE(e.name);
    EXPECT_STREQ(table[i].name, e.name);
    EXPECT_EQ(table[i].speedFactors.straights, e.straights);
    EXPECT_EQ(table[i].speedFactors.curves, e.curves);
    EXPECT_EQ(table[i].speedFactors.obstacles, e.obstacles);
    EXPECT_EQ(table[i].speedFactors.acceleration, e.acceleration);
    EXPECT_EQ(table[i].intelligence, e.intelligence);
    EXPECT_EQ(table[i].pace.guyIdDefault, e.guyIdDefault);
    EXPECT_EQ(table[i].trick.addedHoldTime, e.addedHoldTime);
    EXPECT_EQ(table[i].trick.airTimeBuffer, e.airTimeBuffer);
    // Every other field is the default.
    Personality expect = def;
    // These eight columns are the only permitted differences from the defaults. A built-in record
    // that changes some other field fails in ExpectSameTuning, even though the table has no column
    // for it.
    expect.speedFactors.straights = e.straights;
    expect.speedFactors.curves = e.curves;
    expect.speedFactors.obstacles = e.obstacles;
    expect.speedFactors.acceleration = e.acceleration;
    expect.intelligence = e.intelligence;
    expect.pace.guyIdDefault = e.guyIdDefault;
    expect.trick.addedHoldTime = e.addedHoldTime;
    expect.trick.airTimeBuffer = e.airTimeBuffer;
    ExpectSameTuning(table[i], expect);
  }
  EXPECT_STREQ(table[28].name, "");  // beyond the built-in records: untouched
}

TEST(Personality, CreateRespectsItsCapacity) {
  Personality table[12];
  // The marker sits just behind the ten places offered. An eleventh record written there would
  // replace the name.
  std::strcpy(table[10].name, "untouched");
  EXPECT_EQ(Personality::CreatePersonalities(table, 10, 0), 10);
  // Index 9 is the last record that fits: four def records and then the sixth of the Easy block.
  EXPECT_STREQ(table[9].name, "ItalyEasy");
  EXPECT_STREQ(table[10].name, "untouched");
  // A capacity of zero and a null table both yield a count of zero.
  EXPECT_EQ(Personality::CreatePersonalities(table, 0, 0), 0);
  EXPECT_EQ(Personality::CreatePersonalities(nullptr, 32, 0), 0);
  EXPECT_EQ(Personality::CreatePersonalities(table, 2, 0), 2);
  EXPECT_STREQ(table[1].name, "defEasy");
}

TEST(Personality, ReinitTakesOnlyTheTraitsFields) {
  Personality p("SwedenMedium");
  // The default is 1, so a value of its own shows that reinit keeps what was set before, and does
  // not merely restore the default.
  p.speedFactors.curves = 0.95f;
  AI::AITraits t{};
  t.name = "other";
  t.maxSpeedFactorStraights = 1.5f;
  t.maxAccelFactor = 1.25f;
  t.maxCatchUpSpeedFactor = 1.75f;
  t.maxCatchUpDist = -300;
  // This value and the penalty factor below are decoys: reinit must not copy them. The checks
  // further down expect the defaults, such as 1.5 for the penalty factor of direction 1.
  t.maxCollisionTime = 9.0f;
  t.penaltyFactor = 9.0f;
  t.collisionDiameter = 3.0f;
  t.aggressiveness = 2.0f;
  t.trickAddedHoldTime = 7;
  p.reinit(&t);

  // The traits carry the name "other", but the record must keep its own.
  EXPECT_STREQ(p.name, "SwedenMedium");
  EXPECT_EQ(p.speedFactors.straights, 1.5f);
  EXPECT_EQ(p.speedFactors.acceleration, 1.25f);
  EXPECT_EQ(p.catchup.maxSpeedFactor, 1.75f);
  EXPECT_EQ(p.catchup.maxCatchUpDist, -300);
  EXPECT_EQ(p.avoid.collisionDiameter, 3.0f);
  EXPECT_EQ(p.agressiveness, 2.0f);
  // Here the traits do replace a default: 7 takes the place of 30.
  EXPECT_EQ(p.trick.addedHoldTime, 7);
  // Untouched: the other factors, pace times, avoid records, params, lab.
  const Personality def;
  EXPECT_EQ(p.speedFactors.curves, 0.95f);
  EXPECT_EQ(p.enableLookAhead, def.enableLookAhead);
  EXPECT_EQ(p.avoid.maxCollisionTime, def.avoid.maxCollisionTime);
  EXPECT_EQ(p.avoid.collision[1].penaltyFactor, def.avoid.collision[1].penaltyFactor);
  EXPECT_EQ(p.pace.maxTimeNear, def.pace.maxTimeNear);
  EXPECT_EQ(p.separationParams.minGapU, def.separationParams.minGapU);
  EXPECT_EQ(p.params.evalBoundaries, def.params.evalBoundaries);
  EXPECT_EQ(p.lab.fixedPath, def.lab.fixedPath);
}

}  // namespace
