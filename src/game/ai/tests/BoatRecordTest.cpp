/*
 * Checks the boat record's name handling and neutral defaults, and how nominal values, boat
 * factors and personality factors multiply into top speeds. The defaults helper is shared by the
 * tests that construct or reset a record, so a changed default shows up in each of them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/ai/BoatInfo.h"
#include "game/ai/Personality.h"

namespace {

using AI::BoatInfo;

void ExpectBoatDefaults(const BoatInfo& b) {
  EXPECT_EQ(b.speedFactors.straights, 1.0f);
  EXPECT_EQ(b.speedFactors.curves, 1.0f);
  EXPECT_EQ(b.speedFactors.obstacles, 1.0f);
  EXPECT_EQ(b.speedFactors.acceleration, 1.0f);
  EXPECT_EQ(b.speedFactors.u, 1.0f);
  EXPECT_EQ(b.speedFactors.uacceleration, 1.0f);
  EXPECT_EQ(b.stability, 1.0f);
  EXPECT_EQ(b.airResistance, 0.028f);
}

TEST(BoatInfo, NamesAndDefaults) {
  // A null name is accepted and stored as an empty string.
  BoatInfo none(nullptr);
  EXPECT_STREQ(none.name, "");
  ExpectBoatDefaults(none);

  BoatInfo japan("Japan");
  EXPECT_STREQ(japan.name, "Japan");
  ExpectBoatDefaults(japan);

  japan.speedFactors.curves = 0.5f;
  japan.airResistance = 3.0f;
  // Restores the numbers only; the name survives.
  japan.initDefaults();
  EXPECT_STREQ(japan.name, "Japan");
  ExpectBoatDefaults(japan);
}

TEST(BoatInfo, LongNamesKeepThirtyOneCharactersAndTheirEnd) {
  const std::string exact(31, 'a');
  const std::string longer(40, 'b');
  CraftInfo a(exact.c_str());
  EXPECT_EQ(std::string(a.name), exact);
  // 40 characters are cut to 31, leaving index 31 for the terminator.
  BoatInfo b(longer.c_str());
  EXPECT_EQ(std::string(b.name), std::string(31, 'b'));
  EXPECT_EQ(b.name[31], '\0');
  ExpectBoatDefaults(b);
}

TEST(BoatInfo, NominalValues) {
  EXPECT_EQ(BoatInfo::nominalMaxSpeed, 36.0f);
  EXPECT_FLOAT_EQ(BoatInfo::nominalMaxAcceleration, 14.4f);
  EXPECT_EQ(BoatInfo::nominalMaxSpeedU, 20.0f);
  EXPECT_EQ(BoatInfo::nominalMaxAccelerationU, 20.0f);
}

TEST(BoatInfo, MaxSpeedsMultiplyNominalBoatAndPersonality) {
  BoatInfo boat("USA");
  AI::Personality per("p");
  per.speedFactors.straights = 0.85f;
  AI::MaxSpeeds m = AI::CombineMaxSpeeds(boat, per);
  // 36 * 0.85 = 30.6, which also requires the boat's factor to be 1 by default.
  EXPECT_FLOAT_EQ(m.straights, 30.6f);

  // In order: straights, curves, obstacles, acceleration, u, uacceleration.
  boat.speedFactors = {1.0f, 0.5f, 2.0f, 0.5f, 0.25f, 2.0f};
  per.speedFactors.curves = 0.8f;
  per.speedFactors.obstacles = 0.5f;
  per.speedFactors.acceleration = 2.0f;
  per.speedFactors.u = 2.0f;
  per.speedFactors.uacceleration = 0.5f;
  // Scales curves and obstacles alone: curves become 36 * 0.5 * 0.8 * 1.5 = 21.6, while
  // acceleration stays 14.4 * 0.5 * 2 = 14.4 and u stays 20 * 0.25 * 2 = 10.
  per.agressiveness = 1.5f;
  m = AI::CombineMaxSpeeds(boat, per);
  EXPECT_FLOAT_EQ(m.curves, 36.0f * 0.5f * 0.8f * 1.5f);
  EXPECT_FLOAT_EQ(m.obstacles, 36.0f * 2.0f * 0.5f * 1.5f);
  EXPECT_FLOAT_EQ(m.acceleration, 14.4f);
  EXPECT_FLOAT_EQ(m.u, 10.0f);
  EXPECT_FLOAT_EQ(m.uacceleration, 20.0f);
}

}  // namespace
